// The two readers of text tables, the comma-separated one and the one for
// Quillon Pro's tab-separated exports, on one table of files; a CSV file of
// every quoting case, and files of mixed line ends, against Python's csv
// module's reading of them; the byte order mark and Windows-1252 files.
#include "foundation/StringXVector.h"
#include "gps/text/ImportCsvFile.h"
#include "gps/text/ImportFile.h"
#include "support/TempFolder.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace separated_text_test {

namespace {

using Rows = std::vector<std::vector<std::string>>;

// Which reader a case runs through: Csv builds a CImportCsvFile and Tabbed builds a CImportFile,
// both used through the same SeparatedTextFile interface.
enum class Reader { Csv, Tabbed };

// Any kind other than Csv gets the tabbed reader, so a third kind added to the enum would silently
// read as tabbed until a branch is added here.
std::unique_ptr<tarnwick::SeparatedTextFile> NewReader(Reader kind)
{
    if (kind == Reader::Csv)
        return std::make_unique<CImportCsvFile>();
    return std::make_unique<CImportFile>();
}

// Copies the reader's CStringXVector into std::vector<std::string> so EXPECT_EQ can compare it
// with a case's expected rows and print both sides on failure.
std::vector<std::string> Fields(const CStringXVector& fields)
{
    return std::vector<std::string>(fields.begin(), fields.end());
}

// What the import sees: whether Open succeeded, the column names, then every
// line of values it reads, and the lines a blank line kept from it.
struct Reading {
    // The column names are read even when Open returns false, so a file with a header alone still
    // yields columns, e.g. {"Name", "Altitude"} with opened false.
    bool opened = false;
    std::vector<std::string> columns;
    Rows lines;
    int64_t linesLeft = 0;
};

// The calls go in a fixed order: Open, then the column names, then the values of each line, then
// CountLinesLeft once the loop has stopped.
Reading Read(Reader kind, const std::string& path)
{
    Reading reading;
    auto reader = NewReader(kind);
    reading.opened = reader->Open(path);
    reading.columns = Fields(reader->GetColumnNames());
    // GetValues is read before each ReadLine, so the first line is kept and the final false
    // ReadLine adds nothing. After that false ReadLine the values still hold the last line, as the
    // next test shows, so reading them once more after the loop would give a duplicate.
    for (bool line = reader->HasLine(); line; line = reader->ReadLine())
        reading.lines.push_back(Fields(reader->GetValues()));
    // Counted only after reading stops. For "a\r\n1\r\n2\r\n\r\n3\r\n" the lines are {"1"} and
    // {"2"} and one line is left, the "3" after the blank line.
    reading.linesLeft = reader->CountLinesLeft();
    return reading;
}

// The column names and the lines of values, as rows of one table.
Rows AllRows(const Reading& reading)
{
    // The header goes first and the value lines follow, because Python's csv module gives the
    // header as an ordinary first row.
    Rows rows = {reading.columns};
    rows.insert(rows.end(), reading.lines.begin(), reading.lines.end());
    return rows;
}

// linesLeft defaults to 0, so only the cases that stop at a blank line with more lines after it
// need to give it.
struct Case {
    const char* name;
    Reader reader;
    std::string bytes;
    bool opened;
    std::vector<std::string> columns;
    Rows lines;
    // Lines after the blank line that ends the reading, blank ones not counted.
    int64_t linesLeft = 0;
};

TEST(SeparatedText, BothReadersReadTheirLines)
{
    // The cases trace these rules. A field separator at the end of a line adds no empty field
    // ("1,\r\n" gives {"1"}). The tabbed reader trims blanks (" x " gives "x") and has no quoting.
    // A quote never closed takes the rest of the file, line ends included. A blank line right
    // after the header makes Open fail. For the tabbed file ending "3\r\n\r\n\r\n4\r\n5", 3 lines
    // are left: 3, 4 and 5. A quoted record with an inner blank line counts as one line.
    const std::vector<Case> cases = {
        {"a header alone", Reader::Csv, "Name,Altitude\r\n", false, {"Name", "Altitude"}, {}},
        {"a header alone, tabbed", Reader::Tabbed, "sID\tGroup\r\n", false, {"sID", "Group"}, {}},
        {"a quoted comma", Reader::Csv, "a,b,c\r\n1,\"2,5\",3\r\n", true, {"a", "b", "c"}, {{"1", "2,5", "3"}}},
        {"blanks and two TABs", Reader::Tabbed, "a\tb\tc\r\n x \t\ty\r\n", true, {"a", "b", "c"}, {{"x", "", "y"}}},
        {"a TAB at the end", Reader::Tabbed, "a\tb\r\n1\t2\t\r\n", true, {"a", "b"}, {{"1", "2"}}},
        {"no quoting in tabbed files", Reader::Tabbed, "a\tb\r\n\"1\t2\"\r\n", true, {"a", "b"}, {{"\"1", "2\""}}},
        {"a comma at the end", Reader::Csv, "a,b\r\n1,\r\n", true, {"a", "b"}, {{"1"}}},
        {"an empty line ends the reading", Reader::Csv, "a\r\n1\r\n2\r\n\r\n3\r\n", true, {"a"}, {{"1"}, {"2"}}, 1},
        {"an empty line ends the reading, tabbed", Reader::Tabbed, "a\r\n1\r\n\r\n3\r\n\r\n\r\n4\r\n5", true, {"a"},
         {{"1"}}, 3},
        {"an empty line after the header", Reader::Csv, "a\r\n\r\n1\r\n2\r\n", false, {"a"}, {}, 2},
        {"an empty line at the end", Reader::Tabbed, "a\r\n1\r\n\r\n", true, {"a"}, {{"1"}}, 0},
        {"a record over lines after an empty line", Reader::Csv, "a,b\r\n1,2\r\n\r\n\"x\r\n\r\ny\",z\r\n3,4\r\n", true,
         {"a", "b"}, {{"1", "2"}}, 2},
        {"a last line without its end", Reader::Csv, "a,b\r\n1,2\r\n3,4", true, {"a", "b"}, {{"1", "2"}, {"3", "4"}}},
        {"a last line without its end, tabbed", Reader::Tabbed, "a\tb\r\n1\t2", true, {"a", "b"}, {{"1", "2"}}},
        {"LF alone in a file without CR", Reader::Csv, "a,b\n1,2\n3,4\n", true, {"a", "b"}, {{"1", "2"}, {"3", "4"}}},
        {"LF alone in a file without CR, tabbed", Reader::Tabbed, "a\tb\n1\t2\n", true, {"a", "b"}, {{"1", "2"}}},
        {"a lone LF where lines end in CR", Reader::Tabbed, "a\tb\r1\n2\t3\r", true, {"a", "b"}, {{"1\n2", "3"}}},
        {"a line broken inside quotes", Reader::Csv, "a,b\r\n\"x\r\n\r\ny\",z\r\n1,2\r\n", true, {"a", "b"},
         {{"x\r\n\r\ny", "z"}, {"1", "2"}}},
        {"a quote never closed runs to the end", Reader::Csv, "a,b\r\n1,\"2\r\n3\r\n", true, {"a", "b"},
         {{"1", "2\r\n3\r\n"}}},
        {"quotes inside a plain field are plain", Reader::Csv, "a,b\r\nx\"y,z\r\n", true, {"a", "b"}, {{"x\"y", "z"}}},
        {"a byte order mark", Reader::Csv, "\xEF\xBB\xBFName,b\r\nx,y\r\n", true, {"Name", "b"}, {{"x", "y"}}},
        {"a byte order mark, tabbed", Reader::Tabbed, "\xEF\xBB\xBFsID\r\nx\r\n", true, {"sID"}, {{"x"}}},
        {"Windows-1252", Reader::Csv, "Name,Cost\r\nCaf\xE9,\x80 5\r\n", true, {"Name", "Cost"},
         {{"Caf\xC3\xA9", "\xE2\x82\xAC 5"}}},
        {"Windows-1252, tabbed", Reader::Tabbed, "sID\r\nOt\xE9ro\r\n", true, {"sID"}, {{"Ot\xC3\xA9ro"}}},
        {"UTF-8 stays", Reader::Csv, "Name\r\nT\xC4\x81upo\r\n", true, {"Name"}, {{"T\xC4\x81upo"}}},
        {"an empty file", Reader::Csv, "", false, {}, {}},
    };
    // Each case writes its own file, named case0.txt, case1.txt and so on by its index, inside the
    // one temporary folder.
    TempFolder folder;
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& file = cases[i];
        // The trace puts the case's name on every failure inside this pass of the loop.
        SCOPED_TRACE(file.name);
        // Write returns the written file's path, and that path is passed straight to the reader.
        const Reading reading = Read(file.reader, folder.Write("case" + std::to_string(i) + ".txt", file.bytes));
        EXPECT_EQ(reading.opened, file.opened);
        EXPECT_EQ(reading.columns, file.columns);
        EXPECT_EQ(reading.lines, file.lines);
        EXPECT_EQ(reading.linesLeft, file.linesLeft);
    }
}

