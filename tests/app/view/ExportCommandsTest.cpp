// The view's exports on a running program: the one export entry by the
// path's extension and its failure message, each failed file's own error
// with the old files kept, names as long as the file system allows, the
// context command with its proposed name, the backup by extension, the
// comma-separated export's tracks file, mail through a fake xdg-email,
// uploads onto a mass-storage unit laid out in a folder (a receiving folder
// linked off the unit refused, also when it became a link while the question
// was up) and onto a folder-backed portable device (whose folder became such
// a link), and the nearby-features commands by range and through their
// distance question.
#include "DialogDriving.h"
#include "FeatureEditFixture.h"

#include "app/commands/CommandRouter.h"
#include "app/shell/MainFrame.h"
#include "app/shell/QuillonDoc.h"
#include "app/view/NearbyFeatures.h"
#include "editing/DeletePreviousFeaturesDialog.h"
#include "editing/FullImportDialog.h"
#include "foundation/ByteStream.h"
#include "foundation/DatabaseObjectCollection.h"
#include "geodata/coords/Projections.h"
#include "geodata/features/GpxDocument.h"
#include "gps/GPS.h"
#include "gps/QuillonDevice.h"
#include "platform/FileChooser.h"
#include "platform/Mail.h"
#include "platform/MessageBox.h"
#include "platform/devices/FolderStore.h"
#include "support/MessageBoxRecorder.h"
#include "support/ModalDialogAnswerer.h"
#include "support/FileSizeLimit.h"
#include "support/GpxSchemaExcerpt.h"
#include "support/SmallFilesystem.h"
#include "support/TempFolder.h"
#include "support/ToolRun.h"
#include "tools/search/ProximityDialog.h"

#include <QAction>
#include <QCryptographicHash>
#include <QFile>
#include <QXmlStreamReader>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <ostream>

namespace export_commands_test {

namespace fs = std::filesystem;
using namespace featuretest;
using namespace tarnwick;
using tarnwick::test::FileSizeLimit;
using tarnwick::test::SmallFilesystem;

namespace {

const std::string kOhauHut = "\xC5\x8Chau Hut"; // Ōhau Hut

// Answers every save dialog with the next path (nothing: Cancel) and keeps the requests.
class SaveAnswers {
public:
    explicit SaveAnswers(std::vector<std::optional<std::string>> answers) : m_answers(std::move(answers))
    {
        m_previous = SetSaveFileHook([this](const SaveFileRequest& request) -> std::optional<std::string> {
            requests.push_back(request);
            if (m_answers.empty())
                return std::nullopt;
            std::optional<std::string> answer = m_answers.front();
            m_answers.erase(m_answers.begin());
            if (m_answers.empty() && afterLast)
                afterLast();
            // As the dialog does for a bare name: the first filter's suffix.
            return answer ? std::optional(WithSuffix(*answer, FilterSuffix(request.filters.front()))) : answer;
        });
    }
    ~SaveAnswers() { SetSaveFileHook(m_previous); }
    std::vector<SaveFileRequest> requests;
    // Runs as the last answer is given: after the user's choices, before the writes.
    std::function<void()> afterLast;

private:
    std::vector<std::optional<std::string>> m_answers;
    SaveFileHook m_previous;
};

// Every entry below a folder by its path, with a hash of a file's bytes, the
// target of a link, or "folder".
std::map<std::string, std::string> HashList(const fs::path& folder)
{
    std::map<std::string, std::string> list;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder)) {
        std::string& item = list[fs::relative(entry.path(), folder).string()];
        if (entry.is_symlink())
            item = "link to " + fs::read_symlink(entry.path()).string();
        else if (entry.is_directory())
            item = "folder";
        else
            item = QCryptographicHash::hash(QByteArray::fromStdString(ReadFileBytes(entry.path().string())),
                                            QCryptographicHash::Sha256)
                       .toHex()
                       .toStdString();
    }
    return list;
}

class ExportCommands : public FeatureEditTest {
protected:
    void StartWithSample()
    {
        FeatureRef hut(MakePoint(kOhauHut, {5456000, 1743000}, uftHut));
        hut->SetDescription("Bunks & <water>");
        FeatureRef walk(MakeTrack("Walk", Line({5456100, 1743100}, 5, 50)));
        Start({hut.get(), walk.get()});
        hutId = hut->GetId();
        walkId = walk->GetId();
    }
    CDatabaseObjectCollection Collection(const std::vector<uint32_t>& ids)
    {
        CDatabaseObjectCollection collection(&CUserFeature::ClassInfo, View().GetDocument());
        for (uint32_t id : ids)
            collection.AddId(id);
        return collection;
    }
    // Runs the command as its menu item does.
    void Trigger(int command) { TriggerMenuCommand(world.Frame(), command); }
    std::vector<std::string> Texts() const
    {
        std::vector<std::string> texts;
        for (const MessageBoxRequest& request : boxes.Requests())
            texts.push_back(request.text);
        return texts;
    }
    MessageBoxRecorder boxes;
    TempFolder out;
    uint32_t hutId = 0;
    uint32_t walkId = 0;
};

TEST_F(ExportCommands, TheExtensionChoosesTheFormat)
{
    StartWithSample();
    CDatabaseObjectCollection collection = Collection({hutId, walkId});
    const std::pair<const char*, bool> cases[] = {
        {"a.GPX", true}, {"b.gpx", true}, {"c.xml", false}, {"d.xmlf", false}, {"noextension", false}};
    for (const auto& [name, gpx] : cases) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(View().ExportFeaturesToXml(&View(), &collection, out.File(name), false));
        const std::string text = ReadFileBytes(out.File(name));
        EXPECT_EQ(text.starts_with(std::string(kGpxDocumentStart)), gpx);
        EXPECT_EQ(text.starts_with("<?xml version=\"1.0\" ?>\r\n<Quillon>\r\n<UserFeatures>"), !gpx);
    }
    EXPECT_TRUE(Texts().empty());
}

