// Queries and selection criteria over memory tables: the row tests of every
// criteria type, selection with reuse of earlier results, live updates,
// sorting, searching, union and subtraction.
#include "foundation/ByteStream.h"
#include "geodata/tables/MemoryTable.h"
#include "geodata/tables/Query.h"
#include "geodata/tables/SelectCriteria.h"
#include "support/TableFileWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace query_test {

namespace {

// Degrees in the angle units of a geographic point.
int Units(double degrees)
{
    return static_cast<int>(std::lround(degrees * 2147483648.0 / 180.0));
}

// A within-distance criteria around a centre given in angle units.
std::unique_ptr<CSelectCriteria> MakeWithin(const CMemoryTable& table, const char* first, const char* second,
                                            const char* third, const char* fourth, int latitude, int longitude,
                                            double radius)
{
    return std::make_unique<CSelectCriteria>(table.GetColumnIndex(first), table.GetColumnIndex(second),
                                             table.GetColumnIndex(third), table.GetColumnIndex(fourth),
                                             CGeoPoint(latitude, longitude, 0, 0.0), radius);
}

void LoadImage(CMemoryTable& table, const TableFileWriter& file)
{
    CByteStream image;
    image.Write(file.Bytes().data(), static_cast<int32_t>(file.Bytes().size()));
    image.SetPosition(0);
    ASSERT_TRUE(table.Load(&image, nullptr));
}

// "Name, Region, Type, Value, Hidden" with the given names.
void LoadNames(CMemoryTable& table, const std::vector<std::string>& names)
{
    TableFileWriter file({{1, "Name"}, {1, "Region"}, {3, "Type"}, {6, "Value"}, {5, "Hidden"}});
    int i = 0;
    for (const std::string& name : names) {
        file.Text(name).Text(i % 2 ? "Waikato" : "Auckland").Int(i).Double(i + 0.5).Bool(i % 2 == 1);
        ++i;
    }
    LoadImage(table, file);
}

CByteStream NameRow(const std::string& name, int type)
{
    TableFileWriter row;
    row.Text(name).Text("Northland").Int(type).Double(0).Bool(false);
    CByteStream stream;
    stream.Write(row.Bytes().data(), static_cast<int32_t>(row.Bytes().size()));
    stream.SetPosition(0);
    return stream;
}

std::vector<std::string> Names(const CQuery& query)
{
    std::vector<std::string> names;
    for (int i = 0; i < query.GetCount(); ++i)
        names.push_back(query.GetStringByName(i, "Name"));
    return names;
}

std::vector<int32_t> Rows(std::initializer_list<int32_t> rows)
{
    return std::vector<int32_t>(rows);
}

} // namespace

TEST(SelectCriteria, SplitsTextIntoWords)
{
    struct Case {
        const char* text;
        int type;
        std::vector<std::string> first;
        std::vector<std::string> second;
    };
    const Case cases[] = {
        {"mt ed", WordStart, {"mt", "ed"}, {}},
        {"  mt    eden  ", Contains, {"mt", "eden"}, {}},
        {"", Contains, {}, {}},
        {"   ", WordStart, {}, {}},
        {"a\tb c", Contains, {"a\tb", "c"}, {}},
        {"queen st, auck", TwoPartWordStart, {"queen", "st"}, {"auck"}},
        {"queen st", TwoPartWordStart, {"queen", "st"}, {}},
        {" , auck ", TwoPartWordStart, {}, {"auck"}},
        {"a, b, c", TwoPartWordStart, {"a"}, {"b,", "c"}},
        {"mt eden", Equal, {}, {}},
    };
    for (const Case& c : cases) {
        CSelectCriteria criteria("Name", c.text, c.type);
        std::vector<std::string> first;
        for (int i = 0; i < criteria.GetWords().GetCount(); ++i)
            first.push_back(criteria.GetWord(i));
        std::vector<std::string> second;
        for (int i = 0; i < criteria.GetSecondWords().GetCount(); ++i)
            second.push_back(criteria.GetSecondWords().GetAt(i).GetText());
        EXPECT_EQ(first, c.first) << '"' << c.text << '"';
        EXPECT_EQ(second, c.second) << '"' << c.text << '"';
        EXPECT_EQ(criteria.GetText(), c.text);
        EXPECT_EQ(criteria.GetValueKind(), 1);
    }
}

