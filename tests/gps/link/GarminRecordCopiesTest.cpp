// The settling of a serial download's records that may be copies by the
// count the unit announced: they go only where every choice of them leaves
// the same list; otherwise all stay, so that no record is lost. Lists are
// written one letter a record, its data; expected lists are worked by hand.
#include "gps/GarminRecordCopies.h"

#include "support/CaseNames.h"

#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <vector>

namespace garmin_record_copies_test {

namespace {

struct SettleCase {
    const char* name;
    const char* records;
    std::vector<int> noted; // records that may be copies of the one before
    int announced;
    const char* kept;
};

const SettleCase kCases[] = {
    {"one too many in a run", "ABBC", {2}, 3, "ABC"},
    {"one too many of two in a run", "ABBBC", {2, 3}, 4, "ABBC"},
    {"two too many of two in a run", "ABBBC", {2, 3}, 3, "ABC"},
    {"one too many of two in two runs", "ABBCDD", {2, 5}, 5, "ABBCDD"},
    {"two too many of two in two runs", "ABBCDD", {2, 5}, 4, "ABCD"},
    {"one too many of two in alike runs apart", "BBABB", {1, 4}, 4, "BBABB"},
    {"more too many than noted", "ABBC", {2}, 2, "ABBC"},
    {"none too many", "ABBC", {2}, 4, "ABBC"},
    {"fewer than announced", "ABBC", {2}, 5, "ABBC"},
    {"no count", "ABBC", {2}, -1, "ABBC"},
    {"too many and none noted", "ABBC", {}, 3, "ABBC"},
};

void PrintTo(const SettleCase& settleCase, std::ostream* out)
{
    *out << settleCase.name;
}

class GarminRecordCopiesSettle : public ::testing::TestWithParam<SettleCase> {};

std::string CaseName(const ::testing::TestParamInfo<SettleCase>& info)
{
    return CaseNameOf(info.param.name);
}

} // namespace

TEST_P(GarminRecordCopiesSettle, DropsOnlyWhatEveryChoiceDrops)
{
    const SettleCase& c = GetParam();
    CGarminPacketBaseArray records;
    for (const char* letter = c.records; *letter; ++letter)
        records.AddNew(34).WriteByte(static_cast<uint8_t>(*letter));
    tarnwick::GarminRecordCopies copies;
    for (int index : c.noted)
        copies.Note(index);
    copies.DropSurplus(records, c.announced);
    std::string kept;
    for (int i = 0; i < records.GetSize(); ++i)
        kept += static_cast<char>(records.GetAt(i).m_Data.GetData()[0]);
    EXPECT_EQ(kept, c.kept);
}

INSTANTIATE_TEST_SUITE_P(Counts, GarminRecordCopiesSettle, ::testing::ValuesIn(kCases), CaseName);

} // namespace garmin_record_copies_test
