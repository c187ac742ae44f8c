// The times of Quillon Pro's "sTimestamp" column: day-first numeric dates of
// New Zealand and ISO 8601, taken as written.
#include "gps/text/TimestampText.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace timestamp_text_test {

namespace {

// 15 January 2024 as an OLE date.
constexpr double kDay = 45306.0;

TEST(TimestampText, DayFirstAndIsoTextsAreTakenAsWritten)
{
    struct Case {
        std::string text;
        std::optional<double> date;
    };
    // Offsets such as Z, +13:00 and -0500 leave the value as written: all three give the same
    // number as the bare time. A two-digit year 29 reads as 2029 and 30 as 1930. "01/15/2024"
    // fails because 15 is read as the month. An hour of 24 fails, and single-digit "1:2" gives
    // 01:02, i.e. 3720 s.
    const std::vector<Case> cases = {
        {"15/01/2024 13:45:10", kDay + (13 * 3600 + 45 * 60 + 10) / 86400.0},
        {"15/1/2024 13:45", kDay + (13 * 3600 + 45 * 60) / 86400.0},
        {"15-01-2024", kDay},
        {"15.01.24 01:02:03.5", kDay + 3723.5 / 86400.0},
        {"  15/01/2024  ", kDay},
        {"1/2/29", 47150.0},  // 1 February 2029
        {"1/2/30", 10990.0},  // 1 February 1930
        {"2024-01-15T13:45:10", kDay + (13 * 3600 + 45 * 60 + 10) / 86400.0},
        {"2024-01-15 13:45:10.25", kDay + (13 * 3600 + 45 * 60 + 10.25) / 86400.0},
        {"2024-01-15T13:45:10Z", kDay + (13 * 3600 + 45 * 60 + 10) / 86400.0},
        {"2024-01-15T13:45:10+13:00", kDay + (13 * 3600 + 45 * 60 + 10) / 86400.0},
        {"2024-01-15T13:45:10-0500", kDay + (13 * 3600 + 45 * 60 + 10) / 86400.0},
        {"2024-01-15", kDay},
        {"31/02/2024", std::nullopt},
        {"15/13/2024", std::nullopt},
        {"15/01/2024 24:00", std::nullopt},
        {"15/01/2024x", std::nullopt},
        {"15/01/2024 1:2", kDay + 3720 / 86400.0},
        {"01/15/2024", std::nullopt},
        {"", std::nullopt},
        {"yesterday", std::nullopt},
    };
    for (const Case& time : cases) {
        // The date is seeded with -1 so that the failing cases can check that ParseTimestampText
        // leaves it untouched.
        double date = -1.0;
        const bool parsed = tarnwick::ParseTimestampText(time.text, date);
        EXPECT_EQ(parsed, time.date.has_value()) << time.text;
        if (time.date)
            EXPECT_NEAR(date, *time.date, 1e-9) << time.text;
        else
            EXPECT_EQ(date, -1.0) << time.text;
    }
}

} // namespace

} // namespace timestamp_text_test
