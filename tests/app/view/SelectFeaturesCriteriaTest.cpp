// The select-features criteria over 2,000 stored features on a running view,
// alone and combined, against SQLite over the same values in a plain table
// (LIKE, =, <>; whole description words by LIKE between blanks), and the
// proximity criterion against PROJ's geod (features within 0.5 % of the
// range are left out of the comparison).
#include "FeatureEditFixture.h"

#include "app/shell/QuillonDoc.h"
#include "editing/manage/FeatureSelection.h"
#include "foundation/DatabaseObjectCollection.h"
#include "geodata/features/QuillonDatabaseManager.h"
#include "geodata/tables/Query.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdio>
#include <filesystem>
#include <random>
#include <set>
#include <sstream>

namespace select_features_criteria_test {

using namespace featuretest;

namespace {

constexpr int kFeatures = 2000;
// Names are two of these words; "hut" and "Hutt" are both here, so LIKE '%hut%' matches either.
const char* const kNameWords[] = {"Kime", "hut", "Mānuka", "Ōtaki", "flat", "Hutt", "stream", "ridge", "Tarn"};
// The empty group is among the choices, so some features have no group.
const char* const kGroups[] = {"", "Alpine", "Doc huts", "Ōtaki forks", "tramping"};
// "river" next to "rivers" and "Bush" next to "bushline" make a whole-word match differ from a
// substring match.
const char* const kDescriptionWords[] = {"river", "rivers", "bridge", "mānuka", "Bush", "bushline", "swing"};
const int kPointTypes[] = {uftHut, uftCampSite, uftPlace, uftBridge, uftGeocache};
const int kSymbols[] = {0, 8, 18, 150};

// Stores the features in one transaction under ids taken at once, before the
// program starts: one feature at a time would take a minute.
void StoreAllAtOnce(const std::string& path, const std::vector<CUserFeature*>& features)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    CQuillonDoc document;
    ASSERT_TRUE(document.OpenDatabase(path)) << document.GetOpenError();
    // Reserves features.size() ids in one call; the features take consecutive ids from the one
    // returned, and 0 means that none were given.
    uint32_t id = document.GetDatabaseManager()->NextId(static_cast<int>(features.size()));
    ASSERT_NE(id, 0u);
    // A collection with no manager only gathers the features for the single SaveCollection.
    CDatabaseObjectCollection all(&CUserFeature::ClassInfo, nullptr);
    for (CUserFeature* feature : features) {
        feature->SetId(id++);
        all.Add(feature);
    }
    ASSERT_TRUE(document.GetDatabaseManager()->SaveCollection(&all));
}

class SelectCriteriaOverStoredFeatures : public FeatureEditTest {
protected:
    void SetUp() override
    {
        // A fixed seed gives the same features on each run; the criteria test asserts that each of
        // its cases is non-empty for this seed.
        std::mt19937 random(45);
        auto pick = [&](auto& list) { return list[random() % std::size(list)]; };
        std::vector<CUserFeature*> features;
        for (int i = 0; i < kFeatures; ++i) {
            // random() % 60000 gives 0 to 59999, so each coordinate lies from 30000 below to 29999
            // above kSavedPlace's.
            const CGroundPoint at{kSavedPlace.north + static_cast<int>(random() % 60000) - 30000,
                                  kSavedPlace.east + static_cast<int>(random() % 60000) - 30000};
            std::string name = std::string(pick(kNameWords)) + " " + pick(kNameWords);
            // About one in ten becomes a two-point track or route running 100 north; the rest are
            // points of a drawn type.
            CUserFeature* feature = random() % 10 == 0
                                        ? MakeTrack(name, {at, {at.north + 100, at.east}}, random() % 2 ? uftTrack : uftRoute)
                                        : MakePoint(name, at, pick(kPointTypes));
            feature->SetGroup1(pick(kGroups));
            feature->SetGroup2(pick(kGroups));
            feature->SetGpsColor(static_cast<int>(random() % 17));
            feature->SetSymbol(pick(kSymbols));
            feature->SetHideOnScreen(random() % 10 == 0);
            feature->SetGpsProximity(random() % 5 == 0 ? 100 : 0);
            feature->SetPresentPoint(random() % 8 == 0);
            if (random() % 4 != 0)
                feature->SetDescription(std::string(pick(kDescriptionWords)) + " " + pick(kDescriptionWords));
            if (random() % 6 == 0)
                feature->SetFlyPitchAngle(10);
            features.push_back(feature);
        }
        path = DatabasePath(world.Environment());
        StoreAllAtOnce(path, features);
        world.Start();
        // The features are already in the database, so the wait is only for the view to load all
        // 2,000 rows.
        ASSERT_TRUE(WaitUntil([&] { return View().GetUserFeaturesTable().GetRowCount() == kFeatures; }, 30000));
        for (CUserFeature* feature : features) {
            // The plain table is filled from the same objects after the program has started, then
            // each object is released.
            AddRow(*feature);
            feature->Release();
        }
    }

