// The XML object model: its accessors, the exact text it writes, and reading
// that text (and other documents) back through the parser.
#include "foundation/ByteStream.h"
#include "foundation/UserException.h"
#include "foundation/XmlObjectDocument.h"
#include "support/MessageBoxRecorder.h"
#include "support/TempFolder.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

namespace xml_object_document_test {

namespace {

// Binary mode keeps the CR LF line ends exactly as written, so the text can be compared byte for
// byte.
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}

std::string Written(const CXmlObjectDocument& document)
{
    CByteStream stream(static_cast<int32_t>(document.GetTextSize()));
    document.Write(stream);
    // Returns every byte that Write put into the stream.
    return std::string(reinterpret_cast<const char*>(stream.GetData()), static_cast<size_t>(stream.GetSize()));
}

// The empty string ends the list: AddColumns adds only the four names before it, as the accessor
// test shows.
const char* const kColumns[] = {"Name", "Count", "Ratio", "Flag", ""};

// A document with escapes, an all-empty row and a child collection.
void BuildSample(CXmlObjectDocument& document)
{
    document.SetRootName("Quillon");
    auto* features = document.AddCollection(new CXmlObjectCollection);
    features->SetTagName("UserFeatures");
    features->SetRowName("UserFeature");
    features->AddColumns(kColumns);
    CXmlObject* first = features->AddRow();
    first->SetString("Name", "a<b & c \"q\" 'p'");
    // "count" finds the column Count because names are matched with their case folded; the written
    // text uses the column's own spelling.
    first->SetInt("count", 42);
    // This value is written rounded to 1.23456789 in the text below.
    first->SetDouble("Ratio", 1.23456789012);
    first->SetString("Flag", "T");
    // This child collection has no tag name of its own. SetCollection gives it the name Point, so
    // it is written as a Point element holding Point rows.
    auto* points = new CXmlObjectCollection;
    points->SetRowName("Point");
    points->AddColumn("East");
    points->AddRow()->SetInt("East", 1750000);
    points->AddRow()->SetInt("East", -5);
    first->SetCollection("Point", points);
    // A row whose values are all empty is written as an opening and closing tag with nothing
    // between them.
    features->AddRow(); // all values empty
}

// Each line ends with CR LF, and the text ends with the root's closing tag with no line break
// after it.
const char kSampleText[] =
    "<?xml version=\"1.0\" ?>\r\n"
    "<Quillon>\r\n"
    "<UserFeatures>\r\n"
    "<UserFeature>\r\n"
    "<Name>a&lt;b &amp; c &quot;q&quot; &apos;p&apos;</Name>\r\n"
    "<Count>42</Count>\r\n"
    "<Ratio>1.23456789</Ratio>\r\n"
    "<Flag>T</Flag>\r\n"
    "<Point>\r\n"
    "<Point>\r\n<East>1750000</East>\r\n</Point>\r\n"
    "<Point>\r\n<East>-5</East>\r\n</Point>\r\n"
    "</Point>\r\n"
    "</UserFeature>\r\n"
    "<UserFeature>\r\n"
    "</UserFeature>\r\n"
    "</UserFeatures>\r\n"
    "</Quillon>";

TEST(XmlObjectDocument, EmptyDocumentIsDeclarationAndRoot)
{
    CXmlObjectDocument document;
    document.SetRootName("Root");
    // 39 bytes: the 22-character declaration and the 6-character root tag, each with a 2-byte line
    // end, then the 7-character closing tag.
    EXPECT_EQ(Written(document), "<?xml version=\"1.0\" ?>\r\n<Root>\r\n</Root>");
    EXPECT_EQ(document.GetTextSize(), 39);
}

TEST(XmlObjectDocument, WritesTheFixedFormByteForByte)
{
    CXmlObjectDocument document;
    BuildSample(document);
    EXPECT_EQ(Written(document), kSampleText);
    // sizeof counts the array's terminating zero, which is not written.
    EXPECT_EQ(document.GetTextSize(), static_cast<int64_t>(sizeof(kSampleText) - 1));

    TempFolder folder;
    std::string path = folder.File("features.xmlf");
    ASSERT_TRUE(document.SaveToFile(path));
    EXPECT_EQ(ReadFile(path), kSampleText);
}

TEST(XmlObjectDocument, ReadsItsOwnOutputBack)
{
    CXmlObjectDocument written;
    BuildSample(written);
    TempFolder folder;
    std::string path = folder.File("features.xmlf");
    ASSERT_TRUE(written.SaveToFile(path));

    CXmlObjectDocument document;
    ASSERT_TRUE(document.LoadFromFile(path));
    // The root's name is not kept when reading, so it comes back empty.
    EXPECT_EQ(document.GetRootName(), "");
    ASSERT_EQ(document.GetCollections().GetSize(), 1);
    // The lower-case name finds UserFeatures.
    CXmlObjectCollection* features = document.FindCollection("userfeatures");
    ASSERT_NE(features, nullptr);
    EXPECT_EQ(features->GetRowName(), "UserFeature");
    ASSERT_EQ(features->GetCount(), 2);
    // The child collection leaves a column of its own name holding the line
    // break after its opening tag (read as LF, as every line end is).
    EXPECT_EQ(features->GetColumns(), (CStringXVector{"Name", "Count", "Ratio", "Flag", "Point"}));
    CXmlObject* first = features->GetAt(0);
    EXPECT_EQ(first->GetString("Name"), "a<b & c \"q\" 'p'");
    // GetIntAt reads by column index; index 1 is Count.
    EXPECT_EQ(first->GetIntAt(1), 42);
    EXPECT_DOUBLE_EQ(first->GetDouble("Ratio"), 1.23456789);
    EXPECT_TRUE(first->GetBool("Flag"));
    EXPECT_EQ(first->GetString("Point"), "\n");
    CXmlObjectCollection* points = first->FindCollection("Point");
    ASSERT_NE(points, nullptr);
    EXPECT_EQ(points->GetRowName(), "Point");
    ASSERT_EQ(points->GetCount(), 2);
    EXPECT_EQ(points->GetAt(0)->GetIntAt(0), 1750000);
    EXPECT_EQ(points->GetAt(1)->GetIntAt(0), -5);
    EXPECT_EQ(first->FindCollection("point"), nullptr);
    // The second row, written empty, reads back with every value empty and no child collections.
    CXmlObject* empty = features->GetLastRow();
    for (const CStringX& value : empty->GetValues())
        EXPECT_EQ(value, "");
    EXPECT_EQ(empty->GetCollections().GetSize(), 0);
}

TEST(XmlObjectDocument, AccessorsAndSetters)
{
    CXmlObjectCollection collection;
    EXPECT_EQ(collection.GetLastRow(), nullptr);
    // An index outside the rows throws std::invalid_argument, even on an empty collection.
    EXPECT_THROW(collection.GetAt(0), std::invalid_argument);
    CXmlObject* row = collection.AddRow();
    // A row added before any column has no values; AddColumns then extends it to four values and
    // AddColumn to five.
    EXPECT_TRUE(row->GetValues().empty());
    collection.AddColumns(kColumns);
    EXPECT_EQ(row->GetValues().size(), 4u);
    EXPECT_EQ(collection.AddColumn("Big"), 4);
    EXPECT_EQ(row->GetValues().size(), 5u);
    EXPECT_EQ(collection.GetColumnName(4), "Big");
    // A column index past the end gives an empty name.
    EXPECT_EQ(collection.GetColumnName(5), "");
    EXPECT_EQ(collection.GetLastRow(), row);
    EXPECT_THROW(collection.GetAt(1), std::invalid_argument);
    EXPECT_THROW(collection.GetAt(-1), std::invalid_argument);

    // Zero numbers and an empty string are all stored as empty text. SetString does not create a
    // column that does not exist, so there are still five columns.
    row->SetInt("Count", 0);
    row->SetDouble("Ratio", 0.0);
    row->SetString("Name", "");
    row->SetString("Missing", "x");
    for (const CStringX& value : row->GetValues())
        EXPECT_EQ(value, "");
    // Empty, missing or out-of-range values read as 0, 0.0, "" or false.
    EXPECT_EQ(row->GetIntAt(1), 0);
    EXPECT_EQ(row->GetDouble("Ratio"), 0.0);
    EXPECT_EQ(row->GetString("Missing"), "");
    EXPECT_EQ(row->GetDouble("Missing"), 0.0);
    EXPECT_EQ(row->GetIntAt(99), 0);
    EXPECT_EQ(row->GetIntAt(-1), 0);
    EXPECT_FALSE(row->GetBool("Missing"));

    row->SetDouble("Ratio", 3.0);
    // 3.0 is stored as the text "3.", and it is found under the lower-case name.
    EXPECT_EQ(row->GetString("ratio"), "3.");
    row->SetString("Big", " 9000000000 ");
    // Spaces around the digits are ignored, and GetInt64At reads values beyond 32 bits.
    EXPECT_EQ(row->GetInt64At(4), 9000000000LL);
    row->SetString("Count", " 17 ");
    EXPECT_EQ(row->GetIntAt(1), 17);
    // Only exactly "T" reads as true: other case, other words or a leading space all read false,
    // while the column name itself is matched in any case.
    for (const char* text : {"t", "True", "TRUE", " T"}) {
        row->SetString("Flag", text);
        EXPECT_FALSE(row->GetBool("Flag")) << text;
    }
    row->SetString("Flag", "T");
    EXPECT_TRUE(row->GetBool("flag"));

    // Setting the current column to a name not yet there adds it as column 5, the sixth column.
    row->SetCurrentColumn("New");
    EXPECT_EQ(collection.GetColumnCount(), 6);
    EXPECT_EQ(row->GetCurrentColumn(), 5);
}

TEST(XmlObjectDocument, SetCollectionReplacesTheSameName)
{
    CXmlObjectCollection collection;
    CXmlObject* row = collection.AddRow();
    auto* first = new CXmlObjectCollection;
    first->AddColumn("x");
    row->SetCollection("Point", first);
    auto* other = new CXmlObjectCollection;
    row->SetCollection("Other", other);
    auto* second = new CXmlObjectCollection;
    // Setting Point again puts the new collection at the end, after Other, and the earlier Point
    // collection is no longer found.
    row->SetCollection("Point", second);
    ASSERT_EQ(row->GetCollections().GetSize(), 2);
    EXPECT_EQ(row->GetCollections().GetAt(0), other);
    EXPECT_EQ(row->FindCollection("Point"), second);
    // SetCollection gives the collection the name it was set under as its tag name.
    EXPECT_EQ(second->GetTagName(), "Point");
    // Setting a collection the row already holds keeps it.
    row->SetCollection("Point", second);
    EXPECT_EQ(row->FindCollection("Point"), second);
    // Also under the name of an earlier child, which stays too: the row must
    // not own the collection twice.
    row->SetCollection("Other", second);
    ASSERT_EQ(row->GetCollections().GetSize(), 2);
    EXPECT_EQ(row->GetCollections().GetAt(0), other);
    EXPECT_EQ(row->GetCollections().GetAt(1), second);
}

TEST(XmlObjectDocument, MapsForeignDocuments)
{
    // Attributes, CDATA text and comments carry no values. T and t become two separate
    // collections, and a repeated v in one row keeps the last value.
    const char* text =
        "<?xml version='1.0'?><Root a='1'>\n"
        "  <T><R x='y'><v>1</v><w><![CDATA[dropped]]></w><!-- c --></R></T>\n"
        "  <t><R><v>first</v><v>last</v></R></t>\n"
        "  <Deep><R><c><S><d><E><f>6</f></E></d></S></c></R></Deep>\n"
        "</Root>";
    CXmlObjectDocument document;
    ASSERT_TRUE(document.LoadFromText(text));
    ASSERT_EQ(document.GetCollections().GetSize(), 3);
    CXmlObjectCollection* first = document.FindCollection("t");
    // FindCollection returns the first collection whose name matches with case folded, here T.
    EXPECT_EQ(first, document.GetCollections().GetAt(0));
    EXPECT_EQ(first->GetColumns(), (CStringXVector{"v", "w"}));
    EXPECT_EQ(first->GetAt(0)->GetString("v"), "1");
    // w holds only CDATA, which is dropped, so it reads empty.
    EXPECT_EQ(first->GetAt(0)->GetString("w"), "");
    EXPECT_EQ(document.GetCollections().GetAt(1)->GetAt(0)->GetString("v"), "last");

    CXmlObject* deep = document.FindCollection("Deep")->GetAt(0);
    // An element with element children inside a row becomes a child collection named after it,
    // whose rows are those children: c holds rows S, and each S's d holds rows E.
    CXmlObjectCollection* c = deep->FindCollection("c");
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->GetRowName(), "S");
    CXmlObjectCollection* d = c->GetAt(0)->FindCollection("d");
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->GetAt(0)->GetString("f"), "6");

    // Loading adds to the collections already there.
    ASSERT_TRUE(document.LoadFromText("<r><t/></r>"));
    EXPECT_EQ(document.GetCollections().GetSize(), 4);
}

