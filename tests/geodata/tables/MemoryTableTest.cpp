// Memory tables: loading table files and images, reading cells, changing rows,
// and refusing malformed files without harm.
#include "foundation/ByteStream.h"
#include "foundation/DebugLog.h"
#include "geodata/tables/MemoryTable.h"
#include "geodata/tables/Query.h"
#include "geodata/tables/SelectCriteria.h"
#include "support/MessageBoxRecorder.h"
#include "support/TableFileWriter.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <random>
#include <string>
#include <sstream>

namespace memory_table_test {

namespace {

using Column = TableFileWriter::Column;

// Tests record the log's size before a load and then search only the text written after it.
std::string ReadLog()
{
    std::ifstream in(tarnwick::DebugLogPath(), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A table with one column of every type and one of an unknown type code.
TableFileWriter AllTypesTable()
{
    // The type codes are 1 for text, 3 for int, 5 for bool, 6 for double and 8 for blob. The 9
    // column has an unknown code and takes no bytes in a row, so the rows below write five cells
    // for six columns.
    TableFileWriter file({{1, "Name"}, {3, "Id"}, {5, "Hidden"}, {6, "Value"}, {8, "Data"}, {9, "Odd"}});
    file.Text("Mt Eden").Int(4).Bool(true).Double(2.4).Blob("abc");
    file.Text("").Int(-7).Bool(false).Double(-2.7).Blob("");
    // The bool is written as the raw byte 2, which must still read as true. 2147483647 and 1e300
    // test the limits of GetInt.
    file.Text("Hamilton").Int(2147483647).Raw("\x02").Double(1e300).Blob(std::string("\0\1\2", 3));
    return file;
}

// The image is rewound so that Load reads it from the first byte. Without display names, the
// column list is left empty and no column is marked for display.
void LoadImage(CMemoryTable& table, const TableFileWriter& file, const char* display = nullptr)
{
    CByteStream image;
    image.Write(file.Bytes().data(), static_cast<int32_t>(file.Bytes().size()));
    image.SetPosition(0);
    CStringXVector columns;
    if (display)
        columns.SplitCsv(display);
    ASSERT_TRUE(table.Load(&image, &columns));
}

// One row of an "Id, Name" table as a table image positioned at the row.
CByteStream RowImage(int id, const char* name)
{
    // The row has no header; its cells follow the "Id, Name" column order of LoadNumbered, as
    // AddRow and SetRow read them.
    TableFileWriter row;
    row.Int(id).Text(name);
    CByteStream stream;
    stream.Write(row.Bytes().data(), static_cast<int32_t>(row.Bytes().size()));
    stream.SetPosition(0);
    return stream;
}

// "Id, Name" with ids 0..count-1 named "Row <id>".
void LoadNumbered(CMemoryTable& table, int count)
{
    TableFileWriter file({{3, "Id"}, {1, "Name"}});
    for (int i = 0; i < count; ++i)
        file.Int(i).Text("Row " + std::to_string(i));
    LoadImage(table, file);
}

} // namespace

TEST(MemoryTable, LoadsEveryColumnTypeFromFile)
{
    TempFolder folder;
    std::string path = folder.File("Places.dat");
    ASSERT_TRUE(AllTypesTable().Save(path));

    CMemoryTable table("Places");
    // The display names are matched without case, so "name" marks column 0 and "Value" marks
    // column 3.
    ASSERT_TRUE(table.LoadFromFile(path, "name,Value"));
    EXPECT_EQ(table.GetName(), "Places");
    ASSERT_EQ(table.GetColumnCount(), 6);
    ASSERT_EQ(table.GetRowCount(), 3);
    EXPECT_TRUE(table.GetColumn(0).display);
    EXPECT_FALSE(table.GetColumn(1).display);
    EXPECT_TRUE(table.GetColumn(3).display);
    // Name lookups ignore case but need the whole name, so "Nam" gives -1. A column index past the
    // end gives an empty name.
    EXPECT_EQ(table.GetColumnIndex("name"), 0);
    EXPECT_EQ(table.GetColumnIndex("DATA"), 4);
    EXPECT_EQ(table.GetColumnIndex("Nam"), -1);
    EXPECT_EQ(table.GetColumnName(5), "Odd");
    EXPECT_EQ(table.GetColumnName(6), "");

    EXPECT_STREQ(table.GetStringCell(0, 0), "Mt Eden");
    EXPECT_STREQ(table.GetStringCell(1, 0), "");
    EXPECT_STREQ(table.GetStringCellByName(2, "NAME"), "Hamilton");
    // GetStringCell gives null for a column that is not text and for a row past the end.
    EXPECT_EQ(table.GetStringCell(0, 1), nullptr);
    EXPECT_EQ(table.GetStringCell(3, 0), nullptr);
    EXPECT_EQ(table.GetStringCellByName(0, "Missing"), nullptr);

    EXPECT_EQ(table.GetInt(0, 1), 4);
    EXPECT_EQ(table.GetInt(2, 1), 2147483647);
    EXPECT_EQ(table.GetIntByName(1, "id"), -7);
    // A double is truncated toward zero: 2.4 gives 2 and -2.7 gives -2. 1e300 saturates to the int
    // maximum. Bool and text columns give 0.
    EXPECT_EQ(table.GetInt(0, 3), 2);
    EXPECT_EQ(table.GetInt(1, 3), -2);  // toward zero
    EXPECT_EQ(table.GetInt(2, 3), 2147483647);  // beyond the int range: saturated
    EXPECT_EQ(table.GetInt(0, 2), 0);   // Bool
    EXPECT_EQ(table.GetInt(0, 0), 0);   // Text
    EXPECT_EQ(table.GetIntByName(0, "Missing"), 0);

    EXPECT_DOUBLE_EQ(table.GetDouble(0, 3), 2.4);
    EXPECT_DOUBLE_EQ(table.GetDoubleByName(1, "value"), -2.7);
    // Row 5 is past the three rows, so the read gives 0.0.
    EXPECT_DOUBLE_EQ(table.GetDouble(5, 3), 0.0);

    EXPECT_TRUE(table.GetBool(0, 2));
    EXPECT_FALSE(table.GetBool(1, 2));
    EXPECT_TRUE(table.GetBoolByName(2, "Hidden"));  // any non-zero byte is true
    EXPECT_FALSE(table.GetBoolByName(0, "Missing"));

    auto blob = table.GetBlob(0, 4);
    ASSERT_EQ(blob->GetSize(), 3);
    EXPECT_EQ(blob->GetPosition(), 0);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(blob->GetData()), 3), "abc");
    EXPECT_EQ(table.GetBlob(1, 4)->GetSize(), 0);
    auto third = table.GetBlobByName(2, "data");
    ASSERT_TRUE(third);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(third->GetData()), 3), std::string("\0\1\2", 3));
    // A row out of range or a column that is not a blob gives an empty stream, not null. Only a
    // missing column name gives null.
    EXPECT_EQ(table.GetBlob(9, 4)->GetSize(), 0);
    EXPECT_EQ(table.GetBlob(0, 0)->GetSize(), 0);
    EXPECT_EQ(table.GetBlobByName(0, "Missing"), nullptr);

    struct FormatCase {
        int row;
        const char* column;
        const char* text;
    };
    // The formatted text of a double rounds to the nearest whole number (2.4 gives "2", -2.7 gives
    // "-3"), unlike GetInt, which truncates. Bools give "True" and "False". Blobs, unknown types,
    // missing columns and rows past the end give empty text.
    const FormatCase cases[] = {
        {0, "Name", "Mt Eden"}, {0, "Id", "4"},        {1, "Id", "-7"},    {0, "Value", "2"},
        {1, "Value", "-3"},     {0, "Hidden", "True"}, {1, "Hidden", "False"}, {0, "Data", ""},
        {0, "Odd", ""},         {0, "Missing", ""},    {3, "Name", ""},
    };
    for (const FormatCase& c : cases)
        EXPECT_EQ(table.GetString(c.row, c.column), c.text) << c.row << " " << c.column;

    CStringXVector texts;
    texts.Add("stale");
    // GetRowTexts replaces what the vector held. It gives only text columns marked for display, so
    // the displayed Value column is left out.
    table.GetRowTexts(2, texts);
    EXPECT_EQ(texts, CStringXVector({"Hamilton"}));
}