TEST(SeparatedText, TheReaderKeepsTheFolderAndGivesMissingFieldsEmpty)
{
    TempFolder folder;
    // The line of values has two fields while the header has three, so the third field is missing.
    const std::string path = folder.Write("points.csv", "a,b,c\r\n1,2\r\n");
    CImportCsvFile file;
    ASSERT_TRUE(file.Open(path));
    // GetFolder gives the folder of the opened file, matching the temporary folder's own path.
    EXPECT_EQ(file.GetFolder(), folder.Path().string());
    EXPECT_EQ(file.GetValue(1), "2");
    // A missing field, or a negative index, gives an empty string rather than failing.
    EXPECT_EQ(file.GetValue(2), "");
    EXPECT_EQ(file.GetValue(-1), "");
    // At the end the values stay as the last line left them.
    EXPECT_FALSE(file.ReadLine());
    EXPECT_EQ(Fields(file.GetValues()), (std::vector<std::string>{"1", "2"}));
    // A fresh reader opening a file that does not exist returns false.
    EXPECT_FALSE(CImportCsvFile().Open(folder.File("missing.csv")));
}

// Python's csv module (newline="", utf-8-sig) reads the file into rows.
Rows PythonCsvRows(const std::string& path)
{
    // Runs python3 as a child process with the file's path as argv[1]. newline='' lets the csv
    // module see CR and LF as they are written, and utf-8-sig drops a byte order mark. The script
    // prints the rows as a JSON array of arrays, which is parsed back here.
    QProcess python;
    python.start("python3", {"-c",
                             "import csv, json, sys\n"
                             "with open(sys.argv[1], newline='', encoding='utf-8-sig') as f:\n"
                             "    print(json.dumps(list(csv.reader(f))))\n",
                             QString::fromStdString(path)});
    // Waits up to 30 s. These are EXPECTs, not ASSERTs, so a failed run still returns whatever
    // rows were parsed, and the caller's size check then stops the test.
    EXPECT_TRUE(python.waitForFinished(30000));
    // Python's error output is attached to the failure message.
    EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    Rows rows;
    // Output that is not valid JSON parses to an empty document whose array is empty, so no rows
    // come back.
    for (const QJsonValue& row : QJsonDocument::fromJson(python.readAllStandardOutput()).array()) {
        std::vector<std::string> fields;
        for (const QJsonValue& field : row.toArray())
            fields.push_back(field.toString().toStdString());
        rows.push_back(fields);
    }
    return rows;
}

