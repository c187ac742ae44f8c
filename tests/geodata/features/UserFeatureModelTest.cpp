/*
 * Checks CUserFeature's model apart from export: defaults and registry entry, the name tables,
 * SetName's limit, MakeGpsName, grid conversion, CopyFrom, join ends and bounds. The child tests
 * use a CacheOnlyManager. Children with an id are held by id and come back through the manager,
 * while unsaved ones are held as objects. Each of those tests drops its route before
 * PurgeCache(0), so cached children lose their holder first.
 */
#include "foundation/ByteStream.h"
#include "foundation/ClassRegistry.h"
#include "foundation/DatabaseObjectCollection.h"
#include "foundation/ObjectManager.h"
#include "geodata/coords/Projections.h"
#include "geodata/features/FeatureTestSupport.h"
#include "geodata/features/UserFeature.h"

#include <gtest/gtest.h>

namespace user_feature_model_test {

namespace {

using namespace tarnwick::test;

// A point feature made on the heap with one reference, as collections hold them.
CUserFeature* NewPoint(const char* name, double latitude, double longitude, uint32_t id = 0)
{
    auto* point = new CUserFeature();
    point->SetName(name);
    point->SetType(uftHut);
    point->SetRoot(PointAt(latitude, longitude));
    // Id 0 marks an unsaved feature; with an id, AddChild keeps only the id, as
    // ChildrenAndRoutePath shows.
    point->SetId(id);
    return point;
}

TEST(UserFeatureModel, Defaults)
{
    CUserFeature feature;
    EXPECT_EQ(feature.GetId(), 0u);
    EXPECT_EQ(feature.GetName(), "");
    EXPECT_EQ(feature.GetType(), uftPlace);
    EXPECT_EQ(feature.GetFontSize(), 120);
    EXPECT_EQ(feature.GetSymbol(), 0);
    EXPECT_EQ(feature.GetGridKind(), 0);
    EXPECT_FALSE(feature.IsBoundsValid());
    EXPECT_TRUE(feature.PathRef().IsEmpty());
    EXPECT_EQ(feature.FindChildren(), nullptr);
    // The registry finds the class by name, and its CreateObject makes a CUserFeature.
    EXPECT_EQ(feature.GetRuntimeClass(), tarnwick::ClassRegistry::Find("CUserFeature"));
    std::unique_ptr<CDatabaseObject> made(tarnwick::ClassRegistry::Find("CUserFeature")->CreateObject());
    EXPECT_NE(dynamic_cast<CUserFeature*>(made.get()), nullptr);
}

TEST(UserFeatureModel, NameTables)
{
    // Lookup is exact and case-sensitive: lowercase, a trailing space, an empty or an unknown name
    // all give 6, Place.
    const std::pair<const char*, int> types[] = {
        {"Unassigned", 0}, {"Hut", 1}, {"Camp site", 2}, {"Bivvy rock", 3}, {"Track", 4}, {"Route", 5},
        {"Place", 6}, {"River crossing", 7}, {"Bridge", 8}, {"Information", 9}, {"Navigation route", 10},
        {"Geocache", 11}, {"place", 6}, {"Hut ", 6}, {"", 6}, {"nonsense", 6},
    };
    for (const auto& [name, type] : types) {
        SCOPED_TRACE(name);
        EXPECT_EQ(UserFeatureTypeFromName(name), type);
    }
    // Every type name maps back to its own code.
    for (int type = 0; type < kUserFeatureTypeCount; ++type)
        EXPECT_EQ(UserFeatureTypeFromName(UserFeatureTypeName(type)), type);
    // Codes 12 and -1 have empty names.
    EXPECT_STREQ(UserFeatureTypeName(12), "");
    EXPECT_STREQ(UserFeatureTypeName(-1), "");

    // Kind 1 covers codes 4 and 5, kind 2 code 10, and every other code, even 99, is kind 0.
    EXPECT_EQ(UserFeatureKind(4), 1);
    EXPECT_EQ(UserFeatureKind(5), 1);
    EXPECT_EQ(UserFeatureKind(10), 2);
    EXPECT_EQ(UserFeatureKind(6), 0);
    EXPECT_EQ(UserFeatureKind(99), 0);
    EXPECT_EQ(IsPathTypeName("Track"), 1);
    EXPECT_EQ(IsPathTypeName("Route"), 1);
    EXPECT_EQ(IsPathTypeName("Navigation route"), 2);
    EXPECT_EQ(IsPathTypeName("track"), 0);

    EXPECT_EQ(LabelLayoutFromName("Left down"), 7);
    EXPECT_EQ(LabelLayoutFromName("Centre up"), 3);
    // Only the spelling Centre is known; an unknown layout gives 0, while an unknown line style
    // gives -1.
    EXPECT_EQ(LabelLayoutFromName("Center up"), 0);
    EXPECT_EQ(LineStyleFromName("Extra thick dashed"), 7);
    EXPECT_EQ(LineStyleFromName("Normal"), 0);
    EXPECT_EQ(LineStyleFromName("normal"), -1);
    EXPECT_EQ(LineStyleFromName(LineStyleName(5)), 5);

    // Each Fill function empties the list first: the stale entry goes, and the point list replaces
    // the track list.
    CNameCodeVector list;
    list.Add("stale", 0);
    FillTrackTypeList(list);
    ASSERT_EQ(list.GetCount(), 2);
    EXPECT_EQ(list.GetNameAt(1), "Route");
    EXPECT_EQ(list.GetCodeAt(1), 5);
    FillPointTypeList(list);
    ASSERT_EQ(list.GetCount(), 8);
    EXPECT_EQ(list.GetNameAt(0), "Hut");
    EXPECT_EQ(list.GetCodeAt(3), 6);
    EXPECT_EQ(list.GetNameAt(7), "Geocache");
    EXPECT_EQ(list.GetCodeAt(7), 11);
    FillNavRouteTypeList(list);
    ASSERT_EQ(list.GetCount(), 1);
    EXPECT_EQ(list.GetCodeAt(0), 10);
}

TEST(UserFeatureModel, SetNameKeepsOneHundredCharacters)
{
    // The limit counts characters, not bytes, and never cuts inside a multibyte sequence: 99 a's,
    // ō and b keep 99 a's and ō (101 bytes); 120 macrons keep 100 (200 bytes).
    const std::string macron = "\xC5\x8D"; // ō, two bytes
    const struct {
        std::string name;
        std::string kept;
    } cases[] = {
        {std::string(100, 'a'), std::string(100, 'a')},
        {std::string(101, 'a'), std::string(100, 'a')},
        {std::string(99, 'a') + macron + "b", std::string(99, 'a') + macron},
        {std::string(99, 'a') + "b" + macron, std::string(99, 'a') + "b"},
        {[&] { std::string s; for (int i = 0; i < 120; ++i) s += macron; return s; }(),
         [&] { std::string s; for (int i = 0; i < 100; ++i) s += macron; return s; }()},
        {"", ""},
    };
    for (const auto& [name, kept] : cases) {
        CUserFeature feature;
        feature.SetName(name);
        EXPECT_EQ(feature.GetName(), kept) << name.size();
    }
}

TEST(UserFeatureModel, MakeGpsName)
{
    // A limit of 0 means no cut. Without lowercase the text is upper-cased and punctuation
    // dropped. Macron vowels fold to plain letters, while é and € are dropped whole, and outer
    // spaces are trimmed.
    const struct {
        const char* text;
        int maximum;
        bool lowercase;
        const char* expected;
    } cases[] = {
        {"Mount Cook Hut", 6, false, "MNTCKH"},
        {"Mount Cook Hut", 0, false, "MOUNT COOK HUT"},
        {"Hut #2 (old)", 0, false, "HUT 2 OLD"},
        {"Hut #2 (old)", 0, true, "Hut #2 (old)"},
        {"\xC5\x8Chau", 0, false, "OHAU"},                   // Ōhau
        {"\xC5\x8Chau", 0, true, "Ohau"},
        {"T\xC4\x81wh\xC4\xAB P\xC5\xAB", 0, true, "Tawhi Pu"}, // Tāwhī Pū
        {"\xC4\x80\xC4\x92\xC4\xAA\xC5\x8C\xC5\xAA", 0, false, "AEIOU"},
        {"Caf\xC3\xA9 \xE2\x82\xAC" "5", 0, false, "CAF 5"},  // é and € go whole
        {"  Abc  ", 0, false, "ABC"},
        {"Aeiou", 3, false, "AEI"},                         // the first letter stays, then the cut
        {"A-B+C D", 4, false, "ABCD"},
        {"Hut; 'x'", 0, true, "Hut; x"},
        {"yyyyy", 2, false, "YY"},                          // y is no vowel
        {"", 5, false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(CUserFeature::MakeGpsName(c.text, c.maximum, c.lowercase), c.expected);
    }
}

TEST(UserFeatureModel, SetGridKindConvertsRootPathAndChildren)
{
    CUserFeature track;
    track.SetType(uftTrack);
    track.SetRoot(PointAt(-41.3, 174.8));
    CGeoPath path;
    path.GetPoints() = {PointAt(-41.3, 174.8), PointAt(-41.31, 174.81)};
    track.SetPath(path);
    // Converts the root, every path point and the path's own grid kind; a northing above 5000000
    // shows the grid values were filled.
    ASSERT_TRUE(track.SetGridKind(csNZTM));
    EXPECT_EQ(track.GetGridKind(), csNZTM);
    EXPECT_EQ(track.RootRef().gridKind, csNZTM);
    EXPECT_EQ(track.PathRef().GetGridKind(), csNZTM);
    EXPECT_GT(track.PathRef().GetAt(1).north, 5000000);

    // A root outside the grid: false, and nothing else changes.
    CUserFeature far;
    far.SetType(uftNavigationRoute);
    far.SetRoot(PointAt(51.5, -0.1));
    CUserFeature* child = NewPoint("child", -41.3, 174.8);
    far.AddChild(child);
    // Grid 0 first, so the failed call below can be seen to leave every kind at 0.
    ASSERT_TRUE(far.SetGridKind(0));
    EXPECT_FALSE(far.SetGridKind(csNZTM));
    EXPECT_EQ(far.GetGridKind(), 0);
    EXPECT_EQ(child->GetGridKind(), 0);
    EXPECT_EQ(far.PathRef().GetGridKind(), 0);

    // With a root inside the grid the conversion reaches the child as well.
    far.SetRoot(PointAt(-41.2, 174.7));
    ASSERT_TRUE(far.SetGridKind(csNZTM));
    EXPECT_EQ(child->GetGridKind(), csNZTM);
    EXPECT_EQ(child->RootRef().gridKind, csNZTM);
}

TEST(UserFeatureModel, ChildrenAndRoutePath)
{
    CacheOnlyManager manager;
    CUserFeature* stored = NewPoint("stored", -41.30, 174.80, 7);
    manager.AddToCache(stored);
    auto route = std::make_unique<CUserFeature>();
    route->SetManager(&manager);
    route->SetType(uftNavigationRoute);
    route->SetRoot(PointAt(-41.30, 174.80));
    // With id 7 the child goes in by id, and its entry holds no object, as checked below.
    route->AddChild(stored);                                    // by id
    CUserFeature* unsaved = NewPoint("unsaved", -41.31, 174.81); // as object
    route->AddChild(unsaved);
    // An id the manager does not have: it counts as an entry but can never be loaded.
    route->GetChildren()->AddId(12345); // a stored child that is gone
    CUserFeature nested;
    nested.SetType(uftNavigationRoute);
    // A navigation route is refused as a child, so the count stays at three.
    route->AddChild(&nested); // a route is no child of a route
    CDatabaseObjectCollection* children = route->FindChildren();
    ASSERT_NE(children, nullptr);
    ASSERT_EQ(children->GetCount(), 3);
    EXPECT_EQ(children->GetIdAt(0), 7u);
    EXPECT_EQ(children->GetEntry(0).object, nullptr);
    EXPECT_EQ(children->GetEntry(1).object, unsaved);

    ASSERT_TRUE(route->SetGridKind(csNZTM));
    CGeoPath& path = route->GetPath();
    // The route path is built from the children that can be had, so the lost id gives no point.
    ASSERT_EQ(path.GetCount(), 2); // the lost child is skipped
    EXPECT_EQ(path.GetGridKind(), csNZTM);
    EXPECT_EQ(path.GetAt(0).latitude, stored->RootRef().latitude);
    EXPECT_EQ(path.GetAt(1).longitude, unsaved->RootRef().longitude);
    EXPECT_EQ(stored->GetGridKind(), csNZTM);

    // Reverse turns the child order round, the lost id included, and the path follows.
    route->Reverse();
    EXPECT_EQ(children->GetIdAt(2), 7u);
    EXPECT_EQ(children->GetIdAt(0), 12345u);
    EXPECT_EQ(route->GetPath().GetAt(0).longitude, unsaved->RootRef().longitude);
    // The route goes first, so its hold on cached children ends before PurgeCache(0) empties the
    // cache.
    route.reset();
    manager.PurgeCache(0);
}

TEST(UserFeatureModel, CopyFromSharesStoredChildrenAndClonesUnsavedOnes)
{
    CacheOnlyManager manager;
    CUserFeature* first = NewPoint("first", -41.30, 174.80, 21);
    CUserFeature* second = NewPoint("second", -41.32, 174.82, 22);
    manager.AddToCache(first);
    manager.AddToCache(second);
    CUserFeature route;
    route.SetManager(&manager);
    route.SetType(uftNavigationRoute);
    route.SetName("Route");
    route.AddChild(first);
    route.AddChild(second);
    CUserFeature* unsaved = NewPoint("third", -41.34, 174.84);
    route.AddChild(unsaved);
    for (int i = 0; i < 3; ++i)
        ASSERT_NE(route.GetChildren()->GetAt(i), nullptr);
    route.SetEdited(true);
    route.SetJoinEnd(2);
    route.SetImportMatch(true);

    CUserFeature copy;
    // Children with an id are shared by pointer; the unsaved one is cloned with its fields.
    copy.CopyFrom(&route);
    CDatabaseObjectCollection* copied = copy.FindChildren();
    ASSERT_NE(copied, nullptr);
    ASSERT_EQ(copied->GetCount(), 3);
    EXPECT_EQ(copied->GetAt(0), first);
    EXPECT_EQ(copied->GetAt(1), second);
    auto* clone = dynamic_cast<CUserFeature*>(copied->GetAt(2));
    ASSERT_NE(clone, nullptr);
    EXPECT_NE(clone, unsaved);
    EXPECT_EQ(clone->GetName(), "third");
    EXPECT_EQ(clone->RootRef().latitude, unsaved->RootRef().latitude);
    EXPECT_EQ(copy.GetName(), "Route");
    EXPECT_EQ(copy.GetManager(), &manager);
    // The marks of the view stay with the original.
    EXPECT_FALSE(copy.IsEdited());
    EXPECT_EQ(copy.GetJoinEnd(), 0);
    EXPECT_FALSE(copy.IsImportMatch());
    // IsSame ignores the view marks that differ, but a changed symbol makes it false.
    EXPECT_TRUE(copy.IsSame(route));
    copy.SetSymbol(18);
    EXPECT_FALSE(copy.IsSame(route));

    // A route without a child collection gives an empty one.
    CUserFeature bare;
    bare.SetType(uftNavigationRoute);
    // Copying a route with no child collection still leaves the copy with an empty one rather than
    // null.
    copy.CopyFrom(&bare);
    ASSERT_NE(copy.FindChildren(), nullptr);
    EXPECT_EQ(copy.FindChildren()->GetCount(), 0);
}

TEST(UserFeatureModel, CopyFromTakesEveryStoredField)
{
    CUserFeature source;
    source.SetId(5);
    source.SetName("Name");
    source.SetType(uftTrack);
    source.SetShortName("SHORT");
    source.SetDescription("Description");
    source.SetGroup1("g1");
    source.SetGroup2("g2");
    source.SetLink("http://example.org/");
    source.SetPopupFile("popup.html");
    source.SetPhotoPaths(CStringXVector{"a.jpg", "b.jpg"});
    source.SetDontShowName(true);
    source.SetHideOnScreen(true);
    source.SetHideOnPrintout(true);
    source.SetFontColor(-1);
    source.SetTrackColor(0x123456);
    source.SetFontSize(77);
    source.SetReportPrintOrder(3);
    source.SetSymbol(8255);
    source.SetGpsColor(9);
    source.SetGpsProximity(50);
    source.SetLayout(4);
    source.SetAlpha(128);
    source.SetLineStyle(6);
    source.SetFlyPitchAngle(-10);
    source.SetFlySpeed(20);
    source.SetFlyClearance(300);
    source.SetPresentPoint(true);
    source.SetRoot(PointAt(-41.3, 174.8, -12, 45000.5));
    CGeoPath path;
    path.GetPoints() = {PointAt(-41.3, 174.8), PointAt(-41.4, 174.9)};
    source.SetPath(path);
    // Bounds are set after root and path, since SetRoot makes them invalid, as EndPointAndBounds
    // shows.
    source.SetBounds(1, 2, 3, 4);

    CUserFeature copy;
    copy.CopyFrom(&source);
    EXPECT_EQ(copy.GetId(), 5u);
    EXPECT_TRUE(copy.IsSame(source));
    EXPECT_TRUE(copy.IsBoundsValid());
    EXPECT_EQ(copy.GetTop(), 1);
    EXPECT_EQ(copy.GetRight(), 4);
    EXPECT_EQ(copy.PathRef().GetCount(), 2);
    EXPECT_EQ(copy.GetPhotoPaths().size(), 2u);
    EXPECT_EQ(copy.GetPopupFile(), "popup.html");
}

TEST(UserFeatureModel, LastReleaseUnloadsOnlyChildrenWithAnId)
{
    CacheOnlyManager manager;
    CUserFeature* storedChild = NewPoint("stored", -41.30, 174.80, 31);
    manager.AddToCache(storedChild);
    auto* route = new CUserFeature();
    route->SetId(30);
    route->SetType(uftNavigationRoute);
    manager.AddToCache(route);
    route->AddChild(storedChild);
    CUserFeature* memoryChild = NewPoint("memory only", -41.31, 174.81);
    route->AddChild(memoryChild);
    ASSERT_EQ(route->GetChildren()->GetAt(0), storedChild);

    // Dropping the last outside reference to a cached route unloads children with an id, keeping
    // only the id; memory-only children stay as objects.
    route->AddRef();
    route->Release(); // the cached route's last reference goes
    CDatabaseObjectCollection* children = route->FindChildren();
    EXPECT_EQ(children->GetEntry(0).object, nullptr);
    EXPECT_EQ(children->GetIdAt(0), 31u);
    EXPECT_EQ(children->GetEntry(1).object, memoryChild);
    // The stored one comes back through the manager.
    EXPECT_EQ(children->GetAt(0), storedChild);
    manager.PurgeCache(0);
}

// The join end is the path end nearer a grid position: the last one on a tie,
// and an end without grid coordinates is infinitely far.
TEST(UserFeatureModel, ChooseNearerEnd)
{
    CUserFeature track;
    track.SetType(uftTrack);
    // An empty path's first point is a zeroed point.
    EXPECT_EQ(track.GetFirstPathPoint().latitude, 0);
    // With no points the join end stays 0.
    track.ChooseNearerEnd(5456000, 1743000);
    EXPECT_EQ(track.GetJoinEnd(), 0) << "an empty path keeps its join end";
    CGeoPath path(csNZTM);
    for (int east : {1743000, 1743500, 1744000}) {
        CGeoPoint point;
        point.SetFromGrid(east, 5456000, 0, 0, csNZTM);
        path.AddPointInKind(point);
    }
    track.SetPath(path);
    EXPECT_EQ(track.GetFirstPathPoint().east, 1743000);
    EXPECT_EQ(track.GetLastPathPoint().east, 1744000);
    // End 1 is the first point at east 1743000 and end 2 the last at 1744000; 1743500 lies halfway
    // and the tie picks 2, while 1743400 is nearer the first.
    struct Case {
        int east;
        int end;
    } cases[] = {{1742000, 1}, {1743400, 1}, {1743500, 2}, {1743600, 2}, {1800000, 2}};
    for (const Case& c : cases) {
        track.ChooseNearerEnd(5456000, c.east);
        EXPECT_EQ(track.GetJoinEnd(), c.end) << c.east;
    }
    // Positions far off still compare in 64 bits.
    track.ChooseNearerEnd(-2000000000, -2000000000);
    EXPECT_EQ(track.GetJoinEnd(), 1);
    // A first point without grid coordinates loses to any last point.
    CGeoPath unconverted = path;
    // Only the first point loses its grid kind, so the last end wins even at the first point's own
    // position.
    unconverted.GetAt(0).gridKind = 0;
    track.SetPath(unconverted);
    track.ChooseNearerEnd(5456000, 1743000);
    EXPECT_EQ(track.GetJoinEnd(), 2);
}

TEST(UserFeatureModel, EndPointAndBounds)
{
    CUserFeature track;
    track.SetType(uftTrack);
    CGeoPath path;
    path.GetPoints() = {PointAt(-41.0, 174.0), PointAt(-42.0, 175.0), PointAt(-41.5, 173.5)};
    track.SetPath(path);
    // Join end 0 gives the last point as end point, and join end 1 gives the first.
    EXPECT_EQ(track.GetEndPoint().longitude, path.GetAt(2).longitude);
    track.SetJoinEnd(1);
    EXPECT_EQ(track.GetEndPoint().longitude, path.GetAt(0).longitude);
    // Top is the largest latitude (-41.0) and bottom the smallest (-42.0); left and right are the
    // extreme longitudes, 173.5 and 175.0.
    track.ComputeBounds();
    EXPECT_TRUE(track.IsBoundsValid());
    EXPECT_EQ(track.GetTop(), path.GetAt(0).latitude);
    EXPECT_EQ(track.GetBottom(), path.GetAt(1).latitude);
    EXPECT_EQ(track.GetLeft(), path.GetAt(2).longitude);
    EXPECT_EQ(track.GetRight(), path.GetAt(1).longitude);
    // Setting a new root makes the bounds invalid again.
    track.SetRoot(PointAt(-41.0, 174.0));
    EXPECT_FALSE(track.IsBoundsValid());
}

} // namespace

} // namespace user_feature_model_test