    void AddRow(const CUserFeature& feature)
    {
        // The in-memory database and its table are made on the first row.
        if (!plain) {
            sqlite3_open(":memory:", &plain);
            Exec("CREATE TABLE f (id INTEGER, type TEXT, name TEXT, group1 TEXT, group2 TEXT, colour INTEGER,"
                 " symbol INTEGER, hidden INTEGER, proximity INTEGER, description TEXT, fly INTEGER,"
                 " present INTEGER)");
        }
        std::ostringstream sql;
        auto text = [](const CStringX& value) { return "'" + value + "'"; };
        // The type goes in by its name, so criteria are compared with texts such as 'Camp site';
        // flags stream as 0 or 1.
        sql << "INSERT INTO f VALUES (" << feature.GetId() << "," << text(UserFeatureTypeName(feature.GetType())) << ","
            << text(feature.GetName()) << "," << text(feature.GetGroup1()) << "," << text(feature.GetGroup2()) << ","
            << feature.GetGpsColor() << "," << feature.GetSymbol() << "," << feature.GetHideOnScreen() << ","
            << feature.GetGpsProximity() << "," << text(feature.GetDescription()) << ","
            << feature.GetFlyPitchAngle() << "," << feature.GetPresentPoint() << ")";
        Exec(sql.str());
        // Only features whose GetKind is 0 get a root, and only those enter the proximity
        // comparison.
        if (feature.GetKind() == 0)
            roots[feature.GetId()] = feature.GetRoot();
    }