TEST(MemoryTable, HeaderOnlyFileGivesColumnsAndNoRows)
{
    // The second header has more columns than a row would have bytes (columns
    // of unknown types take none), which only matters once there are rows.
    const std::vector<std::vector<Column>> headers = {
        {{1, "Sheet"}, {3, "Left"}},
        {{5, "Flag"}, {9, "Spare"}, {2, "Other"}},
    };
    TempFolder folder;
    for (const std::vector<Column>& header : headers) {
        SCOPED_TRACE(header.size());
        std::string path = folder.File("Sheets.dat");
        ASSERT_TRUE(TableFileWriter(header).Save(path));
        CMemoryTable table("Sheets");
        EXPECT_TRUE(table.LoadFromFile(path, nullptr));
        EXPECT_EQ(table.GetColumnCount(), static_cast<int>(header.size()));
        EXPECT_EQ(table.GetRowCount(), 0);
        // With no display list, no column is marked for display.
        EXPECT_FALSE(table.GetColumn(0).display);
        EXPECT_EQ(table.GetAllRows()->GetCount(), 0);
    }
}

TEST(MemoryTable, FilesThatCannotBeMappedGiveFalse)
{
    TempFolder folder;
    MessageBoxRecorder boxes;
    CMemoryTable table("Series");
    // A file that is missing fails without a message box. An empty file fails with one box naming
    // its path, and it leaves no columns or rows.
    EXPECT_FALSE(table.LoadFromFile(folder.File("Missing.dat"), nullptr));
    EXPECT_EQ(boxes.Count(), 0u);

    std::string empty = folder.Write("Empty.dat", "");
    EXPECT_FALSE(table.LoadFromFile(empty, nullptr));
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Requests()[0].text, "Error reading file " + empty);
    EXPECT_EQ(table.GetColumnCount(), 0);
    EXPECT_EQ(table.GetRowCount(), 0);
}