TEST_F(ExportCommands, AFailedWriteSaysSoAndKeepsTheOldFile)
{
    StartWithSample();
    CDatabaseObjectCollection collection = Collection({hutId});
    out.Write("plain", "a file");
    EXPECT_FALSE(View().ExportFeaturesToXml(&View(), &collection, out.File("plain/x.gpx"), false));
    EXPECT_FALSE(View().ExportFeaturesToXml(&View(), &collection, out.File("plain/x.xmlf"), false));
    ASSERT_EQ(boxes.Count(), 2u);
    EXPECT_EQ(boxes.Requests()[0].text, "Export failed - Not a directory");
    EXPECT_EQ(boxes.Requests()[0].caption, "Error");
    EXPECT_EQ(boxes.Requests()[0].icon, MessageIcon::Error);
    EXPECT_EQ(ReadFileBytes(out.File("plain")), "a file");
}

// A comma-separated backup whose points file and tracks file both fail the
// same way: each says its own error once, and the folder keeps what it held.
enum class WriteFailure { FileSizeLimit, FullDisk, FolderIsAFile, TargetIsAFolder };

struct FailedBackupCase {
    const char* name;
    WriteFailure way;
    const char* error;
};

void PrintTo(const FailedBackupCase& failure, std::ostream* out)
{
    *out << failure.name;
}

class FailedCsvBackup : public ExportCommands, public ::testing::WithParamInterface<FailedBackupCase> {};

TEST_P(FailedCsvBackup, EachFileSaysItsOwnErrorAndTheOldFilesStay)
{
    StartWithSample();
    const FailedBackupCase& failure = GetParam();
    const std::string folder = out.File("backups");
    fs::create_directories(folder);
    std::string points = folder + "/backup.csv";
    std::string tracks = folder + "/backup_Tracks.csv";
    std::optional<SmallFilesystem> disk;
    std::optional<FileSizeLimit> limit;
    const auto writeOldFiles = [&] {
        out.Write("backups/backup.csv", "the points backed up before");
        out.Write("backups/backup_Tracks.csv", "the tracks backed up before");
    };
    switch (failure.way) {
    case WriteFailure::FileSizeLimit:
        writeOldFiles();
        break;
    case WriteFailure::FullDisk:
        // A tmpfs of 16 pages: the old files take a page each, a filler the rest.
        disk.emplace(folder, 16 * 4096);
        if (!disk->Mounted())
            GTEST_SKIP() << "no small file system to fill: " << disk->Reason();
        writeOldFiles();
        ASSERT_TRUE(disk->Fill("filler"));
        break;
    case WriteFailure::FolderIsAFile:
        out.Write("backups/plain", "a file, not a folder");
        points = folder + "/plain/backup.csv";
        tracks = folder + "/plain/backup_Tracks.csv";
        break;
    case WriteFailure::TargetIsAFolder:
        out.Write("backups/backup.csv/kept.txt", "kept");
        out.Write("backups/backup_Tracks.csv/kept.txt", "kept too");
        break;
    }
    const std::map<std::string, std::string> before = HashList(folder);
    SaveAnswers answers({points, tracks});
    // The limit comes once both files are chosen: the view's settings are written before.
    if (failure.way == WriteFailure::FileSizeLimit)
        answers.afterLast = [&] { limit.emplace(16); };
    Trigger(31851);
    limit.reset();
    ASSERT_EQ(answers.requests.size(), 2u);
    const std::string message = std::string("Export failed - ") + failure.error;
    EXPECT_EQ(Texts(), (std::vector<std::string>{message, message}));
    EXPECT_EQ(HashList(folder), before);
}

INSTANTIATE_TEST_SUITE_P(
    Ways, FailedCsvBackup,
    ::testing::Values(FailedBackupCase{"FileSizeLimit", WriteFailure::FileSizeLimit, "File too large"},
                      FailedBackupCase{"FullDisk", WriteFailure::FullDisk, "No space left on device"},
                      FailedBackupCase{"FolderIsAFile", WriteFailure::FolderIsAFile, "Not a directory"},
                      FailedBackupCase{"TargetIsAFolder", WriteFailure::TargetIsAFolder, "Is a directory"}),
    [](const ::testing::TestParamInfo<FailedBackupCase>& info) { return std::string(info.param.name); });

// Names as long as the file system allows (255 bytes) export in every format.
TEST_F(ExportCommands, TheLongestNamesExport)
{
    StartWithSample();
    const auto longest = [](char letter, const std::string& extension) {
        return std::string(255 - extension.size(), letter) + extension;
    };
    const struct {
        std::string name;
        std::string_view start;
        std::string tracksName; // empty: no tracks file
    } formats[] = {
        {longest('g', ".gpx"), kGpxDocumentStart, ""},
        {longest('x', ".xmlf"), "<?xml version=\"1.0\" ?>\r\n<Quillon>", ""},
        {longest('p', ".csv"), "Id,Name,Short name,", longest('t', ".csv")},
    };
    for (const auto& format : formats) {
        SCOPED_TRACE(format.name.substr(250));
        TempFolder folder;
        SaveAnswers answers({folder.File(format.name), folder.File(format.tracksName)});
        Trigger(31851);
        EXPECT_TRUE(ReadFileBytes(folder.File(format.name)).starts_with(format.start));
        std::vector<std::string> expected{format.name};
        if (!format.tracksName.empty()) {
            expected.push_back(format.tracksName);
            EXPECT_TRUE(ReadFileBytes(folder.File(format.tracksName)).starts_with("Id,Altitude,Date/time,"));
        }
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(FolderEntryNames(folder.Path()), expected);
    }
    EXPECT_TRUE(Texts().empty()) << Texts().front();
}