TEST(SelectCriteria, WordCriteriaMatchCellTexts)
{
    struct Case {
        int type;
        const char* column;
        const char* text;
        const char* name;
        bool matches;
    };
    const Case cases[] = {
        {WordStart, "Name", "mt ed", "Mt Eden", true},
        {WordStart, "Name", "mt ed", "Mt Edgecumbe", true},
        {WordStart, "Name", "mt ed", "Mount Eden", false},
        {WordStart, "Name", "eden", "Mt Eden", true},
        {WordStart, "Name", "eden", "Mt/Eden", true},
        {WordStart, "Name", "eden", "Mt,Eden", true},
        {WordStart, "Name", "eden", "Mt:Eden", true},
        {WordStart, "Name", "eden", "Mt;Eden", true},
        {WordStart, "Name", "eden", "Mt-Eden", false},
        {WordStart, "Name", "ede", "Mt Eden", true},
        {WordStart, "Name", "den", "Mt Eden", false},
        {WordStart, "Name", "EDEN", "mt eden", true},
        {WordStart, "Name", "edenx", "Mt Eden", false},
        {WordStart, "Name", "", "Anything", true},
        {WordStart, "Name", "12", "Flat 12", true},
        {WordStart, "Name", "2", "Flat 12", false},
        {WordStart, "Name", ",eden", "Mt ,Eden", true},
        {WordStart, "Name", "/eden", "Mt/Eden", false},
        {WordStart, "Name", "mt\ted", "Mt\tEden", true},
        // The first two characters of a word, in either case and whatever they are.
        {WordStart, "Name", "ST", "smith sTreet", true},
        {WordStart, "Name", "st", "Smith Terrace", false},
        {WordStart, "Name", "m/e", "Mt M/Eden", true},
        {WordStart, "Name", "1a", "Flat 1A", true},
        {WordStart, "Name", "e", "Mt E", true},
        {WordStart, "Name", "ed", "Mt E", false},
        {Contains, "Name", "den", "Mt Eden", true},
        {Contains, "Name", "DEN MT", "Mt Eden", true},
        {Contains, "Name", "den x", "Mt Eden", false},
        {Contains, "Name", "", "Mt Eden", true},
        {Contains, "Name", "", "", true},
        {Contains, "Name", "a", "", false},
        {Contains, "Name", "Māori", "Te Māori Bay", true},
        // Every letter folds its case, macrons and other accents included,
        // the first two of a word too; a different letter stays different.
        {WordStart, "Name", "ōtaki", "Ōtaki Māori Pā", true},
        {WordStart, "Name", "MĀORI", "Ōtaki Māori Pā", true},
        {WordStart, "Name", "pĀ", "Ōtaki Māori Pā", true},
        {WordStart, "Name", "ŌTAKI MĀ", "ōtaki māori", true},
        {WordStart, "Name", "otaki", "Ōtaki", false},
        {WordStart, "Name", "ōt", "Otaki", false},
        {WordStart, "Name", "ÉCOLE", "école", true},
        {WordStart, "Name", "aŸ", "Aÿ", true},
        {WordStart, "Name", "ΣΟ", "σοφία", true},
        {Contains, "Name", "ĀORI", "Te Māori Bay", true},
        {Contains, "Name", "ÈRE", "Rivière", true},
        {TwoPartWordStart, "Name", "MĀORI, ŌTA", "Māori Road, Ōtaki", true},
        {TwoPartWordStart, "Name", "ōtaki", "Māori Road, Ōtaki", false},
        // Bytes that are no character compare as they are.
        {Contains, "Name", "\xC3\xA9\x81", "\xC3\x89\x80", false},
        {Contains, "Name", "\xC3\xA9\x80", "\xC3\x89\x80", true},
        {WordStart, "Name", "\xC5", "\xC5 \xC5\x8C", true},
        // Every Text column: each word in at least one of them.
        {Contains, "", "eden auck", "Mt Eden", true},
        {WordStart, "", "auck ed", "Mt Eden", true},
        {WordStart, "", "uck", "Mt Eden", false},
        // A column the table lacks, or one that is not Text, finds nothing.
        {Contains, "Nmae", "eden", "Mt Eden", false},
        {Contains, "Nmae", "", "Mt Eden", false},
        {WordStart, "Type", "0", "Mt Eden", false},
        {TwoPartWordStart, "Name", "queen st, auck", "Queen Street, Auckland Central", true},
        {TwoPartWordStart, "Name", "queen st, auck", "Queen Street, Hamilton", false},
        {TwoPartWordStart, "Name", "queen st", "Queen Street, Hamilton", true},
        {TwoPartWordStart, "Name", "queen ham", "Queen Street, Hamilton", false},
        {TwoPartWordStart, "Name", ", ham", "Queen Street, Hamilton", true},
        {TwoPartWordStart, "Name", "queen, ham", "Queen Street", false},
        {TwoPartWordStart, "Name", "st", ", Street", false},
        {TwoPartWordStart, "Name", "", "Queen Street", true},
        {TwoPartWordStart, "", "queen", "Queen Street", false},
    };
    for (const Case& c : cases) {
        CMemoryTable table("Places");
        LoadNames(table, {c.name});  // row 0: region "Auckland"
        CQuery* result = table.Select(std::make_unique<CSelectCriteria>(c.column, c.text, c.type));
        EXPECT_EQ(result->GetCount(), c.matches ? 1 : 0)
            << c.type << " \"" << c.column << "\" \"" << c.text << "\" on \"" << c.name << '"';
    }
}