    void Exec(const std::string& sql) { ASSERT_EQ(sqlite3_exec(plain, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sql; }

    std::set<uint32_t> Expected(const std::string& where)
    {
        std::set<uint32_t> ids;
        sqlite3_stmt* statement = nullptr;
        const std::string sql = "SELECT id FROM f WHERE " + where;
        EXPECT_EQ(sqlite3_prepare_v2(plain, sql.c_str(), -1, &statement, nullptr), SQLITE_OK) << sql;
        // If prepare failed, statement is null and the loop is skipped, giving an empty set after
        // the failure is reported.
        while (statement && sqlite3_step(statement) == SQLITE_ROW)
            ids.insert(static_cast<uint32_t>(sqlite3_column_int64(statement, 0)));
        sqlite3_finalize(statement);
        return ids;
    }

    std::set<uint32_t> Selected(const tarnwick::FeatureCriteria& criteria, const CGeoPoint& reference = {})
    {
        tarnwick::FeatureSelectionContext context;
        CQuillonView& view = View();
        context.table = &view.GetUserFeaturesTable();
        context.document = &Document();
        context.options = &view.GetOptions();
        // The range criterion is handed to the view's own range selection.
        context.selectInRange = [&view](CQuery& query, const CGeoPoint& centre, int range) {
            view.SelectFeaturesInRange(query, centre, range);
        };
        context.reference = reference;
        std::unique_ptr<CQuery> query = tarnwick::SelectFeatureRows(criteria, context);
        std::set<uint32_t> ids;
        for (int i = 0; i < query->GetCount(); ++i)
            ids.insert(static_cast<uint32_t>(context.table->GetIntByName(query->GetRow(i), "Id")));
        return ids;
    }

    void TearDown() override { sqlite3_close(plain); }

    sqlite3* plain = nullptr;
    std::map<uint32_t, CGeoPoint> roots;
};

} // namespace

TEST_F(SelectCriteriaOverStoredFeatures, EachCriterionAndTheirCombinationsSelectWhatSqliteSelects)
{
    using tarnwick::FeatureCriteria;
    // Unless asked for, hidden features are left out, so this joins almost every expected clause.
    const std::string shown = "hidden = 0";
    // The symbol criterion selects among points only, so tracks and routes are excluded from its
    // expected rows.
    const std::string points = "type NOT IN ('Track', 'Route', 'Navigation route')";
    auto words = [](const std::string& column, const std::string& word) {
        // Lower-cased and padded with blanks on both sides, so "river" matches the word river but
        // not "rivers".
        return "(' ' || lower(" + column + ") || ' ') LIKE '% " + word + " %'";
    };
    struct Case {
        const char* what;
        std::function<void(FeatureCriteria&)> set;
        std::string where;
    };
    const std::vector<Case> cases = {
        {"nothing", [](FeatureCriteria&) {}, shown},
        {"name words", [](FeatureCriteria& c) { c.name = "HUT kime"; },
         shown + " AND name LIKE '%hut%' AND name LIKE '%kime%'"},
        {"a macron name word", [](FeatureCriteria& c) { c.name = "Ōtaki"; }, shown + " AND name LIKE '%Ōtaki%'"},
        {"group 1", [](FeatureCriteria& c) { c.group1 = "alpine"; }, shown + " AND group1 LIKE '%alpine%'"},
        {"group 2 words", [](FeatureCriteria& c) { c.group2 = "doc HUTS"; },
         shown + " AND group2 LIKE '%doc%' AND group2 LIKE '%huts%'"},
        {"type", [](FeatureCriteria& c) { c.type = "camp site"; }, shown + " AND type = 'Camp site'"},
        {"colour", [](FeatureCriteria& c) { c.colourIndex = 9; }, shown + " AND colour = 9"},
        {"symbol", [](FeatureCriteria& c) { c.symbol = "18"; }, shown + " AND symbol = 18 AND " + points},
        {"hidden included", [](FeatureCriteria& c) { c.includeHidden = true; }, "1"},
        {"only hidden", [](FeatureCriteria& c) { c.onlyHidden = true; }, "hidden = 1"},
        {"GPS proximity", [](FeatureCriteria& c) { c.onlyGpsProximity = true; }, shown + " AND proximity <> 0"},
        {"presentation points", [](FeatureCriteria& c) { c.onlyPresentationPoints = true; }, shown + " AND present = 1"},
        {"description words",
         [](FeatureCriteria& c) { c.description = "River"; },
         shown + " AND " + words("description", "river")},
        {"two description words",
         [](FeatureCriteria& c) { c.description = " bush  mānuka "; },
         shown + " AND " + words("description", "bush") + " AND " + words("description", "mānuka")},
        {"fly values", [](FeatureCriteria& c) { c.flyParametersSet = true; }, shown + " AND fly <> 0"},
        {"name, type and colour",
         [](FeatureCriteria& c) {
             c.name = "flat";
             c.type = "Hut";
             c.colourIndex = 3;
         },
         shown + " AND name LIKE '%flat%' AND type = 'Hut' AND colour = 3"},
        {"group 2 with hidden, symbol and description",
         [](FeatureCriteria& c) {
             c.group2 = "tramping";
             c.includeHidden = true;
             c.symbol = "8";
             c.description = "swing";
         },
         "group2 LIKE '%tramping%' AND symbol = 8 AND " + points + " AND " + words("description", "swing")},
    };
    for (const Case& c : cases) {
        FeatureCriteria criteria;
        c.set(criteria);
        const std::set<uint32_t> expected = Expected(c.where);
        EXPECT_EQ(Selected(criteria), expected) << c.what;
        // Guards against a seed that leaves a case empty, which would let an empty selection pass.
        EXPECT_FALSE(expected.empty()) << c.what << ": the seed leaves this case empty";
    }
}

TEST_F(SelectCriteriaOverStoredFeatures, ProximityKeepsThePointsGeodPutsWithinTheRange)
{
    // Distances from kSavedPlace by PROJ:
    //   geod -I +ellps=GRS80 +units=m <<< "lat0 lon0 lat lon"
    std::string input;
    std::vector<uint32_t> order;
    for (const auto& [id, root] : roots) {
        char line[128];
        // Converts the stored integer angles to degrees, 2^31 units to 180, so that -2^30 gives
        // -90; nine decimals keep the precision.
        std::snprintf(line, sizeof line, "%.9f %.9f %.9f %.9f\n", kSavedLatitude, kSavedLongitude,
                      root.latitude * 180.0 / 2147483648.0, root.longitude * 180.0 / 2147483648.0);
        input += line;
        order.push_back(id);
    }
    const std::string inputPath = path + ".geod";
    FILE* file = std::fopen(inputPath.c_str(), "w");
    ASSERT_NE(file, nullptr);
    std::fputs(input.c_str(), file);
    std::fclose(file);
    // The inverse run gives the forward azimuth, back azimuth and distance in metres for each
    // line, in input order.
    FILE* geod = popen(("geod -I +ellps=GRS80 +units=m -f %.3f < '" + inputPath + "'").c_str(), "r");
    ASSERT_NE(geod, nullptr);
    std::map<uint32_t, double> metres;
    double forward, back, distance;
    // Read in the order written, which order keeps, pairing each distance with its id.
    for (uint32_t id : order) {
        ASSERT_EQ(std::fscanf(geod, "%lf %lf %lf", &forward, &back, &distance), 3);
        metres[id] = distance;
    }
    pclose(geod);

    CGeoPoint centre;
    // The reference is kSavedPlace itself, taken from its grid coordinates.
    ASSERT_TRUE(centre.SetFromGrid(kSavedPlace.east, kSavedPlace.north, 0, 0, 2));
    const std::set<uint32_t> hidden = Expected("hidden = 1");
    for (int km : {5, 12, 25}) {
        tarnwick::FeatureCriteria criteria;
        criteria.proximity = CStringX(km);
        const std::set<uint32_t> selected = Selected(criteria, centre);
        int compared = 0;
        for (const auto& [id, m] : metres) {
            const double range = km * 1000.0;
            // Hidden features are skipped, as are any within 0.5 % of the range, for 5 km those
            // from 4975 to 5025 m, where the two calculations may differ.
            if (hidden.count(id) || std::abs(m - range) < range * 0.005)
                continue;
            ++compared;
            EXPECT_EQ(selected.count(id) == 1, m < range) << km << " km, feature " << id << " at " << m << " m";
        }
        // More than 1000 features are compared for each range, so the check covers most of the
        // 2,000.
        EXPECT_GT(compared, 1000);
    }
}

} // namespace select_features_criteria_test
