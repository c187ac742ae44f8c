// Coordinate entry on a running view: the systems each fixture series offers
// (an NZTM series with NZMG and both datums, a UTM zone 4 series on the Cook
// Islands, a CITM series on the Chathams) and WGS84; a place typed in each
// system and switched to every other shows PROJ's figures in both notations,
// and OK takes the map there (Search/Coords, 31777). Input that is no place
// of the series keeps the dialog open; the place last entered survives a
// restart, a negative latitude included, and Cancel keeps it. Move to coords
// (108) stores the moved point under Move's step.
#include "DialogDriving.h"
#include "FeatureEditFixture.h"

#include "editing/CoordSearchDialog.h"
#include "editing/UndoItem.h"
#include "foundation/AppStateData.h"
#include "foundation/ParameterStreamer.h"
#include "geodata/coords/Projections.h"
#include "support/MessageBoxRecorder.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

namespace coord_search_view_test {

using namespace featuretest;

namespace {

constexpr int kCoordsCommand = 31777;
constexpr int kMoveCommand = 31810;
constexpr int kMoveToCoordsCommand = 108;

// A place's figures in one system: grid metres, or degrees.
struct Figures {
    double east; // or longitude
    double north; // or latitude
};

struct SeriesCase {
    const char* name;
    SeriesRow row;
    CGroundPoint place; // in the series' grid
    std::map<std::string, Figures> figures;
};

SeriesRow SeriesOf(const char* projection, const char* projection2, const char* datum1, const char* datum2,
                   int northOrigin, int eastOrigin)
{
    SeriesRow row = FixtureSeriesRows()[kTopo1k];
    row.sProjection = projection;
    row.sProjection2 = projection2;
    row.sDatum1 = datum1;
    row.sDatum2 = datum2;
    row.fNorthOrigin = northOrigin;
    row.fEastOrigin = eastOrigin;
    return row;
}

// Each place lies in segment (3, 4) of its series. The figures from PROJ:
//   echo "5456500 1744500" | cs2cs -f "%.9f" EPSG:2193 EPSG:4167   -41.029905680 174.718902379
//   echo "5456500 1744500" | cs2cs -f "%.9f" EPSG:2193 EPSG:4272   -41.031639471 174.718706375
//   echo "5456500 1744500" | cs2cs -f "%.3f" EPSG:2193 EPSG:27200  2654518.636 6018213.507
//   echo "416500 7651500" | cs2cs -f "%.9f" +proj=utm +zone=4 +south +ellps=GRS80 +to +proj=longlat +ellps=GRS80
//                                                                   -159.804687646 -21.236188266
//   echo "5126500 3500500" | cs2cs -f "%.9f" EPSG:3793 EPSG:4167   -43.997098532 -176.493766371
std::vector<SeriesCase> SeriesCases()
{
    return {
        {"NZTM",
         SeriesOf("NZTM", "NZMG", "NZGD2000", "NZGD49", kViewNorthOrigin, kViewEastOrigin),
         kSavedPlace,
         {{"NZTM", {1744500, 5456500}},
          {"NZMG", {2654518.636, 6018213.507}},
          {"NZGD2000", {174.718902379, -41.029905680}},
          {"NZGD49", {174.718706375, -41.031639471}},
          {"WGS84", {174.718902379, -41.029905680}}}},
        {"UTM4",
         SeriesOf("UTM4", "", "", "", 7655000, 412000),
         {7651500, 416500},
         {{"UTM4", {416500, 7651500}}, {"WGS84", {-159.804687646, -21.236188266}}}},
        {"CITM",
         SeriesOf("CITM", "", "", "", 5130000, 3496000),
         {5126500, 3500500},
         {{"CITM", {3500500, 5126500}}, {"WGS84", {-176.493766371, -43.997098532}}}},
    };
}

bool IsGrid(const std::string& system)
{
    const int kind = CoordinateSystemFromName(system.c_str());
    return kind >= csNZMG && kind <= csCITM;
}

// Degrees from a field as the dialog shows it: "E174 43.134", "S41 1.794" or
// "E174.71890"; NaN for anything else.
double ShownDegrees(const QString& text)
{
    static const QRegularExpression form(R"(^([NSEW])(\d+(?:\.\d+)?)(?: (\d+\.\d+))?$)");
    const QRegularExpressionMatch match = form.match(text);
    if (!match.hasMatch())
        return std::nan("");
    double degrees = match.captured(2).toDouble() + (match.captured(3).isEmpty() ? 0 : match.captured(3).toDouble() / 60);
    const QString hemisphere = match.captured(1);
    return hemisphere == "S" || hemisphere == "W" ? -degrees : degrees;
}

QString Typed(const std::string& system, double value)
{
    return IsGrid(system) ? QString::number(std::lround(value)) : QString::number(value, 'f', 9);
}

QLineEdit* East(QWidget* dialog)
{
    return dialog->findChild<QLineEdit*>("eastEdit");
}
QLineEdit* North(QWidget* dialog)
{
    return dialog->findChild<QLineEdit*>("northEdit");
}
QComboBox* Systems(QWidget* dialog)
{
    return dialog->findChild<QComboBox*>("systemCombo");
}

void Type(CCoordSearchDialog* dialog, const QString& east, const QString& north)
{
    Retype(East(dialog), east);
    Retype(North(dialog), north);
}

class CoordSearch : public FeatureEditTest {
protected:
    void StartOn(const SeriesRow& row, const std::vector<CUserFeature*>& stored = {})
    {
        UseTables(ChangedTables([&](ViewWorld::Tables& tables) { tables.series = {row}; }));
        Start(stored);
    }
    void Coords(const std::function<void(CCoordSearchDialog*)>& answer)
    {
        WithDialog<CCoordSearchDialog>([&] { ASSERT_TRUE(View().RunCommand(kCoordsCommand)); }, answer);
    }