TEST(SelectCriteria, EqualityCriteriaCompareByValueKind)
{
    CMemoryTable table("User features");
    LoadNames(table, {"Hut", "hut", "Track", "Camp"});  // Type 0..3, Value i + 0.5, Hidden odd rows
    struct Case {
        std::function<std::unique_ptr<CSelectCriteria>()> make;
        std::vector<int32_t> rows;
    };
    const Case cases[] = {
        {[] { return std::make_unique<CSelectCriteria>("Name", "HUT", Equal); }, Rows({0, 1})},
        {[] { return std::make_unique<CSelectCriteria>("Name", "HUT", TextEqual); }, Rows({0, 1})},
        {[] { return std::make_unique<CSelectCriteria>("Name", "hu", Equal); }, Rows({})},
        {[] { return std::make_unique<CSelectCriteria>("Name", "hut", NotEqual); }, Rows({2, 3})},
        {[] { return std::make_unique<CSelectCriteria>("type", 2, Equal); }, Rows({2})},
        {[] { return std::make_unique<CSelectCriteria>("Type", 2, NotEqual); }, Rows({0, 1, 3})},
        {[] { return std::make_unique<CSelectCriteria>("Type", 2, TextEqual); }, Rows({})},
        // A Double column compares its value truncated toward zero.
        {[] { return std::make_unique<CSelectCriteria>("Value", 1, Equal); }, Rows({1})},
        {[] { return std::make_unique<CSelectCriteria>("Hidden", true, Equal); }, Rows({1, 3})},
        {[] { return std::make_unique<CSelectCriteria>("Hidden", true, NotEqual); }, Rows({0, 2})},
        {[] { return std::make_unique<CSelectCriteria>("Hidden", true, TextEqual); }, Rows({})},
        // Columns the table lacks, and types that do not exist, find nothing.
        {[] { return std::make_unique<CSelectCriteria>("Missing", 2, NotEqual); }, Rows({})},
        {[] { return std::make_unique<CSelectCriteria>("Missing", "x", NotEqual); }, Rows({})},
        {[] { return std::make_unique<CSelectCriteria>("Type", 2, 9); }, Rows({})},
        {[] { return std::make_unique<CSelectCriteria>("Type", 2, -1); }, Rows({})},
    };
    int index = 0;
    for (const Case& c : cases) {
        auto result = table.GetAllRows()->Refine(c.make());
        EXPECT_EQ(result->GetRows(), c.rows) << "case " << index;
        ++index;
    }
}