TEST(MemoryTable, MalformedFilesLoadEmptyWithALoggedError)
{
    struct Case {
        const char* name;
        TableFileWriter file;
    };
    std::vector<Case> cases;
    // The count is written in fewer bytes than a whole count needs.
    cases.push_back({"short-count", TableFileWriter().Raw(std::string_view("\1\0\0", 3))});
    cases.push_back({"no-columns", TableFileWriter().Int(0).Int(5).Int(6)});
    cases.push_back({"negative-count", TableFileWriter().Int(-1).Int16(3).Text("Id")});
    cases.push_back({"absurd-count", TableFileWriter().Int(2000000000).Int16(3).Text("Id").Int(1)});
    // The count claims 3 column headers, but only one follows.
    cases.push_back({"count-beyond-headers", TableFileWriter().Int(3).Int16(3).Text("Id").Int(1).Int(2)});
    cases.push_back({"name-without-end", TableFileWriter().Int(1).Int16(1).Raw("Name")});
    // A table whose columns are all of unknown types, so no row takes any bytes.
    cases.push_back({"unknown-types-only", TableFileWriter({{2, "A"}, {7, "B"}}).Int(1).Int(2)});
    cases.push_back({"more-cells-than-bytes",
                     TableFileWriter({{1, "Name"}, {0, "A"}, {2, "B"}, {4, "C"}}).Text("x").Text("y")});
    cases.push_back({"text-without-end", TableFileWriter({{3, "Id"}, {1, "Name"}}).Int(1).Text("A").Int(2).Raw("B")});
    cases.push_back({"blob-past-end", TableFileWriter({{3, "Id"}, {8, "Data"}}).Int(1).Int(100).Raw("xyz")});
    cases.push_back({"blob-negative-length", TableFileWriter({{8, "Data"}}).Int(-5).Raw("abcdefgh")});
    cases.push_back({"int-cut-short", TableFileWriter({{3, "Id"}, {3, "Type"}}).Int(1).Int(2).Int(3).Raw("\1\2")});
    cases.push_back({"double-cut-short", TableFileWriter({{6, "Value"}}).Double(1.5).Raw(std::string_view("\0\0\0\0", 4))});

    TempFolder folder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = folder.File(std::string(c.name) + ".dat");
        ASSERT_TRUE(c.file.Save(path));
        // The log's size is taken before the load, so the later search sees only this case's new
        // text.
        size_t logged = ReadLog().size();
        CMemoryTable table("Broken");
        // Even with a display list given, a failed load leaves no columns, no rows and an empty
        // all-rows query.
        EXPECT_FALSE(table.LoadFromFile(path, "Id,Name"));
        EXPECT_EQ(table.GetColumnCount(), 0);
        EXPECT_EQ(table.GetRowCount(), 0);
        EXPECT_EQ(table.GetAllRows()->GetCount(), 0);
        EXPECT_EQ(table.GetStringCell(0, 0), nullptr);
        std::string log = ReadLog();
        ASSERT_GT(log.size(), logged);
        EXPECT_NE(log.find("Table \"Broken\" not loaded", logged), std::string::npos);
    }
}

