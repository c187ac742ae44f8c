// Every task that keeps the program, run on a running program as a user runs
// it: an import's store, a map printout, a feature report, a copy of map
// images, a download from a GPS unit and a copy onto a unit. A close (the
// session's, or the window manager's close of the main window) and a new
// start of the program (its request over the socket, from a thread of its
// own as from another process) that come while the work runs are refused,
// the new start saying that the program is busy, and the work is done whole.
// Once it has ended nothing closes by itself, and the same request closes
// the program, the new start taking its place. A box left up after a task
// keeps nothing: a close dismisses it.
#include "DialogDriving.h"
#include "FeatureEditFixture.h"
#include "MenuWalk.h"
#include "PrintFixture.h"

#include "../mapimages/MapImageFixture.h"

#include "app/commands/CommandRouter.h"
#include "app/mapimages/ManageMapImagesDialog.h"
#include "app/windows/ProgressDialog.h"
#include "editing/FullImportDialog.h"
#include "editing/manage/ManageUserFeaturesDialog.h"
#include "editing/manage/SelectUserFeaturesDialog.h"
#include "gps/BaseGarminCommunicatorDialog.h"
#include "platform/FileChooser.h"
#include "platform/SettingsStore.h"
#include "platform/devices/UsbTransport.h"
#include "support/DeviceFileWriter.h"
#include "support/FakePrinterSystem.h"
#include "support/GarminSimUnits.h"
#include "support/GarminSimulator.h"
#include "support/GarminUsbSimulator.h"
#include "support/MessageBoxRecorder.h"
#include "support/ModalDialogAnswerer.h"
#include "support/PdfPages.h"
#include "support/PseudoTerminal.h"
#include "support/TempFolder.h"

#include <QAbstractButton>
#include <QDialogButtonBox>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <vector>