// Each row brings a column of its own: the collection ends with as many columns
// as rows, yet a row holds only its own value, so loading stays small.
TEST(XmlObjectDocument, RowsWithColumnsOfTheirOwn)
{
    const int count = 20000;
    std::string text = "<r><T>";
    // Row i holds only the element ci with the text i, so every row brings a new column.
    for (int i = 0; i < count; ++i)
        text += "<R><c" + std::to_string(i) + ">" + std::to_string(i) + "</c" + std::to_string(i) + "></R>";
    text += "</T></r>";
    CXmlObjectDocument document;
    ASSERT_TRUE(document.LoadFromText(text.c_str()));
    CXmlObjectCollection* table = document.FindCollection("T");
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(table->GetCount(), count);
    ASSERT_EQ(table->GetColumnCount(), count);
    for (int i : {0, 1, count / 2, count - 1}) {
        CXmlObject* row = table->GetAt(i);
        // "C" followed by the number finds the column ci with its case folded.
        const std::string own = "C" + std::to_string(i);
        EXPECT_EQ(row->GetString(own), std::to_string(i));
        EXPECT_EQ(row->GetIntAt(i), i);
        // Every other row's column reads empty; with an even count no row is its own mirror, so
        // this always expects "".
        EXPECT_EQ(row->GetString("c" + std::to_string(count - 1 - i)), i == count - 1 - i ? std::to_string(i) : "");
        EXPECT_EQ(row->GetIntAt(count - 1), i == count - 1 ? i : 0);
        std::vector<CStringX> values = row->GetValues();
        // GetValues still returns one value per column, count values in all, with only the row's
        // own value filled.
        ASSERT_EQ(values.size(), static_cast<size_t>(count));
        EXPECT_EQ(values[static_cast<size_t>(i)], std::to_string(i));
    }
    // A column added after the rows is there, empty, in every row, and can be set.
    EXPECT_EQ(table->AddColumn("Late"), count);
    CXmlObject* first = table->GetAt(0);
    EXPECT_EQ(first->GetValues().size(), static_cast<size_t>(count + 1));
    EXPECT_EQ(first->GetString("late"), "");
    first->SetString("LATE", "x");
    EXPECT_EQ(first->GetString("Late"), "x");
    EXPECT_EQ(table->GetAt(1)->GetString("Late"), "");

    document.SetRootName("r");
    // GetTextSize must match the length actually written, even for this wide table.
    EXPECT_EQ(static_cast<int64_t>(Written(document).size()), document.GetTextSize());
}