TEST(MemoryTable, LargeTableKeepsEveryRow)
{
    // Enough rows to pass the re-estimate of the cell vector after 1000 rows.
    TableFileWriter file({{3, "Id"}, {1, "Name"}, {6, "East"}, {8, "Shape"}});
    const int count = 5000;
    for (int i = 0; i < count; ++i)
        file.Int(i * 3).Text("Place " + std::to_string(i)).Double(i + 0.25).Blob(std::string(static_cast<size_t>(i % 7), 'b'));
    TempFolder folder;
    std::string path = folder.File("Places.dat");
    ASSERT_TRUE(file.Save(path));
    CMemoryTable table("Places");
    ASSERT_TRUE(table.LoadFromFile(path, nullptr));
    ASSERT_EQ(table.GetRowCount(), count);
    // Every 499th row is sampled, covering rows on both sides of the 1000-row re-estimate.
    for (int i = 0; i < count; i += 499) {
        EXPECT_EQ(table.GetInt(i, 0), i * 3);
        EXPECT_EQ(table.GetString(i, "Name"), "Place " + std::to_string(i));
        EXPECT_DOUBLE_EQ(table.GetDouble(i, 2), i + 0.25);
        EXPECT_EQ(table.GetBlob(i, 3)->GetSize(), i % 7);
    }
    EXPECT_EQ(table.GetString(count - 1, "Name"), "Place 4999");
}

