// The feature menus built in code, as data: the items for each kind of
// feature, with and without photos and a link, with ordered times and points
// worth thinning, on raster and vector series of each record format, for the
// two-dimensional map and for 3D mode.
#include "app/commands/CommandTable.h"
#include "app/view/ContextMenus.h"
#include "app/view/DistanceTexts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace feature_menus_test {

using namespace tarnwick;

namespace {

using Kind = ContextFeatureKind;

// The items as text: a command's id ("~" before a feature command, "=text"
// after a replaced text), "-" for a separator, "[Caption" and "]" around a sub-menu.
std::string Describe(const std::vector<ContextMenuItem>& items)
{
    // Tokens are joined by single spaces with none before the first, so "] -" at the end of
    // kExport is an EndSubMenu followed by a Separator.
    std::string text;
    for (const ContextMenuItem& item : items) {
        if (!text.empty())
            text += ' ';
        switch (item.kind) {
        case ContextMenuItem::Command:
            text += std::to_string(item.command);
            // A null caption means the command keeps its own text, so only commands given a
            // caption print the "=text" part.
            if (item.caption)
                text += std::string("=") + item.caption;
            break;
        // A feature command's caption, if any, is never printed; only the "~" and its id appear.
        case ContextMenuItem::FeatureCommand:
            text += "~" + std::to_string(item.command);
            break;
        case ContextMenuItem::Separator:
            text += "-";
            break;
        // Only the caption follows "[", so a caption with spaces such as "Map object" reads as
        // several words; the sub-menu's items follow until its "]".
        case ContextMenuItem::SubMenu:
            text += std::string("[") + item.caption;
            break;
        case ContextMenuItem::EndSubMenu:
            text += "]";
            break;
        }
    }
    return text;
}

// The flags are positional in the order photos, link, ordered, thin, format; for example
// Facts(Kind::TrackOrRoute, true, true, true, true) sets all four flags and leaves the format at
// 0.
FeatureMenuFacts Facts(Kind kind, bool photos = false, bool link = false, bool ordered = false, bool thin = false,
                       int format = 0)
{
    FeatureMenuFacts facts;
    facts.feature = kind;
    facts.hasPhotos = photos;
    facts.hasLink = link;
    facts.timeOrdered = ordered;
    facts.worthThinning = thin;
    facts.digitalFormat = format;
    return facts;
}

// Every expected menu below, for each kind and both modes, opens with this Export sub-menu of
// three feature commands and three plain ones, then a separator.
const std::string kExport = "[Export ~31819 ~203 ~31901 31969 31970 31999 ] -";

} // namespace

TEST(FeatureMenus, TwoDimensionalMenuByTheFeature)
{
    struct Case {
        const char* name;
        FeatureMenuFacts facts;
        std::string expected;
    };
    // Photos add 197 and a link adds 31942, in that order, between kExport and this tail, as the
    // point cases show.
    const std::string pointTail = "31830 - 31807 - 31866 [New 31825 31972 31838 ] [Advanced 31810 32003 ]";
    // Tracks and navigation routes share this New sub-menu, where 31838 is shown with the replaced
    // text "Nav route".
    const std::string routeNew = "[New 31825 31972 31838=Nav route ]";
    // A track adds 31794 31847 187 at the top and has 31864 in Advanced where a navigation route
    // has 217; ordered times add 31912 and thinning adds 32034. Only format 1 appends "- [Map
    // object …]" here, while format 2 does not.
    const Case cases[] = {
        {"point, nothing more", Facts(Kind::Point), kExport + " " + pointTail},
        {"point with photos", Facts(Kind::Point, true), kExport + " 197 " + pointTail},
        {"point with a link", Facts(Kind::Point, false, true), kExport + " 31942 " + pointTail},
        {"point with both", Facts(Kind::Point, true, true), kExport + " 197 31942 " + pointTail},
        {"navigation route", Facts(Kind::NavRoute),
         kExport + " 31830 - 31807 - 31866 " + routeNew +
             " [Advanced 31810 31872 217 32021 31994 32019 32003 ]"},
        {"track, times out of order, not worth thinning", Facts(Kind::TrackOrRoute),
         kExport + " 31794 31847 187 31830 - 31807 - 31866 " + routeNew +
             " [Advanced 31810 31872 31864 32021 31994 32019 32003 ]"},
        {"track, ordered times", Facts(Kind::TrackOrRoute, false, false, true),
         kExport + " 31794 31847 187 31830 - 31807 - 31866 " + routeNew +
             " [Advanced 31810 31872 31912 31864 32021 31994 32019 32003 ]"},
        {"track worth thinning, with photos and a link", Facts(Kind::TrackOrRoute, true, true, true, true),
         kExport + " 31794 31847 187 197 31942 31830 - 31807 - 31866 " + routeNew +
             " [Advanced 31810 31872 31912 32034 31864 32021 31994 32019 32003 ]"},
        {"point on a vector series of format 1", Facts(Kind::Point, false, false, false, false, 1),
         kExport + " " + pointTail + " - [Map object 31984 31983 ]"},
        {"point on a vector series of format 2", Facts(Kind::Point, false, false, false, false, 2),
         kExport + " " + pointTail},
    };
    // SCOPED_TRACE puts the case name into any failure message, so a mismatch names its row.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Describe(FeatureMenuItems(c.facts)), c.expected);
    }
}