// Column and collection names are found with every letter folded, macrons
// included: "ŌRITE" and "ōrite" are the column "Ōrite".
TEST(XmlObjectDocument, NamesAreFoundWithTheCaseOfEveryLetterFolded)
{
    CXmlObjectDocument document;
    ASSERT_TRUE(document.LoadFromText("<r><Pā><R><Ōrite>1</Ōrite></R></Pā></r>"));
    // PĀ, with the macron letter upper-cased, finds Pā.
    CXmlObjectCollection* table = document.FindCollection("PĀ");
    ASSERT_NE(table, nullptr);
    for (const char* name : {"Ōrite", "ŌRITE", "ōrite"})
        EXPECT_EQ(table->FindColumn(name), 0) << name;
    // Without the macron the letter is a different letter, so no column is found and -1 is
    // returned.
    EXPECT_EQ(table->FindColumn("Orite"), -1);
    EXPECT_EQ(table->GetAt(0)->GetString("ōRITE"), "1");
}

TEST(XmlObjectDocument, LoadFailures)
{
    // Records the message boxes shown while loading, so that their text can be checked.
    MessageBoxRecorder boxes;
    TempFolder folder;
    CXmlObjectDocument document;
    // A missing file returns false without throwing and adds nothing.
    EXPECT_FALSE(document.LoadFromFile(folder.File("missing.xml")));
    EXPECT_EQ(document.GetCollections().GetSize(), 0);

    std::string path = folder.Write("broken.xml", "<r><A><row><v>1</v></row></A><B><row><v>2</v></ro");
    // The text is cut off inside an end tag. The load throws CUserException after showing a
    // message that names the mismatch.
    EXPECT_THROW(document.LoadFromFile(path), CUserException);
    EXPECT_EQ(boxes.Requests().back().text, "Invalid xml document - Mismatched end tag \"ro\"");
    // What was read before the error stays.
    ASSERT_EQ(document.GetCollections().GetSize(), 2);
    // Collections A and B, read before the error, stay with their values.
    EXPECT_EQ(document.FindCollection("B")->GetAt(0)->GetString("v"), "2");

    CByteStream empty;
    // An empty stream is also invalid and throws.
    EXPECT_THROW(document.LoadFromStream(empty), CUserException);
    EXPECT_EQ(boxes.Requests().back().text, "Invalid xml document - Unexpected end of file");
}

