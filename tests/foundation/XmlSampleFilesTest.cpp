// Real GPX and TCX files, written by receivers and other programs, and files
// made by gpsbabel from tracks generated here, read by our parser and into
// the object model. Qt's own XML reader gives an independent outline of each
// file to compare against.
#include "foundation/FileMapper.h"
#include "foundation/IgnoringParserNotify.h"
#include "foundation/XmlObjectDocument.h"
#include "foundation/XmlParser.h"
#include "support/MessageBoxRecorder.h"
#include "support/TempFolder.h"

#include <QProcess>
#include <QStandardPaths>
#include <QXmlStreamReader>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace xml_sample_files_test {

namespace {

// White space collapsed to single blanks and trimmed, as attribute values are.
std::string Collapsed(const std::string& text)
{
    std::string out;
    bool pending = false;
    for (char ch : text) {
        if (ch == ' ' || ch == '\t' || ch == '\n' || ch == '\r') {
            // A blank is only owed once something has been kept, so leading white space is
            // dropped, and trailing white space never adds a blank because the blank is only
            // written before a later non-space character; "  a\n\t b " gives "a b".
            pending = !out.empty();
            continue;
        }
        if (pending)
            out += ' ';
        pending = false;
        out += ch;
    }
    // A value made only of white space, such as "\t\n", collapses to a single blank rather than to
    // nothing, while an empty value stays empty.
    return out.empty() && !text.empty() ? " " : out;
}

// Builds "<name a=v>text</name>" lines; line breaks are compared as LF
// because our parser passes CR LF and CR on as they stand.
class Outline {
public:
    void Start(const std::string& name)
    {
        // Text gathered since the last tag is flushed first, so it becomes its own line ahead of
        // this tag.
        Flush();
        m_lines.push_back("<" + name);
    }
    // Appends to the last line, so it must follow Start for the element the attribute belongs to.
    void Attribute(const std::string& name, const std::string& value) { m_lines.back() += " " + name + "=" + value; }
    // Text is gathered until the next tag, so text that one reader splits into several chunks and
    // the other delivers whole still makes one line.
    void Text(const std::string& text) { m_text += text; }
    void End(const std::string& name)
    {
        Flush();
        m_lines.push_back("</" + name);
    }
    const std::vector<std::string>& Lines() const { return m_lines; }

private:
    void Flush()
    {
        std::string text;
        for (size_t i = 0; i < m_text.size(); ++i) {
            // A CR followed by LF is dropped and a lone CR becomes LF, so "a\r\nb\rc" flushes as
            // "a\nb\nc".
            if (m_text[i] != '\r')
                text += m_text[i];
            else if (i + 1 == m_text.size() || m_text[i + 1] != '\n')
                text += '\n';
        }
        // An element with no content gives no text line, only "<name" followed by "</name".
        if (!text.empty())
            m_lines.push_back("text:" + text);
        m_text.clear();
    }
    std::vector<std::string> m_lines;
    std::string m_text;
};

// Turns our parser's callbacks into Outline lines; CDATA and character text both go to Text, and
// the bool passed with each attribute is not used.
class OutlineHandler : public tarnwick::IgnoringParserNotify {
public:
    Outline outline;
    void Attribute(const char* name, const char* value, bool) override { outline.Attribute(name, value); }
    void CData(const char* text) override { outline.Text(text); }
    void Characters(const char* text) override { outline.Text(text); }
    void EndElement(const char* name) override { outline.End(name); }
    void StartElement(const char* name) override { outline.Start(name); }
};

// Our parser's outline of a file, read in place from its mapping.
std::vector<std::string> ParsedOutline(const std::string& path)
{
    CFileMapper mapper(path);
    EXPECT_TRUE(mapper.IsOpen()) << path;
    OutlineHandler handler;
    CXmlParser parser;
    parser.SetHandler(&handler);
    // A failed parse is recorded, but whatever outline was built up to that point is still
    // returned for comparison.
    EXPECT_TRUE(parser.ParseBuffer(reinterpret_cast<const char*>(mapper.GetCurrentPointer()),
                                   static_cast<size_t>(mapper.GetSize())));
    return handler.outline.Lines();
}

std::string ReadBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<std::string> QtOutline(const std::string& bytes)
{
    Outline outline;
    // fromRawData does not copy, so bytes must stay alive until the reader is done, which it does
    // as the caller's argument.
    QXmlStreamReader reader(QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size())));
    // With namespace processing off, qualifiedName keeps any prefix exactly as written in the
    // file.
    reader.setNamespaceProcessing(false);
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement:
            outline.Start(reader.qualifiedName().toString().toStdString());
            for (const QXmlStreamAttribute& attribute : reader.attributes())
                outline.Attribute(attribute.qualifiedName().toString().toStdString(),
                                  Collapsed(attribute.value().toString().toStdString()));
            break;
        case QXmlStreamReader::Characters:
            outline.Text(reader.text().toString().toStdString());
            break;
        case QXmlStreamReader::EndElement:
            outline.End(reader.qualifiedName().toString().toStdString());
            break;
        // The document start, comments, processing instructions and DTD add nothing to either
        // outline.
        default:
            break;
        }
    }
    EXPECT_FALSE(reader.hasError()) << reader.errorString().toStdString();
    return outline.Lines();
}

