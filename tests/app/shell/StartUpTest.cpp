// Start-up and shutdown in this process: damaged settings never stop the
// window, the command line's file, the first update's folders and options,
// the state written at exit before the name frees, and a start that loses
// to a running instance writes nothing over its settings.
#include "ShellFixture.h"

#include "app/shell/MainFrame.h"
#include "app/shell/QuillonDoc.h"
#include "app/view/QuillonView.h"
#include "foundation/AppStateData.h"
#include "foundation/ByteStream.h"
#include "foundation/DatabaseObject.h"
#include "foundation/DatabaseObjectCollection.h"
#include "foundation/ParameterStreamer.h"
#include "geodata/series/GammaTables.h"
#include "geodata/vector/PatternTiles.h"
#include "platform/CallQueue.h"
#include "platform/SettingsStore.h"
#include "support/MessageBoxRecorder.h"

#include <QEventLoop>
#include <QThread>
#include <QToolBar>
#include <QTimer>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <random>
#include <sys/stat.h>
#include <thread>

namespace start_up_test {

using namespace tarnwick;
namespace fs = std::filesystem;

namespace {

// Seeded with a fixed value, so each case gets the same garbage on every run; the seeds differ per
// case only so that no two fields share bytes. Each byte keeps the low 8 bits of one 32-bit draw.
std::vector<uint8_t> RandomBytes(size_t count, unsigned seed)
{
    std::mt19937 generator(seed);
    std::vector<uint8_t> bytes(count);
    for (uint8_t& byte : bytes)
        byte = static_cast<uint8_t>(generator());
    return bytes;
}

// A state blob holding one record, as the program writes it.
std::vector<uint8_t> StateWith(const std::string& name, const std::string& value)
{
    // Builds one state record the way the program stores it: the value's bytes go into a stream
    // filed under the name, and the whole state is saved into a second stream whose buffer is
    // copied out. Callers use the result as a sound blob to cut, and as another instance's records
    // to compare against.
    CAppStateData state;
    CByteStream record;
    record.Write(value.data(), static_cast<int32_t>(value.size()));
    state.SetStream(name, record);
    CByteStream blob;
    state.Save(blob);
    return std::vector<uint8_t>(blob.GetData(), blob.GetData() + blob.GetSize());
}

// The options the state blob in the settings file holds.
CQuillonOptions StoredOptions()
{
    // An absent or empty setting leaves the blob empty, so Load finds no records and the defaults
    // of CQuillonOptions come back.
    std::vector<uint8_t> bytes = ReadSettingsBytes("TarnwickData");
    CByteStream blob;
    if (!bytes.empty())
        blob.Write(bytes.data(), static_cast<int32_t>(bytes.size()));
    // The position goes back to the start so that Load reads the bytes Write has just put in.
    blob.SetPosition(0);
    CAppStateData state;
    state.Load(blob);
    CQuillonOptions options;
    // Options are read only when the state holds an "Options" record; otherwise the
    // default-constructed options are returned as they are.
    if (CByteStream* record = state.GetStream("Options")) {
        record->SetPosition(0);
        options.Load(*record);
    }
    return options;
}

void StoreOptions(const std::function<void(CQuillonOptions&)>& change)
{
    // Starts from default options, lets the caller change fields, then writes a state blob holding
    // just this one record. Whatever TarnwickData held before is replaced whole, so each case
    // starts from known options.
    CQuillonOptions options;
    change(options);
    CByteStream record;
    options.Save(record);
    CAppStateData state;
    state.SetStream("Options", record);
    CByteStream blob;
    state.Save(blob);
    WriteSettingsBytes("TarnwickData", blob.GetData(), static_cast<size_t>(blob.GetSize()));
}

} // namespace

TEST(StartUp, DamagedSettingsNeverStopTheWindow)
{
    // A sound blob with a 300-byte record. The first case keeps only its first 150 bytes, which
    // gives a blob cut inside that record.
    std::vector<uint8_t> sound = StateWith("QuillonView", std::string(300, 'v'));
    struct Case {
        const char* name;
        const char* value;
        const char* group;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"state blob cut", "TarnwickData", "Settings", std::vector<uint8_t>(sound.begin(), sound.begin() + 150)},
        {"state blob random", "TarnwickData", "Settings", RandomBytes(4000, 1)},
        {"font random", "Font", "Settings", RandomBytes(300, 2)},
        {"placement random", "QuillonMainForm", "Settings", RandomBytes(200, 3)},
        {"tool-bar state random", "ToolBars", "Settings", RandomBytes(500, 4)},
        {"tool-bar state empty", "ToolBars", "Settings", {}},
    };
    // Each case gets its own ShellEnvironment, so one case's damaged value never reaches the next
    // case's start.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ShellEnvironment world;
        ASSERT_TRUE(WriteSettingsBytes(c.value, c.bytes.data(), c.bytes.size(), c.group));
        MessageBoxRecorder boxes;
        bool started = false;
        // started tells whether the start went on to a window. It is asserted so that the frame is
        // never used after a start that ended.
        auto app = StartShell({"tarnwick"}, &started);
        ASSERT_TRUE(started);
        CMainFrame* frame = app->GetMainFrame();
        EXPECT_TRUE(frame->isVisible());
        // The expected toolbar visibility and face name are the values the program falls back to
        // when the stored font, placement or toolbar state cannot be read.
        EXPECT_TRUE(frame->GetMainToolBar()->isVisible());
        EXPECT_FALSE(frame->GetDrawToolBar()->isVisible());
        EXPECT_STREQ(frame->GetUiFont().faceName, "Verdana");
        EXPECT_EQ(boxes.Count(), 0u);
        EXPECT_TRUE(StopShell(*app));
        // What the run keeps is written back whole.
        EXPECT_FALSE(ReadSettingsBytes("TarnwickData").empty());
        EXPECT_FALSE(ReadSettingsBytes(CMainFrame::kFontRecord).empty());
        // The database folder stored at exit is the default one under Documents, even when the
        // state blob it came from was damaged.
        EXPECT_EQ(std::string(StoredOptions().DatabasePath), world.Documents() + "/Tarnwick");
    }
}