TEST(MemoryTable, RowsAreAddedReplacedAndDeleted)
{
    CMemoryTable table("User features");
    LoadNumbered(table, 10);
    CQuery* all = table.GetAllRows();
    ASSERT_EQ(all->GetCount(), 10);

    CByteStream added = RowImage(42, "Hut");
    ASSERT_TRUE(table.AddRow(&added));
    // AddRow reads the image up to its end.
    EXPECT_EQ(added.GetPosition(), added.GetSize());
    ASSERT_EQ(table.GetRowCount(), 11);
    EXPECT_EQ(table.GetString(10, "Name"), "Hut");
    // The all-rows query taken before the add grows to include the new row without being asked
    // again.
    EXPECT_EQ(all->GetCount(), 11);
    EXPECT_EQ(all->GetRow(10), 10);

    CByteStream replaced = RowImage(43, "Bivvy");
    ASSERT_TRUE(table.SetRow(2, &replaced));
    EXPECT_EQ(table.GetInt(2, 0), 43);
    EXPECT_EQ(table.GetString(2, "Name"), "Bivvy");
    EXPECT_EQ(table.GetString(3, "Name"), "Row 3");

    // Column names match without case ("ID"), and TextEqual also ignores case, so "row 5" finds
    // "Row 5".
    EXPECT_EQ(table.FindRow(std::make_unique<CSelectCriteria>("ID", 42, Equal)), 10);
    EXPECT_EQ(table.FindRow(std::make_unique<CSelectCriteria>("Id", 99, Equal)), -1);
    EXPECT_EQ(table.FindRow(std::make_unique<CSelectCriteria>("Name", "row 5", TextEqual)), 5);

    table.DeleteRow(3);
    ASSERT_EQ(table.GetRowCount(), 10);
    // Deleting row 3 moves every later row up by one, and the all-rows query is renumbered to
    // match.
    EXPECT_EQ(table.GetString(3, "Name"), "Row 4");
    EXPECT_EQ(table.GetString(9, "Name"), "Hut");
    EXPECT_EQ(all->GetCount(), 10);
    EXPECT_EQ(all->GetRow(9), 9);

    // Out-of-range rows and rows the reader cannot complete change nothing.
    CByteStream spare = RowImage(1, "x");
    EXPECT_FALSE(table.SetRow(10, &spare));
    EXPECT_FALSE(table.SetRow(-1, &spare));
    table.DeleteRow(10);
    table.DeleteRow(-1);
    TableFileWriter cut;
    // An int is followed by text that has no end, so the row cannot be completed.
    cut.Int(7).Raw("No end");
    CByteStream partial;
    partial.Write(cut.Bytes().data(), static_cast<int32_t>(cut.Bytes().size()));
    partial.SetPosition(0);
    EXPECT_FALSE(table.AddRow(&partial));
    EXPECT_FALSE(table.SetRow(0, &partial));
    // After a failed read the stream is back at its start, and the table is unchanged.
    EXPECT_EQ(partial.GetPosition(), 0);
    EXPECT_EQ(table.GetRowCount(), 10);
    EXPECT_EQ(table.GetInt(0, 0), 0);
    EXPECT_EQ(table.GetString(0, "Name"), "Row 0");

    table.SetInt(0, 0, 77);
    // SetInt on a column that is not an int column changes nothing.
    table.SetInt(0, 1, 78);  // not an Int32 column
    EXPECT_EQ(table.GetInt(0, 0), 77);
    EXPECT_EQ(table.GetString(0, "Name"), "Row 0");
}

// Rows deleted together: the kept rows close up in order, every query and
// listener hears of the batch once, and rows out of range or given twice
// are passed over.
TEST(MemoryTable, SeveralRowsAreDeletedInOnePass)
{
    struct Listener : tarnwick::ITableRowListener {
        void OnRowAdded(int) override {}
        void OnRowChanged(int) override {}
        void OnRowDeleted(int row) override { singles.push_back(row); }
        void OnRowsDeleted(const std::vector<int>& rows) override { batches.push_back(rows); }
        void OnRowsReset() override {}
        std::vector<int> singles;
        std::vector<std::vector<int>> batches;
    };
    // One that knows single rows only hears of them from the highest down.
    struct SingleListener : tarnwick::ITableRowListener {
        void OnRowAdded(int) override {}
        void OnRowChanged(int) override {}
        void OnRowDeleted(int row) override { singles.push_back(row); }
        void OnRowsReset() override {}
        std::vector<int> singles;
    };
    TableFileWriter file({{3, "Id"}, {1, "Name"}});
    for (int i = 0; i < 10; ++i)
        file.Int(i).Text(("Row " + std::to_string(i)).c_str());
    CMemoryTable table("User features");
    LoadImage(table, file);
    CQuery* all = table.GetAllRows();
    // This query holds only the row named "Row 7", which starts as row 7.
    CQuery* odd = table.Select(std::make_unique<CSelectCriteria>("Name", "Row 7", TextEqual));
    Listener listener;
    SingleListener single;
    table.AddRowListener(&listener);
    table.AddRowListener(&single);

    // Rows 11 and -1 are out of range and the second 2 is a repeat, so only 0, 2, 5 and 8 are
    // deleted. The batch listener receives them in ascending order.
    table.DeleteRows({8, 2, 11, 5, 2, -1, 0});
    table.RemoveRowListener(&listener);
    table.RemoveRowListener(&single);
    EXPECT_EQ(single.singles, (std::vector<int>{8, 5, 2, 0}));
    ASSERT_EQ(table.GetRowCount(), 6);
    std::vector<int> ids;
    for (int row = 0; row < table.GetRowCount(); ++row)
        ids.push_back(table.GetInt(row, 0));
    EXPECT_EQ(ids, (std::vector<int>{1, 3, 4, 6, 7, 9}));
    EXPECT_EQ(table.GetString(5, "Name"), "Row 9");
    EXPECT_EQ(all->GetRows(), (std::vector<int32_t>{0, 1, 2, 3, 4, 5}));
    // Three deleted rows lay below row 7 (0, 2 and 5), so "Row 7" is now row 4.
    EXPECT_EQ(odd->GetRows(), (std::vector<int32_t>{4}));
    EXPECT_TRUE(listener.singles.empty());
    EXPECT_EQ(listener.batches, (std::vector<std::vector<int>>{{0, 2, 5, 8}}));

    // The rows that remain still take new rows and replacements.
    CByteStream added = RowImage(42, "Hut");
    ASSERT_TRUE(table.AddRow(&added));
    EXPECT_EQ(table.GetString(6, "Name"), "Hut");
    EXPECT_EQ(all->GetCount(), 7);
    // An empty list, or one with only out-of-range rows, deletes nothing.
    table.DeleteRows({});
    table.DeleteRows({40});
    EXPECT_EQ(table.GetRowCount(), 7);
}