// Parses the file with our parser and into the object model, checking both
// against Qt's reading of the same bytes.
void CheckFile(const std::filesystem::path& path)
{
    SCOPED_TRACE(path.string());
    // Records any message boxes raised while loading, so that the count checked at the end must
    // stay zero.
    MessageBoxRecorder boxes;
    std::vector<std::string> lines = ParsedOutline(path.string());
    std::vector<std::string> expected = QtOutline(ReadBytes(path));
    // An empty expected outline would make every later comparison pass trivially.
    ASSERT_FALSE(expected.empty());
    size_t same = 0;
    while (same < lines.size() && same < expected.size() && lines[same] == expected[same])
        ++same;
    EXPECT_EQ(same, expected.size()) << "first difference: " << (same < lines.size() ? lines[same] : "(end)")
                                     << " | " << (same < expected.size() ? expected[same] : "(end)");
    // This catches extra lines from our parser after all of Qt's lines have matched.
    EXPECT_EQ(lines.size(), expected.size());

    CXmlObjectDocument document;
    EXPECT_TRUE(document.LoadFromFile(path.string()));
    EXPECT_EQ(boxes.Count(), 0u);
}

std::vector<std::filesystem::path> SampleFiles()
{
    std::vector<std::filesystem::path> files;
    std::error_code error;
    // With the error_code overload, a missing data folder gives an empty list instead of throwing,
    // so the test skips.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(ExternalTestData(), error)) {
        std::string extension = entry.path().extension().string();
        if (entry.is_regular_file() && (extension == ".gpx" || extension == ".tcx"))
            files.push_back(entry.path());
    }
    // Sorting gives the same file order on every run, whatever order the directory listing
    // returns.
    std::sort(files.begin(), files.end());
    return files;
}

TEST(XmlSampleFiles, EveryGpxAndTcxFileParses)
{
    std::vector<std::filesystem::path> files = SampleFiles();
    if (files.empty())
        GTEST_SKIP() << "no sample files in " << ExternalTestData();
    for (const auto& path : files)
        CheckFile(path);
}

TEST(XmlSampleFiles, NonAsciiNamesAndReferencesReadAsUtf8)
{
    std::filesystem::path path = ExternalTestData() / "gpsbabel-reference" / "grapheme.gpx";
    if (!std::filesystem::exists(path))
        GTEST_SKIP() << "sample file missing";
    std::vector<std::string> lines = ParsedOutline(path.string());
    // The literal is split after the escapes, because a following hex-digit letter such as c would
    // otherwise be read as part of the escape.
    EXPECT_NE(std::find(lines.begin(), lines.end(), "text:Margetsho\xCC\x88" "chheim"), lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "text:\xEF\xBF\xBD" "Eingen"), lines.end());
}

