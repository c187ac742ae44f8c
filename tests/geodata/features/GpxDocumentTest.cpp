// The export documents: the GPX document's passes and bytes, its pieces, a
// file replaced only after a complete write, the feature file read back, and
// failures of the three writers (the folder is a file; the file size limit
// in a child process).
#include "foundation/ByteStream.h"
#include "foundation/DatabaseObjectCollection.h"
#include "foundation/Latin1Text.h"
#include "foundation/XmlObjectCollection.h"
#include "foundation/XmlObjectDocument.h"
#include "geodata/features/FeatureCsvWriter.h"
#include "geodata/features/FeatureTestSupport.h"
#include "geodata/features/GpxDocument.h"
#include "geodata/features/UserFeature.h"
#include "support/ChildTestRun.h"
#include "support/GpxSchemaExcerpt.h"
#include "support/TempFolder.h"
#include "support/ToolRun.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sys/resource.h>

namespace gpx_document_test {

namespace fs = std::filesystem;
using namespace tarnwick;
using namespace tarnwick::test;

namespace {

constexpr const char* kChildFolder = "TARNWICK_EXPORT_CHILD_FOLDER";

std::string Text(const CByteStream& stream)
{
    return std::string(reinterpret_cast<const char*>(stream.GetData()), static_cast<size_t>(stream.GetSize()));
}

CUserFeature* NewPoint(const std::string& name, const CGeoPoint& at, int symbol = 8255)
{
    auto* point = new CUserFeature();
    point->SetType(uftPlace);
    point->SetName(name);
    point->SetShortName("P");
    point->SetSymbol(symbol);
    point->SetRoot(at);
    return point;
}

CUserFeature* NewTrack(const std::string& name, std::vector<CGeoPoint> points)
{
    auto* track = new CUserFeature();
    track->SetType(uftTrack);
    track->SetName(name);
    track->SetRoot(points.front());
    CGeoPath path;
    path.GetPoints() = std::move(points);
    track->SetPath(path);
    return track;
}

// A track, a navigation route and a point, in that order: the document puts them the other way round.
struct Mixed {
    Mixed()
    {
        auto* track = NewTrack("Walk", {PointAt(0.0, 174.0), PointAt(-41.5, 174.5, 12, 45000.25)});
        auto* route = new CUserFeature();
        route->SetType(uftNavigationRoute);
        route->SetName("Route");
        route->SetRoot(PointAt(-41.0, 174.0));
        route->AddChild(NewPoint("Stop", PointAt(-41.25, 174.5)));
        auto* point = NewPoint(kOhau + " & <Hut>", PointAt(-44.1, -176.56), 9999);
        for (CUserFeature* feature : {track, route, point}) {
            collection.Add(feature);
        }
    }
    std::string Element(int index, bool descriptionInDesc = false)
    {
        CByteStream stream;
        dynamic_cast<CUserFeature*>(collection.GetAt(index))->WriteGpx(stream, descriptionInDesc);
        return Utf8ToLatin1Xml(Text(stream));
    }
    CDatabaseObjectCollection collection{&CUserFeature::ClassInfo, nullptr};
};

TEST(GpxDocument, PointsThenNavigationRoutesThenTracks)
{
    Mixed mixed;
    CByteStream stream;
    WriteGpxDocument(stream, mixed.collection, false);
    const std::string text = Text(stream);
    EXPECT_EQ(text, std::string(kGpxDocumentStart) + mixed.Element(2) + mixed.Element(1) + mixed.Element(0) + "</gpx>");
    // The edge cases, as bytes: the equator, a track point with neither
    // altitude nor time, a name with "&" and "<" and a macron, an unknown symbol.
    // The places are the semicircles the degrees truncate to (174 degrees are
    // 2075900859 of 45 / 2^29 degrees), in nine decimals rounded away from zero.
    EXPECT_NE(text.find("<trkpt lat=\"0.000000000\" lon=\"173.999999939\">\r\n</trkpt>\r\n"), std::string::npos);
    EXPECT_NE(text.find("<wpt lat=\"-44.099999937\" lon=\"-176.559999967\">\r\n<name>P</name>\r\n"
                        "<desc>&#332;hau &amp; &lt;Hut&gt;</desc>\r\n<sym>9999</sym>\r\n"),
              std::string::npos);
    EXPECT_TRUE(text.starts_with("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n<gpx xmlns="));
    EXPECT_TRUE(text.ends_with("</trk>\r\n</gpx>"));

    // The same bytes under a locale that writes decimal commas.
    const std::string before = std::setlocale(LC_ALL, nullptr);
    if (std::setlocale(LC_ALL, "de_DE.UTF-8")) {
        CByteStream german;
        WriteGpxDocument(german, mixed.collection, false);
        EXPECT_EQ(Text(german), text);
        std::setlocale(LC_ALL, before.c_str());
    }
}

TEST(GpxDocument, ARangeOfEntries)
{
    Mixed mixed;
    CByteStream stream;
    WriteGpxDocument(stream, mixed.collection, true, 1, 99);
    EXPECT_EQ(Text(stream), std::string(kGpxDocumentStart) + mixed.Element(2, true) + mixed.Element(1, true) + "</gpx>");
    CByteStream none;
    WriteGpxDocument(none, mixed.collection, false, 3, -1);
    EXPECT_EQ(Text(none), std::string(kGpxDocumentStart) + "</gpx>");
}

TEST(GpxDocument, EntriesLoadedForTheWriteAreLetGo)
{
    CacheOnlyManager manager;
    // The test holds a reference on each cached feature until the end.
    std::vector<CUserFeature*> cached;
    for (uint32_t id : {7u, 8u}) {
        CUserFeature* point = NewPoint("P" + std::to_string(id), PointAt(-41.0, 174.0));
        point->SetId(id);
        point->AddRef();
        manager.AddToCache(point);
        cached.push_back(point);
    }
    {
        CDatabaseObjectCollection collection(&CUserFeature::ClassInfo, &manager);
        for (uint32_t id : {7u, 8u, 9u}) // 9 cannot be had
            collection.AddId(id);
        collection.GetAt(1); // resolved before: stays resolved
        CByteStream stream;
        WriteGpxDocument(stream, collection, false);
        EXPECT_NE(Text(stream).find("<desc>P7</desc>"), std::string::npos);
        EXPECT_NE(Text(stream).find("<desc>P8</desc>"), std::string::npos);
        EXPECT_EQ(collection.GetEntry(0).object, nullptr);
        EXPECT_NE(collection.GetEntry(1).object, nullptr);
        EXPECT_EQ(collection.GetEntry(2).object, nullptr);
    }
    for (CUserFeature* point : cached) {
        manager.RemoveFromCache(point);
        point->Release();
    }
}

TEST(GpxDocument, ALargeDocumentWrittenInPiecesEqualsOneWrittenAtOnce)
{
    CDatabaseObjectCollection collection(&CUserFeature::ClassInfo, nullptr);
    for (int t = 0; t < 3; ++t) {
        std::vector<CGeoPoint> points;
        for (int i = 0; i < 40000; ++i)
            points.push_back(PointAt(-41.0 - i * 1e-5, 174.0 + t * 0.01, i % 900, 45000.0 + i / 86400.0));
        CUserFeature* track = NewTrack("T" + std::to_string(t), std::move(points));
        collection.Add(track);
    }
    CByteStream whole;
    WriteGpxDocument(whole, collection, false);
    ASSERT_GT(whole.GetSize(), 5 * 1024 * 1024) << "more than one piece";
    TempFolder folder;
    int error = -1;
    ASSERT_TRUE(WriteGpxDocumentFile(collection, folder.File("new/deeper/big.gpx"), false, error));
    EXPECT_EQ(error, 0);
    EXPECT_TRUE(ReadFileBytes(folder.File("new/deeper/big.gpx")) == Text(whole));
}

TEST(GpxDocument, AnEarlierFileIsReplacedWhole)
{
    TempFolder folder;
    const std::string path = folder.Write("features.gpx", std::string(100000, 'x'));
    Mixed mixed;
    int error = -1;
    ASSERT_TRUE(WriteGpxDocumentFile(mixed.collection, path, false, error));
    CByteStream expected;
    WriteGpxDocument(expected, mixed.collection, false);
    EXPECT_EQ(ReadFileBytes(path), Text(expected));
    EXPECT_EQ(FolderEntryNames(folder.Path()), std::vector<std::string>{"features.gpx"});
}

TEST(GpxDocument, AFolderThatIsAFileFailsBothWriters)
{
    TempFolder folder;
    folder.Write("plain", "a file, not a folder");
    Mixed mixed;
    int error = 0;
    EXPECT_FALSE(WriteGpxDocumentFile(mixed.collection, folder.File("plain/features.gpx"), false, error));
    EXPECT_NE(error, 0);
    error = 0;
    EXPECT_FALSE(WriteFeatureFile(mixed.collection, folder.File("plain/features.xmlf"), error));
    EXPECT_NE(error, 0);
    EXPECT_EQ(ReadFileBytes(folder.File("plain")), "a file, not a folder");
}

// Runs as the child of the test below: writes under a file size limit far
// below the documents' size and prints each writer's errno.
TEST(GpxDocument, ChildUnderAFileSizeLimit)
{
    const char* folder = std::getenv(kChildFolder);
    if (!folder)
        GTEST_SKIP() << "runs as the child of the test below";
    std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit {4096, 4096};
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
    CDatabaseObjectCollection collection(&CUserFeature::ClassInfo, nullptr);
    for (int i = 0; i < 100; ++i) {
        CUserFeature* point =
            NewPoint("Point " + std::to_string(i) + " with a name long enough", PointAt(-41.0, 174.0));
        collection.Add(point);
    }
    int error = 0;
    const bool gpx = WriteGpxDocumentFile(collection, std::string(folder) + "/old.gpx", false, error);
    std::printf("GPX %d %d\n", gpx, error);
    const bool xmlf = WriteFeatureFile(collection, std::string(folder) + "/old.xmlf", error);
    std::printf("XMLF %d %d\n", xmlf, error);
    const bool csv = FeatureCsvWriter(nullptr, 0).WritePointsFile(collection, std::string(folder) + "/old.csv", error);
    std::printf("CSV %d %d\n", csv, error);
    std::fflush(stdout);
}

TEST(GpxDocument, AFileSizeLimitKeepsTheEarlierFiles)
{
    TempFolder folder;
    folder.Write("old.gpx", "the earlier GPX file");
    folder.Write("old.xmlf", "the earlier feature file");
    folder.Write("old.csv", "the earlier points file");
    const ChildTestResult child =
        RunTestInChild("GpxDocument.ChildUnderAFileSizeLimit", {{kChildFolder, folder.Path().string()}});
    ASSERT_TRUE(child.started);
    EXPECT_FALSE(child.crashed) << "SIGXFSZ is ignored: the write fails instead";
    EXPECT_NE(child.output.find("GPX 0 " + std::to_string(EFBIG) + "\n"), std::string::npos) << child.output;
    EXPECT_NE(child.output.find("XMLF 0 " + std::to_string(EFBIG) + "\n"), std::string::npos) << child.output;
    EXPECT_EQ(ReadFileBytes(folder.File("old.gpx")), "the earlier GPX file");
    EXPECT_NE(child.output.find("CSV 0 " + std::to_string(EFBIG) + "\n"), std::string::npos) << child.output;
    EXPECT_EQ(ReadFileBytes(folder.File("old.xmlf")), "the earlier feature file");
    EXPECT_EQ(ReadFileBytes(folder.File("old.csv")), "the earlier points file");
    EXPECT_EQ(FolderEntryNames(folder.Path()), (std::vector<std::string>{"old.csv", "old.gpx", "old.xmlf"}))
        << "no temporary file";
}

TEST(GpxDocument, TheSampleDocumentPassesXmllintAndTheSchema)
{
    TempFolder folder;
    Mixed mixed;
    const std::string gpx = folder.File("sample.gpx");
    int error = 0;
    ASSERT_TRUE(WriteGpxDocumentFile(mixed.collection, gpx, false, error));
    const std::string schema = folder.Write("gpx.xsd", kGpxSchemaExcerpt);
    // xmllint --noout --schema gpx.xsd sample.gpx
    const ToolResult result =
        RunTool("xmllint", {"--noout", "--schema", QString::fromStdString(schema), QString::fromStdString(gpx)});
    EXPECT_EQ(result.exitCode, 0) << result.errors;
}

TEST(GpxDocument, GpsbabelReadsEveryPoint)
{
    TempFolder folder;
    Mixed mixed;
    const std::string gpx = folder.File("sample.gpx");
    int error = 0;
    ASSERT_TRUE(WriteGpxDocumentFile(mixed.collection, gpx, false, error));
    // gpsbabel FLAG -i gpx -f sample.gpx -o unicsv,utc=0 -F -, with -w, -r and -t in turn (unicsv takes one).
    struct Rows {
        QStringList header;
        std::vector<QStringList> rows;
        QString Field(size_t row, const char* name) const
        {
            const int column = static_cast<int>(header.indexOf(name));
            EXPECT_GE(column, 0) << name;
            return row < rows.size() ? rows[row].value(column) : QString();
        }
    };
    const auto read = [&](const char* flag) {
        const ToolResult result = RunTool("gpsbabel", {flag, "-i", "gpx", "-f", QString::fromStdString(gpx), "-o",
                                                       "unicsv,utc=0", "-F", "-"});
        EXPECT_EQ(result.exitCode, 0) << result.errors;
        Rows rows;
        const QStringList lines = QString::fromStdString(result.output).split('\n', Qt::SkipEmptyParts);
        for (int i = 0; i < lines.size(); ++i) {
            const QStringList fields = lines[i].trimmed().remove('"').split(',');
            if (i == 0)
                rows.header = fields;
            else
                rows.rows.push_back(fields);
        }
        return rows;
    };
    const Rows waypoints = read("-w");
    ASSERT_EQ(waypoints.rows.size(), 1u);
    // Its description (our desc, there being no cmt) holds the name with its macron, in UTF-8.
    EXPECT_NEAR(waypoints.Field(0, "Latitude").toDouble(), -44.1, 6e-6);
    EXPECT_NEAR(waypoints.Field(0, "Longitude").toDouble(), -176.56, 6e-6);
    EXPECT_EQ(waypoints.Field(0, "Description").toStdString(), kOhau + " & <Hut>");
    const Rows routes = read("-r");
    ASSERT_EQ(routes.rows.size(), 1u);
    EXPECT_NEAR(routes.Field(0, "Latitude").toDouble(), -41.25, 6e-6);
    EXPECT_NEAR(routes.Field(0, "Longitude").toDouble(), 174.5, 6e-6);
    const Rows tracks = read("-t");
    ASSERT_EQ(tracks.rows.size(), 2u);
    EXPECT_NEAR(tracks.Field(0, "Latitude").toDouble(), 0.0, 6e-6);
    EXPECT_NEAR(tracks.Field(1, "Latitude").toDouble(), -41.5, 6e-6);
    EXPECT_NEAR(tracks.Field(1, "Longitude").toDouble(), 174.5, 6e-6);
    EXPECT_EQ(tracks.Field(1, "Altitude").toDouble(), 12.0);
    // OLE date 45000.25: 15 March 2023 06:00 UTC.
    EXPECT_EQ(tracks.Field(1, "Date"), "2023/03/15");
    EXPECT_EQ(tracks.Field(1, "Time"), "06:00:00");
}

TEST(GpxDocument, TheFeatureFileReadsBackInItsThirtyColumns)
{
    TempFolder folder;
    CDatabaseObjectCollection collection(&CUserFeature::ClassInfo, nullptr);
    auto* full = new CUserFeature();
    FillEverything(*full, kOhau + " Hut", PointAt(-43.5, 172.5, 800, 45000.5));
    full->SetType(uftHut);
    full->SetDescription("Quotes \" & <tags>, commas");
    collection.Add(full);
    CUserFeature* track = NewTrack("T\xC4\x81whiti", {PointAt(-41.0, 174.0, 3, 45000.0), PointAt(-41.1, 174.1)});
    collection.Add(track);

    const std::string path = folder.File("features.xmlf");
    int error = -1;
    ASSERT_TRUE(WriteFeatureFile(collection, path, error));
    EXPECT_EQ(error, 0);

    CXmlObjectDocument document;
    ASSERT_TRUE(document.LoadFromFile(path));
    const CXmlObjectCollection* rows = document.FindCollection("UserFeatures");
    ASSERT_NE(rows, nullptr);
    ASSERT_EQ(rows->GetCount(), 2);
    EXPECT_EQ(rows->GetRowName(), "UserFeature");
    for (int i = 0; i < 2; ++i) {
        CUserFeature read;
        read.ReadXml(*rows->GetAt(i));
        auto* original = dynamic_cast<CUserFeature*>(collection.GetAt(i));
        CByteStream a;
        CByteStream b;
        original->WriteGpx(a, false);
        read.WriteGpx(b, false);
        EXPECT_EQ(Text(b), Text(a)) << "every column read back";
    }

    // xmllint --noout features.xmlf
    ToolResult result = RunTool("xmllint", {"--noout", QString::fromStdString(path)});
    EXPECT_EQ(result.exitCode, 0) << result.errors;
    // python3 -c: xml.etree reads the names with their macrons.
    result = RunTool("python3", {"-c", "import sys, xml.etree.ElementTree as E\n"
                                       "root = E.parse(sys.argv[1]).getroot()\n"
                                       "sys.stdout.buffer.write('|'.join(r.findtext('Name') for r in "
                                       "root.find('UserFeatures')).encode('utf-8'))",
                                 QString::fromStdString(path)});
    EXPECT_EQ(result.exitCode, 0) << result.errors;
    EXPECT_EQ(result.output, kOhau + " Hut|T\xC4\x81whiti");
}

} // namespace

} // namespace gpx_document_test