TEST(MemoryTable, ImageBuiltByTheViewLoadsWithItsDisplayColumns)
{
    TableFileWriter image({{3, "Id"}, {3, "Type"}, {1, "Name"}, {1, "Short name"}, {1, "Group 1"}, {1, "Group 2"},
                           {3, "Left"}, {3, "Top"}, {3, "Right"}, {3, "Bottom"}, {3, "East"}, {3, "North"}});
    image.Int(1).Int(1).Text("Pinnacles Hut").Text("PINNHT").Text("Huts").Text("").Int(10).Int(20).Int(10).Int(20).Int(10).Int(20);
    image.Int(2).Int(4).Text("Kauaeranga Track").Text("KAUTRK").Text("Tracks").Text("Day walks").Int(0).Int(40).Int(30).Int(0).Int(15).Int(20);
    CMemoryTable table("User features");
    // The display list names three int columns (Type, East and North), but GetRowTexts gives only
    // the four text columns among them.
    LoadImage(table, image, "Type,Name,Short name,Group 1,Group 2,East,North");
    ASSERT_EQ(table.GetRowCount(), 2);
    EXPECT_TRUE(table.GetColumn(table.GetColumnIndex("Short name")).display);
    EXPECT_FALSE(table.GetColumn(table.GetColumnIndex("Left")).display);
    EXPECT_EQ(table.GetIntByName(1, "Right"), 30);
    CStringXVector texts;
    table.GetRowTexts(1, texts);
    EXPECT_EQ(texts, CStringXVector({"Kauaeranga Track", "KAUTRK", "Tracks", "Day walks"}));

    // Loading again replaces, and Clear empties columns, rows and queries.
    table.Select(std::make_unique<CSelectCriteria>("Name", "hut", Contains));
    // Select registers its query with the table, and Clear drops that registration along with the
    // columns and rows.
    EXPECT_EQ(table.GetRegisteredCount(), 1);
    table.Clear();
    EXPECT_EQ(table.GetColumnCount(), 0);
    EXPECT_EQ(table.GetRowCount(), 0);
    EXPECT_EQ(table.GetRegisteredCount(), 0);
    LoadImage(table, image);
    EXPECT_EQ(table.GetRowCount(), 2);
    // ClearRows empties the rows but keeps the 12 columns.
    table.ClearRows();
    EXPECT_EQ(table.GetColumnCount(), 12);
    EXPECT_EQ(table.GetRowCount(), 0);
}

