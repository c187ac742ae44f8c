// The management list's text sort before it collated: the positions in the
// order of the folded texts' bytes, either way round, equal texts in their
// present order. Kept as the reference of the collated sort: the keys are
// ordered by the eight bytes past the start all texts share, without a
// comparison, and only texts whose heads are equal are compared.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace bench {

struct FoldedTextKey {
    uint64_t head; // big-endian, padded with zeros
    int32_t position;
};

// Orders the keys by head, equal heads in their present order: a byte at a
// time from the lowest, each pass stable; a byte the same in every key needs no pass.
inline void RadixSortByHead(std::vector<FoldedTextKey>& keys)
{
    std::vector<std::array<size_t, 256>> starts(8);
    for (const FoldedTextKey& key : keys)
        for (size_t b = 0; b < 8; ++b)
            ++starts[b][(key.head >> (8 * b)) & 0xff];
    std::vector<FoldedTextKey> buffer(keys.size());
    for (size_t b = 0; b < 8; ++b) {
        std::array<size_t, 256>& at = starts[b];
        if (std::find(at.begin(), at.end(), keys.size()) != at.end())
            continue;
        size_t sum = 0;
        for (size_t& start : at)
            sum += std::exchange(start, sum);
        for (const FoldedTextKey& key : keys)
            buffer[at[(key.head >> (8 * b)) & 0xff]++] = key;
        keys.swap(buffer);
    }
}

inline std::vector<int32_t> OrderByFoldedTexts(const std::vector<std::string>& texts, bool descending)
{
    const size_t count = texts.size();
    size_t shared = count > 0 ? texts[0].size() : 0;
    for (size_t i = 1; i < count && shared > 0; ++i) {
        const std::string_view first = std::string_view(texts[0]).substr(0, shared);
        const std::string_view text = std::string_view(texts[i]).substr(0, shared);
        size_t same = 0;
        while (same < text.size() && first[same] == text[same])
            ++same;
        shared = same;
    }
    std::vector<FoldedTextKey> keys(count);
    for (size_t i = 0; i < count; ++i) {
        const std::string_view rest = std::string_view(texts[i]).substr(shared);
        uint64_t head = 0;
        for (size_t b = 0; b < 8; ++b)
            head = (head << 8) | (b < rest.size() ? static_cast<unsigned char>(rest[b]) : 0u);
        keys[i] = {descending ? ~head : head, static_cast<int32_t>(i)};
    }
    RadixSortByHead(keys);
    auto tail = [&](const FoldedTextKey& key) { return std::string_view(texts[static_cast<size_t>(key.position)]).substr(shared); };
    for (size_t first = 0; first < count;) {
        size_t end = first + 1;
        while (end < count && keys[end].head == keys[first].head)
            ++end;
        if (end - first > 1)
            std::stable_sort(keys.begin() + static_cast<std::ptrdiff_t>(first),
                             keys.begin() + static_cast<std::ptrdiff_t>(end),
                             [&](const FoldedTextKey& a, const FoldedTextKey& b) {
                                 const int order = tail(a).compare(tail(b));
                                 return descending ? order > 0 : order < 0;
                             });
        first = end;
    }
    std::vector<int32_t> order(count);
    for (size_t i = 0; i < count; ++i)
        order[i] = keys[i].position;
    return order;
}

} // namespace bench