    MessageBoxRecorder boxes;
};

} // namespace

TEST_F(CoordSearch, APlaceTypedInEachSystemShowsPROJsFiguresInEveryOtherAndOKGoesThere)
{
    for (const SeriesCase& series : SeriesCases()) {
        SCOPED_TRACE(series.name);
        StartOn(series.row);
        for (int notation : {0, 1}) {
            SCOPED_TRACE(notation);
            View().GetOptions().LatLonFormat = notation;
            // The notation's step in degrees: a thousandth of a minute, or 0.00001 degrees.
            const double step = notation == 0 ? 1.0 / 60000 : 0.00001;
            Coords([&](CCoordSearchDialog* dialog) {
                QStringList offered;
                for (int i = 0; i < Systems(dialog)->count(); ++i)
                    offered << Systems(dialog)->itemText(i);
                QStringList expected;
                for (const auto& [system, figures] : series.figures)
                    expected << QString::fromStdString(system);
                expected.sort(Qt::CaseInsensitive);
                EXPECT_EQ(offered, expected);
                EXPECT_EQ(Systems(dialog)->currentText(), series.name) << "the series' grid is the first added";
                for (const auto& [from, typed] : series.figures) {
                    for (const auto& [to, shown] : series.figures) {
                        if (from == to)
                            continue;
                        SCOPED_TRACE(from + " -> " + to);
                        ASSERT_TRUE(ChooseEntry(Systems(dialog), QString::fromStdString(from)));
                        Type(dialog, Typed(from, typed.east), Typed(from, typed.north));
                        ASSERT_TRUE(ChooseEntry(Systems(dialog), QString::fromStdString(to)));
                        EXPECT_EQ(dialog->GetCurrentSystem(), CoordinateSystemFromName(to.c_str()));
                        if (IsGrid(to)) {
                            EXPECT_NEAR(East(dialog)->text().toDouble(), shown.east, 1.0) << East(dialog)->text().toStdString();
                            EXPECT_NEAR(North(dialog)->text().toDouble(), shown.north, 1.0) << North(dialog)->text().toStdString();
                        } else {
                            EXPECT_NEAR(ShownDegrees(East(dialog)->text()), shown.east, step) << East(dialog)->text().toStdString();
                            EXPECT_NEAR(ShownDegrees(North(dialog)->text()), shown.north, step) << North(dialog)->text().toStdString();
                        }
                    }
                }
                // OK on the place typed in degrees.
                ASSERT_TRUE(ChooseEntry(Systems(dialog), "WGS84"));
                const Figures& degrees = series.figures.at("WGS84");
                Type(dialog, Typed("WGS84", degrees.east), Typed("WGS84", degrees.north));
                ClickButton(dialog, "okButton");
            });
            EXPECT_TRUE(NearGround(View().GetCentre(), series.place, 1)) << DescribeGround(View().GetCentre());
            EXPECT_TRUE(NearGround(View().GetMarker(), series.place, 1)) << "the place is marked";
        }
        EXPECT_EQ(boxes.Count(), 0u);
        world.Stop();
    }
}

TEST_F(CoordSearch, InputThatIsNoPlaceOfTheSeriesKeepsTheDialogOpenWithTheFocusOnEast)
{
    StartOn(SeriesCases()[0].row);
    const CGroundPoint centre = View().GetCentre();
    struct Case {
        const char* system;
        const char* east;
        const char* north;
    };
    const Case cases[] = {
        {"NZTM", "", ""},
        {"NZTM", "abc", "def"},
        {"NZTM", "1744500", ""},
        {"NZGD2000", "E174", "S91"},
        {"WGS84", "-159.804687646", "-21.236188266"}, // the Cook Islands place: not on this grid
        {"NZTM", "ZZ99 445", "565"},                  // no such sheet
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.system) + " \"" + c.east + "\" \"" + c.north + "\"");
        const size_t before = boxes.Count();
        Coords([&](CCoordSearchDialog* dialog) {
            ASSERT_TRUE(ChooseEntry(Systems(dialog), c.system));
            Type(dialog, c.east, c.north);
            North(dialog)->setFocus();
            ClickButton(dialog, "okButton");
            EXPECT_TRUE(dialog->isVisible());
            EXPECT_EQ(dialog->focusWidget(), East(dialog));
            ClickButton(dialog, "cancelButton");
        });
        ASSERT_EQ(boxes.Count(), before + 1);
        EXPECT_EQ(boxes.Requests().back().text, "Invalid coordinates");
        EXPECT_EQ(boxes.Requests().back().caption, "Error");
        EXPECT_EQ(boxes.Requests().back().icon, tarnwick::MessageIcon::Error);
        EXPECT_TRUE(NearGround(View().GetCentre(), centre, 0));
    }
    // Garbage switched to another system stays as typed; a sheet's short reference
    // completes around the sheet's centre (BQ31: 1740000..1748000, 5448000..5460000).
    Coords([&](CCoordSearchDialog* dialog) {
        Type(dialog, "abc", "def");
        ASSERT_TRUE(ChooseEntry(Systems(dialog), "NZMG"));
        EXPECT_EQ(East(dialog)->text(), "abc");
        EXPECT_EQ(dialog->GetCurrentSystem(), csNZMG);
        ASSERT_TRUE(ChooseEntry(Systems(dialog), "NZTM"));
        Type(dialog, "BQ31 445", "565");
        ClickButton(dialog, "okButton");
    });
    EXPECT_TRUE(NearGround(View().GetCentre(), kSavedPlace, 0)) << DescribeGround(View().GetCentre());
}

