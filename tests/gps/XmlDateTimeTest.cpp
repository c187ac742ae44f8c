// Times of exchange files, read without the locale and stored as UTC.
#include "gps/XmlDateTime.h"

#include "support/ChildTestRun.h"

#include <gtest/gtest.h>

#include <ctime>

namespace xml_date_time_test {

namespace {

// The OLE date of a UTC time through the C library's timegm, which knows no
// zone: days since 1970 plus the 25,569 days from 30 December 1899.
double OleOf(int year, int month, int day, int hour, int minute, int second, double fraction = 0)
{
    std::tm fields{};
    fields.tm_year = year - 1900;
    fields.tm_mon = month - 1;
    fields.tm_mday = day;
    fields.tm_hour = hour;
    fields.tm_min = minute;
    fields.tm_sec = second;
    const double seconds = static_cast<double>(timegm(&fields)) + fraction;
    return seconds / 86400.0 + 25569.0;
}

struct TimeCase {
    const char* text;
    bool read;
    double ole;
};

const double kAt = OleOf(2024, 1, 2, 3, 4, 5);

const TimeCase kTimes[] = {
    {"2024-01-02T03:04:05Z", true, kAt},
    {"2024-01-02T03:04:05", true, kAt},                      // no zone: UTC
    {"2024-01-02t03:04:05z", true, kAt},
    {"2024-01-02 03:04:05", true, kAt},
    {"2024-01-02   03:04:05Z", true, kAt},
    {"2024-01-02T03:04:05.2Z", true, OleOf(2024, 1, 2, 3, 4, 5, 0.2)},
    {"2024-01-02T03:04:05.1234567Z", true, OleOf(2024, 1, 2, 3, 4, 5, 0.1234567)},
    {"2024-01-02T16:04:05+13:00", true, kAt},
    {"2024-01-02T16:34:05+1330", true, kAt},
    {"2024-01-01T20:04:05-07:00", true, kAt},
    {"2024-01-02T00:30:00+13:00", true, OleOf(2024, 1, 1, 11, 30, 0)},
    {"2024-01-02", true, OleOf(2024, 1, 2, 0, 0, 0)},
    {"2024-02-29T00:00:00Z", true, OleOf(2024, 2, 29, 0, 0, 0)},
    {"9999-12-31T23:59:59Z", true, OleOf(9999, 12, 31, 23, 59, 59)},
    {"1899-12-30T06:00:00Z", true, 0.25},
    {"1899-12-29T06:00:00Z", true, -1.25},                  // the day counts back, the hours forward
    {"0100-01-01T00:00:00Z", true, -657434.0},              // the first day an OLE date holds
    {"2024-13-02T03:04:05Z", false, 0},
    {"2023-02-30T03:04:05Z", false, 0},
    {"2024-00-10T03:04:05Z", false, 0},
    {"0000-01-01T00:00:00Z", false, 0},
    {"0099-12-31T00:00:00Z", false, 0},
    {"10000-01-01T00:00:00Z", false, 0},
    {"2024-01-02T24:00:00Z", false, 0},
    {"2024-01-02T23:60:00Z", false, 0},
    {"2024-01-02T23:59:60Z", false, 0},
    {"2024-01-02T03:04Z", false, 0},
    {"2024-01-02T03:04:05.Z", false, 0},
    {"2024-01-02T03:04:05ZZ", false, 0},
    {"2024-01-02T03:04:05+13", false, 0},
    {"2024-01-02T03:04:05+24:00", false, 0},
    {"2024-01-02T", false, 0},
    {"2024-1-2T03:04:05Z", false, 0},
    {"02/01/2024 03:04:05", false, 0},
    {"", false, 0},
    {"garbage", false, 0},
};

TEST(XmlDateTime, Table)
{
    for (const TimeCase& time : kTimes) {
        SCOPED_TRACE(time.text);
        double read = 12345.0;
        EXPECT_EQ(tarnwick::ParseXmlDateTime(time.text, read), time.read);
        // A microsecond, in days.
        EXPECT_NEAR(read, time.read ? time.ole : 12345.0, 1.2e-11);
    }
}

// Nothing of the user's locale or zone reaches the reading.
TEST(XmlDateTime, TableUnderAnotherLocaleAndZone)
{
    const ChildTestResult child =
        RunTestInChild("XmlDateTime.Table", {{"LC_ALL", "de_DE.UTF-8"}, {"TZ", "Pacific/Auckland"}});
    ASSERT_TRUE(child.started);
    EXPECT_EQ(child.exitCode, 0) << child.output;
    EXPECT_NE(child.output.find("[  PASSED  ] 1 test"), std::string::npos) << child.output;
}

} // namespace

} // namespace xml_date_time_test