TEST(XmlObjectDocument, SaveReplacesTheFileOnlyWhenWritten)
{
    TempFolder folder;
    CXmlObjectDocument document;
    BuildSample(document);
    // The file already exists, so the save must replace its contents entirely.
    std::string path = folder.Write("features.xmlf", "previous contents");
    ASSERT_TRUE(document.SaveToFile(path));
    EXPECT_EQ(ReadFile(path), kSampleText);

    // A target that cannot be replaced (a folder holding a file) fails and
    // leaves no temporary file behind.
    std::filesystem::create_directories(folder.Path() / "busy");
    folder.Write("busy/keep.txt", "kept");
    // A folder of that name cannot be replaced by the file, so the save fails and the file inside
    // the folder is untouched.
    EXPECT_FALSE(document.SaveToFile(folder.File("busy")));
    EXPECT_EQ(ReadFile(folder.File("busy/keep.txt")), "kept");
    // A path whose folders do not exist also fails.
    EXPECT_FALSE(document.SaveToFile(folder.File("no/such/folder/x.xmlf")));

    int entries = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder.Path()))
        ++entries;
    // Only the saved file and the folder are left, so the failed saves left no temporary files
    // behind.
    EXPECT_EQ(entries, 2); // features.xmlf and busy
    EXPECT_EQ(ReadFile(path), kSampleText);
}

} // namespace

} // namespace xml_object_document_test