TEST(StartUp, NoDataFolderStillStarts)
{
    ShellEnvironment world;
    // Points the data folder at a path under the root that is never created; the last argument 1
    // makes it replace any value already set.
    setenv("TARNWICK_DATA_DIR", (world.Root() / "nowhere").c_str(), 1);
    MessageBoxRecorder boxes;
    bool started = false;
    auto app = StartShell({"tarnwick"}, &started);
    ASSERT_TRUE(started);
    EXPECT_TRUE(app->GetMainFrame()->isVisible());
    EXPECT_EQ(boxes.Count(), 0u);
    EXPECT_TRUE(StopShell(*app));
}

TEST(StartUp, CommandLineFileIsTheDocumentsPathOrEndsTheStart)
{
    ShellEnvironment world;
    // The name contains spaces. The third case below splits this path on spaces into several
    // arguments and still expects the whole path as the document's path name, so the start joins
    // the pieces back together.
    std::string hut = (world.Root() / "Huts of the Tararua.gpx").string();
    std::ofstream(hut) << "<gpx/>";
    std::string unreadable = (world.Root() / "locked.gpx").string();
    std::ofstream(unreadable) << "<gpx/>";
    ::chmod(unreadable.c_str(), 0);
    const bool root = ::geteuid() == 0; // root reads any file

    struct Case {
        QStringList arguments;
        bool starts;
        std::string path;   // the document's path name
        std::string reason; // in the message when the start ends
        bool hidden = false;
    } cases[] = {
        {{"tarnwick"}, true, "", ""},
        {{"tarnwick", "/HiddenSeries"}, true, "", "", true},
        {QStringList{"tarnwick", "/HiddenSeries"} + QString::fromStdString(hut).split(' '), true, hut, "", true},
        {{"tarnwick", QString::fromStdString((world.Root() / "missing.gpx").string())}, false, "",
         "No such file or directory"},
        {{"tarnwick", QString::fromStdString(world.Root().string())}, false, "", "Is a directory"},
        {{"tarnwick", QString::fromStdString(unreadable)}, root, root ? unreadable : "",
         root ? "" : "Permission denied"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        MessageBoxRecorder boxes;
        bool started = false;
        auto app = StartShell(c.arguments, &started);
        EXPECT_EQ(started, c.starts);
        // /HiddenSeries sets the option whether the start goes on or ends.
        EXPECT_EQ(app->ShowHiddenSeries(), c.hidden);
        if (started) {
            EXPECT_EQ(std::string(app->GetDocument()->GetPathName()), c.path);
            EXPECT_EQ(boxes.Count(), 0u);
            EXPECT_TRUE(StopShell(*app));
            continue;
        }
        // A start that ends shows one "Error" box naming the file and the system's reason, and
        // opens no frame. The app is still torn down through DestroyMainFrame and ExitInstance,
        // just as after a normal run.
        EXPECT_EQ(app->GetMainFrame(), nullptr);
        ASSERT_EQ(boxes.Count(), 1u);
        EXPECT_EQ(boxes.Requests()[0].caption, "Error");
        EXPECT_NE(boxes.Requests()[0].text.find(c.arguments.back().toStdString()), std::string::npos);
        EXPECT_NE(boxes.Requests()[0].text.find(c.reason), std::string::npos) << boxes.Requests()[0].text;
        app->DestroyMainFrame();
        app->ExitInstance();
    }
}

TEST(StartUp, FirstUpdateChoosesTheFoldersAndStoresTheOptions)
{
    // "/" plus 259 letters is 260 characters. Adding "x" gives 261 characters, which is dropped;
    // substr(0, 259) gives 259 characters, which is kept.
    const std::string longPath = "/" + std::string(259, 'm');
    struct Case {
        const char* name;
        const char* databasePath; // the option before the start
        const char* mapPath;
        std::optional<std::string> autoLoadPath;
        bool invalidMessage;
        std::string expectedMapPath;
    } cases[] = {
        {"first start", "", "", std::nullopt, false, ""},
        {"machine's maps folder", "", "", "/srv/maps", false, "/srv/maps"},
        {"own maps folder wins", "", "/home/kiri/maps", "/srv/maps", false, "/home/kiri/maps"},
        {"machine's folder too long", "", "", longPath + "x", false, ""},
        {"machine's folder at the limit", "", "", longPath.substr(0, 259), false, longPath.substr(0, 259)},
        {"relative database folder", "Tarnwick data", "", std::nullopt, true, ""},
        {"database folder below a file", "@file/sub", "", std::nullopt, true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ShellEnvironment world;
        std::string databasePath = c.databasePath;
        // "@file" stands for a regular file created under the root. The 5-character marker is
        // replaced by that file's path, so the database folder lies below a file and can never
        // become a directory.
        if (databasePath.rfind("@file", 0) == 0) {
            std::ofstream(world.Root() / "file") << "x";
            databasePath = (world.Root() / "file").string() + databasePath.substr(5);
        }
        StoreOptions([&](CQuillonOptions& options) {
            options.DatabasePath = databasePath;
            options.MapPath = c.mapPath;
        });
        // The machine-wide AutoLoadPath is written in the "Machine" group only for cases that give
        // one.
        if (c.autoLoadPath) {
            ASSERT_TRUE(WriteSettingsText("AutoLoadPath", *c.autoLoadPath, "Machine"));
        }
        MessageBoxRecorder boxes;
        auto app = StartShell();
        CQuillonView* view = app->GetView();
        ASSERT_NE(view, nullptr);
        EXPECT_FALSE(view->IsInitialising());
        EXPECT_EQ(view->GetZoomIndex(), 3);
        std::string defaultFolder = world.Documents() + "/Tarnwick";
        // Every case ends with the default database folder, and that folder is created. A relative
        // folder, or one below a file, is replaced and reported in a "Tarnwick" box; an empty one
        // is replaced without a box.
        EXPECT_EQ(std::string(view->GetOptions().DatabasePath), defaultFolder);
        EXPECT_TRUE(fs::is_directory(defaultFolder));
        // The user's own MapPath wins over the machine's AutoLoadPath. The machine's path is taken
        // only when the user's is empty and its length is within the limit.
        EXPECT_EQ(std::string(view->GetOptions().MapPath), c.expectedMapPath);
        if (c.invalidMessage) {
            ASSERT_EQ(boxes.Count(), 1u);
            EXPECT_EQ(boxes.Requests()[0].text, "Invalid user feature database path. Setting to default path. Check "
                                                "Database path in File/Options.");
            EXPECT_EQ(boxes.Requests()[0].caption, "Tarnwick");
        } else {
            EXPECT_EQ(boxes.Count(), 0u);
        }
        EXPECT_TRUE(StopShell(*app));
        // The options reach the settings file at exit.
        EXPECT_EQ(std::string(StoredOptions().DatabasePath), defaultFolder);
        EXPECT_EQ(std::string(StoredOptions().MapPath), c.expectedMapPath);
    }
}

TEST(StartUp, FirstUpdateBuildsTheColourTablesFromTheGammaOption)
{
    // A gamma of 0 is expected to leave the screen table as identity, and 100 to change it. Each
    // value gets a fresh world, so the option stored for one start never reaches the other.
    for (int gamma : {100, 0}) {
        SCOPED_TRACE(gamma);
        ShellEnvironment world;
        StoreOptions([&](CQuillonOptions& options) { options.Gamma = gamma; });
        auto app = StartShell();
        EXPECT_EQ(ScreenGammaIsIdentity(), gamma == 0);
        EXPECT_EQ(ScreenGammaTable()[64], gamma == 0 ? 64 : 128);
        EXPECT_TRUE(StopShell(*app));
    }
}

TEST(StartUp, ExitWritesTheStateThenFreesTheName)
{
    ShellEnvironment world;
    auto app = StartShell();
    // Making a tile gives ExitInstance something to free; the check after exit shows the tiles are
    // released.
    PatternTile(13); // a vector map drew a pattern fill
    ASSERT_GT(PatternTilesMade(), 0);
    EXPECT_TRUE(app->GetSingleInstance().IsServing());
    // The single-instance name shows as an entry under the runtime folder for as long as the app
    // serves it.
    EXPECT_TRUE(fs::exists(world.Runtime() + "/Quillon"));
    EXPECT_TRUE(ReadSettingsBytes("TarnwickData").empty()); // kept in memory during the run
    ASSERT_TRUE(app->GetMainFrame()->close());
    app->DestroyMainFrame();
    EXPECT_TRUE(app->GetSingleInstance().IsServing()); // the view's records are not yet on disk
    // After ExitInstance the state blob is on disk, the tiles are gone, the name is no longer
    // served and its runtime entry is removed.
    app->ExitInstance();
    EXPECT_EQ(PatternTilesMade(), 0);
    EXPECT_FALSE(ReadSettingsBytes("TarnwickData").empty());
    EXPECT_FALSE(app->GetSingleInstance().IsServing());
    EXPECT_FALSE(fs::exists(world.Runtime() + "/Quillon"));
}

// A start that loses to a running instance says why and writes nothing over
// its settings: one busy with work it must not cut off (a GPS transfer)
// refuses every request to close, and is said to be busy; one that serves no
// events the whole time the start waits is not answered, and the start says
// that its stop attempt failed. Either keeps running and answers later
// requests; the withdrawn request of the start that gave up is never carried out.
TEST(StartUp, StartThatLosesToARunningInstanceWritesNoSettings)
{
    struct Case {
        const char* name;
        bool answers; // else it serves no events until the start has ended
        const char* text;
        const char* caption;
        MessageIcon icon;
    } cases[] = {
        {"busy, refusing", true,
         "Tarnwick is already running and busy: it is importing, printing, copying map images or exchanging "
         "data with a GPS.\nIt was left running. Start Tarnwick again once that has finished.",
         "Tarnwick", MessageIcon::Warning},
        {"serving no events", false,
         "Tarnwick already running and stop attempt failed.\nUse task manager to stop other instance or reboot",
         "Error", MessageIcon::Error},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ShellEnvironment world;
        std::vector<uint8_t> theirs = StateWith("QuillonView", "the running instance's records");
        ASSERT_TRUE(WriteSettingsBytes("TarnwickData", theirs.data(), theirs.size()));

        // serving is set once the thread owns the name, and stop ends its loop. stalled makes the
        // timer slot spin so that the loop serves nothing. inStall shows the spin has begun, and
        // asked counts the close requests the handler was given.
        std::atomic<bool> serving{false}, stop{false}, stalled{!c.answers}, inStall{false};
        std::atomic<int> asked{0};
        QThread* running = QThread::create([&] {
            SingleInstance instance;
            // The close handler counts the request and then refuses it: the comma expression
            // increments asked and yields false. No second handler is set.
            instance.SetHandlers([&] { return ++asked, false; }, {});
            serving = instance.Acquire(QuickTiming()) == SingleInstance::Result::Acquired;
            QEventLoop loop;
            QTimer poll;
            // While stalled is set, this slot never returns, so the thread's event loop handles
            // nothing. Once stalled is cleared, each tick checks stop.
            QObject::connect(&poll, &QTimer::timeout, [&] {
                while (stalled) {
                    inStall = true;
                    QThread::msleep(2);
                }
                if (stop)
                    loop.quit();
            });
            poll.start(10);
            loop.exec();
        });
        running->start();
        // Waits until the instance owns the name and, in the stalling case, until it is inside the
        // spin. Without this wait the start could meet an instance that still answers.
        while (!serving || (stalled && !inStall))
            QThread::msleep(5);

        MessageBoxRecorder boxes;
        // started begins as true, so the check below shows that StartShell set it to false.
        bool started = true;
        auto app = StartShell({"tarnwick"}, &started);
        // The stall is lifted only after the start has given up, so any request that start
        // withdrew would arrive now if it were still queued.
        stalled = false;
        EXPECT_FALSE(started);
        EXPECT_EQ(app->GetMainFrame(), nullptr);
        ASSERT_EQ(boxes.Count(), 1u);
        EXPECT_EQ(boxes.Requests()[0].text, c.text);
        EXPECT_EQ(boxes.Requests()[0].caption, c.caption);
        EXPECT_EQ(boxes.Requests()[0].icon, c.icon);
        EXPECT_TRUE(boxes.Requests()[0].topmost);
        app->DestroyMainFrame();
        app->ExitInstance();
        // The settings are byte for byte the running instance's records, so the losing start wrote
        // nothing at exit.
        EXPECT_EQ(ReadSettingsBytes("TarnwickData"), theirs);
        // The running instance still answers, and refuses.
        EXPECT_EQ(SingleInstance::SendClose(), InstanceAnswer::Refused);
        // When the instance answers, it has refused both the start's request and this one. When it
        // was stalled, only this request reached it, because the start's withdrawn request was
        // dropped.
        if (c.answers)
            EXPECT_GE(asked.load(), 2);
        else
            EXPECT_EQ(asked.load(), 1) << "the request withdrawn was carried out";
        // Setting stop lets the next timer tick quit the loop; wait then returns before the thread
        // object is deleted.
        stop = true;
        running->wait();
        delete running;
    }
}

TEST(StartUp, ViewRunsCallsOfOtherThreadsOnTheUiThread)
{
    ShellEnvironment world;
    auto app = StartShell();
    CQuillonDoc* document = app->GetDocument();
    // Only the object with id 7 is placed in the cache. Id 8 exists nowhere, so it must stay
    // unresolved.
    auto* cached = new CDatabaseObject;
    cached->SetId(7);
    cached->SetName("Mt Holdsworth");
    document->AddToCache(cached);

    // A worker's load runs on the UI thread while the UI thread waits for the worker.
    CDatabaseObjectCollection collection(&CDatabaseObject::ClassInfo, document);
    collection.AddIds({7, 8});
    std::thread::id loadedOn;
    std::atomic<bool> done{false};
    int answer = -1;
    std::thread worker([&] {
        // SendToView runs the lambda on the UI thread and hands back its int result; loadedOn
        // records which thread ran it. The worker then calls LoadCollection directly, which also
        // has to reach the UI thread.
        answer = app->SendToView([&](CQuillonView& view) {
            loadedOn = std::this_thread::get_id();
            return view.OnLoadCollection(&collection);
        });
        document->LoadCollection(&collection);
        done = true;
        // Wakes the UI thread so that WaitServingCalls checks done again rather than sleeping on.
        WakeUiThread();
    });
    // The UI thread serves queued calls until the worker finishes. Joining right away would leave
    // the worker waiting on a thread that never serves its call.
    WaitServingCalls([&] { return done.load(); });
    worker.join();
    EXPECT_EQ(answer, 0);
    EXPECT_EQ(loadedOn, std::this_thread::get_id());
    ASSERT_NE(collection.GetEntry(0).object, nullptr);
    EXPECT_EQ(collection.GetEntry(0).object->GetName(), "Mt Holdsworth");
    EXPECT_EQ(collection.GetEntry(1).object, nullptr); // an id nobody has stays unresolved
    collection.RemoveAll(); // the cache keeps the object until the document goes
    EXPECT_TRUE(StopShell(*app));
}

} // namespace start_up_test
