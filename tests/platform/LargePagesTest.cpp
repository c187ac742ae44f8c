// The large-page hint: any block, aligned or not, large or small, is taken
// without harm, and the memory stays as it was written.
#include "platform/LargePages.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace large_pages_test {

namespace {

TEST(LargePages, AnyBlockTakesTheHintAndKeepsItsContent)
{
    std::vector<uint8_t> large(9u << 20, 7);
    tarnwick::PreferLargePages(large.data(), large.size());
    tarnwick::PreferLargePages(large.data() + 1, large.size() - 3); // not aligned at either end
    std::vector<uint8_t> small(1000, 3);
    tarnwick::PreferLargePages(small.data(), small.size()); // too small for one large page
    tarnwick::PreferLargePages(nullptr, 1u << 30);
    for (size_t i = 0; i < large.size(); i += 4096)
        large[i] = static_cast<uint8_t>(i);
    EXPECT_EQ(large[4096 * 3], static_cast<uint8_t>(4096 * 3));
    EXPECT_EQ(large[4097], 7);
    EXPECT_EQ(small[999], 3);
}

} // namespace

} // namespace large_pages_test
