// Writes table files (and table images) for tests: a column header, then rows
// of typed values; the raw helpers also make deliberately broken files.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class TableFileWriter {
public:
    // The column types' codes.
    static constexpr int kText = 1, kInt32 = 3, kBool = 5, kDouble = 6, kBlob = 8;
    struct Column {
        int type;  // one of the codes above
        std::string name;
    };

    // An empty writer, for files whose header is built by hand.
    TableFileWriter() = default;
    // Writes the column count and the headers.
    explicit TableFileWriter(const std::vector<Column>& columns);

    TableFileWriter& Text(std::string_view text);
    TableFileWriter& Int(int32_t value);
    TableFileWriter& Bool(bool value);
    TableFileWriter& Double(double value);
    TableFileWriter& Blob(std::string_view bytes);
    // Bytes as they are (no terminator, no length).
    TableFileWriter& Raw(std::string_view bytes);
    TableFileWriter& Int16(uint16_t value);

    const std::string& Bytes() const { return m_bytes; }
    bool Save(const std::string& path) const;

private:
    std::string m_bytes;
};