// Track points spread over Wellington, named with markup characters and macrons.
std::string GeneratedCsv(int points)
{
    std::string csv = "lat,lon,alt,name,utc_d,utc_t\n";
    for (int i = 0; i < points; ++i) {
        // Each point moves 0.0001 degrees south and 0.00013 east. Altitude cycles from 10 to 59.
        // Inside the quoted name field, doubled quotes stand for one. Point 3661 gets the time
        // 11:1:1.
        csv += std::to_string(-41.28 - i * 0.0001) + "," + std::to_string(174.77 + i * 0.00013) + "," +
               std::to_string(10 + i % 50) + ",\"P" + std::to_string(i) + " & <P\xC5\x8Dneke> \"\"" +
               std::to_string(i % 7) + "\"\"\",2024/01/02," + std::to_string(10 + i / 3600) + ":" +
               std::to_string(i / 60 % 60) + ":" + std::to_string(i % 60) + "\n";
    }
    return csv;
}

TEST(XmlSampleFiles, FilesMadeByGpsbabelParse)
{
    QString gpsbabel = QStandardPaths::findExecutable("gpsbabel");
    if (gpsbabel.isEmpty())
        GTEST_SKIP() << "gpsbabel is not installed";
    TempFolder folder;
    // 300 points take the times from 10:0:0 to 10:4:59.
    const int points = 300;
    std::string csv = folder.Write("track.csv", GeneratedCsv(points));
    struct Output {
        const char* file;
        QStringList arguments;
    };
    const Output outputs[] = {
        {"waypoints11.gpx", {"-o", "gpx,gpxver=1.1"}},
        {"waypoints10.gpx", {"-o", "gpx,gpxver=1.0"}},
        {"track.gpx", {"-x", "transform,trk=wpt,del", "-o", "gpx,gpxver=1.1,garminextensions"}},
        {"route.gpx", {"-x", "transform,rte=wpt,del", "-o", "gpx"}},
        {"course.tcx", {"-x", "transform,trk=wpt,del", "-o", "gtrnctr,course"}},
        {"history.tcx", {"-x", "transform,trk=wpt,del", "-o", "gtrnctr"}},
    };
    for (const Output& output : outputs) {
        // folder.Write returned the path of the CSV, which every run reads as unicsv input.
        QStringList arguments{"-i", "unicsv", "-f", QString::fromStdString(csv)};
        arguments += output.arguments;
        arguments += {"-F", QString::fromStdString(folder.File(output.file))};
        QProcess process;
        process.start(gpsbabel, arguments);
        ASSERT_TRUE(process.waitForFinished(30000)) << output.file;
        // Standard error is attached so that a gpsbabel failure shows its own message.
        ASSERT_EQ(process.exitCode(), 0) << output.file << process.readAllStandardError().toStdString();
        CheckFile(folder.File(output.file));
    }

    // The names come back as they were generated, references resolved.
    std::vector<std::string> lines = ParsedOutline(folder.File("waypoints11.gpx"));
    int names = 0;
    for (size_t i = 0; i + 1 < lines.size(); ++i) {
        // Only the first 300 name elements are checked, in file order, against the generated
        // points.
        if (lines[i] == "<name" && names < points) {
            // The parser must resolve the references and the CSV must have undone its quote
            // doubling; point 12 must read P12 & <P…neke> "5".
            EXPECT_EQ(lines[i + 1], "text:P" + std::to_string(names) + " & <P\xC5\x8Dneke> \"" +
                                        std::to_string(names % 7) + "\"");
            ++names;
        }
    }
    EXPECT_EQ(names, points);
}

} // namespace

} // namespace xml_sample_files_test