TEST_F(ExportCommands, TheContextCommandProposesThePlainName)
{
    StartWithSample();
    View().SetContextFeature(hutId);
    SaveAnswers answers({out.File("chosen/Ohau Hut")});
    View().OnExportToXmlGpxFile();
    ASSERT_EQ(answers.requests.size(), 1u);
    EXPECT_EQ(answers.requests[0].fileName, "Ohau Hut");
    EXPECT_EQ(answers.requests[0].filters,
              (std::vector<std::string>{"GPX Files (*.gpx)", "Tarnwick user feature files (*.xmlf)"}));
    const std::string text = ReadFileBytes(out.File("chosen/Ohau Hut.gpx"));
    EXPECT_NE(text.find("<desc>&#332;hau Hut</desc>"), std::string::npos) << text;
    EXPECT_NE(text.find("<cmt>Bunks &amp; &lt;water&gt;</cmt>"), std::string::npos);

    // The folder and the extension are remembered for the next one.
    SaveAnswers again({std::nullopt});
    View().OnExportToXmlGpxFile();
    ASSERT_EQ(again.requests.size(), 1u);
    EXPECT_EQ(again.requests[0].folder, out.File("chosen"));
    EXPECT_EQ(again.requests[0].defaultSuffix, "gpx");
}

// A navigation route written to the program's own feature file by its
// context command and read back through "Import from file", once over itself
// (Yes) and once as a new route (No): both keep the place the file holds,
// where the route's name is drawn, 100 m north of its first waypoint here.
// The database row written before the round trip gives that place; the file
// holds degrees to nine decimals, which read back as the same semicircles.
TEST_F(ExportCommands, ARouteReadBackFromItsFeatureFileKeepsItsPlace)
{
    FeatureRef first(MakePoint("Saddle", {5455000, 1742000}));
    FeatureRef second(MakePoint("Tarn", {5455500, 1743000}));
    FeatureRef route(MakeNavRoute("Loop", {first.get(), second.get()}));
    Start({first.get(), second.get(), route.get()});
    auto rootOf = [](const std::string& record) {
        CByteStream stream;
        stream.Write(record.data(), static_cast<int32_t>(record.size()));
        stream.SetPosition(0);
        CUserFeature feature;
        feature.Read(stream);
        return std::pair{SemicirclesToDegrees(feature.RootRef().latitude),
                         SemicirclesToDegrees(feature.RootRef().longitude)};
    };
    const std::map<uint32_t, std::string> before = StoredRecords(path);
    const std::pair<double, double> place = rootOf(before.at(route->GetId()));
    const std::pair<double, double> firstPlace = rootOf(before.at(first->GetId()));
    ASSERT_GT(std::fabs(place.first - firstPlace.first), 0.0008) << "100 m of latitude apart";

    View().SetContextFeature(route->GetId());
    const std::string file = out.File("Loop.xmlf");
    SaveAnswers save({file});
    Trigger(203);
    ASSERT_TRUE(fs::exists(file));

    const OpenFileHook previous =
        SetOpenFileHook([&](const OpenFileRequest&) { return std::optional<std::string>(file); });
    struct Case {
        const char* what;
        MessageAnswer answer;
        const char* said;
    };
    const Case cases[] = {{"over itself", MessageAnswer::Yes, "1 replacement feature(s) imported"},
                          {"as a new route", MessageAnswer::No, "1 new feature(s) imported"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ModalDialogAnswerer<CFullImportDialog> importAll([&](CFullImportDialog* dialog) {
            SelectAllIn(dialog, "candidateList");
            ClickButton(dialog, "importButton");
            dialog->reject();
        });
        boxes.SetAnswer(c.answer);
        Trigger(31845);
        ASSERT_FALSE(boxes.Requests().empty());
        EXPECT_EQ(boxes.Requests().back().text, c.said);
        // The route is the newest feature; its waypoints were matched, not made again.
        const std::map<uint32_t, std::string> after = StoredRecords(path);
        EXPECT_EQ(after.size(), c.answer == MessageAnswer::Yes ? 3u : 4u);
        const std::pair<double, double> read = rootOf(after.rbegin()->second);
        EXPECT_DOUBLE_EQ(read.first, place.first);
        EXPECT_DOUBLE_EQ(read.second, place.second);
    }
    SetOpenFileHook(previous);
}

TEST_F(ExportCommands, TheBackupWritesWhatItsExtensionNames)
{
    StartWithSample();
    SaveAnswers answers({out.File("backup.gpx"), out.File("backup.xmlf"), out.File("backup.csv"), std::nullopt});
    View().OnBackupAllFeatures();
    View().OnBackupAllFeatures();
    View().OnBackupAllFeatures(); // the tracks file is declined
    EXPECT_TRUE(ReadFileBytes(out.File("backup.gpx")).starts_with(std::string(kGpxDocumentStart)));
    EXPECT_TRUE(ReadFileBytes(out.File("backup.xmlf")).starts_with("<?xml version=\"1.0\" ?>\r\n<Quillon>"))
        << "a feature file that can be restored";
    const std::string csv = ReadFileBytes(out.File("backup.csv"));
    EXPECT_TRUE(csv.starts_with("Id,Name,Short name,Description,Group 1,Group 2,Altitude,Url,PopupFile,")) << csv;
    EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), 3) << "a header and both features";
    ASSERT_EQ(answers.requests.size(), 4u);
    EXPECT_EQ(answers.requests[0].filters.front(), "GPX Files (*.gpx)");
    EXPECT_EQ(answers.requests[2].filters.front(), "Csv files (*.csv)") << "the last backup was no GPX file";
    EXPECT_EQ(answers.requests[3].title, "Choose tracks file if wanted");
    EXPECT_EQ(FolderEntryNames(out.Path()), (std::vector<std::string>{"backup.csv", "backup.gpx", "backup.xmlf"}));
}

