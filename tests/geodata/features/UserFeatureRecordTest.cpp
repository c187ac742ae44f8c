/*
 * Checks how CUserFeature turns itself into a byte record and back. Each test either writes a
 * feature into a CByteStream and compares the bytes with a record that BuildFeatureRecord
 * assembles from a FeatureRecordSpec, or reads spec-built bytes and inspects the fields. Route
 * children are resolved by id through a CacheOnlyManager, so tests that cache features first let
 * go of whatever refers to them and only then call PurgeCache(0). Damaged input is seen through
 * IsDamaged and GetReadDamage, and whatever survived a damaged read is written and read again to
 * show it forms a sound record.
 */
#include "foundation/ByteStream.h"
#include "foundation/DatabaseManager.h"
#include "foundation/DatabaseObjectCollection.h"
#include "foundation/DebugLog.h"
#include "foundation/ObjectManager.h"
#include "geodata/coords/Projections.h"
#include "geodata/features/UserFeature.h"
#include "geodata/features/FeatureTestSupport.h"
#include "support/FeatureRecordWriter.h"
#include "support/SqliteCommandLine.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iomanip>
#include <random>
#include <sstream>

namespace user_feature_record_test {

using tarnwick::test::BuildFeatureRecord;
using tarnwick::test::FeatureRecordSpec;
using tarnwick::test::RecordPoint;
using tarnwick::test::UnsignedText;
using namespace tarnwick::test;

namespace {

// Writes the feature into a fresh stream and copies exactly GetSize bytes out as a string, so
// records can be compared byte for byte with EXPECT_EQ and fed back to FeatureFrom.
std::string RecordOf(const CUserFeature& feature)
{
    CByteStream stream;
    feature.Write(stream);
    return std::string(reinterpret_cast<const char*>(stream.GetData()), static_cast<size_t>(stream.GetSize()));
}

// Reads a record from bytes into a new feature.
std::unique_ptr<CUserFeature> FeatureFrom(const std::string& bytes)
{
    CByteStream stream;
    stream.AttachData(bytes.data(), static_cast<int32_t>(bytes.size()));
    auto feature = std::make_unique<CUserFeature>();
    // Damaged input still yields a feature; the tests look for the damage through IsDamaged and
    // GetReadDamage on the result.
    feature->Read(stream);
    return feature;
}

// A point feature with every field set to something unusual.
void FillEverything(CUserFeature& feature)
{
    // Passes a name mixing kOhau, an ampersand and double quotes, and a root at altitude -15 and
    // time 45000.25; the golden and round-trip tests expect these values back.
    tarnwick::test::FillEverything(feature, kOhau + " Hut & \"Bivvy\"", PointAt(-43.5, 172.25, -15, 45000.25));
}

TEST(UserFeatureRecord, FreshFeatureWritesTypeAndFontSizeOnly)
{
    CUserFeature feature;
    FeatureRecordSpec expected;
    // A default-constructed feature's settings block holds just these two keys, Type 6 and
    // FontSize 120.
    expected.settings = {{"Type", "6"}, {"FontSize", "120"}};
    EXPECT_EQ(RecordOf(feature), BuildFeatureRecord(expected));

    // An unassigned feature with no font size has an empty settings block.
    feature.SetType(uftUnassigned);
    // Once the type is unassigned and the font size is 0, both keys drop out, leaving no settings
    // at all.
    feature.SetFontSize(0);
    expected.settings.clear();
    EXPECT_EQ(RecordOf(feature), BuildFeatureRecord(expected));
}

TEST(UserFeatureRecord, GoldenPointRecord)
{
    CUserFeature feature;
    feature.SetType(uftHut);
    FillEverything(feature);
    feature.SetId(77); // the id is not part of the record
    // The expected root text is taken from the feature itself, because FillEverything's
    // coordinates go through PointAt and their stored form is not spelled out here.
    const CGeoPoint root = feature.GetRoot();
    FeatureRecordSpec expected;
    expected.name = kOhau + " Hut & \"Bivvy\"";
    expected.description = "Line 1\r\nLine 2 & <b>";
    // Negative values are written as unsigned 32-bit text: Altitude -15 becomes 4294967296 - 15 =
    // 4294967281 and FontColor -1 becomes 4294967295, and UnsignedText gives the same form for the
    // root and the pitch of -20. The comparison is byte for byte, so this list also fixes the
    // order of the keys.
    expected.settings = {
        {"Type", "1"},
        {"DontShowNameOnMap", "1"},
        {"HideOnScreen", "1"},
        {"HideOnPrintout", "1"},
        {"RootEast", UnsignedText(root.longitude)},
        {"RootNorth", UnsignedText(root.latitude)},
        {"Altitude", "4294967281"},
        {"Time", "45000.25"},
        {"Group1", "Canterbury"},
        {"Group2", kTawhiti},
        {"ShortName", "OHAU"},
        {"FontSize", "100"},
        {"FontColor", "4294967295"},
        {"TrackColor", "255"},
        {"ReportPrintOrder", "2"},
        {"Symbol", "8255"},
        {"PhotoPaths", "a.jpg,b c.jpg"},
        {"GPSColor", "12"},
        {"GPSProximity", "100"},
        {"Layout", "3"},
        {"LineStyle", "5"},
        {"url", "https://example.org/?a=1&b=2"},
        {"PopupFile", "/home/user/popup.html"},
        {"Alpha", "64"},
        {"FlyPitchAngle", UnsignedText(-20)},
        {"FlySpeed", "30"},
        {"FlyClearance", "500"},
        {"PresentPoint", "1"},
    };
    EXPECT_EQ(RecordOf(feature), BuildFeatureRecord(expected));
}

TEST(UserFeatureRecord, GoldenTrackRecordComputesItsExtent)
{
    CUserFeature track;
    track.SetType(uftTrack);
    track.SetName("Track");
    const CGeoPoint a = PointAt(-41.0, 174.0, 10, 45000.5);
    const CGeoPoint b = PointAt(-41.5, 173.5, -3, 0);
    CGeoPath path;
    path.GetPoints() = {a, b};
    track.SetPath(path);
    track.SetRoot(a);
    FeatureRecordSpec expected;
    expected.name = "Track";
    // The extent comes from the path: a (-41.0, 174.0) lies north and east of b (-41.5, 173.5), so
    // a gives Top and Right and b gives Left and Bottom, and these keys precede the root keys.
    expected.settings = {
        {"Type", "4"},
        {"Top", UnsignedText(a.latitude)},
        {"Left", UnsignedText(b.longitude)},
        {"Bottom", UnsignedText(b.latitude)},
        {"Right", UnsignedText(a.longitude)},
        {"RootEast", UnsignedText(a.longitude)},
        {"RootNorth", UnsignedText(a.latitude)},
        {"Altitude", "10"},
        {"Time", "45000.5"},
        {"FontSize", "120"},
    };
    // The root's altitude 10 and time 45000.5 appear as settings, while every path point keeps its
    // own longitude, latitude, altitude and time, including b's -3 and 0.
    expected.path = std::vector<RecordPoint>{{a.longitude, a.latitude, 10, 45000.5}, {b.longitude, b.latitude, -3, 0}};
    EXPECT_EQ(RecordOf(track), BuildFeatureRecord(expected));
}

TEST(UserFeatureRecord, GoldenRouteRecordCountsOnlyWrittenChildren)
{
    CacheOnlyManager manager;
    CUserFeature route;
    route.SetManager(&manager);
    route.SetType(uftNavigationRoute);
    route.SetName("Route");
    auto* first = new CUserFeature();
    first->SetName("A");
    first->SetRoot(PointAt(-41.0, 174.0));
    route.AddChild(first);
    route.GetChildren()->AddId(4242); // stored, but not to be had
    auto* second = new CUserFeature();
    second->SetId(77);
    second->SetName("B");
    second->SetType(uftHut);
    second->SetRoot(PointAt(-41.2, 174.4));
    // Caching second under id 77 lets its child record lead with 77, while first has no id and
    // leads with 0.
    manager.AddToCache(second);
    route.AddChild(second);

    // A stored point leads with its id, one only in memory with 0.
    auto childSpec = [](const CUserFeature& child, const char* type) {
        FeatureRecordSpec spec;
        spec.leading = static_cast<int32_t>(child.GetId());
        spec.name = child.GetName();
        spec.settings = {{"Type", type},
                         {"RootEast", UnsignedText(child.RootRef().longitude)},
                         {"RootNorth", UnsignedText(child.RootRef().latitude)},
                         {"FontSize", "120"}};
        return BuildFeatureRecord(spec);
    };
    FeatureRecordSpec expected;
    expected.name = "Route";
    // The extent spans the two written children: first at -41.0/174.0 gives Top and Left, and
    // second at -41.2/174.4 gives Bottom and Right. The id 4242 cannot be loaded, so it adds
    // nothing to the extent and gets no child record.
    expected.settings = {{"Type", "10"},
                         {"Top", UnsignedText(first->RootRef().latitude)},
                         {"Left", UnsignedText(first->RootRef().longitude)},
                         {"Bottom", UnsignedText(second->RootRef().latitude)},
                         {"Right", UnsignedText(second->RootRef().longitude)},
                         {"FontSize", "120"}};
    expected.children = std::vector<std::string>{childSpec(*first, "6"), childSpec(*second, "1")};
    EXPECT_EQ(RecordOf(route), BuildFeatureRecord(expected));
    // Emptying the children first means the route no longer refers to the cached feature when the
    // cache is purged.
    route.GetChildren()->RemoveAll();
    manager.PurgeCache(0);
}

// A child record that leads with an id names a stored point: the route read
// back refers to that point (as often as the record names it), not to a copy
// of it; a child record leading with 0 comes back as the copy it is.
TEST(UserFeatureRecord, ChildRecordsReadBackAsTheStoredPointsTheyName)
{
    FeatureRecordSpec stored;
    stored.leading = 31;
    stored.name = "Saddle";
    stored.settings = {{"Type", "6"}, {"FontSize", "120"}};
    FeatureRecordSpec copy;
    copy.name = "Only here";
    copy.settings = {{"Type", "6"}};
    FeatureRecordSpec route;
    route.name = "Loop";
    route.settings = {{"Type", "10"}};
    route.children = std::vector<std::string>{BuildFeatureRecord(stored), BuildFeatureRecord(copy),
                                              BuildFeatureRecord(stored)};
    auto read = FeatureFrom(BuildFeatureRecord(route));
    // The route itself comes back with id 0, whatever its child records lead with.
    EXPECT_EQ(read->GetReadDamage(), nullptr);
    EXPECT_EQ(read->GetId(), 0u);
    CDatabaseObjectCollection* children = read->FindChildren();
    ASSERT_NE(children, nullptr);
    ASSERT_EQ(children->GetCount(), 3);
    EXPECT_EQ(children->GetIdAt(0), 31u);
    // Entry 0 holds only the id 31 and no object, because no manager is attached yet to look it
    // up. Entry 1, written with a leading 0, holds the copy that was read.
    EXPECT_EQ(children->GetEntry(0).object, nullptr);
    EXPECT_EQ(children->GetIdAt(1), 0u);
    auto* held = dynamic_cast<CUserFeature*>(children->GetEntry(1).object);
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(held->GetName(), "Only here");
    EXPECT_EQ(children->GetIdAt(2), 31u);

    // Through a manager the named point is the one it holds.
    CacheOnlyManager manager;
    auto* point = new CUserFeature();
    point->SetId(31);
    point->SetName("Saddle");
    manager.AddToCache(point);
    // Attaching the manager after reading is enough: GetAt looks up id 31, and both entries naming
    // it return the same cached object.
    read->SetManager(&manager);
    EXPECT_EQ(children->GetAt(0), point);
    EXPECT_EQ(children->GetAt(2), point);
    // The cached point has the stored spec's name and default settings, so the route writes back
    // to the very same bytes.
    EXPECT_EQ(RecordOf(*read), BuildFeatureRecord(route));
    // The feature is released before the purge because its children refer to the cached point.
    read.reset();
    manager.PurgeCache(0);
}

// Features of every type with everything unusual, through a real file and back.
TEST(UserFeatureRecord, EveryTypeRoundTripsThroughAFileByteForByte)
{
    TempFolder folder;
    CacheOnlyManager manager;
    std::vector<std::unique_ptr<CUserFeature>> features;
    // There is one feature per type, and all of them share the cache, so route children can be
    // resolved on both write and read.
    for (int type = 0; type < kUserFeatureTypeCount; ++type) {
        auto feature = std::make_unique<CUserFeature>();
        feature->SetManager(&manager);
        feature->SetType(type);
        FillEverything(*feature);
        feature->SetName(kOhau + " " + UserFeatureTypeName(type));
        // Kind 1 features get a 10000-point path. Altitudes cycle through -100..199, and every
        // point with i % 3 == 0 has time 0, so zero and nonzero times are both written.
        if (UserFeatureKind(type) == 1) {
            CGeoPath path;
            for (int i = 0; i < 10000; ++i)
                path.GetPoints().push_back(
                    PointAt(-41.0 - i * 1e-4, 174.0 + i * 1e-4, -100 + i % 300, i % 3 ? 45000.0 + i / 86400.0 : 0));
            feature->SetPath(path);
        } else if (type == uftNavigationRoute) {
            // stored is cached under 901, so the route records it by id, and unsaved has id 0, so
            // it is recorded in full. 902 is not in the cache, so reading back gives 2 children,
            // not 3.
            auto* stored = new CUserFeature();
            stored->SetId(901);
            stored->SetName("Stored " + kTawhiti);
            stored->SetType(uftHut);
            stored->SetRoot(PointAt(-44.0, -176.5, -2)); // Chatham Islands
            manager.AddToCache(stored);
            feature->AddChild(stored);
            auto* unsaved = new CUserFeature();
            FillEverything(*unsaved);
            feature->AddChild(unsaved);
            feature->GetChildren()->AddId(902); // not to be had
        }
        features.push_back(std::move(feature));
    }

    // All records go one after another into one stream, so each Read must consume exactly its own
    // record for the next to start in the right place; GetRemaining of 0 at the end confirms this.
    CByteStream stream;
    for (const auto& feature : features)
        feature->Write(stream);
    const std::string path = folder.File("features.bin");
    ASSERT_TRUE(stream.SaveToFile(path));

    CByteStream loaded;
    loaded.LoadFromFile(path);
    ASSERT_EQ(loaded.GetSize(), stream.GetSize());
    for (const auto& original : features) {
        SCOPED_TRACE(original->GetType());
        CUserFeature read;
        read.SetManager(&manager);
        // The id 55 set here is cleared by Read, since the record carries no id.
        read.SetId(55);
        read.Read(loaded);
        EXPECT_EQ(read.GetReadDamage(), nullptr);
        EXPECT_EQ(read.GetId(), 0u);
        EXPECT_EQ(read.GetType(), original->GetType());
        EXPECT_EQ(read.GetName(), original->GetName());
        // The grid kind is not restored by reading: both the feature's and its root's come back as
        // 0.
        EXPECT_EQ(read.GetGridKind(), 0);
        EXPECT_EQ(read.RootRef().gridKind, 0);
        // These values come from FillEverything; the negatives show that the unsigned text form
        // reads back signed.
        EXPECT_EQ(read.RootRef().altitude, -15);
        EXPECT_EQ(read.GetFontColor(), -1);
        EXPECT_EQ(read.GetFlyPitchAngle(), -20);
        EXPECT_TRUE(read.GetHideOnPrintout());
        EXPECT_EQ(read.GetPhotoPaths(), original->GetPhotoPaths());
        // IsSame, together with a second write compared byte for byte, catches any field lost in
        // the trip.
        EXPECT_TRUE(read.IsSame(*original));
        EXPECT_EQ(RecordOf(read), RecordOf(*original));
        if (original->GetKind() == 1) {
            ASSERT_EQ(read.PathRef().GetCount(), 10000);
            EXPECT_EQ(read.PathRef().GetAt(9999).altitude, original->PathRef().GetAt(9999).altitude);
        }
        if (original->GetType() == uftNavigationRoute) {
            ASSERT_NE(read.FindChildren(), nullptr);
            ASSERT_EQ(read.FindChildren()->GetCount(), 2);
            // The stored point comes back by its id, the unsaved one as a copy.
            EXPECT_EQ(read.FindChildren()->GetIdAt(0), 901u);
            auto* stored = dynamic_cast<CUserFeature*>(read.FindChildren()->GetAt(0));
            ASSERT_NE(stored, nullptr);
            EXPECT_EQ(stored->GetName(), "Stored " + kTawhiti);
            // A negative longitude (-176.5) shows that this child is the cached point found by id
            // 901.
            EXPECT_LT(stored->RootRef().longitude, 0);
            EXPECT_EQ(read.FindChildren()->GetIdAt(1), 0u);
        }
    }
    EXPECT_EQ(loaded.GetRemaining(), 0);
    // The features are dropped before the purge because the route refers to the cached point.
    features.clear();
    manager.PurgeCache(0);
}

TEST(UserFeatureRecord, ReadingAPointSetsItsExtentToTheRoot)
{
    CUserFeature point;
    point.SetRoot(PointAt(-41.0, 174.0));
    // The point's record carries no extent keys (compare GoldenPointRecord), yet reading sets Top,
    // Bottom, Left and Right all to the root.
    auto read = FeatureFrom(RecordOf(point));
    EXPECT_TRUE(read->IsBoundsValid());
    EXPECT_EQ(read->GetTop(), point.RootRef().latitude);
    EXPECT_EQ(read->GetBottom(), point.RootRef().latitude);
    EXPECT_EQ(read->GetLeft(), point.RootRef().longitude);
    EXPECT_EQ(read->GetRight(), point.RootRef().longitude);

    // A track record without extent values takes its extent as not valid.
    FeatureRecordSpec spec;
    spec.settings = {{"Type", "4"}};
    // An empty path is supplied so the record is not damaged for lacking one (see "track without
    // its path"), which leaves the missing extent as the only thing tested.
    spec.path = std::vector<RecordPoint>{};
    auto track = FeatureFrom(BuildFeatureRecord(spec));
    EXPECT_FALSE(track->IsBoundsValid());
    EXPECT_EQ(track->GetFontSize(), 0); // a missing key gives 0, FontSize too
    EXPECT_EQ(track->GetReadDamage(), nullptr);
}

TEST(UserFeatureRecord, DamagedRecordsKeepWhatWasSound)
{
    auto settings = [](const char* type) {
        return std::vector<std::pair<std::string, std::string>>{{"Type", type}, {"Symbol", "18"}, {"FontSize", "90"}};
    };
    FeatureRecordSpec pointChild;
    pointChild.name = "child";
    pointChild.settings = {{"Type", "1"}};
    FeatureRecordSpec nestedRoute;
    nestedRoute.name = "nested";
    nestedRoute.settings = {{"Type", "10"}};
    nestedRoute.children = std::vector<std::string>{BuildFeatureRecord(pointChild)};

    // Each case gives the state expected after a damaged read. Type 6 is what a fresh feature has.
    // Symbol 18 with FontSize 90 shows the settings block was taken in, while symbol 0 with
    // FontSize 120 shows it was not. A children value of -1 skips the child check.
    struct Case {
        const char* what;
        std::string bytes;
        int type;       // expected after reading
        int symbol;     // 18 when the settings were read
        int fontSize;
        int pathPoints;
        int children;
    };
    std::vector<Case> cases;
    auto add = [&](const char* what, FeatureRecordSpec spec, int type, int symbol, int fontSize, int points,
                   int children) {
        spec.name = "Name";
        cases.push_back({what, BuildFeatureRecord(spec), type, symbol, fontSize, points, children});
    };
    const std::vector<RecordPoint> twoPoints{{1, 2, 3, 4.0}, {5, 6, 7, 8.0}};
    {
        FeatureRecordSpec s;
        s.settings = settings("99");
        // 99 and 4294967295 (-1 as unsigned) both lie outside the type table, so the type falls
        // back to 6 while the other settings are still kept.
        add("type beyond the table", s, 6, 18, 90, 0, -1);
        s.settings = settings("4294967295");
        add("negative type", s, 6, 18, 90, 0, -1);
    }
    {
        FeatureRecordSpec s;
        s.settings = settings("4");
        s.path = twoPoints;
        // A path count of 1000 with only two points in the record, or a count of -1, drops the
        // whole path rather than keeping part of it.
        s.pathCountOverride = 1000;
        add("path count beyond the record", s, 4, 18, 90, 0, -1);
        s.pathCountOverride = -1;
        add("negative path count", s, 4, 18, 90, 0, -1);
        s.path.reset();
        s.pathCountOverride.reset();
        add("track without its path", s, 4, 18, 90, 0, -1);
    }
    {
        FeatureRecordSpec s;
        s.settings = settings("10");
        s.children = std::vector<std::string>{BuildFeatureRecord(pointChild)};
        // A child count of 200000000 with one child present, or a count of -5, leaves no children
        // at all.
        s.childCountOverride = 200000000;
        add("child count beyond the record", s, 10, 18, 90, 0, 0);
        s.childCountOverride = -5;
        add("negative child count", s, 10, 18, 90, 0, 0);
        s.childCountOverride.reset();
        s.children = std::vector<std::string>{BuildFeatureRecord(pointChild), BuildFeatureRecord(nestedRoute),
                                              BuildFeatureRecord(pointChild)};
        // Reading stops at the nested route: only the first point child is kept, and the one after
        // the nested route is lost too.
        add("a route inside a route", s, 10, 18, 90, 0, 1);
        s.children.reset();
        add("route without its child count", s, 10, 18, 90, 0, 0);
    }
    {
        FeatureRecordSpec s;
        s.settings = settings("1");
        // A settings length that is too long or negative means no setting is taken, so Symbol
        // stays 0, FontSize stays 120 and Type stays 6.
        s.settingsLengthOverride = 100000;
        add("settings block beyond the record", s, 6, 0, 120, 0, -1);
        s.settingsLengthOverride = -1;
        add("negative settings length", s, 6, 0, 120, 0, -1);
        s.settingsLengthOverride.reset();
        // The bytes end right after the description text, before its terminating NUL, so the
        // settings that follow are never reached.
        s.cutAfterDescription = true;
        add("description without its NUL", s, 6, 0, 120, 0, -1);
    }
    // These inputs end inside the leading word or the name, so every field keeps its fresh value.
    cases.push_back({"nothing at all", std::string(), 6, 0, 120, 0, -1});
    cases.push_back({"only the leading word", std::string(4, '\0'), 6, 0, 120, 0, -1});
    cases.push_back({"name without its NUL", std::string(4, '\0') + "Name", 6, 0, 120, 0, -1});

    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto feature = FeatureFrom(c.bytes);
        EXPECT_TRUE(feature->IsDamaged());
        ASSERT_NE(feature->GetReadDamage(), nullptr);
        // The name is only checked when the bytes go beyond the 4-byte leading word.
        if (c.bytes.size() > 4) {
            EXPECT_EQ(feature->GetName(), "Name");
        }
        EXPECT_EQ(feature->GetType(), c.type);
        EXPECT_EQ(feature->GetSymbol(), c.symbol);
        EXPECT_EQ(feature->GetFontSize(), c.fontSize);
        EXPECT_EQ(feature->PathRef().GetCount(), c.pathPoints);
        if (c.children >= 0) {
            EXPECT_EQ(feature->FindChildren() ? feature->FindChildren()->GetCount() : 0, c.children);
        }
        // What was kept writes as a sound record and reads back undamaged.
        auto again = FeatureFrom(RecordOf(*feature));
        EXPECT_FALSE(again->IsDamaged());
        EXPECT_EQ(RecordOf(*again), RecordOf(*feature));
    }
}

// A sound record cut at every length, and randomly changed, reads without a
// crash, within its bytes; every cut is reported as damage.
TEST(UserFeatureRecord, CutAndMutatedRecordsReadSafely)
{
    CUserFeature route;
    route.SetType(uftNavigationRoute);
    FillEverything(route);
    for (int i = 0; i < 3; ++i) {
        auto* child = new CUserFeature();
        FillEverything(*child);
        route.AddChild(child);
    }
    CUserFeature track;
    track.SetType(uftTrack);
    FillEverything(track);
    CGeoPath path;
    for (int i = 0; i < 20; ++i)
        path.GetPoints().push_back(PointAt(-41.0 - i * 1e-3, 174.0, i, 45000.0 + i));
    track.SetPath(path);

    // The fixed seed makes the 3000 mutation rounds the same on every run.
    std::mt19937 random(16);
    for (const CUserFeature* sound : {&route, &track}) {
        const std::string record = RecordOf(*sound);
        // Every prefix shorter than the full record must report damage; only the full length reads
        // sound.
        for (size_t length = 0; length < record.size(); ++length) {
            auto cut = FeatureFrom(record.substr(0, length));
            EXPECT_TRUE(cut->IsDamaged()) << length;
        }
        EXPECT_FALSE(FeatureFrom(record)->IsDamaged());
        for (int round = 0; round < 3000; ++round) {
            std::string mutated = record;
            // Each round overwrites 1 to 8 random bytes with random values. Only that reading and
            // writing complete is checked here, not whether damage is reported.
            const int changes = 1 + static_cast<int>(random() % 8);
            for (int i = 0; i < changes; ++i)
                mutated[random() % mutated.size()] = static_cast<char>(random());
            auto feature = FeatureFrom(mutated);
            RecordOf(*feature); // what was read writes again
        }
    }
}

TEST(UserFeatureRecord, ObjectStoreLogsADamagedRowWithItsId)
{
    TempFolder folder;
    const std::string path = folder.File("UserFeatures.mdb");
    {
        CDatabaseManager manager(path);
        manager.RegisterTable("UserFeatures", &CUserFeature::ClassInfo);
        ASSERT_NE(manager.Open(), CDatabaseManager::OpenFailed);
        CUserFeature sound;
        sound.SetId(5);
        sound.SetName("sound");
        ASSERT_TRUE(manager.SaveObject(&sound, 0));
    }
    FeatureRecordSpec damaged;
    damaged.name = "damaged";
    damaged.settings = {{"Type", "77"}};
    // The record is turned into lowercase two-digit hex for an X'...' blob literal and inserted
    // directly as row 6.
    std::ostringstream hex;
    for (unsigned char byte : BuildFeatureRecord(damaged))
        hex << std::hex << std::setw(2) << std::setfill('0') << static_cast<int>(byte);
    RunSqlite3(path, "INSERT INTO UserFeatures VALUES(6, X'" + hex.str() + "');");

    CDatabaseManager manager(path);
    manager.RegisterTable("UserFeatures", &CUserFeature::ClassInfo);
    ASSERT_EQ(manager.Open(), CDatabaseManager::OpenedExisting);
    CDatabaseObject* object = manager.LoadObject(&CUserFeature::ClassInfo, 6);
    ASSERT_NE(object, nullptr);
    auto* feature = dynamic_cast<CUserFeature*>(object);
    ASSERT_NE(feature, nullptr);
    EXPECT_EQ(feature->GetId(), 6u);
    EXPECT_EQ(feature->GetName(), "damaged");
    // Type 77 is out of range, so the loaded feature falls back to uftPlace but keeps its name and
    // id 6, and is marked damaged.
    EXPECT_EQ(feature->GetType(), uftPlace);
    EXPECT_TRUE(feature->IsDamaged());
    object->Release();

    // The debug log must name the row id, the table and the reason.
    std::ifstream log(tarnwick::DebugLogPath());
    std::stringstream text;
    text << log.rdbuf();
    EXPECT_NE(text.str().find("Damaged record 6 in table UserFeatures: the type is out of range"), std::string::npos);

    // The sound row in the same table still loads without damage.
    CDatabaseObject* sound = manager.LoadObject(&CUserFeature::ClassInfo, 5);
    ASSERT_NE(sound, nullptr);
    EXPECT_EQ(sound->GetReadDamage(), nullptr);
    sound->Release();
}

} // namespace

} // namespace user_feature_record_test
