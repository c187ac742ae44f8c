/*
 * Checks CIntegerHashList as a set whose members fall into 73 buckets, covering several values in
 * one bucket, adding the same value twice, and clearing.
 */
#include "foundation/IntegerHashList.h"

#include <gtest/gtest.h>

namespace integer_hash_list_test {

TEST(IntegerHashList, MembershipAcrossSharedBuckets)
{
    CIntegerHashList set;
    EXPECT_FALSE(set.Contains(0));
    set.Add(-1); // bucket 4294967295 mod 73 = 31
    set.Add(5);
    // 78 is 5 + 73 and 151 is 5 + 2×73, so all three share a bucket.
    set.Add(78); // shares bucket 5
    EXPECT_TRUE(set.Contains(-1));
    EXPECT_TRUE(set.Contains(5));
    EXPECT_TRUE(set.Contains(78));
    EXPECT_FALSE(set.Contains(151)); // bucket 5 too
    set.Add(151);
    EXPECT_TRUE(set.Contains(151));
    set.Add(151);
    EXPECT_TRUE(set.Contains(151));

    set.RemoveAll();
    EXPECT_FALSE(set.Contains(-1));
    EXPECT_FALSE(set.Contains(5));
    set.Add(5);
    EXPECT_TRUE(set.Contains(5));
}

} // namespace integer_hash_list_test
