/*
 * Checks that UseCNumericLocale puts number formatting back to the C form under a comma locale, so
 * localeconv, snprintf and strtod use a '.' point, while the character classes stay German. The
 * process locale and the LC_ALL variable are both saved first and restored at the end, so that
 * later tests run unchanged.
 */
#include "platform/NumericLocale.h"

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>

namespace numeric_locale_test {

TEST(NumericLocale, NumbersStayInTheCFormUnderACommaLocale)
{
    std::string saved = std::setlocale(LC_ALL, nullptr);
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8"))
        GTEST_SKIP() << "de_DE.UTF-8 locale not installed";
    const char* previous = std::getenv("LC_ALL");
    setenv("LC_ALL", "de_DE.UTF-8", 1);
    tarnwick::UseCNumericLocale();
    EXPECT_STREQ(std::localeconv()->decimal_point, ".");
    char text[16];
    std::snprintf(text, sizeof text, "%.2f", 2.5);
    EXPECT_STREQ(text, "2.50");
    EXPECT_EQ(std::strtod("2.5", nullptr), 2.5);
    // The rest of the user's locale is kept.
    EXPECT_STREQ(std::setlocale(LC_CTYPE, nullptr), "de_DE.UTF-8");
    if (previous)
        setenv("LC_ALL", previous, 1);
    else
        unsetenv("LC_ALL");
    std::setlocale(LC_ALL, saved.c_str());
}

} // namespace numeric_locale_test
