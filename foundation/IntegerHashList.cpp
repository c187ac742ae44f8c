/*
 * Buckets are made on the first Add to them and freed together by RemoveAll, and Contains treats a
 * bucket that was never made as empty.
 */
#include "foundation/IntegerHashList.h"

#include <algorithm>

void CIntegerHashList::Add(int32_t key)
{
    auto& bucket = m_buckets[BucketOf(key)];
    if (!bucket) {
        bucket = std::make_unique<std::vector<int32_t>>();
        bucket->reserve(16);
    }
    bucket->push_back(key);
}

bool CIntegerHashList::Contains(int32_t key) const
{
    const auto& bucket = m_buckets[BucketOf(key)];
    return bucket && std::find(bucket->begin(), bucket->end(), key) != bucket->end();
}

void CIntegerHashList::RemoveAll()
{
    for (auto& bucket : m_buckets)
        bucket.reset();
}
