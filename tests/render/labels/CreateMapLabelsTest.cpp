// The labels of vector features: style by code and detail level, halo,
// transparency, alignment, and which features get none.
#include "render/labels/LabelTestSupport.h"

#include "geodata/vector/TextBlock.h"
#include "render/CreateMapLabels.h"
#include "render/MapLabelList.h"

namespace create_map_labels_test {

using namespace label_test;

namespace {

// Its corners come back in a label as 1000,2000 / 1400,2000 / 1400,1900 / 1000,1900, which gives a
// length of 400 and a height of 100.
const std::vector<CDigitalMapPoint> kBox = Box(1000, 2000, 1400, 1900);

// The values are stored blue, green, red from the high byte down: kRed 0x0000FF is #FF0000.
constexpr int32_t kBlack = 0x000000;
constexpr int32_t kBlue = 0x825014;      // #145082
constexpr int32_t kRed = 0x0000FF;       // #FF0000
constexpr int32_t kBrown = 0x082864;     // #642808
constexpr int32_t kDarkGreen = 0x004000; // #004000
constexpr int32_t kGrey = 0x606060;      // #606060
constexpr int32_t kDarkRed = 0x202040;   // #402020

// The one label the feature gets in an empty list, or null.
std::unique_ptr<CMapLabelList> LabelsOf(const CDigitalMapFeature& feature, int detailLevel,
                                        const CStringX& sourceKey = CStringX())
{
    // A fresh list for each feature, so any count above 1 would come from this one call; the list
    // may hold no label at all, and callers check GetCount first.
    auto list = std::make_unique<CMapLabelList>();
    CreateMapLabels(*list, sourceKey, feature, detailLevel);
    return list;
}

} // namespace

TEST(VectorLabelStyles, ComeFromTheCodeAtTheDetailLevel)
{
    // labelled says whether the code gets a label at that level; the style fields are checked only
    // when it does.
    struct Case {
        int code;
        int level;
        bool labelled;
        int32_t colour;
        bool italic;
        int halo;
    };
    // The code's row decides the levels: 5001 is labelled at level 2 but not at 3, and levels 5
    // and -1 give no label for any code.
    const Case cases[] = {
        {5401, 0, true, kBlack, false, 10}, {5301, 1, true, kBlack, false, 10}, {5001, 2, true, kBlack, false, 5},
        {5101, 3, true, kBlack, false, 2},  {5201, 4, true, kBlack, false, 1},  {5001, 3, false, 0, false, 0},
        {5402, 0, true, kBlack, true, 10},  {5203, 4, true, kBlue, true, 1},    {5105, 3, true, kBlue, false, 2},
        {5008, 2, true, kRed, false, 5},    {5314, 1, true, kBrown, false, 10}, {5420, 0, false, 0, false, 0},
        {5320, 1, true, kDarkGreen, false, 10}, {5220, 4, true, kDarkGreen, false, 1},
        {4103, 0, true, kGrey, false, 0},   {4000, 4, true, kGrey, false, 0},   {4006, 2, true, kGrey, true, 0},
        {4012, 1, true, kBlue, true, 0},    {4013, 4, true, kDarkRed, false, 0}, {4116, 0, true, kDarkRed, false, 0},
        {1123, 2, false, 0, false, 0},      {5001, 5, false, 0, false, 0},      {5001, -1, false, 0, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("code " + std::to_string(c.code) + " level " + std::to_string(c.level));
        auto feature = VectorLabelFeature(static_cast<uint16_t>(c.code), 7, "Tarawera", kBox);
        auto list = LabelsOf(*feature, c.level);
        // ASSERT ends the test on a wrong count, so GetAt(0) is never read from an empty list.
        ASSERT_EQ(list->GetCount(), c.labelled ? 1 : 0);
        if (!c.labelled)
            continue;
        // Whatever the style, the label keeps the feature's box unchanged, its id as tag, its name
        // as text, and full alpha.
        const CMapLabel& label = list->GetAt(0);
        EXPECT_EQ(label.GetColour(), c.colour);
        EXPECT_EQ(label.IsItalic(), c.italic);
        EXPECT_FALSE(label.IsBold());
        EXPECT_EQ(label.GetHalo(), c.halo);
        EXPECT_EQ(label.GetFontFamily(), tarnwick::kVectorLabelFamily);
        EXPECT_EQ(label.GetText(), "Tarawera");
        EXPECT_EQ(label.GetTag(), 7);
        EXPECT_EQ(label.GetAlpha(), 255);
        EXPECT_EQ(Corners(label.GetRect()), (std::vector<int>{1000, 2000, 1400, 2000, 1400, 1900, 1000, 1900}));
        EXPECT_DOUBLE_EQ(label.GetLength(), 400);
        EXPECT_DOUBLE_EQ(label.GetHeight(), 100);
    }
}

// Alpha is 255 minus the attribute, clamped to 0..255 and truncated: 100 gives 155, and 55.9 gives
// 255 − 55 = 200, while 300 and 1e20 give 0 and −50 gives 255.
TEST(VectorLabelStyles, TransparencyComesFromAttribute4005WhereTheRowSaysSo)
{
    struct Case {
        int code;
        int level;
        // nullopt means the feature carries no attribute 4005 at all.
        std::optional<float> attribute;
        int alpha;
    };
    const Case cases[] = {
        // Absent: opaque in every row.
        {5401, 0, std::nullopt, 255},
        {4000, 4, std::nullopt, 255},
        // The last four rows at every level.
        {4002, 2, 100.0f, 155},
        {4013, 4, 255.0f, 0}, // invisible, still in its place
        {4103, 0, 55.9f, 200}, // truncated
        // The first three rows at levels 0 and 1 only.
        {5402, 0, 100.0f, 155},
        {5303, 1, 100.0f, 155},
        {5002, 2, 100.0f, 255},
        // The other rows never.
        {5305, 1, 100.0f, 255},
        {5320, 1, 100.0f, 255},
        // Outside 0..255, clamped.
        {4002, 2, 300.0f, 0},
        {4002, 2, -50.0f, 255},
        {4002, 2, 1e20f, 0},
        {4002, 2, -1e20f, 255},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("code " + std::to_string(c.code) + " level " + std::to_string(c.level));
        std::vector<Attribute> attributes;
        // A numeric attribute: value set, text null.
        if (c.attribute)
            attributes.push_back({4005, *c.attribute, nullptr});
        auto feature = VectorLabelFeature(static_cast<uint16_t>(c.code), 7, "Tarawera", kBox, attributes);
        auto list = LabelsOf(*feature, c.level);
        ASSERT_EQ(list->GetCount(), 1);
        EXPECT_EQ(list->GetAt(0).GetAlpha(), c.alpha);
    }
}

TEST(VectorLabelStyles, AlignmentComesFromAttribute4007)
{
    // Only a lone L or R counts, in either case; "C", the empty text, "Left" and an absent
    // attribute all give 0.
    const std::pair<const char*, int> cases[] = {
        {nullptr, 0}, {"L", 1}, {"l", 1}, {"R", 2}, {"r", 2}, {"C", 0}, {"", 0}, {"Left", 0},
    };
    for (const auto& [text, align] : cases) {
        SCOPED_TRACE(text ? text : "(absent)");
        std::vector<Attribute> attributes;
        // A text attribute, with 0 as its numeric value.
        if (text)
            attributes.push_back({4007, 0, text});
        auto feature = VectorLabelFeature(5001, 7, "Tarawera", kBox, attributes);
        auto list = LabelsOf(*feature, 2);
        ASSERT_EQ(list->GetCount(), 1);
        EXPECT_EQ(list->GetAt(0).GetAlign(), align);
    }
}

// Four labels result: the lake, the peak at index 1 with its source key, and the unnumbered spot
// twice. The second lake call adds nothing, and the own and continued counts split the four as 3
// and 1.
TEST(VectorLabelStyles, EachFeatureIsLabelledOncePerListAndCountedByKind)
{
    CMapLabelList list;
    auto lake = VectorLabelFeature(5003, 11, "Lake", kBox);
    auto peak = VectorLabelFeature(5001, 12, "Peak", kBox);
    auto unnumbered = VectorLabelFeature(5001, 0, "Spot", kBox);
    CreateMapLabels(list, CStringX(), *lake, 2);
    CreateMapLabels(list, "000000 000400", *lake, 2); // already labelled here
    CreateMapLabels(list, "000000 000400", *peak, 2);
    CreateMapLabels(list, CStringX(), *unnumbered, 2);
    CreateMapLabels(list, CStringX(), *unnumbered, 2); // no identifier to tell them apart
    EXPECT_EQ(list.GetCount(), 4);
    EXPECT_EQ(list.GetOwnCount(), 3);
    EXPECT_EQ(list.GetContinuedCount(), 1);
    EXPECT_EQ(list.GetUserCount(), 0);
    EXPECT_TRUE(list.GetIds().Contains(11));
    EXPECT_TRUE(list.GetIds().Contains(12));
    // Id 0 is never recorded, so features without an id are not kept from repeating.
    EXPECT_FALSE(list.GetIds().Contains(0));
    EXPECT_EQ(list.GetAt(1).GetSourceKey(), "000000 000400");
    EXPECT_EQ(list.GetAt(1).GetText(), "Peak");
}

// A label needs four box points (points past the fourth are ignored), a name, and at least one
// part.
TEST(VectorLabelStyles, AFeatureWithoutAWholeBoxOrNameGetsNoLabel)
{
    struct Case {
        const char* what;
        std::vector<CDigitalMapPoint> box;
        bool named;
        int labels;
    };
    const Case cases[] = {
        {"four points", kBox, true, 1},
        {"five points: the first four", {{0, 10}, {10, 10}, {10, 0}, {0, 0}, {99, 99}}, true, 1},
        {"three points", {{0, 10}, {10, 10}, {10, 0}}, false, 0},
        {"three points, named", {{0, 10}, {10, 10}, {10, 0}}, true, 0},
        {"one point", {{5, 5}}, true, 0},
        {"no point", {}, true, 0},
        {"no name", kBox, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto feature = VectorLabelFeature(5001, 7, "Tarawera", c.box);
        // With the attributes cleared, the feature has no name.
        if (!c.named)
            feature->m_pAttributes.clear();
        EXPECT_EQ(LabelsOf(*feature, 2)->GetCount(), c.labels);
    }
    auto noParts = VectorLabelFeature(5001, 7, "Tarawera", kBox);
    // Box and name are intact here; only the parts are gone.
    noParts->m_pParts.clear();
    EXPECT_EQ(LabelsOf(*noParts, 2)->GetCount(), 0);
}

} // namespace create_map_labels_test
