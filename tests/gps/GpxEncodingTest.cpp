// The encodings GPX files arrive in: UTF-8 read in place, UTF-16 and
// Windows-1252 converted before the parser, broken UTF-16 refused.
#include "GpxReading.h"

#include "foundation/Latin1Text.h"
#include "gps/XmlTextEncoding.h"
#include "support/GpxDocumentWriter.h"
#include "support/MessageBoxRecorder.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <QString>
#include <fstream>
#include <iterator>

namespace gpx_encoding_test {

namespace {

using namespace tarnwick::test;

// A missing file gives an empty string, which the callers assert against.
std::string ReadBytes(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// The UTF-8 text in UTF-16 code units, with or without a byte-order mark.
std::string Utf16Of(const std::string& utf8, bool bigEndian, bool byteOrderMark)
{
    std::u16string units;
    if (byteOrderMark)
        units += u'\xFEFF';
    // QString holds UTF-16, so a character beyond the first plane is already two surrogate units
    // here and is written out as two units below.
    const QString text = QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
    units.append(reinterpret_cast<const char16_t*>(text.utf16()), static_cast<size_t>(text.size()));
    std::string bytes;
    // Each unit is split into its two bytes, high byte first for big-endian and low byte first
    // otherwise; unit 0x003C gives bytes 00 3C big-endian and 3C 00 little-endian.
    for (char16_t unit : units) {
        const char high = static_cast<char>(unit >> 8);
        const char low = static_cast<char>(unit & 0xFF);
        bytes += bigEndian ? high : low;
        bytes += bigEndian ? low : high;
    }
    return bytes;
}

TEST(GpxEncoding, Utf16CopiesReadAsTheOriginal)
{
    const std::string original = ReadBytes(ExternalTestData() / "gpsbabel-reference/lowrance-utf16-test.gpx");
    ASSERT_FALSE(original.empty());
    // The reference file is first read as shipped; its rows are the expectation that every UTF-16
    // copy must meet, once the changed short name is allowed for.
    const GpxReadResult expected = ReadGpxText(original);
    ASSERT_TRUE(expected.parsed);
    const std::string rows = DumpRows(*expected.Features());
    EXPECT_EQ(rows, "Name=Point with \xC4\x80 character ShortName=Test_\xC4\x80_Point Type=Place "
                    "Root{LA=37.7749 LO=-122.4194}");

    // The copy must declare UTF-16 so that the declaration agrees with the bytes it will be
    // written in; the first "UTF-8" in the file is the one replaced.
    std::string declaringUtf16 = original;
    declaringUtf16.replace(declaringUtf16.find("UTF-8"), 5, "UTF-16");
    // A character beyond the first plane travels as a surrogate pair.
    declaringUtf16.replace(declaringUtf16.find("Test_"), 5, "\xF0\x9F\x98\x80_");
    std::string expectedRows = rows;
    expectedRows.replace(expectedRows.find("Test_"), 5, "\xF0\x9F\x98\x80_");
    TempFolder folder;
    // All four combinations of byte order and mark are written to disk and read through
    // ReadGpxFile, each under its own trace so a failure names its combination.
    for (bool bigEndian : {false, true})
        for (bool mark : {false, true}) {
            SCOPED_TRACE(std::string(bigEndian ? "big" : "little") + (mark ? " with" : " without") + " mark");
            const std::string path = folder.Write("copy.gpx", Utf16Of(declaringUtf16, bigEndian, mark));
            const GpxReadResult copy = ReadGpxFile(path);
            EXPECT_TRUE(copy.parsed);
            EXPECT_EQ(copy.xmlError, "");
            ASSERT_NE(copy.Features(), nullptr);
            EXPECT_EQ(DumpRows(*copy.Features()), expectedRows);
        }
}

TEST(GpxEncoding, BrokenUtf16IsRefused)
{
    MessageBoxRecorder boxes;
    const std::string good = Utf16Of("<?xml version=\"1.0\"?><gpx><wpt lat=\"1.5\" lon=\"2.5\"/></gpx>", false, true);
    std::string unpairedHigh = good;
    // Inserting 12 bytes before the end puts the extra unit six little-endian units from the end,
    // just before the closing gpx tag, so only that unit spoils the text.
    unpairedHigh.insert(good.size() - 12, std::string("\x3D\xD8", 2)); // a high surrogate, then "<"
    std::string lowAlone = good;
    lowAlone.insert(good.size() - 12, std::string("\x00\xDC", 2));
    std::string highAtEnd = good + std::string("\x3D\xD8", 2);
    // The cases are an odd byte count from cutting one byte, an unpaired high surrogate, a low
    // surrogate alone, a high surrogate as the last unit, and a big-endian text without a mark
    // plus one stray byte. Each must give the same error and no collection.
    const std::string cases[] = {good.substr(0, good.size() - 1), unpairedHigh, lowAlone, highAtEnd,
                                 Utf16Of("<?xml version=\"1.0\"?><gpx/>", true, false) + "x"};
    for (const std::string& bytes : cases) {
        const GpxReadResult result = ReadGpxText(bytes);
        EXPECT_EQ(result.xmlError, "Invalid xml document - Unsupported encoding UTF-16");
        EXPECT_EQ(result.Features(), nullptr);
    }
    // Refusals arrive through xmlError and not as message boxes, so the recorder must stay at
    // zero.
    EXPECT_EQ(boxes.Count(), 0u) << "the import says why, once";
    // The untouched text still parses, which shows that the refusals come from the damage alone.
    EXPECT_TRUE(ReadGpxText(good).parsed);
}

TEST(GpxEncoding, Windows1252Declarations)
{
    const struct {
        const char* declaration;
        const char* rows;
    } cases[] = {
        {"windows-1252", "ShortName=M\xC3\xBChle \xE2\x82\xAC Type=Place Root{LA=-41.5 LO=174.5}"},
        {"WINDOWS-1252", "ShortName=M\xC3\xBChle \xE2\x82\xAC Type=Place Root{LA=-41.5 LO=174.5}"},
        {"ISO-8859-1", "ShortName=M\xC3\xBChle \xE2\x82\xAC Type=Place Root{LA=-41.5 LO=174.5}"},
        {"iso-8859-1", "ShortName=M\xC3\xBChle \xE2\x82\xAC Type=Place Root{LA=-41.5 LO=174.5}"},
        // Another declaration passes as it stands: the bytes reach the row unchanged.
        {"ISO-8859-15", "ShortName=M\xFChle \x80 Type=Place Root{LA=-41.5 LO=174.5}"},
    };
    // The four Windows-1252 and ISO-8859-1 spellings, in either case, get their single bytes
    // converted to UTF-8 before the parser. A UTF-8 byte-order mark below overrides an ISO-8859-1
    // declaration, and its already-UTF-8 name comes back unchanged.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.declaration);
        // The declaration uses single quotes and spaces around "=". The name carries single bytes
        // above 0x7F, which are not valid UTF-8 on their own.
        const std::string file = std::string("<?xml version='1.0' encoding = '") + c.declaration +
                                 "' ?>\n<gpx><wpt lat=\"-41.5\" lon=\"174.5\"><name>M\xFChle \x80</name></wpt></gpx>";
        EXPECT_EQ(DumpRows(*ReadGpxText(file).Features()), c.rows);
    }
    // A UTF-8 byte-order mark says UTF-8 whatever the declaration claims.
    EXPECT_EQ(DumpRows(*ReadGpxText("\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><gpx><wpt lat=\"1.5\" "
                                    "lon=\"2.5\"><name>M\xC3\xBChle</name></wpt></gpx>")
                            .Features()),
              "ShortName=M\xC3\xBChle Type=Place Root{LA=1.5 LO=2.5}");
}

// The program's own files (ISO-8859-1 declared) keep every character, the C1
// controls and the characters beyond Latin-1 among them.
TEST(GpxEncoding, ProgramFilesKeepEveryCharacter)
{
    std::string name;
    // AppendUtf8 builds the expected name as UTF-8 from the listed code points.
    for (char32_t c : {U'A', U'\u0080', U'\u0081', U'\u009F', U'\u00A0', U'\u00FC', U'\u0101', U'\u20AC', U'\U0001F600'})
        tarnwick::AppendUtf8(name, c);
    // The name goes through the document writer and the reader and must come back byte for byte in
    // ShortName.
    const GpxReadResult result =
        ReadGpxText(GpxDocument("<wpt lat=\"-41.5\" lon=\"174.5\"><name>" + name + "</name></wpt>"));
    EXPECT_EQ(DumpRows(*result.Features()), "ShortName=" + name + " Type=Place Root{LA=-41.5 LO=174.5}");
}

TEST(GpxEncoding, Utf8IsReadInPlace)
{
    const std::string texts[] = {
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><gpx/>",
        "<?xml version=\"1.0\"?><gpx/>",
        "<gpx><wpt><name>M\xC3\xBChle</name></wpt></gpx>",
        "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"windows-1252\"?><gpx/>",
        "<?xml version=\"1.0\" encoding=\"US-ASCII\"?><gpx/>",
        "",
    };
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        std::string holder;
        // holder stays empty when no conversion is needed, and the returned view then points into
        // the caller's own buffer.
        const std::string_view utf8 = tarnwick::XmlTextAsUtf8(text.data(), text.size(), holder);
        // The same pointer and size show that no copy was made. This holds even for a windows-1252
        // declaration behind a UTF-8 mark, a US-ASCII declaration and empty text.
        EXPECT_EQ(utf8.data(), text.data());
        EXPECT_EQ(utf8.size(), text.size());
        EXPECT_TRUE(holder.empty());
    }
}

TEST(GpxEncoding, DeclaredEncoding)
{
    // Only an encoding pseudo-attribute in an XML declaration at the very first byte counts, and
    // whitespace, including newlines and tabs, may surround its "=". A leading space, another
    // element's attribute, a longer attribute name, another processing instruction, or an
    // unterminated or unquoted value each give an empty string.
    const std::pair<const char*, const char*> cases[] = {
        {"<?xml version=\"1.0\" encoding=\"UTF-8\"?>", "UTF-8"},
        {"<?xml version='1.0' encoding='windows-1252'?><gpx/>", "windows-1252"},
        {"<?xml version=\"1.0\"\n\tencoding\n=\n\"ISO-8859-1\" standalone=\"yes\"?>", "ISO-8859-1"},
        {"<?xml version=\"1.0\" standalone=\"yes\"?><gpx encoding=\"x\"/>", ""},
        {"<?xml version=\"1.0\" myencoding=\"x\"?>", ""},
        {"<?xml-stylesheet encoding=\"x\"?>", ""},
        {" <?xml version=\"1.0\" encoding=\"x\"?>", ""},
        {"<?xml version=\"1.0\" encoding=\"x", ""},
        {"<?xml version=\"1.0\" encoding=x?>", ""},
        {"<gpx/>", ""},
    };
    for (const auto& [text, encoding] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(tarnwick::DeclaredXmlEncoding(text), encoding);
    }
}

} // namespace

} // namespace gpx_encoding_test
