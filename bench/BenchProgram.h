// The whole program for view benchmarks: a program folder with one raster
// series of test-pattern segments, settings, documents and runtime folders
// of its own, the application started on them and its main window sized.
// A benchmark may put files into the world (a user-feature database) before
// the program starts.
#pragma once

#include "app/shell/MainFrame.h"
#include "app/shell/QuillonApp.h"
#include "app/view/QuillonView.h"
#include "geodata/tables/MemoryTable.h"
#include "platform/MessageBox.h"
#include "platform/NumericLocale.h"
#include "platform/UiThread.h"
#include "support/SeriesFolderWriter.h"
#include "support/SeriesTableWriter.h"
#include "support/SheetsTableWriter.h"
#include "support/TestPatternJpeg.h"

#include <unistd.h>

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace bench {

namespace fs = std::filesystem;

// The series: rows × columns segments of 400 pixels and 1 km, its north-west corner at (north, east).
inline constexpr int kProgramRows = 6;
inline constexpr int kProgramColumns = 10;
inline constexpr int kProgramSegmentPixels = 400;
inline constexpr int kProgramSegmentMetres = 1000;
inline constexpr int kProgramNorth = 5460000;
inline constexpr int kProgramEast = 1740000;

struct BenchProgram;

// The programs open now. Qt's per-thread data is gone once main returns, so a
// program kept in a static is closed by the benchmarks' main before then.
inline std::vector<BenchProgram*>& OpenPrograms()
{
    static std::vector<BenchProgram*> programs;
    return programs;
}

struct BenchProgram {
    fs::path root;
    std::unique_ptr<QApplication> application;
    std::unique_ptr<CQuillonApp> app;
    CQuillonView* view = nullptr;

    // beforeStart gets the world's root; the user's documents are root/home/Documents.
    BenchProgram(const std::string& name, QSize viewSize,
                 const std::function<void(const fs::path& root)>& beforeStart = {})
    {
        const char* base = std::getenv("TARNWICK_BENCH_DIR");
        root = (base ? fs::path(base) : fs::temp_directory_path()) / (name + "-" + std::to_string(getpid()));
        const fs::path program = root / "program";
        fs::create_directories(program);
        for (const char* folder : {"home", "config", "runtime", "data"})
            fs::create_directories(root / folder);
        fs::permissions(root / "runtime", fs::perms::owner_all);
        setenv("HOME", (root / "home").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
        setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
        setenv("XDG_RUNTIME_DIR", (root / "runtime").c_str(), 1);
        setenv("TARNWICK_DATA_DIR", program.c_str(), 1);
        setenv("QT_QPA_PLATFORM", "offscreen", 1);

        const SeriesFolderWriter writer(program / "Topo", ".jpg");
        for (int row = 0; row < kProgramRows; ++row)
            for (int column = 0; column < kProgramColumns; ++column)
                writer.Add(row * kProgramSegmentPixels, column * kProgramSegmentPixels,
                           MakeTestPatternJpeg(kProgramSegmentPixels, kProgramSegmentPixels, 90, 2));
        SeriesRow row;
        row.sSeriesName = "Topo";
        row.sSeriesPath = "Topo";
        row.fResolution = static_cast<double>(kProgramSegmentMetres) / kProgramSegmentPixels;
        row.fPixelsPerSegment = kProgramSegmentPixels;
        row.fNorthOrigin = kProgramNorth;
        row.fEastOrigin = kProgramEast;
        std::ofstream(program / "Series.dat", std::ios::binary) << SeriesTableBytes({row});
        std::ofstream(program / "Sheets.dat", std::ios::binary) << SheetsTableBytes({});
        if (beforeStart)
            beforeStart(root);

        static int argc = 1;
        static char appName[] = "bench";
        static char* argv[] = {appName, nullptr};
        application = std::make_unique<QApplication>(argc, argv);
        tarnwick::UseCNumericLocale();
        tarnwick::MarkUiThread();
        tarnwick::SetMessageBoxHook([](const tarnwick::MessageBoxRequest& request) {
            return tarnwick::DefaultAnswer(request.buttons);
        });
        app = std::make_unique<CQuillonApp>();
        app->InitInstance(QStringList{"tarnwick"});
        view = app->GetView();
        CMainFrame* frame = app->GetMainFrame();
        frame->showNormal();
        frame->resize(frame->size() + (viewSize - view->size()));
        QCoreApplication::processEvents();
        OpenPrograms().push_back(this);
    }
    ~BenchProgram() { Close(); }
    void Close()
    {
        if (!app)
            return;
        std::erase(OpenPrograms(), this);
        app->DestroyMainFrame();
        app->ExitInstance();
        app.reset();
        application.reset();
        std::error_code error;
        fs::remove_all(root, error);
    }
    BenchProgram(const BenchProgram&) = delete;
    BenchProgram& operator=(const BenchProgram&) = delete;

    std::string DatabasePath() const { return (root / "home" / "Documents" / "Tarnwick" / "UserFeatures.mdb").string(); }
};

// Serves the program's events until the map is shown with a "User features"
// table of the rows; false after the milliseconds.
inline bool WaitForTable(CQuillonView& view, int rows, int milliseconds = 300000)
{
    QElapsedTimer clock;
    clock.start();
    while (!(view.IsMapLoaded() && view.GetUserFeaturesTable().GetColumnCount() == 18 &&
             view.GetUserFeaturesTable().GetRowCount() == rows)) {
        if (clock.elapsed() > milliseconds)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

} // namespace bench

// The main of a benchmark program that keeps a BenchProgram.
#define TARNWICK_BENCH_PROGRAM_MAIN()                                                                              \
    int main(int argc, char** argv)                                                                                \
    {                                                                                                              \
        benchmark::Initialize(&argc, argv);                                                                        \
        benchmark::RunSpecifiedBenchmarks();                                                                       \
        while (!bench::OpenPrograms().empty())                                                                     \
            bench::OpenPrograms().back()->Close();                                                                 \
        benchmark::Shutdown();                                                                                     \
        return 0;                                                                                                  \
    }