TEST(SelectCriteria, WithinMeasuresTheChordFromTheMiddleOfTheColumns)
{
    TableFileWriter file({{1, "Name"}, {3, "Left"}, {3, "Top"}, {3, "Right"}, {3, "Bottom"}});
    file.Text("extent").Int(0).Int(0).Int(10).Int(20);       // middle: longitude 5, latitude 10
    file.Text("negative").Int(-3).Int(-3).Int(0).Int(0);     // middle: -1, -1 (toward zero)
    file.Text("wide").Int(2147483647).Int(0).Int(2147483647).Int(0);  // sum beyond 32 bits
    file.Text("40S").Int(Units(175)).Int(Units(-40)).Int(Units(175)).Int(Units(-40));
    // Damaged positions beyond the poles: a latitude of almost 180 degrees on
    // meridian 0 is, on the sphere, next to latitude 0 on meridian 180.
    file.Text("past the pole").Int(0).Int(2147483647).Int(0).Int(2147483647);
    file.Text("180W").Int(-2147483647 - 1).Int(0).Int(-2147483647 - 1).Int(0);
    CMemoryTable table("Places");
    LoadImage(table, file);
    struct Case {
        int latitude;
        int longitude;
        double radius;
        std::vector<int32_t> rows;
    };
    const Case cases[] = {
        {10, 5, 0.0, Rows({0})},   // exactly at the radius
        {10, 6, 0.0, Rows({})},
        {-1, -1, 0.0, Rows({1})},
        {-2, -1, 0.0, Rows({})},
        {0, 2147483647, 0.0, Rows({2})},
        // The chord between 40S and 41S on one meridian is 2 R sin(0.5 deg),
        // 111318.05 m on the sphere of radius 6378135 m.
        {Units(-41), Units(175), 111318.1, Rows({3})},
        {Units(-41), Units(175), 111318.0, Rows({})},
        {Units(-39), Units(175), 111318.1, Rows({3})},
        {Units(-40), Units(175.9), 200000.0, Rows({3})},
        {Units(-40), Units(-5), 200000.0, Rows({})},
        // Meridians 180W and almost 180E ("wide") and the damaged latitude lie
        // less than a centimetre apart by the chord, whichever of the centre
        // and the row holds the latitude beyond the pole.
        {0, -2147483647 - 1, 1.0, Rows({2, 4, 5})},
        {2147483647, 0, 1.0, Rows({2, 4, 5})},
    };
    for (const Case& c : cases) {
        auto result = table.GetAllRows()->Refine(
            MakeWithin(table, "Left", "Top", "Right", "Bottom", c.latitude, c.longitude, c.radius));
        EXPECT_EQ(result->GetRows(), c.rows) << c.latitude << " " << c.longitude << " " << c.radius;
    }
    // Missing columns find nothing.
    auto none = table.GetAllRows()->Refine(MakeWithin(table, "East", "North", "East", "North", 10, 5, 1e9));
    EXPECT_EQ(none->GetCount(), 0);
}

TEST(Query, SelectReusesOnlyANarrowedEarlierResult)
{
    CMemoryTable table("Places");
    LoadNames(table, {"Mt Eden", "Hamilton", "mt x", "Mt Edgecumbe", "Mount Eden"});

    CQuery* first = table.Select(std::make_unique<CSelectCriteria>("Name", "mt", Contains));
    EXPECT_EQ(first->GetRows(), Rows({0, 2, 3}));

    // A longer text of the same kind starts from the earlier result: a row
    // taken out of it by hand (without marking it fixed) stays out.
    first->Rows().erase(first->Rows().begin());
    CQuery* narrowed = table.Select(std::make_unique<CSelectCriteria>("Name", "MT ED", Contains));
    EXPECT_EQ(narrowed->GetRows(), Rows({3}));

    // Another kind, another column, a text that does not extend it, or a
    // fixed result: every row is examined again.
    CQuery* other = table.Select(std::make_unique<CSelectCriteria>("Name", "mt x", NotEqual));
    EXPECT_EQ(other->GetRows(), Rows({0, 1, 3, 4}));
    CQuery* words = table.Select(std::make_unique<CSelectCriteria>("Name", "mt eden", WordStart));
    EXPECT_EQ(words->GetRows(), Rows({0}));
    CQuery* region = table.Select(std::make_unique<CSelectCriteria>("Region", "mt", Contains));
    EXPECT_EQ(region->GetRows(), Rows({}));
    first->SetFixed(true);
    narrowed->SetFixed(true);
    CQuery* again = table.Select(std::make_unique<CSelectCriteria>("Name", "mt edg", Contains));
    EXPECT_EQ(again->GetRows(), Rows({3}));
    CQuery* fresh = table.Select(std::make_unique<CSelectCriteria>("Name", "mt e", Contains));
    EXPECT_EQ(fresh->GetRows(), Rows({0, 3}));

    // Word starts narrow the same way; the smallest fitting result serves.
    CQuery* m = table.Select(std::make_unique<CSelectCriteria>("", "m", WordStart));
    EXPECT_EQ(m->GetRows(), Rows({0, 2, 3, 4}));
    m->Rows().pop_back();
    CQuery* me = table.Select(std::make_unique<CSelectCriteria>("", "m e", WordStart));
    EXPECT_EQ(me->GetRows(), Rows({0, 3}));
}

