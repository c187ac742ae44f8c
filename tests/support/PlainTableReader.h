// A table file read back with plain code, as a reference for the table's own
// loader and searches: every row's texts as ordinary strings, and its "East"
// and "North" values, and its blobs as byte strings. Knows the Text, Int32 and
// Blob columns the gazetteers hold.
#pragma once

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace plaintable {

struct PlainRow {
    std::vector<std::string> texts; // every Text column, in order
    std::vector<std::string> blobs; // every Blob column, in order
    int32_t east = 0;
    int32_t north = 0;
};

inline std::vector<PlainRow> ReadPlain(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    size_t at = 0;
    auto int32 = [&] {
        int32_t value;
        std::memcpy(&value, bytes.data() + at, 4);
        at += 4;
        return value;
    };
    auto text = [&] {
        std::string value(bytes.data() + at);
        at += value.size() + 1;
        return value;
    };
    int32_t count = int32();
    std::vector<std::pair<int, std::string>> columns;
    for (int32_t i = 0; i < count; ++i) {
        uint16_t type;
        std::memcpy(&type, bytes.data() + at, 2);
        at += 2;
        columns.emplace_back(type, text());
    }
    std::vector<PlainRow> rows;
    while (at < bytes.size()) {
        PlainRow row;
        for (const auto& [type, name] : columns) {
            if (type == 1) {
                row.texts.push_back(text());
            } else if (type == 8) {
                int32_t length = int32();
                row.blobs.emplace_back(bytes.data() + at, static_cast<size_t>(length));
                at += static_cast<size_t>(length);
            } else if (name == "East") {
                row.east = int32();
            } else if (name == "North") {
                row.north = int32();
            } else {
                int32();
            }
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

} // namespace plaintable