TEST(SeparatedText, ACsvFileSplitsAsPythonsCsvReadsIt)
{
    // The file exercises a byte order mark, a quoted comma, doubled quotes, empty fields, a quoted
    // CR LF, quoted lone LFs with a blank line between them, a row of three empty fields, an empty
    // quoted field, a field holding one quote, and a last line with no line end.
    const std::string text = "\xEF\xBB\xBFName,Description,Group 1,NZTMEast,NZTMNorth\r\n"
                             "\"Hut, upper\",\"Said \"\"hi\"\"\",,1750000,5430000\r\n"
                             "Taup\xC5\x8D,\"line one\r\nline two\",G,1750100,5430100\r\n"
                             "\xC4\x80whitu,\"first\nsecond\n\nafter an empty line\",,1750200,5430200\r\n"
                             ",,,1750300,5430300\r\n"
                             "\"\",\"\"\"\",x,1750400,5430400\r\n"
                             "Last,no line end,G,1750500,5430500";
    TempFolder folder;
    const std::string path = folder.Write("export.csv", text);
    const Rows expected = PythonCsvRows(path);
    // 7 rows, the header plus 6 records, even though quoted fields hold line ends. This checks
    // Python's own split before it is used as the expected value.
    ASSERT_EQ(expected.size(), 7u);
    const Reading reading = Read(Reader::Csv, path);
    ASSERT_TRUE(reading.opened);
    EXPECT_EQ(AllRows(reading), expected);
}

// Files whose lines end in CR LF, LF and lone CR, mixed, inside and outside
// quotes. The rows are Python 3.11's csv module's reading of each file:
//   with open(path, newline='') as f: list(csv.reader(f))
TEST(SeparatedText, ACsvFileWithMixedLineEndsReadsAsPythonsCsvReadsIt)
{
    struct MixedCase {
        const char* name;
        std::string bytes;
        Rows rows;
    };
    // Outside quotes each of CR LF, LF and lone CR ends a record; inside quotes each line end is
    // kept byte for byte, as the last case shows with "r\r\n\ns".
    const MixedCase cases[] = {
        {"an LF file with a quoted CR LF",
         "Name,Description,Lat,Lon\nHut,\"bunks\r\nwater\",-41,174\nBivvy,dry,-42,172\n",
         {{"Name", "Description", "Lat", "Lon"},
          {"Hut", "bunks\r\nwater", "-41", "174"},
          {"Bivvy", "dry", "-42", "172"}}},
        {"CR LF and LF lines mixed",
         "Name,Lat,Lon\r\nA,-41,174\nB,-42,172\r\nC,-43,171\n",
         {{"Name", "Lat", "Lon"}, {"A", "-41", "174"}, {"B", "-42", "172"}, {"C", "-43", "171"}}},
        {"lone CR lines among the others",
         "Name,Lat,Lon\rA,-41,174\r\nB,-42,172\nC,-43,171\r",
         {{"Name", "Lat", "Lon"}, {"A", "-41", "174"}, {"B", "-42", "172"}, {"C", "-43", "171"}}},
        {"every line end inside quotes",
         "Name,Note\r\n\"x\ry\",1\n\"p\nq\",2\r\"r\r\n\ns\",3",
         {{"Name", "Note"}, {"x\ry", "1"}, {"p\nq", "2"}, {"r\r\n\ns", "3"}}},
    };
    TempFolder folder;
    for (const MixedCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case reuses the same file name, mixed.csv, in one folder.
        const Reading reading = Read(Reader::Csv, folder.Write("mixed.csv", c.bytes));
        ASSERT_TRUE(reading.opened);
        EXPECT_EQ(AllRows(reading), c.rows);
    }
}

} // namespace

} // namespace separated_text_test