namespace tasks_keep_the_program_test {

using namespace featuretest;
using namespace tarnwick::test;
using namespace std::chrono_literals;
using tarnwick::SingleInstance;
using tarnwick::SingleInstanceTiming;
namespace fs = std::filesystem;

namespace {

constexpr int kImportFromFile = 31845;
constexpr int kManageInBulk = 31823;
constexpr int kPrintMap = 31785;
constexpr int kManageMapImages = 232;
constexpr int kImportFromGps = 31846;
constexpr int kExportToGps = 31819;
constexpr int kPortMassStorage = -3;

// A new start while the work runs asks once, and has its answer long before
// its time is out on a busy machine; after the work, it waits as long as the
// running program takes to go.
constexpr SingleInstanceTiming kAskOnce{/*attempts*/ 1, /*delayMs*/ 10000, /*graceMs*/ 500};
constexpr SingleInstanceTiming kWaitForIt{/*attempts*/ 200, /*delayMs*/ 50, /*graceMs*/ 500};

std::string ResultName(SingleInstance::Result result)
{
    switch (result) {
    case SingleInstance::Result::Acquired: return "took over";
    case SingleInstance::Result::Busy: return "said the program is busy";
    case SingleInstance::Result::StillRunning: return "said its stop attempt failed";
    case SingleInstance::Result::Unavailable: return "found no name to take";
    }
    return "?";
}

// A new start of the program, from a thread of its own as from another process.
std::future<SingleInstance::Result> StartNewStart(const SingleInstanceTiming& timing)
{
    return std::async(std::launch::async, [timing] {
        SingleInstance start;
        return start.Acquire(timing);
    });
}

bool HasEnded(std::future<SingleInstance::Result>& start)
{
    return start.wait_for(0ms) == std::future_status::ready;
}

// What the new start made of the running program, which serves its events
// meanwhile; once its main window has closed, the run ends as Run ends it
// (the name freed) when the world may be stopped here.
std::string FinishNewStart(ViewWorld& world, std::future<SingleInstance::Result> start)
{
    WaitUntil([&] { return HasEnded(start) || !world.IsRunning() || !world.Frame().isVisible(); }, 20000);
    if (!HasEnded(start) && world.IsRunning() && !world.Frame().isVisible())
        world.Stop();
    WaitUntil([&] { return HasEnded(start); }, 20000);
    return HasEnded(start) ? ResultName(start.get()) : "did not end";
}

enum class Request { Close, NewStart };

// The request, made while the work runs, from inside the task: what came of it.
std::string RequestWhileWorking(ViewWorld& world, Request request)
{
    if (request == Request::NewStart) {
        std::future<SingleInstance::Result> start = StartNewStart(kAskOnce);
        WaitUntil([&] { return HasEnded(start); }, 20000);
        const std::string said = HasEnded(start) ? ResultName(start.get()) : "did not end";
        return said + (world.Frame().isVisible() ? ", program kept" : ", program closed");
    }
    world.Frame().close();
    return world.Frame().isVisible() ? "program kept" : "program closed";
}

// One task that keeps the program, on a program of its own.
class KeptTask {
public:
    virtual ~KeptTask() = default;
    virtual ViewWorld& World() = 0;
    // Whether the work runs now.
    virtual bool Working() = 0;
    // Runs the task as a user does, to its end: its questions answered and its windows closed.
    virtual void Run() = 0;
    // The work was done whole.
    virtual void ExpectDone() = 0;
};

// Runs the task; the call is made once, from an event the task serves while its work runs.
bool RunCallingWhileWorking(KeptTask& task, const std::function<void()>& call)
{
    bool called = false;
    QTimer look;
    look.setInterval(0);
    QObject::connect(&look, &QTimer::timeout, [&] {
        if (called || !task.Working())
            return;
        called = true;
        look.stop();
        call();
    });
    look.start();
    task.Run();
    return called;
}

// Three waypoints and a route through the first of them and two points of its own: six features.
std::string SmallGpx()
{
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                       "<gpx version=\"1.1\" creator=\"test\" xmlns=\"http://www.topografix.com/GPX/1/1\">\n";
    const auto at = [](double north, double east) {
        return "lat=\"" + std::to_string(kSavedLatitude + north) + "\" lon=\"" +
               std::to_string(kSavedLongitude + east) + "\"";
    };
    for (const auto& [name, north] : {std::pair{"HUT", 0.001}, {"TARN", 0.002}, {"PEAK", 0.003}})
        text += "<wpt " + at(north, 0.001) + "><name>" + name + "</name></wpt>\n";
    text += "<rte><name>Loop</name><rtept " + at(0.001, 0.001) + "><name>HUT</name></rtept><rtept " +
            at(0.001, 0.003) + "><name>SADDLE</name></rtept><rtept " + at(0.002, 0.004) +
            "><name>SPUR</name></rtept></rte>\n";
    return text + "</gpx>\n";
}

CProgressDialog* ProgressWindowOf(const char* caption)
{
    CProgressDialog* dialog = CProgressDialog::GetCurrent();
    return dialog && dialog->isVisible() && dialog->GetCaption() == caption ? dialog : nullptr;
}

// User features › Import from file, Ctrl+A and a click on Import: the store
// shows its progress window from the first row (the view's delay shortened).
class ImportStoreTask : public KeptTask {
public:
    ImportStoreTask()
    {
        std::ofstream(m_file) << SmallGpx();
        m_world.Start();
        EXPECT_TRUE(WaitUntil([&] { return m_world.View().GetUserFeaturesTable().GetColumnCount() == 18; }));
        m_world.View().SetImportProgressDelay(0ms);
    }
    ViewWorld& World() override { return m_world; }
    bool Working() override { return ProgressWindowOf("Importing user features") != nullptr; }
    void Run() override
    {
        const tarnwick::OpenFileHook previous =
            tarnwick::SetOpenFileHook([&](const tarnwick::OpenFileRequest&) { return std::optional(m_file); });
        ModalDialogAnswerer<CFullImportDialog> answer([](CFullImportDialog* dialog) {
            SelectAllIn(dialog, "candidateList");
            ClickButton(dialog, "importButton");
            dialog->reject();
        });
        m_world.Choose(kImportFromFile);
        tarnwick::SetOpenFileHook(previous);
    }
    void ExpectDone() override
    {
        EXPECT_EQ(StoredRecords(DatabasePath(m_world.Environment())).size(), 6u);
        bool reported = false;
        for (const tarnwick::MessageBoxRequest& box : m_boxes.Requests())
            reported |= box.caption == "Information" && box.text == "6 new feature(s) imported";
        EXPECT_TRUE(reported) << "the report never came";
    }

private:
    TempFolder m_folder;
    std::string m_file = m_folder.File("route.gpx");
    MessageBoxRecorder m_boxes;
    ViewWorld m_world;
};

// File › Print map on the "PDF file" printer.
class MapPrintoutTask : public KeptTask {
public:
    MapPrintoutTask() { m_print.UsePdfPrinter(QPageSize::A4, false); }
    ViewWorld& World() override { return m_print.World(); }
    bool Working() override { return m_print.View().IsPrinting() && m_print.MapPrinter().IsDocumentStarted(); }
    void Run() override
    {
        PdfFileAnswer pdf(m_print.PdfPath());
        EXPECT_TRUE(m_print.Execute(kPrintMap));
    }
    void ExpectDone() override { EXPECT_GT(fs::file_size(m_print.PdfPath()), 0u); }

private:
    PrintWorld m_print{Marks50k()};
};

// User features › Manage in bulk, Ctrl+A, Action › Print report on the
// "PDF file" printer.
class FeatureReportTask : public KeptTask {
public:
    FeatureReportTask()
    {
        std::string path;
        FeatureRef hut(MakePoint("Kime Hut", {5459500, 1748500}));
        FeatureRef peak(MakePoint("Mt Hector", {5459800, 1749100}));
        EXPECT_TRUE(StartWithStoredFeatures(m_world, {hut.feature, peak.feature}, path));
        UsePdfPrinter(m_world.View().GetReportPrinter(), QPageSize::A4, false);
    }
    ViewWorld& World() override { return m_world; }
    bool Working() override
    {
        return m_world.View().IsPrinting() && m_world.View().GetReportPrinter().IsDocumentStarted();
    }
    void Run() override
    {
        WithDialog<CSelectUserFeaturesDialog>([&] { m_world.Choose(kManageInBulk); }, [](CSelectUserFeaturesDialog* dialog) {
            QTest::mouseClick(dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok), Qt::LeftButton);
        });
        auto* window = static_cast<CManageUserFeaturesDialog*>(m_world.View().GetManageFeaturesWindow());
        ASSERT_NE(window, nullptr);
        window->List()->setFocus();
        QTest::keyClick(window->List(), Qt::Key_A, Qt::ControlModifier);
        PdfFileAnswer pdf(m_file);
        EXPECT_TRUE(menuwalk::ChooseFromMenuBar(*window->GetDialogMenu(), CManageUserFeaturesDialog::kPrintReport));
        if (m_world.Frame().isVisible())
            window->close();
    }
    void ExpectDone() override
    {
        const QString text = PdfText(m_file);
        EXPECT_TRUE(text.contains("Kime Hut") && text.contains("Mt Hector")) << text.toStdString();
    }

private:
    TempFolder m_folder;
    std::string m_file = m_folder.File("report.pdf");
    MessageBoxRecorder m_boxes;
    ViewWorld m_world;
};

// File › Manage map images: "Topo 1km" copied from a disc, every question answered Yes.
class MapImageCopyTask : public KeptTask {
public:
    MapImageCopyTask()
    {
        mapimagetest::WriteFolderSeries(m_disc.Path() / "Topo1k", 24, 24, 1);
        mapimagetest::SetReadOnly(m_disc.Path(), true);
        m_world.Start();
    }
    ViewWorld& World() override { return m_world; }
    bool Working() override
    {
        auto* dialog = qobject_cast<CManageMapImagesDialog*>(QApplication::activeModalWidget());
        return dialog && dialog->IsBusy();
    }
    void Run() override
    {
        ModalDialogAnswerer<CManageMapImagesDialog> answer([&](CManageMapImagesDialog* dialog) {
            dialog->SetDvdFolder(m_disc.Path().string());
            dialog->SetHardDriveFolder(m_hard.Path().string());
            dialog->RefreshLists();
            for (int i = 0; i < dialog->GetDvdList()->topLevelItemCount(); ++i)
                dialog->GetDvdList()->topLevelItem(i)->setSelected(dialog->GetDvdList()->topLevelItem(i)->text(0) ==
                                                                    "Topo 1km");
            QTest::mouseClick(dialog->GetCopyButton(), Qt::LeftButton);
            EXPECT_TRUE(WaitUntil([&] { return !dialog->IsBusy(); }, 30000));
            if (dialog->isVisible())
                dialog->reject();
        });
        m_world.Choose(kManageMapImages);
    }
    void ExpectDone() override
    {
        std::string output;
        EXPECT_TRUE(mapimagetest::SameTrees((m_disc.Path() / "Topo1k").string(), (m_hard.Path() / "Topo1k").string(),
                                            output))
            << output;
    }

private:
    mapimagetest::DiscFolder m_disc;
    TempFolder m_hard;
    MessageBoxRecorder m_boxes{tarnwick::MessageAnswer::Yes};
    ViewWorld m_world;
};

// The program with a simulated Garmin unit's table and options on port 1;
// no volume and no USB unit of this computer's.
void UseGarminOnPortOne(ViewWorld& world, const std::string& device)
{
    std::vector<ReceiverEntry> entries;
    for (const SimUnit& unit : SimUnits())
        entries.push_back(SimTableEntry(unit));
    EXPECT_TRUE(WriteGpsProtocols(world.ProgramFolder(), entries));
    world.View().GetOptions().GPS = "Garmin";
    world.View().GetOptions().GPSComPort = 1;
    EXPECT_TRUE(tarnwick::WriteSettingsText("DriveRoots", "", "Machine"));
    EXPECT_TRUE(tarnwick::WriteSettingsText("COM1", device, "Machine"));
    tarnwick::SetGarminUsbTransportFactory([] { return NewAbsentUsbTransport(); });
}

// User features › Import from GPS from a unit on a serial port, the import
// selection closed as it comes.
class GpsDownloadTask : public KeptTask {
public:
    GpsDownloadTask()
    {
        m_world.Start();
        const SimUnit unit = FindSimUnit("D108");
        m_unit = std::make_unique<GarminSimulator>(unit.profile);
        LoadSampleContent(*m_unit, unit);
        UseGarminOnPortOne(m_world, m_unit->DevicePath());
        m_unit->Start();
    }
    ~GpsDownloadTask() override
    {
        tarnwick::SetGarminUsbTransportFactory(nullptr);
        m_unit->Stop();
    }
    ViewWorld& World() override { return m_world; }
    bool Working() override
    {
        auto* communicator = qobject_cast<CBaseGarminCommunicatorDialog*>(m_world.View().GetGpsDialog());
        // Product data and its array are two packets; the routes come next.
        return communicator && communicator->m_PacketsReceived >= 5;
    }
    void Run() override
    {
        ModalDialogAnswerer<CFullImportDialog> answer([&](CFullImportDialog* dialog) {
            m_offered = dialog->GetRowCount();
            dialog->reject();
        });
        m_world.Choose(kImportFromGps);
    }
    // The unit's two routes, and its waypoints and tracks.
    void ExpectDone() override { EXPECT_GT(m_offered, 2); }

private:
    ViewWorld m_world;
    MessageBoxRecorder m_boxes;
    std::unique_ptr<GarminSimulator> m_unit;
    int m_offered = 0;
};

// Export › to GPS of a point onto a portable device (a folder here): its
// progress window comes up as the file is written.
class UnitCopyTask : public KeptTask {
public:
    UnitCopyTask()
    {
        const std::string root = m_unitFolder.Path().string();
        EXPECT_TRUE(WriteUnitFile(root, "Internal storage/Garmin/GarminDevice.xml",
                                  GarminDeviceXml(TypicalGarminUnit())));
        fs::create_directories(Receiving());
        m_world.Start();
        EXPECT_TRUE(WaitUntil([&] { return m_world.View().GetUserFeaturesTable().GetColumnCount() == 18; }));
        m_world.View().GetOptions().GPS = "Garmin";
        m_world.View().GetOptions().GPSComPort = kPortMassStorage;
        EXPECT_TRUE(tarnwick::WriteSettingsText("DriveRoots", root, "Machine"));
        tarnwick::SetGarminUsbTransportFactory([] { return NewAbsentUsbTransport(); });
        m_world.Access().ContextFeature() = MakePoint("SEND", {kViewNorthOrigin - 1000, kViewEastOrigin + 1000});
    }
    ~UnitCopyTask() override { tarnwick::SetGarminUsbTransportFactory(nullptr); }
    ViewWorld& World() override { return m_world; }
    bool Working() override
    {
        CProgressDialog* progress = ProgressWindowOf("Exporting features");
        return progress && progress->IsUnderWay();
    }
    void Run() override { m_world.Choose(kExportToGps); }
    void ExpectDone() override
    {
        std::string sent;
        for (const auto& entry : fs::directory_iterator(Receiving()))
            sent += mapimagetest::ReadFile(entry.path().string());
        EXPECT_NE(sent.find("<name>SEND</name>"), std::string::npos) << sent;
    }

private:
    fs::path Receiving() const { return m_unitFolder.Path() / "Internal storage/Garmin/NewFiles"; }