TEST(Query, RegisteredQueriesAreDroppedLeastRecentlyUsedFirst)
{
    CMemoryTable table("Places");
    LoadNames(table, {"Mt Eden", "Hamilton"});
    std::vector<CQuery*> queries;
    for (int i = 0; i < CMemoryTable::kMaxRegisteredQueries; ++i) {
        queries.push_back(table.Select(std::make_unique<CSelectCriteria>("Type", i, Equal)));
        queries.back()->SetLastUsed(1000 + static_cast<uint32_t>(i));
    }
    queries[0]->SetLastUsed(5000);
    queries[7]->SetLastUsed(10);
    queries[3]->SetLastUsed(10);
    queries[3]->SetInUse(true);
    ASSERT_EQ(table.GetRegisteredCount(), 20);

    table.Select(std::make_unique<CSelectCriteria>("Type", 1, Equal));
    ASSERT_EQ(table.GetRegisteredCount(), 20);
    std::vector<CQuery*> kept;
    for (int i = 0; i < table.GetRegisteredCount(); ++i)
        kept.push_back(table.GetRegistered(i));
    EXPECT_EQ(std::find(kept.begin(), kept.end(), queries[7]), kept.end());
    EXPECT_NE(std::find(kept.begin(), kept.end(), queries[3]), kept.end());
    EXPECT_NE(std::find(kept.begin(), kept.end(), queries[0]), kept.end());

    // With every registered query in use, the list grows past 20.
    for (int i = 0; i < table.GetRegisteredCount(); ++i)
        table.GetRegistered(i)->SetInUse(true);
    table.Select(std::make_unique<CSelectCriteria>("Type", 0, Equal));
    EXPECT_EQ(table.GetRegisteredCount(), 21);
}