namespace {

// A waypoint, route point or track point of a GPX file, in document order.
struct GpxPlace {
    std::string tag;
    std::string name;
    double latitude;
    double longitude;
};

std::vector<GpxPlace> GpxPlaces(const std::string& path)
{
    QFile file(QString::fromStdString(path));
    std::vector<GpxPlace> places;
    if (!file.open(QIODevice::ReadOnly))
        return places;
    QXmlStreamReader xml(&file);
    GpxPlace* open = nullptr;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        const QStringView tag = xml.name();
        if (tag == u"wpt" || tag == u"rtept" || tag == u"trkpt") {
            places.push_back({tag.toString().toStdString(), {}, xml.attributes().value("lat").toDouble(),
                              xml.attributes().value("lon").toDouble()});
            open = &places.back();
        } else if (tag == u"rte" || tag == u"trk") {
            open = nullptr;
        } else if (tag == u"name" && open) {
            open->name = xml.readElementText().toStdString();
        }
    }
    return places;
}

// Metres between two places a centimetre or so apart: a degree of latitude is
// 111.32 km, one of longitude that times the cosine of the latitude (within a
// per cent of the WGS84 figures, which is nothing at this distance).
double MetresApart(double latitude, double longitude, const CGeoPoint& place)
{
    const double north = (latitude - SemicirclesToDegrees(place.latitude)) * 111320.0;
    const double east =
        (longitude - SemicirclesToDegrees(place.longitude)) * 111320.0 * std::cos(latitude * M_PI / 180.0);
    return std::hypot(north, east);
}

} // namespace

// Every place of a backup in GPX as another program reads it, and as the
// program itself reads it back: within a centimetre of the database's place.
// The features lie at whole metres of the NZTM grid, so their degrees have
// every decimal in use.
TEST_F(ExportCommands, ABackupInGpxKeepsEveryPlaceWithinACentimetre)
{
    FeatureRef hut(MakePoint("Hut", {5456000, 1743000}, uftHut));
    FeatureRef tarn(MakePoint("Tarn", {5455517, 1743263}));
    FeatureRef loop(MakeNavRoute("Loop", {hut.get(), tarn.get()}));
    FeatureRef walk(MakeTrack("Walk", Line({5456101, 1743107}, 5, 37, 11)));
    Start({hut.get(), tarn.get(), loop.get(), walk.get()});
    std::map<std::string, std::unique_ptr<CUserFeature>> stored;
    for (auto& [id, feature] : StoredFeatures(path))
        stored[feature->GetShortName()] = std::move(feature);
    ASSERT_EQ(stored.size(), 4u);

    const std::string backup = out.File("backup.gpx");
    SaveAnswers save({backup});
    Trigger(31851);
    ASSERT_TRUE(fs::exists(backup));
    TempFolder work;
    const std::string schema = work.Write("gpx-excerpt.xsd", tarnwick::test::kGpxSchemaExcerpt);
    // xmllint --noout --schema gpx-excerpt.xsd backup.gpx
    tarnwick::test::ToolResult result = tarnwick::test::RunTool(
        "xmllint", {"--noout", "--schema", QString::fromStdString(schema), QString::fromStdString(backup)});
    EXPECT_EQ(result.exitCode, 0) << result.errors;

    // gpsbabel -i gpx -f backup.gpx -o gpx -F read.gpx: gpsbabel writes what it
    // read with nine decimals (its unicsv output has six, 11 cm of latitude).
    const std::string read = work.File("read.gpx");
    result = tarnwick::test::RunTool("gpsbabel", {"-i", "gpx", "-f", QString::fromStdString(backup), "-o", "gpx",
                                                  "-F", QString::fromStdString(read)});
    ASSERT_EQ(result.exitCode, 0) << result.errors;
    const std::vector<GpxPlace> places = GpxPlaces(read);
    ASSERT_EQ(places.size(), 2u + 2u + 5u) << "two waypoints, two route points, five track points";
    int trackPoint = 0;
    for (const GpxPlace& place : places) {
        SCOPED_TRACE(place.tag + " " + place.name + " " + std::to_string(trackPoint));
        const CGeoPoint& expected = place.tag == "trkpt" ? stored.at("Walk")->PathRef().GetAt(trackPoint++)
                                                         : stored.at(place.name)->RootRef();
        EXPECT_LT(MetresApart(place.latitude, place.longitude, expected), 0.01);
    }

    // Read back over itself through "Import from file".
    const OpenFileHook previous =
        SetOpenFileHook([&](const OpenFileRequest&) { return std::optional<std::string>(backup); });
    ModalDialogAnswerer<CFullImportDialog> importAll([&](CFullImportDialog* dialog) {
        SelectAllIn(dialog, "candidateList");
        ClickButton(dialog, "importButton");
        dialog->reject();
    });
    boxes.SetAnswer(MessageAnswer::Yes);
    Trigger(31845);
    SetOpenFileHook(previous);
    ASSERT_FALSE(boxes.Requests().empty());
    EXPECT_EQ(boxes.Requests().back().text, "4 replacement feature(s) imported");
    std::map<std::string, std::unique_ptr<CUserFeature>> imported;
    for (auto& [id, feature] : StoredFeatures(path))
        imported[feature->GetShortName()] = std::move(feature);
    ASSERT_EQ(imported.size(), 4u);
    for (const auto& [name, feature] : stored) {
        SCOPED_TRACE(name);
        const CUserFeature& back = *imported.at(name);
        const auto expectWithin = [](const CGeoPoint& read, const CGeoPoint& written) {
            EXPECT_LT(MetresApart(SemicirclesToDegrees(read.latitude), SemicirclesToDegrees(read.longitude), written),
                      0.01);
        };
        expectWithin(back.RootRef(), feature->RootRef());
        ASSERT_EQ(back.PathRef().GetCount(), feature->PathRef().GetCount());
        for (int i = 0; i < feature->PathRef().GetCount(); ++i)
            expectWithin(back.PathRef().GetAt(i), feature->PathRef().GetAt(i));
    }
}