    TempFolder m_unitFolder;
    MessageBoxRecorder m_boxes;
    ViewWorld m_world;
};

// User features › Import from GPS with no unit answering on the port,
// Cancel clicked in "Communicating" as soon as it is up: the exchange halts
// and says so in a box.
class CancelledGpsExchange : public KeptTask {
public:
    CancelledGpsExchange()
    {
        m_world.Start();
        UseGarminOnPortOne(m_world, m_mute.SlavePath());
    }
    ~CancelledGpsExchange() override { tarnwick::SetGarminUsbTransportFactory(nullptr); }
    ViewWorld& World() override { return m_world; }
    bool Working() override
    {
        auto* communicator = qobject_cast<CBaseGarminCommunicatorDialog*>(m_world.View().GetGpsDialog());
        return communicator && !communicator->HasStopped();
    }
    void Run() override
    {
        QTimer cancel;
        cancel.setInterval(5);
        QObject::connect(&cancel, &QTimer::timeout, [&] {
            auto* communicator = qobject_cast<CBaseGarminCommunicatorDialog*>(m_world.View().GetGpsDialog());
            auto* button = communicator ? communicator->findChild<QAbstractButton*>(QStringLiteral("32002")) : nullptr;
            if (!button || !button->isVisible())
                return;
            cancel.stop();
            QTest::mouseClick(button, Qt::LeftButton);
        });
        cancel.start();
        m_world.Choose(kImportFromGps);
    }
    void ExpectDone() override {}

private:
    PseudoTerminal m_mute;
    ViewWorld m_world;
    MessageBoxRecorder m_boxes;
};

struct TaskRow {
    const char* name;
    std::function<std::unique_ptr<KeptTask>()> make;
};

const std::vector<TaskRow>& Tasks()
{
    static const std::vector<TaskRow> tasks = {
        {"AnImportsStore", [] { return std::make_unique<ImportStoreTask>(); }},
        {"AMapPrintout", [] { return std::make_unique<MapPrintoutTask>(); }},
        {"AFeatureReport", [] { return std::make_unique<FeatureReportTask>(); }},
        {"ACopyOfMapImages", [] { return std::make_unique<MapImageCopyTask>(); }},
        {"ADownloadFromAGpsUnit", [] { return std::make_unique<GpsDownloadTask>(); }},
        {"ACopyOntoAUnit", [] { return std::make_unique<UnitCopyTask>(); }},
    };
    return tasks;
}

using TaskAndRequest = std::tuple<size_t, Request>;

class TasksKeepTheProgram : public ::testing::TestWithParam<TaskAndRequest> {};

} // namespace