TEST(Query, LiveUpdatesFollowRowChanges)
{
    CMemoryTable table("User features");
    LoadNames(table, {"Hut", "Track", "Hut", "Camp", "Hut", "Hut"});
    CQuery* huts = table.Select(std::make_unique<CSelectCriteria>("Name", "hut", Equal));
    CQuery* fours = table.Select(std::make_unique<CSelectCriteria>("Type", 4, Equal));
    CQuery* all = table.GetAllRows();
    huts->Sort(table.GetColumnIndex("Type"), -1);
    EXPECT_EQ(huts->GetRows(), Rows({5, 4, 2, 0}));
    ASSERT_TRUE(huts->IsSorted());

    // Still matching: keeps its place. No longer matching: leaves.
    CByteStream stillHut = NameRow("HUT", 9);
    table.SetRow(4, &stillHut);
    EXPECT_EQ(huts->GetRows(), Rows({5, 4, 2, 0}));
    EXPECT_FALSE(huts->IsSorted());
    EXPECT_EQ(fours->GetRows(), Rows({}));
    CByteStream notHut = NameRow("Bivvy", 4);
    table.SetRow(2, &notHut);
    EXPECT_EQ(huts->GetRows(), Rows({5, 4, 0}));
    EXPECT_EQ(fours->GetRows(), Rows({2}));

    // A new row is tested with its stored values.
    CByteStream added = NameRow("hut", 4);
    table.AddRow(&added);
    EXPECT_EQ(huts->GetRows(), Rows({5, 4, 0, 6}));
    EXPECT_EQ(fours->GetRows(), Rows({2, 6}));
    EXPECT_EQ(all->GetCount(), 7);

    // Deleting row 2 removes it and renumbers the rows above it.
    table.DeleteRow(2);
    EXPECT_EQ(huts->GetRows(), Rows({4, 3, 0, 5}));
    EXPECT_EQ(fours->GetRows(), Rows({5}));
    EXPECT_EQ(all->GetRows(), Rows({0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(Names(*huts), std::vector<std::string>({"Hut", "HUT", "Hut", "hut"}));

    // Word-start searches follow changed texts too.
    CQuery* camps = table.Select(std::make_unique<CSelectCriteria>("", "cam", WordStart));
    EXPECT_EQ(camps->GetRows(), Rows({2}));
    CByteStream renamed = NameRow("Old Camp Site", 1);
    table.SetRow(0, &renamed);
    CByteStream gone = NameRow("Bivvy", 1);
    table.SetRow(2, &gone);
    EXPECT_EQ(camps->GetRows(), Rows({0}));
    EXPECT_EQ(huts->GetRows(), Rows({4, 3, 5}));

    // A refinement chain keeps only its last criteria: a changed row is tested
    // against that alone.
    auto chain = table.GetAllRows()->Clone();
    auto named = chain->Refine(std::make_unique<CSelectCriteria>("Name", "hut", Equal));
    auto chained = named->Refine(std::make_unique<CSelectCriteria>("Type", 9, Equal));
    table.RegisterQuery(std::move(chained));
    CQuery* registered = table.GetRegistered(table.GetRegisteredCount() - 1);
    EXPECT_EQ(registered->GetRows(), Rows({3}));
    CByteStream camp = NameRow("Camp", 9);
    table.SetRow(1, &camp);
    EXPECT_EQ(registered->GetRows(), Rows({3, 1}));
}

TEST(Query, SortsTextIgnoringCaseAndIntsByValue)
{
    CMemoryTable table("Places");
    LoadNames(table, {"smith", "Brown", "SMITH", "adams", "Smith", "carter", "Zed", "bell"});
    auto query = table.GetAllRows()->Clone();
    query->SortByName("name", 1);
    EXPECT_TRUE(query->IsSorted());
    std::vector<std::string> lowered;
    for (const std::string& name : Names(*query)) {
        std::string lower = name;
        for (char& ch : lower)
            ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        lowered.push_back(lower);
    }
    EXPECT_EQ(lowered, std::vector<std::string>({"adams", "bell", "brown", "carter", "smith", "smith", "smith", "zed"}));

    // The first of several equal texts, whatever their case.
    EXPECT_EQ(query->FindFirst("Name", "SMITH"), 4);
    EXPECT_EQ(query->FindFirst("Name", "adams"), 0);
    EXPECT_EQ(query->FindFirst("Name", "ZED"), 7);
    EXPECT_EQ(query->FindFirst("Name", "smit"), -1);
    EXPECT_EQ(query->FindFirst("Name", "zzz"), -1);
    EXPECT_EQ(query->FindFirst("Type", "1"), -1);

    query->SortByName("Name", -1);
    EXPECT_EQ(Names(*query).front(), "Zed");
    EXPECT_EQ(Names(*query).back(), "adams");

    // Rows deleted after an unregistered copy was made read as empty texts.
    auto stale = query->Clone();
    stale->Rows().push_back(40);
    stale->SortByName("Name", 1);
    EXPECT_EQ(stale->GetRow(0), 40);
    EXPECT_EQ(stale->FindFirst("Name", "adams"), 1);

    query->SortByName("Type", -1);
    EXPECT_EQ(query->GetRows(), Rows({7, 6, 5, 4, 3, 2, 1, 0}));
    query->Sort(table.GetColumnIndex("Type"), 1);
    EXPECT_EQ(query->GetRows(), Rows({0, 1, 2, 3, 4, 5, 6, 7}));

    // Double and Bool columns keep the order but mark the query sorted.
    auto other = table.GetAllRows()->Clone();
    other->Rows() = Rows({3, 1, 2});
    other->SortByName("Value", 1);
    EXPECT_EQ(other->GetRows(), Rows({3, 1, 2}));
    EXPECT_TRUE(other->IsSorted());
    auto flags = table.GetAllRows()->Clone();
    flags->Rows() = Rows({3, 1, 2});
    flags->SortByName("Hidden", -1);
    EXPECT_EQ(flags->GetRows(), Rows({3, 1, 2}));
    EXPECT_TRUE(flags->IsSorted());
}

// Names with macrons in either case. Equality folds every letter; the sort
// puts a letter with a macron beside its plain letter (the order of
// `LC_ALL=de_DE.UTF-8 sort`, glibc's table), twins in the order of their bytes,
// and the search by halves finds each name in that order, as the view's check
// for a name in use does.
TEST(Query, EqualityFoldsEveryLetterAndTheSortedNamesAreFoundByHalves)
{
    CMemoryTable table("User features");
    LoadNames(table, {"Ōtaki Pā", "ōhau", "OTAKI BEACH", "Opito", "ŌTAKI PĀ", "Otaki Pa", "Zulu", "Echo", "enzo",
                      "Ēketahuna", "ōtaki", "Oscar"});
    for (int type : {Equal, TextEqual})
        EXPECT_EQ(table.GetAllRows()->Refine(std::make_unique<CSelectCriteria>("Name", "ōtaki pā", type))->GetRows(),
                  Rows({0, 4}))
            << type;
    EXPECT_EQ(table.GetAllRows()->Refine(std::make_unique<CSelectCriteria>("Name", "ŌTAKI PĀ", NotEqual))->GetRows(),
              Rows({1, 2, 3, 5, 6, 7, 8, 9, 10, 11}));
    auto query = table.GetAllRows()->Clone();
    query->SortByName("Name", 1);
    const std::vector<std::string> sorted{"Echo",     "Ēketahuna", "enzo",     "ōhau",     "Opito",    "Oscar",
                                          "ōtaki",    "OTAKI BEACH", "Otaki Pa", "ŌTAKI PĀ", "Ōtaki Pā", "Zulu"};
    EXPECT_EQ(Names(*query), sorted);
    struct Find {
        const char* text;
        int position;
    };
    const Find finds[] = {
        {"ECHO", 0},     {"ēketahuna", 1}, {"Enzo", 2},        {"ŌHAU", 3},      {"opito", 4},  {"OSCAR", 5},
        {"Ōtaki", 6},    {"otaki beach", 7}, {"OTAKI PA", 8},  {"ōtaki pā", 9},  {"zulu", 11},
        {"otaki", -1},   {"otaki pā", -1},   {"Eketahuna", -1}, {"Ōtaki P", -1}, {"", -1},      {"zz", -1},
    };
    for (const Find& find : finds)
        EXPECT_EQ(query->FindFirst("Name", find.text), find.position) << find.text;

    query->SortByName("Name", -1);
    EXPECT_EQ(Names(*query), std::vector<std::string>(sorted.rbegin(), sorted.rend()));
}

TEST(Query, CellsByPositionAndDefaultsPastTheEnd)
{
    CMemoryTable table("Places");
    LoadNames(table, {"Mt Eden", "Hamilton"});
    auto query = table.GetAllRows()->Clone();
    query->Rows() = Rows({1, 0});
    int value = table.GetColumnIndex("Value");
    EXPECT_EQ(query->GetString(0, 0), "Hamilton");
    EXPECT_EQ(query->GetStringByName(1, "Region"), "Auckland");
    EXPECT_EQ(query->GetInt(0, table.GetColumnIndex("Type")), 1);
    EXPECT_EQ(query->GetIntByName(1, "Type"), 0);
    EXPECT_DOUBLE_EQ(query->GetDouble(0, value), 1.5);
    EXPECT_DOUBLE_EQ(query->GetDoubleByName(1, "Value"), 0.5);
    EXPECT_EQ(query->GetString(2, 0), "");
    EXPECT_EQ(query->GetString(-1, 0), "");
    EXPECT_EQ(query->GetStringByName(2, "Name"), "");
    EXPECT_EQ(query->GetInt(2, 2), 0);
    EXPECT_EQ(query->GetIntByName(5, "Type"), 0);
    EXPECT_DOUBLE_EQ(query->GetDouble(2, value), 0.0);
    EXPECT_DOUBLE_EQ(query->GetDoubleByName(2, "Value"), 0.0);
    EXPECT_EQ(query->GetBlob(0, 0)->GetSize(), 0);
    EXPECT_EQ(query->GetBlobByName(0, "Missing"), nullptr);
}

TEST(Query, UnionAddsNoRowTwiceAndSubtractRemovesOneOccurrence)
{
    CMemoryTable table("Places");
    LoadNames(table, {"a", "b", "c", "d", "e", "f", "g", "h", "i"});
    auto list = table.GetAllRows()->Clone();
    list->Rows() = Rows({7, 2, 7, 4});
    list->SetFixed(true);
    auto more = table.GetAllRows()->Clone();
    more->Rows() = Rows({4, 8, 1, 8, 2});
    list->Union(*more);
    EXPECT_EQ(list->GetRows(), Rows({7, 2, 7, 4, 8, 1}));
    EXPECT_TRUE(list->IsFixed());

    auto seven = table.GetAllRows()->Clone();
    seven->Rows() = Rows({7, 3});
    list->Subtract(*seven);
    EXPECT_EQ(list->GetRows(), Rows({2, 7, 4, 8, 1}));
    auto twice = table.GetAllRows()->Clone();
    twice->Rows() = Rows({7, 1, 7});
    list->Subtract(*twice);
    EXPECT_EQ(list->GetRows(), Rows({2, 4, 8}));
}

namespace {

// The live updates as first designed: every change scans the row list.
struct ScanningModel {
    const CQuery* query;
    std::vector<int32_t> rows;
    bool sorted;

    void Changed(const CMemoryTable& table, int row)
    {
        const bool qualifies = !query->GetCriteria() || table.Matches(row, query->GetCriteria());
        for (size_t i = 0; i < rows.size();) {
            if (rows[i] != row) {
                ++i;
                continue;
            }
            if (qualifies) {
                sorted = false;
                return;
            }
            rows.erase(rows.begin() + static_cast<std::ptrdiff_t>(i));
        }
        if (qualifies) {
            rows.push_back(row);
            sorted = false;
        }
    }
    void Deleted(int row)
    {
        std::vector<int32_t> kept;
        for (int32_t entry : rows) {
            if (entry != row)
                kept.push_back(entry > row ? entry - 1 : entry);
        }
        rows = kept;
    }
    void Reload()
    {
        rows = query->GetRows();
        sorted = query->IsSorted();
    }
};

} // namespace

// Rows added one by one are appended without a scan and changed rows are
// found through an index: after every step of a random run of adds, stores,
// int updates, deletes (one row or several at once), sorts, unions and subtractions, each registered query
// holds the same rows in the same order, with the same sorted flag, as the
// scanning updates give.
TEST(Query, LiveUpdatesThroughTheIndexEqualTheScanningUpdates)
{
    CMemoryTable table("User features");
    std::mt19937 random(23);
    const char* const names[] = {"Hut", "Old hut", "Camp", "Track", "Hut Creek", "Bivvy", "hut"};
    std::uniform_int_distribution<int> nameOf(0, 6);
    std::uniform_int_distribution<int> typeOf(0, 5);
    std::vector<std::string> initial;
    for (int i = 0; i < 40; ++i)
        initial.push_back(names[nameOf(random)]);
    LoadNames(table, initial);

    CQuery* all = table.GetAllRows();
    CQuery* huts = table.Select(std::make_unique<CSelectCriteria>("Name", "hut", Equal));
    CQuery* threes = table.Select(std::make_unique<CSelectCriteria>("Type", 3, Equal));
    CQuery* words = table.Select(std::make_unique<CSelectCriteria>("", "hu", WordStart));
    CQuery* notTwo = table.Select(std::make_unique<CSelectCriteria>("Type", 2, NotEqual));
    // A list changed by hand holds rows twice and out of order.
    auto byHand = table.GetAllRows()->Clone();
    byHand->Rows() = Rows({5, 3, 5, 9, 1, 3, 30});
    byHand->SetFixed(true);
    CQuery* fixed = table.RegisterQuery(std::move(byHand));
    std::vector<ScanningModel> models;
    for (CQuery* query : {all, huts, threes, words, notTwo, fixed})
        models.push_back({query, query->GetRows(), query->IsSorted()});

    std::uniform_int_distribution<int> operation(0, 99);
    for (int step = 0; step < 3000; ++step) {
        const int kind = operation(random);
        const int count = table.GetRowCount();
        std::uniform_int_distribution<int> rowOf(0, std::max(count - 1, 0));
        const int row = rowOf(random);
        if (kind < 40 || count == 0) {
            CByteStream added = NameRow(names[nameOf(random)], typeOf(random));
            ASSERT_TRUE(table.AddRow(&added));
            for (ScanningModel& model : models)
                model.Changed(table, count);
        } else if (kind < 65) {
            CByteStream stored = NameRow(names[nameOf(random)], typeOf(random));
            ASSERT_TRUE(table.SetRow(row, &stored));
            for (ScanningModel& model : models)
                model.Changed(table, row);
        } else if (kind < 75) {
            table.SetInt(row, table.GetColumnIndex("Type"), typeOf(random));
            for (ScanningModel& model : models)
                model.Changed(table, row);
        } else if (kind < 86 || count < 2) {
            table.DeleteRow(row);
            for (ScanningModel& model : models)
                model.Deleted(row);
        } else if (kind < 92) {
            // Several rows at once, given out of order with a repeat: as
            // many single deletes from the highest down.
            std::vector<int> batch = {row, rowOf(random), rowOf(random), row};
            table.DeleteRows(batch);
            std::sort(batch.begin(), batch.end());
            batch.erase(std::unique(batch.begin(), batch.end()), batch.end());
            for (auto deleted = batch.rbegin(); deleted != batch.rend(); ++deleted)
                for (ScanningModel& model : models)
                    model.Deleted(*deleted);
        } else {
            // Rearranged by hand: the index must not survive it.
            CQuery* query = kind % 2 ? huts : fixed;
            if (kind % 3 == 0) {
                query->Sort(table.GetColumnIndex("Name"), kind % 4 < 2 ? 1 : -1);
            } else if (kind % 3 == 1) {
                auto extra = table.GetAllRows()->Clone();
                extra->Rows() = Rows({row, row, 0});
                query->Union(*extra);
            } else {
                auto some = table.GetAllRows()->Clone();
                some->Rows() = Rows({row, 0});
                query->Subtract(*some);
            }
            for (ScanningModel& model : models) {
                if (model.query == query)
                    model.Reload();
            }
            // A row the rearrangement touched changes at once.
            CByteStream stored = NameRow(names[nameOf(random)], typeOf(random));
            ASSERT_TRUE(table.SetRow(row, &stored));
            for (ScanningModel& model : models)
                model.Changed(table, row);
        }
        for (const ScanningModel& model : models) {
            ASSERT_EQ(model.query->GetRows(), model.rows) << "step " << step << " operation " << kind;
            ASSERT_EQ(model.query->IsSorted(), model.sorted) << "step " << step;
        }
    }
}

} // namespace query_test