TEST_F(ExportCommands, TheTracksFileIsProposedBesideThePointsFile)
{
    StartWithSample();
    fs::create_directories(out.File("v1.2"));
    CDatabaseObjectCollection both = Collection({hutId, walkId});
    SaveAnswers answers({out.File("v1.2/walk_Tracks.csv")});
    ASSERT_TRUE(View().ExportCsv(&View(), &both, out.File("v1.2/walk.csv")));
    ASSERT_EQ(answers.requests.size(), 1u);
    EXPECT_EQ(answers.requests[0].title, "Choose tracks file if wanted");
    EXPECT_EQ(answers.requests[0].fileName, "walk_Tracks.csv") << "the folder's dot is left alone";
    EXPECT_EQ(answers.requests[0].folder, out.File("v1.2"));
    const std::string tracks = ReadFileBytes(out.File("v1.2/walk_Tracks.csv"));
    EXPECT_EQ(std::count(tracks.begin(), tracks.end(), '\n'), 6) << "a header and five points";

    // Points only: no tracks file is asked for.
    CDatabaseObjectCollection points = Collection({hutId});
    SaveAnswers none({});
    ASSERT_TRUE(View().ExportCsv(&View(), &points, out.File("points.csv")));
    EXPECT_TRUE(none.requests.empty());
}

TEST_F(ExportCommands, ExportedPointsImportBack)
{
    FeatureRef hut(MakePoint(kOhauHut, {5456000, 1743000}, uftHut));
    hut->SetDescription("Two\r\nlines, \"quoted\"");
    hut->SetLink("https://example.org/?a=1,b=2");
    FeatureRef spring(MakePoint("Spring, upper", {5456300, 1743400}));
    Start({hut.get(), spring.get()});
    CDatabaseObjectCollection points = Collection({hut->GetId(), spring->GetId()});
    ASSERT_TRUE(View().ExportCsv(&View(), &points, out.File("points.csv")));

    std::vector<std::string> offered;
    ModalDialogAnswerer<CFullImportDialog> answer([&](CFullImportDialog* dialog) {
        for (int row = 0; row < dialog->GetRowCount(); ++row)
            offered.push_back(dialog->GetRowText(row, CFullImportDialog::colName));
        dialog->reject();
    });
    View().ImportFile(out.File("points.csv"));
    std::sort(offered.begin(), offered.end());
    // The reader's column is "ShortName": the names are the features' names, and
    // each point read back matches the stored one it came from ("**").
    EXPECT_EQ(offered, (std::vector<std::string>{"**Spring, upper", std::string("**") + kOhauHut}));
    EXPECT_TRUE(Texts().empty());
}

TEST_F(ExportCommands, MailSendsTheAttachmentFromThePrivateFolder)
{
    StartWithSample();
    TempFolder bin;
    const std::string record = bin.File("call.txt");
    const std::string script = bin.Write("xdg-email", "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + record + ".part'\n"
                                                      "mv '" + record + ".part' '" + record + "'\n");
    fs::permissions(script, fs::perms::owner_all);
    const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
    ::setenv("PATH", (bin.Path().string() + ":" + path).c_str(), 1);
    EXPECT_TRUE(IsMailAvailable());
    View().SetContextFeature(hutId);
    View().OnEmailXmlGpxFile();
    const bool called = WaitUntil([&] { return fs::exists(record); });
    ::setenv("PATH", path.c_str(), 1);
    ASSERT_TRUE(called);
    const std::string attachment = MailAttachmentFolder() + "/Ohau Hut.xmlf";
    EXPECT_EQ(ReadFileBytes(record), "--attach\n" + attachment + "\n");
    EXPECT_TRUE(ReadFileBytes(attachment).starts_with("<?xml")) << "it outlives xdg-email until the program ends";
}

// A Garmin unit's folders in a drive folder: Z1.gpx and z3.GPX as earlier
// uploads, Current.gpx the unit's own, all three days old.
class UnitExport : public ExportCommands {
protected:
    void SetUp() override
    {
        StartWithSample();
        unit.Name = "eTrex";
        unit.DriveRoot = drive.Path().string() + "/";
        unit.InputToUnitPath = "Garmin\\NewFiles\\";
        unit.InputOutputPath = "Garmin\\GPX\\";
        fs::create_directories(drive.File("Garmin/NewFiles"));
        fs::create_directories(drive.File("Garmin/GPX"));
        // The unit's description is what shows it is still attached when the upload writes.
        drive.Write("Garmin/GarminDevice.xml", "<Device/>");
        Put("Garmin/NewFiles/Z1.gpx", 3);
        Put("Garmin/GPX/z3.GPX", 3);
        Put("Garmin/GPX/Current.gpx", 3);
    }
    void Put(const std::string& relative, double daysOld)
    {
        const std::string path = drive.Write(relative, "<gpx/>");
        fs::last_write_time(path, fs::file_time_type::clock::now() -
                                      std::chrono::seconds(static_cast<long>(daysOld * 86400)));
    }
    // Runs the upload of the hut, the question answered with the button given (0: no question expected).
    bool Upload(int answer, std::string* question = nullptr)
    {
        bool asked = false;
        ModalDialogAnswerer<CDeletePreviousFeaturesDialog> answerer([&](CDeletePreviousFeaturesDialog* dialog) {
            asked = true;
            if (question)
                *question = dialog->m_strQuestion.toStdString();
            dialog->done(answer);
        });
        CDatabaseObjectCollection collection = Collection({hutId});
        const bool written = View().ExportToMassStorage(unit, &View(), &collection);
        EXPECT_EQ(asked, answer != 0);
        return written;
    }
    std::vector<std::string> NewFiles() { return FolderEntryNames(drive.File("Garmin/NewFiles")); }
    std::vector<std::string> GpxFiles() { return FolderEntryNames(drive.File("Garmin/GPX")); }

