// CIntegerHashList: a small set of 32-bit integers with fast membership tests
// (73 buckets chosen by the key modulo 73).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class CIntegerHashList {
public:
    static constexpr uint32_t kBucketCount = 73;

    CIntegerHashList() = default;
    virtual ~CIntegerHashList() = default;

    // Stores the key (a key added twice is stored twice).
    void Add(int32_t key);
    bool Contains(int32_t key) const;
    void RemoveAll();

private:
    static uint32_t BucketOf(int32_t key) { return static_cast<uint32_t>(key) % kBucketCount; }
    std::array<std::unique_ptr<std::vector<int32_t>>, kBucketCount> m_buckets;
};