// | task                          | a close while it works | a new start while it works        | after its end       |
// | each of the table's tasks     | refused, program kept  | "busy", program kept              | nothing closes by   |
// |                               |                        |                                   | itself; the request |
// |                               |                        |                                   | closes it (the new  |
// |                               |                        |                                   | start takes over)   |
TEST_P(TasksKeepTheProgram, AgainstARequestWhileTheirWorkRunsAndOnlyThen)
{
    const auto [taskIndex, request] = GetParam();
    std::unique_ptr<KeptTask> task = Tasks()[taskIndex].make();
    ViewWorld& world = task->World();
    ASSERT_TRUE(world.IsRunning());

    std::string during;
    EXPECT_TRUE(RunCallingWhileWorking(*task, [&] { during = RequestWhileWorking(world, request); }))
        << "the work served no event while it ran";
    EXPECT_EQ(during, request == Request::Close ? "program kept" : "said the program is busy, program kept");
    ASSERT_TRUE(world.IsRunning());
    task->ExpectDone();

    // A refused request is not carried out once the work has ended.
    EXPECT_FALSE(WaitUntil([&] { return !world.Frame().isVisible(); }, 200)) << "the program closed by itself";
    ASSERT_TRUE(world.Frame().isVisible());
    if (request == Request::Close) {
        EXPECT_TRUE(world.Frame().close());
        EXPECT_FALSE(world.Frame().isVisible());
    } else {
        EXPECT_EQ(FinishNewStart(world, StartNewStart(kWaitForIt)), "took over");
        EXPECT_FALSE(world.IsRunning());
    }
}