    TempFolder drive;
    CGPS unit;
};

TEST_F(UnitExport, AgeMarginZeroCountsEveryEarlierUploadAndDeletesOnlyThem)
{
    View().GetOptions().AgeMargin = 0;
    std::string question;
    ASSERT_TRUE(Upload(CDeletePreviousFeaturesDialog::kDeletePrevious, &question));
    EXPECT_TRUE(question.starts_with("2 files were previously loaded before ")) << question;
    EXPECT_TRUE(question.ends_with(". Do you wish to delete them from eTrex ?")) << question;
    EXPECT_EQ(NewFiles(), std::vector<std::string>{"Z2.gpx"}) << "named with the list before the deletion";
    EXPECT_EQ(GpxFiles(), std::vector<std::string>{"Current.gpx"}) << "the unit's own file stays";
    EXPECT_EQ(Texts(), std::vector<std::string>{"1 feature exported to eTrex"});
    EXPECT_TRUE(ReadFileBytes(drive.File("Garmin/NewFiles/Z2.gpx")).starts_with(std::string(kGpxDocumentStart)));
}

TEST_F(UnitExport, KeepingThemWritesBeside)
{
    View().GetOptions().AgeMargin = 0;
    ASSERT_TRUE(Upload(CDeletePreviousFeaturesDialog::kKeepPrevious));
    EXPECT_EQ(NewFiles(), (std::vector<std::string>{"Z1.gpx", "Z2.gpx"}));
    EXPECT_EQ(GpxFiles(), (std::vector<std::string>{"Current.gpx", "z3.GPX"}));
}

TEST_F(UnitExport, CancellingWritesNothing)
{
    View().GetOptions().AgeMargin = 0;
    EXPECT_FALSE(Upload(CDeletePreviousFeaturesDialog::kCancelExport));
    EXPECT_EQ(Texts(), std::vector<std::string>{"Export cancelled"});
    EXPECT_EQ(NewFiles(), std::vector<std::string>{"Z1.gpx"});
    EXPECT_EQ(GpxFiles(), (std::vector<std::string>{"Current.gpx", "z3.GPX"}));
}

TEST_F(UnitExport, TwoDaysOfMarginCountOnlyTheOlderOne)
{
    View().GetOptions().AgeMargin = 2;
    Put("Garmin/GPX/z3.GPX", 1);
    std::string question;
    ASSERT_TRUE(Upload(CDeletePreviousFeaturesDialog::kDeletePrevious, &question));
    EXPECT_TRUE(question.starts_with("1 file was previously loaded before ")) << question;
    EXPECT_TRUE(question.ends_with(". Do you wish to delete this from eTrex ?")) << question;
    EXPECT_EQ(NewFiles(), std::vector<std::string>{"Z2.gpx"});
    EXPECT_EQ(GpxFiles(), (std::vector<std::string>{"Current.gpx", "z3.GPX"}));
}

TEST_F(UnitExport, TheUnitsOwnFileAloneAsksNothing)
{
    fs::remove(drive.File("Garmin/NewFiles/Z1.gpx"));
    fs::remove(drive.File("Garmin/GPX/z3.GPX"));
    ASSERT_TRUE(Upload(0));
    EXPECT_EQ(NewFiles(), std::vector<std::string>{"Z1.gpx"});
    EXPECT_EQ(GpxFiles(), std::vector<std::string>{"Current.gpx"});
}

// A unit that reads desc as the description gets it there, the name in
// cmt, still in the order GPX 1.1 gives them: the file passes its schema.
TEST_F(UnitExport, CmtBugSwapsCmtAndDescWithinTheSchema)
{
    unit.CmtBug = true;
    View().GetOptions().AgeMargin = 5;
    ASSERT_TRUE(Upload(0));
    const std::string file = drive.File("Garmin/NewFiles/Z2.gpx");
    const std::string text = ReadFileBytes(file);
    EXPECT_NE(text.find("<cmt>&#332;hau Hut</cmt>\r\n<desc>Bunks &amp; &lt;water&gt;</desc>"), std::string::npos)
        << text;
    TempFolder schemaFolder;
    const std::string schema = schemaFolder.Write("gpx-excerpt.xsd", tarnwick::test::kGpxSchemaExcerpt);
    // xmllint --noout --schema gpx-excerpt.xsd Z2.gpx
    const tarnwick::test::ToolResult result = tarnwick::test::RunTool(
        "xmllint", {"--noout", "--schema", QString::fromStdString(schema), QString::fromStdString(file)});
    EXPECT_EQ(result.exitCode, 0) << result.errors;
    EXPECT_NE(result.errors.find("validates"), std::string::npos) << result.errors;
}

TEST_F(UnitExport, AFolderLeadingOffTheUnitIsRefused)
{
    // The unit sits one folder down, so the folder it leads off to is still this test's own.
    fs::create_directories(drive.File("unit"));
    unit.DriveRoot = drive.File("unit") + "/";
    unit.InputToUnitPath = "..\\x\\";
    EXPECT_FALSE(Upload(0));
    EXPECT_EQ(Texts(), std::vector<std::string>{"Export failed - Permission denied"});
    EXPECT_FALSE(fs::exists(drive.Path() / "x"));
}

