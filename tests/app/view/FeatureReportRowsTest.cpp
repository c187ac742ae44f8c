// The rows of printed feature reports: their order and the texts of their cells.
#include "app/view/FeatureReportRows.h"

#include "foundation/DatabaseObjectCollection.h"
#include "foundation/QuillonOptions.h"
#include "geodata/features/FeatureTestSupport.h"
#include "geodata/features/UserFeature.h"
#include "geodata/features/UserFeatureTypes.h"

#include <gtest/gtest.h>

namespace feature_report_rows_test {

namespace {

using namespace tarnwick::test;

// Builds a heap feature that carries only the two values the sort and the name check read: a name
// and a print order.
CUserFeature* NewFeature(const char* name, int order)
{
    auto* feature = new CUserFeature();
    feature->SetName(name);
    feature->SetReportPrintOrder(order);
    return feature;
}

// The expected order is the print order ascending, so the negative -5 comes first. Features with
// equal orders keep the order they were added in: "One" comes before "One again" and "Two" before
// "Two again".
TEST(ReportRows, SortByPrintOrderAndKeepCollectionOrderOnTies)
{
    CDatabaseObjectCollection rows(&CUserFeature::ClassInfo, nullptr);
    for (auto [name, order] : std::initializer_list<std::pair<const char*, int>>{
             {"Three", 3}, {"One", 1}, {"Two", 2}, {"Minus", -5}, {"One again", 1}, {"Two again", 2}}) {
        rows.Add(NewFeature(name, order)); // the collection holds the one reference
    }
    // CompareReportRows alone decides the order here, and the tie cases only pass if this sort
    // keeps equal rows in collection order.
    rows.Sort(CompareReportRows);
    std::vector<std::string> names;
    for (int i = 0; i < rows.GetCount(); ++i)
        names.push_back(rows.GetAt(i)->GetName());
    EXPECT_EQ(names, (std::vector<std::string>{"Minus", "One", "One again", "Two", "Two again", "Three"}));
}

TEST(ReportRows, LengthAndAreaTexts)
{
    struct Case {
        double metres;
        double hectares;
        const char* text;
    };
    for (const Case& c : {Case{0, 0, "0 m\n  0.00 ha"}, Case{999.6, 0, "999 m\n  0.00 ha"},
                          Case{1000, 1.234, "1.0 km\n  1.23 ha"}, Case{12345, 1.236, "12.3 km\n  1.24 ha"},
                          Case{123456.7, 2345.678, "123.5 km\n2345.68 ha"}}) {
        EXPECT_EQ(tarnwick::ReportLengthText(c.metres, c.hectares), c.text) << c.metres;
    }
}

// The cells checked are name with short name, group, coordinates, length and area, and
// description, in that order.
TEST(ReportRows, CellsOfATrackAndOfAPoint)
{
    CQuillonOptions options;
    CUserFeature track;
    track.SetType(uftTrack);
    track.SetName("Round the lake");
    track.SetShortName("LAKE");
    track.SetGroup1("Tramps");
    track.SetDescription("Anticlockwise\nfrom the hut");
    // A 1 km square loop: 4 km round, 100 ha inside.
    CGeoPath path(csNZTM);
    // Offsets in metres from kNorth and kEast. The last point repeats the first to close the ring:
    // four 1000 m sides give 4000 m, which shows as "4.0 km".
    for (auto [dn, de] : std::initializer_list<std::pair<int, int>>{{0, 0}, {0, 1000}, {-1000, 1000}, {-1000, 0}, {0, 0}})
        path.GetPoints().push_back(Ground(kNorth + dn, kEast + de));
    track.SetPath(path);
    track.SetRoot(path.GetAt(0));
    // The coordinate cell is compared with GetCoordinateText, so the grid kind must be set before
    // the cells are built.
    ASSERT_TRUE(track.SetGridKind(csNZTM));

    const auto cells = tarnwick::ReportCellTexts(track, options);
    EXPECT_EQ(cells[0], "Round the lake\n(LAKE)");
    EXPECT_EQ(cells[1], "Tramps");
    EXPECT_EQ(cells[2], track.GetCoordinateText(options.LatLonFormat));
    EXPECT_EQ(cells[3], tarnwick::ReportLengthText(track.GetPathLength(), track.GetPath().GetArea()));
    // rfind from position 0 only matches at the start, so this is a prefix check on the length
    // line.
    EXPECT_TRUE(cells[3].rfind("4.0 km\n", 0) == 0) << cells[3];
    // The 2 ha tolerance leaves room for whatever the area computation does to the 1 km square in
    // this grid.
    EXPECT_NEAR(track.GetPath().GetArea(), 100, 2);
    EXPECT_EQ(cells[4], "Anticlockwise\nfrom the hut");

    CUserFeature hut;
    hut.SetType(uftHut);
    hut.SetName(kOhau + " Hut");
    hut.SetRoot(Ground(kNorth, kEast));
    ASSERT_TRUE(hut.SetGridKind(csNZTM));
    const auto point = tarnwick::ReportCellTexts(hut, options);
    // A point without a short name still gets its second line, holding empty brackets.
    EXPECT_EQ(point[0], kOhau + " Hut\n()");
    EXPECT_EQ(point[2], hut.GetCoordinateText(options.LatLonFormat));
    EXPECT_NE(point[2].find('\n'), std::string::npos) << "grid reference, then latitude and longitude";
    // A point has no path, so its length and area cell is empty.
    EXPECT_EQ(point[3], "");
}

} // namespace

} // namespace feature_report_rows_test
