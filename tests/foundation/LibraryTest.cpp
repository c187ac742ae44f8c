/*
 * Checks that a library loaded by file name resolves a known symbol to a working function, while
 * names that cannot be loaded leave a null module whose look-ups also give null.
 */
#include "foundation/Library.h"

#include <gtest/gtest.h>

namespace library_test {

namespace {

TEST(Library, LoadsAndResolvesOrStaysEmpty)
{
    CLibrary maths("libm.so.6");
    ASSERT_NE(maths.GetModule(), nullptr);
    EXPECT_EQ(maths.GetFileName(), "libm.so.6");
    auto cosine = reinterpret_cast<double (*)(double)>(maths.Resolve("cos"));
    ASSERT_NE(cosine, nullptr);
    EXPECT_DOUBLE_EQ(cosine(0.0), 1.0);
    EXPECT_EQ(maths.Resolve("no_such_function_here"), nullptr);

    // The empty name and a readable file that is not a shared library count as failures too.
    for (const char* name : {"libnot-a-library-anywhere.so", "", "/etc/hostname"}) {
        CLibrary missing(name);
        EXPECT_EQ(missing.GetModule(), nullptr) << name;
        EXPECT_EQ(missing.Resolve("cos"), nullptr) << name;
    }
}

} // namespace

} // namespace library_test