// A receiving folder that is a link to a folder beside the unit, holding
// earlier uploads of its own: the upload is refused before anything is
// listed, deleted or written there.
TEST_F(UnitExport, ALinkedReceivingFolderLeadingOffTheUnitIsRefused)
{
    const fs::path elsewhere = drive.Path() / "elsewhere";
    fs::create_directories(drive.File("unit/Garmin"));
    drive.Write("elsewhere/Z1.gpx", "<gpx>not the unit's</gpx>");
    drive.Write("elsewhere/Z2.gpx", "<gpx>nor this</gpx>");
    fs::create_directory_symlink("../../elsewhere", drive.File("unit/Garmin/NewFiles"));
    for (const char* name : {"Z1.gpx", "Z2.gpx"})
        fs::last_write_time(elsewhere / name, fs::file_time_type::clock::now() - std::chrono::hours(72));
    unit.DriveRoot = drive.File("unit") + "/";
    unit.InputOutputPath = "";
    View().GetOptions().AgeMargin = 0;
    const std::map<std::string, std::string> before = HashList(elsewhere);

    bool asked = false;
    ModalDialogAnswerer<CDeletePreviousFeaturesDialog> answerer([&](CDeletePreviousFeaturesDialog* dialog) {
        asked = true;
        dialog->done(CDeletePreviousFeaturesDialog::kDeletePrevious);
    });
    CDatabaseObjectCollection collection = Collection({hutId});
    EXPECT_FALSE(View().ExportToMassStorage(unit, &View(), &collection));
    EXPECT_FALSE(asked);
    EXPECT_EQ(Texts(), std::vector<std::string>{"Export failed - Permission denied"});
    EXPECT_EQ(HashList(elsewhere), before);
}

// While the question about earlier uploads is up, a folder of the unit is
// replaced by a link to a folder beside the unit that holds files of the same
// names: the upload is refused once answered, and nothing beside the unit or
// on it changes.
TEST_F(UnitExport, AFolderReplacedByALinkWhileTheQuestionIsUpIsRefused)
{
    for (const char* swapped : {"Garmin/NewFiles", "Garmin/GPX"}) {
        SCOPED_TRACE(swapped);
        TempFolder elsewhere;
        for (const char* name : {"Z1.gpx", "z3.GPX", "Current.gpx"}) {
            elsewhere.Write(name, std::string("<gpx>not the unit's ") + name + "</gpx>");
            fs::last_write_time(elsewhere.File(name), fs::file_time_type::clock::now() - std::chrono::hours(72));
        }
        View().GetOptions().AgeMargin = 0;
        const std::map<std::string, std::string> besideBefore = HashList(elsewhere.Path());
        const std::map<std::string, std::string> unitBefore = HashList(drive.Path());
        const fs::path folder = drive.Path() / swapped;
        const fs::path moved = drive.Path() / "moved";
        const size_t shown = Texts().size();

        bool asked = false;
        ModalDialogAnswerer<CDeletePreviousFeaturesDialog> answerer([&](CDeletePreviousFeaturesDialog* dialog) {
            asked = true;
            fs::rename(folder, moved);
            fs::create_directory_symlink(elsewhere.Path(), folder);
            dialog->done(CDeletePreviousFeaturesDialog::kDeletePrevious);
        });
        CDatabaseObjectCollection collection = Collection({hutId});
        EXPECT_FALSE(View().ExportToMassStorage(unit, &View(), &collection));
        EXPECT_TRUE(asked);
        const std::vector<std::string> texts = Texts();
        EXPECT_EQ(std::vector<std::string>(texts.begin() + static_cast<long>(shown), texts.end()),
                  std::vector<std::string>{"Export failed - Permission denied"});
        EXPECT_EQ(HashList(elsewhere.Path()), besideBefore);
        fs::remove(folder);
        fs::rename(moved, folder);
        EXPECT_EQ(HashList(drive.Path()), unitBefore);
    }
}

// The unit "Phone": a portable device of the kind on the folder, receiving in "Garmin/NewFiles".
void OnFolderDevice(CGPS& unit, const TempFolder& root, int kind)
{
    unit.Description = "Phone";
    root.Write("Garmin/Description.xml", "<Device/>");
    unit.Device = std::make_unique<CQuillonDevice>(std::make_unique<FolderStore>(root.Path().string()));
    unit.Device->SetDescription(kind, "Garmin", "Garmin/Description.xml");
    unit.Device->ResolveInputToDevice("Garmin\\NewFiles\\");
}

// A portable device on a folder: the Garmin kind asks before deleting its
// earlier uploads, the companion kind never does; only uploads are deleted.
TEST_F(ExportCommands, DeviceUploadsByKind)
{
    StartWithSample();
    for (int kind : {CQuillonDevice::kQuillonDescription, CQuillonDevice::kGarminDescription}) {
        SCOPED_TRACE(kind);
        TempFolder root;
        root.Write("Garmin/NewFiles/Z1.gpx", "<gpx/>");
        root.Write("Garmin/NewFiles/Track.gpx", "<gpx/>");
        CGPS unit;
        OnFolderDevice(unit, root, kind);
        MessageBoxRecorder answers(MessageAnswer::Yes);
        CDatabaseObjectCollection collection = Collection({hutId, walkId});
        ASSERT_TRUE(View().ExportToDeviceMedia(unit, &View(), &collection));
        const std::vector<MessageBoxRequest> asked = answers.Requests();
        if (kind == CQuillonDevice::kGarminDescription) {
            ASSERT_EQ(asked.size(), 1u);
            EXPECT_EQ(asked[0].text, "Delete previously loaded waypoints, tracks, routes from Phone ?");
            EXPECT_EQ(asked[0].caption, "Exporting features to Garmin media GPS");
            EXPECT_EQ(FolderEntryNames(root.File("Garmin/NewFiles")), (std::vector<std::string>{"Track.gpx", "Z2.gpx"}));
        } else {
            EXPECT_TRUE(asked.empty());
            EXPECT_EQ(FolderEntryNames(root.File("Garmin/NewFiles")),
                      (std::vector<std::string>{"Track.gpx", "Z1.gpx", "Z2.gpx"}));
        }
        const std::string text = ReadFileBytes(root.File("Garmin/NewFiles/Z2.gpx"));
        EXPECT_TRUE(text.starts_with(std::string(kGpxDocumentStart)));
        EXPECT_NE(text.find("<trk>"), std::string::npos);
    }
}