TEST(MemoryTable, EveryCutOfAFileLoadsWholeRowsOrNothing)
{
    // Cut after the header, after each row, and at every byte in between.
    TableFileWriter header({{1, "Name"}, {3, "Id"}, {5, "Hidden"}, {6, "Value"}, {8, "Data"}, {9, "Odd"}});
    const std::string whole = AllTypesTable().Bytes();
    // The entry at each position is the row count a cut of that length must load: the bare header
    // gives 0 rows, and the whole file gives 3.
    std::vector<size_t> rowEnds = {header.Bytes().size()};
    {
        TableFileWriter rows = header;
        rows.Text("Mt Eden").Int(4).Bool(true).Double(2.4).Blob("abc");
        rowEnds.push_back(rows.Bytes().size());
        rows.Text("").Int(-7).Bool(false).Double(-2.7).Blob("");
        rowEnds.push_back(rows.Bytes().size());
        rowEnds.push_back(whole.size());
    }
    // A length of 0 is in no list, so an empty image must fail and keep no columns.
    for (size_t length = 0; length <= whole.size(); ++length) {
        CByteStream image;
        image.Write(whole.data(), static_cast<int32_t>(length));
        image.SetPosition(0);
        CMemoryTable table("Cut");
        bool loaded = table.Load(&image, nullptr);
        auto end = std::find(rowEnds.begin(), rowEnds.end(), length);
        if (end != rowEnds.end()) {
            EXPECT_TRUE(loaded) << length;
            EXPECT_EQ(table.GetRowCount(), end - rowEnds.begin()) << length;
            EXPECT_EQ(table.GetColumnCount(), 6);
        } else {
            EXPECT_FALSE(loaded) << length;
            EXPECT_EQ(table.GetRowCount(), 0) << length;
            EXPECT_EQ(table.GetColumnCount(), 0) << length;
        }
    }
}

TEST(MemoryTable, DamagedFilesNeverLoadMoreThanTheyHold)
{
    // A valid table with a few bytes overwritten, dropped or repeated: what
    // loads must be readable and searchable, and no table may claim more
    // cells than its input has bytes.
    std::string valid = AllTypesTable().Bytes();
    // The fixed seed makes every run apply the same edits.
    std::mt19937 random(7);
    int loaded = 0;
    for (int round = 0; round < 2000; ++round) {
        std::string bytes = valid;
        for (int edits = 1 + static_cast<int>(random() % 3); edits > 0; --edits) {
            size_t at = random() % bytes.size();
            switch (random() % 3) {
            case 0:
                // One overwrite in three writes a byte below 10, within the range of the type
                // codes used here.
                bytes[at] = static_cast<char>(random() % 3 == 0 ? random() % 10 : random());
                break;
            case 1:
                bytes.erase(at, 1 + random() % 4);
                break;
            default:
                bytes.insert(at, bytes.substr(at, 1 + random() % 4));
                break;
            }
            // An empty string would make random() % bytes.size() divide by zero, so the valid
            // bytes are restored first.
            if (bytes.empty())
                bytes = valid;
        }
        CByteStream image;
        image.Write(bytes.data(), static_cast<int32_t>(bytes.size()));
        image.SetPosition(0);
        CMemoryTable table("Damaged");
        if (!table.Load(&image, nullptr)) {
            EXPECT_EQ(table.GetColumnCount(), 0);
            continue;
        }
        ++loaded;
        // Every cell takes at least one byte of input, so rows × columns can never exceed the
        // input's length.
        EXPECT_LE(int64_t(table.GetRowCount()) * table.GetColumnCount(), int64_t(bytes.size()));
        for (int row = 0; row < table.GetRowCount(); ++row) {
            for (int column = 0; column < table.GetColumnCount(); ++column) {
                // The cells are read only so that every loaded value is formatted and converted at
                // least once.
                table.FormatCell(row, column);
                table.GetDouble(row, column);
                EXPECT_LE(table.GetBlob(row, column)->GetSize(), int32_t(bytes.size()));
            }
        }
        // The searches and the sort run over whatever loaded, including a search with an empty
        // column name.
        table.Select(std::make_unique<CSelectCriteria>("", "m e", WordStart));
        table.Select(std::make_unique<CSelectCriteria>("Name", "a", Contains));
        table.GetAllRows()->SortByName("Name", 1);
    }
    // Enough of the damage lands inside values for loading to be exercised.
    EXPECT_GT(loaded, 100);
}

} // namespace memory_table_test