TEST_F(CoordSearch, ThePlaceLastEnteredSurvivesARestartAndCancelKeepsIt)
{
    // The Chathams place: its latitude is negative, kept as its 32 bits.
    const SeriesCase chathams = SeriesCases()[2];
    StartOn(chathams.row);
    Coords([&](CCoordSearchDialog* dialog) {
        EXPECT_TRUE(East(dialog)->text().isEmpty()) << "nothing entered yet";
        Type(dialog, "3500500", "5126500");
        ClickButton(dialog, "okButton");
    });
    world.Stop();
    world.Start();
    Coords([&](CCoordSearchDialog* dialog) {
        EXPECT_EQ(East(dialog)->text(), "3500500");
        EXPECT_EQ(North(dialog)->text(), "5126500");
        Type(dialog, "3501500", "5127500");
        ClickButton(dialog, "cancelButton");
    });
    Coords([&](CCoordSearchDialog* dialog) {
        EXPECT_EQ(East(dialog)->text(), "3500500") << "the cancelled text is not kept";
        EXPECT_EQ(North(dialog)->text(), "5126500");
        ClickButton(dialog, "cancelButton");
    });
    CByteStream* record = world.App().GetStream(CCoordSearchDialog::kPositionDataRecord);
    ASSERT_NE(record, nullptr);
    record->SetPosition(0);
    const CParameterStreamer block(*record, CParameterStreamer::modeRead);
    int latitude = 0;
    int longitude = 0;
    tarnwick::DegreesToSemicircles(-43.997098532, -176.493766371, &latitude, &longitude);
    EXPECT_GT(block.GetUInt("Latitude"), 0x80000000u) << "written as the unsigned value of its bits";
    EXPECT_NEAR(static_cast<int32_t>(block.GetUInt("Latitude")), latitude, 100);
    EXPECT_NEAR(static_cast<int32_t>(block.GetUInt("Longitude")), longitude, 100);
}

TEST_F(CoordSearch, MoveToCoordsStoresThePointUnderMovesStep)
{
    FeatureRef hut(MakePoint("Hut", kSavedPlace, uftHut));
    StartOn(SeriesCases()[0].row, {hut.get()});
    const uint32_t id = hut->GetId();
    const ViewState before = Capture();
    View().SetContextFeature(id);
    ASSERT_TRUE(View().RunCommand(kMoveCommand));
    ASSERT_TRUE(View().IsMoving());
    WithDialog<CCoordSearchDialog>([&] { ASSERT_TRUE(View().RunCommand(kMoveToCoordsCommand)); },
                                   [&](CCoordSearchDialog* dialog) {
                                       EXPECT_EQ(East(dialog)->text(), "1744500") << "the point's own place";
                                       EXPECT_EQ(North(dialog)->text(), "5456500");
                                       Type(dialog, "1746000", "5455000");
                                       ClickButton(dialog, "okButton");
                                   });
    FeatureRef live(Live(id));
    CGeoPoint root = live->GetRoot();
    ASSERT_TRUE(root.EnsureGrid(csNZTM));
    EXPECT_EQ(root.east, 1746000);
    EXPECT_EQ(root.north, 5455000);
    EXPECT_EQ(StoredRecords(path).at(id), RecordOf(*live.get()));
    EXPECT_EQ(StepNames(View().GetUndoStack()), (std::vector<std::string>{"2:hut"})) << "Move's one step";
    EXPECT_TRUE(NearGround(View().GetCentre(), {5455000, 1746000}, 1));
    ASSERT_TRUE(View().RunCommand(kMoveCommand)); // stop moving
    ExpectUndoRedo(before);
    EXPECT_EQ(boxes.Count(), 0u);
}

} // namespace coord_search_view_test