// A device on a folder whose receiving folder is replaced by a link to a
// folder beside the device while the question is up: neither the deletion
// nor the write reaches through it.
TEST_F(ExportCommands, ADeviceFolderReplacedByALinkWhileTheQuestionIsUpIsNotFollowed)
{
    StartWithSample();
    TempFolder root;
    TempFolder elsewhere;
    root.Write("Garmin/NewFiles/Z1.gpx", "<gpx/>");
    elsewhere.Write("Z1.gpx", "<gpx>not the device's</gpx>");
    CGPS unit;
    OnFolderDevice(unit, root, CQuillonDevice::kGarminDescription);
    const std::map<std::string, std::string> before = HashList(elsewhere.Path());

    bool asked = false;
    const MessageBoxHook previous = SetMessageBoxHook([&](const MessageBoxRequest&) {
        asked = true;
        fs::rename(root.File("Garmin/NewFiles"), root.File("Garmin/Moved"));
        fs::create_directory_symlink(elsewhere.Path(), root.File("Garmin/NewFiles"));
        return MessageAnswer::Yes;
    });
    CDatabaseObjectCollection collection = Collection({hutId});
    const bool written = View().ExportToDeviceMedia(unit, &View(), &collection);
    SetMessageBoxHook(previous);
    EXPECT_TRUE(asked);
    EXPECT_FALSE(written);
    EXPECT_EQ(HashList(elsewhere.Path()), before);
    EXPECT_EQ(FolderEntryNames(root.File("Garmin/Moved")), std::vector<std::string>{"Z1.gpx"});
}

TEST_F(ExportCommands, NearbyFeaturesByRange)
{
    StartWithSample();
    // Nothing within 1 km of a place away from both.
    View().SetContextPoint({5440000, 1730000});
    EXPECT_FALSE(View().NearbyFeaturesToXmlGpxFile(1));
    EXPECT_EQ(Texts(), std::vector<std::string>{"No features within the specified range"});

    View().SetContextPoint({5456000, 1743000});
    SaveAnswers answers({out.File("nearby")});
    ASSERT_TRUE(View().NearbyFeaturesToXmlGpxFile(1));
    const std::string text = ReadFileBytes(out.File("nearby.gpx"));
    EXPECT_NE(text.find("<wpt"), std::string::npos);
    EXPECT_NE(text.find("<trk>"), std::string::npos);

    // The command asks the distance first, under its own record; Cancel writes nothing.
    SaveAnswers commandAnswers({out.File("by-command")});
    RunCommandDialog<CProximityDialog>(View(), 31970, [](CProximityDialog* dialog) {
        EXPECT_EQ(dialog->GetRecordName(), "NearbyFeaturesToXml");
        ClickStandardButton(dialog, QDialogButtonBox::Cancel);
    });
    EXPECT_TRUE(commandAnswers.requests.empty());
    RunCommandDialog<CProximityDialog>(View(), 31970, [](CProximityDialog* dialog) {
        dialog->GetEdit()->setText("1");
        ClickStandardButton(dialog, QDialogButtonBox::Ok);
    });
    EXPECT_TRUE(fs::exists(out.File("by-command.gpx")));
}

TEST_F(ExportCommands, TheCommandsAreOfferedWhileTheViewIsFree)
{
    StartWithSample();
    CommandRouter& router = *world.Frame().GetRouter();
    const auto enabled = [&](int id) {
        QAction* action = router.GetAction(id);
        router.UpdateAction(action);
        return action->isEnabled();
    };
    TempFolder bin;
    fs::permissions(bin.Write("xdg-email", "#!/bin/sh\n"), fs::perms::owner_all);
    const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
    EXPECT_FALSE(enabled(203)) << "no context feature";
    EXPECT_TRUE(enabled(31851)) << "the table has rows";
    View().SetContextFeature(hutId);
    EXPECT_TRUE(enabled(203));
    ::setenv("PATH", (bin.Path().string() + ":" + path).c_str(), 1);
    const bool mailWithProgram = enabled(31901);
    ::setenv("PATH", "/nonexistent", 1);
    const bool mailWithout = enabled(31901);
    ::setenv("PATH", path.c_str(), 1);
    EXPECT_TRUE(mailWithProgram);
    EXPECT_FALSE(mailWithout) << "no xdg-email on the PATH";
    world.Access().GpsBusy() = true;
    EXPECT_FALSE(enabled(203));
    EXPECT_FALSE(enabled(31851));
    world.Access().GpsBusy() = false;
}

TEST(NearbyGpsQuestion, CountsInTheirOrder)
{
    const std::tuple<int, int, int, const char*> cases[] = {
        {1, 0, 2, "Export 1 track 2 points ?"},
        {2, 1, 1, "Export 2 tracks 1 navigation route 1 point ?"},
        {0, 3, 0, "Export 3 navigation routes ?"},
        {0, 0, 0, "Export ?"},
    };
    for (const auto& [tracks, routes, points, text] : cases)
        EXPECT_EQ(NearbyGpsQuestion(tracks, routes, points), text);
}

} // namespace

} // namespace export_commands_test