TEST(FeatureMenus, ThreeDimensionalMenuByTheFeature)
{
    struct Case {
        const char* name;
        FeatureMenuFacts facts;
        std::string expected;
    };
    // In 3D the Advanced items 31810 and 31872 move to the top level, 31989 is added and 31866 is
    // gone. A route's 217 and 32021 sit in a "Nav route" sub-menu, a track's New sub-menu lacks
    // 31972, and both formats 1 and 2 get the Map object sub-menu with no separator before it.
    const Case cases[] = {
        {"navigation route", Facts(Kind::NavRoute),
         kExport + " 31810 31872 [Nav route 217 32021 ] 31989 31830 - 31807 - [New 31825 31972 31838=Nav route ]"},
        {"navigation route with photos, a link, format 2", Facts(Kind::NavRoute, true, true, false, false, 2),
         kExport + " 31810 31872 [Nav route 217 32021 ] 197 31942 31989 31830 - 31807 - "
                   "[New 31825 31972 31838=Nav route ] [Map object 31984 31983 ]"},
        {"track", Facts(Kind::TrackOrRoute),
         kExport + " 31810 31872 31847 187 31989 31830 - 31807 - [New 31825 31838=Nav route ] "
                   "[Advanced 32003 31864 32021 ]"},
        {"track, ordered, worth thinning, format 1", Facts(Kind::TrackOrRoute, false, false, true, true, 1),
         kExport + " 31810 31872 31847 31912 187 31989 31830 - 31807 - [New 31825 31838=Nav route ] "
                   "[Advanced 32003 32034 31864 32021 ] [Map object 31984 31983 ]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Describe(FeatureMenu3DItems(c.facts)), c.expected);
    }
}

TEST(FeatureMenus, EveryCommandIsInTheTableAndFeatureCommandsFollowTheName)
{
    for (Kind kind : {Kind::Point, Kind::TrackOrRoute, Kind::NavRoute}) {
        // Every flag is set and format 1 is chosen, so the optional items the cases above show all
        // appear in the menus checked.
        for (const auto& items : {FeatureMenuItems(Facts(kind, true, true, true, true, 1)),
                                  FeatureMenu3DItems(Facts(kind, true, true, true, true, 1))}) {
            for (const ContextMenuItem& item : items) {
                // Separators and sub-menu markers carry no command id, so only these two kinds are
                // looked up.
                if (item.kind == ContextMenuItem::Command || item.kind == ContextMenuItem::FeatureCommand) {
                    EXPECT_NE(FindCommand(item.command), nullptr) << item.command;
                }
            }
        }
    }
    // The three feature commands of the Export sub-menu have texts that read as destinations after
    // the "Export" caption.
    EXPECT_STREQ(FindCommand(31819)->text, "to GPS");
    EXPECT_STREQ(FindCommand(203)->text, "to XML/GPX file");
    EXPECT_STREQ(FindCommand(31901)->text, "to email as XML/GPX file");
}

TEST(DistanceTexts, TotalLegAndBearingInEachUnit)
{
    struct Case {
        int units;
        double metres;
        const char* total;
        const char* leg;
    };
    // Units 0, 1 and 2 give km, nm and mi, and any other value gives empty texts. For example,
    // 2000 m is 2 / 1.852 ≈ 1.0799 nm, printed " 1.08" in five places with two decimals.
    const Case cases[] = {
        {0, 2000, "Tot  2.00 km", "Leg  2.00 km"},
        {0, 12345, "Tot 12.35 km", "Leg 12.35 km"},
        {1, 2000, "Tot  1.08 nm", "Leg  1.08 nm"},
        // 2 km × 0.6214, two decimals, five wide; miles read "mi".
        {2, 2000, "Tot  1.24 mi", "Leg  1.24 mi"},
        {3, 2000, "", ""},
        {-1, 2000, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.units);
        EXPECT_EQ(FormatTotalDistance(c.metres, c.units), c.total);
        EXPECT_EQ(FormatLegDistance(c.metres, c.units), c.leg);
    }
    // With a total of 5000 m, a leg of 2000 m and miles, the total is 5 × 0.6214 = 3.107, printed
    // " 3.11". The bearing gets one decimal in five places, so 90.04 reads " 90.0".
    EXPECT_EQ(FormatLegAndBearing(5000, 2000, 90.04, 2), "Tot  3.11 mi; Leg  1.24 mi; Bearing(true)  90.0\xC2\xB0");
    // With only the total set, just the "Tot" part is printed.
    DistanceFigures figures;
    figures.total = 1500;
    EXPECT_EQ(FormatDistanceFigures(figures, 0), "Tot  1.50 km");
    // Once legShown is set, the leg and bearing follow, joined by "; "; a bearing of 270 fills all
    // five places as "270.0".
    figures.legShown = true;
    figures.leg = 500;
    figures.bearing = 270;
    EXPECT_EQ(FormatDistanceFigures(figures, 0), "Tot  1.50 km; Leg  0.50 km; Bearing(true) 270.0\xC2\xB0");
}

} // namespace feature_menus_test