INSTANTIATE_TEST_SUITE_P(EveryTask, TasksKeepTheProgram,
                         ::testing::Combine(::testing::Range<size_t>(0, Tasks().size()),
                                            ::testing::Values(Request::Close, Request::NewStart)),
                         [](const ::testing::TestParamInfo<TaskAndRequest>& info) {
                             return std::string(Tasks()[std::get<0>(info.param)].name) +
                                    (std::get<1>(info.param) == Request::Close ? "_AgainstAClose"
                                                                               : "_AgainstANewStart");
                         });

// A box left up after a task keeps nothing: "GPS — Communications halted"
// after a Cancel in "Communicating", and the import's report after its
// store. A close or a new start while it is up goes ahead: the box goes with
// the program, as its own button would close it, and the new start takes
// the program's place.
TEST(BoxesLeftAfterATask, KeepNothingAndGoWithTheProgram)
{
    struct Case {
        const char* name;
        std::function<std::unique_ptr<KeptTask>()> make;
        std::string caption;
        std::string text;
    };
    const Case cases[] = {
        {"GPS: Communications halted", [] { return std::make_unique<CancelledGpsExchange>(); }, "GPS",
         "Communications halted"},
        {"the import's report", [] { return std::make_unique<ImportStoreTask>(); }, "Information",
         "6 new feature(s) imported"},
    };
    for (const Case& c : cases)
        for (Request request : {Request::Close, Request::NewStart}) {
            SCOPED_TRACE(std::string(c.name) + (request == Request::Close ? ", a close" : ", a new start"));
            std::unique_ptr<KeptTask> task = c.make();
            ViewWorld& world = task->World();
            ASSERT_TRUE(world.IsRunning());
            bool shown = false;
            bool wentWithTheProgram = false;
            std::optional<std::future<SingleInstance::Result>> start;
            const tarnwick::MessageBoxHook others = tarnwick::SetMessageBoxHook(nullptr);
            tarnwick::SetMessageBoxHook([&](const tarnwick::MessageBoxRequest& box) {
                if (box.caption != c.caption || box.text != c.text)
                    return others(box);
                shown = true;
                // The box as the user sees it, left up.
                QMessageBox real(QMessageBox::NoIcon, QString::fromStdString(box.caption),
                                 QString::fromStdString(box.text), QMessageBox::Ok);
                QTimer::singleShot(0, &real, [&] {
                    if (request == Request::Close) {
                        world.Frame().close();
                    } else {
                        start = StartNewStart(kWaitForIt);
                        WaitUntil([&] { return !world.Frame().isVisible(); }, 20000);
                    }
                    QTimer::singleShot(0, &real, [&] {
                        if (real.isVisible())
                            real.done(QMessageBox::Ok); // as its button, for the test to go on
                    });
                });
                real.exec();
                wentWithTheProgram = !world.Frame().isVisible();
                return tarnwick::MessageAnswer::Ok;
            });
            task->Run();
            tarnwick::SetMessageBoxHook(others);
            EXPECT_TRUE(shown);
            EXPECT_TRUE(wentWithTheProgram) << "the program stayed while the box was up";
            if (start)
                EXPECT_EQ(FinishNewStart(world, std::move(*start)), "took over");
            else
                EXPECT_FALSE(world.Frame().isVisible());
        }
}

} // namespace tasks_keep_the_program_test
