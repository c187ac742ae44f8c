// Start-up as the user waits for it: a child process, from its start to the
// first paint of the whole sample New Zealand map, beside the same program
// started on an empty program folder, whose first paint is white. The child
// is this program run with "--child": the application object, main window
// and view of the real program on the offscreen platform, which reports the
// paint and ends. The sample data is the build's (share/tarnwick beside the
// bin folder), or the folder named by TARNWICK_SAMPLE_DATA_DIR.
#include "app/shell/QuillonApp.h"
#include "app/view/QuillonView.h"
#include "foundation/Utilities.h"
#include "platform/NumericLocale.h"
#include "platform/UiThread.h"
#include "render/BaseQuillonViewPort.h"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QApplication>
#include <QMetaObject>
#include <QProcess>
#include <QProcessEnvironment>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {

constexpr const char* kChildSwitch = "--child";
constexpr int kChildMs = 60000;

// ---- The child ----

// Reports the view's first paint that shows what there is to show: the
// whole map once one is loaded, white when there is none.
class FirstPaintWatch : public QObject {
public:
    explicit FirstPaintWatch(CQuillonView* view) : m_view(view) { view->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_view && event->type() == QEvent::Paint)
            QMetaObject::invokeMethod(this, [this] { Check(); }, Qt::QueuedConnection);
        return false;
    }

private:
    void Check()
    {
        const char* shown = nullptr;
        if (!m_view->IsMapLoaded() && !m_view->IsInitialising())
            shown = "WHITE";
        else if (m_view->IsMapReady() && m_view->GetViewPort() && !m_view->GetViewPort()->GetViewRect().isEmpty() &&
                 m_view->GetBackBuffer().GetInvalidRegion().isEmpty())
            shown = "MAP";
        if (!shown || m_reported)
            return;
        m_reported = true;
        std::printf("PAINTED %s\n", shown);
        std::fflush(stdout);
        QCoreApplication::exit(0);
    }

    CQuillonView* m_view;
    bool m_reported = false;
};

int RunChild(int argc, char** argv)
{
    QApplication application(argc, argv);
    tarnwick::UseCNumericLocale();
    tarnwick::MarkUiThread();
    CQuillonApp app;
    if (!app.InitInstance(QStringList{"tarnwick"}))
        return 2;
    FirstPaintWatch watch(app.GetView());
    const int code = QApplication::exec();
    app.DestroyMainFrame();
    app.ExitInstance();
    return code;
}

// ---- The benchmarks ----

std::string SampleDataFolder()
{
    if (const char* folder = std::getenv("TARNWICK_SAMPLE_DATA_DIR"))
        return folder;
    return (fs::path(std::string(GetProgramPath())).parent_path().parent_path() / "share" / "tarnwick").string();
}

struct ChildWorld {
    fs::path root;
    ChildWorld()
    {
        root = fs::temp_directory_path() / ("tarnwick-start-bench-" + std::to_string(getpid()));
        for (const char* folder : {"home", "config", "runtime", "data", "empty-program"})
            fs::create_directories(root / folder);
        fs::permissions(root / "runtime", fs::perms::owner_all);
    }
    ~ChildWorld()
    {
        std::error_code error;
        fs::remove_all(root, error);
    }
};

ChildWorld& World()
{
    static ChildWorld world;
    return world;
}

// Seconds from the child's start to its report of the first paint; negative on a failure.
double TimeToFirstPaint(const std::string& programFolder, const char* expected, std::string& output)
{
    const fs::path& root = World().root;
    QProcessEnvironment variables = QProcessEnvironment::systemEnvironment();
    variables.insert("HOME", QString::fromStdString((root / "home").string()));
    variables.insert("XDG_CONFIG_HOME", QString::fromStdString((root / "config").string()));
    variables.insert("XDG_DATA_HOME", QString::fromStdString((root / "data").string()));
    variables.insert("XDG_RUNTIME_DIR", QString::fromStdString((root / "runtime").string()));
    variables.insert("TARNWICK_DATA_DIR", QString::fromStdString(programFolder));
    variables.insert("QT_QPA_PLATFORM", "offscreen");
    QProcess child;
    child.setProcessEnvironment(variables);
    child.setProcessChannelMode(QProcess::MergedChannels);
    const auto start = std::chrono::steady_clock::now();
    child.start(QString::fromStdString(std::string(GetProgramPath())), {kChildSwitch});
    QByteArray read;
    double seconds = -1;
    while (child.waitForReadyRead(kChildMs)) {
        read += child.readAll();
        if (read.contains("PAINTED")) {
            seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            break;
        }
    }
    child.waitForFinished(kChildMs);
    read += child.readAll();
    output = read.toStdString();
    if (!read.contains(QByteArray("PAINTED ") + expected))
        return -1;
    return seconds;
}

double g_mapSeconds = 0;
double g_whiteSeconds = 0;

void Measure(benchmark::State& state, const std::string& folder, const char* expected, double& mean)
{
    double total = 0;
    for (auto _ : state) {
        std::string output;
        const double seconds = TimeToFirstPaint(folder, expected, output);
        if (seconds < 0) {
            state.SkipWithError(("no first paint of " + std::string(expected) + ": " + output).c_str());
            break;
        }
        state.SetIterationTime(seconds);
        total += seconds;
    }
    if (state.iterations() > 0)
        mean = total / static_cast<double>(state.iterations());
}

void StartToFirstPaintOfTheSampleMap(benchmark::State& state)
{
    const std::string folder = SampleDataFolder();
    if (!fs::is_regular_file(folder + "/Series.dat")) {
        state.SkipWithError(("no sample data in " + folder).c_str());
        return;
    }
    Measure(state, folder, "MAP", g_mapSeconds);
}
BENCHMARK(StartToFirstPaintOfTheSampleMap)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

void StartToFirstPaintWithoutMaps(benchmark::State& state)
{
    Measure(state, (World().root / "empty-program").string(), "WHITE", g_whiteSeconds);
}
BENCHMARK(StartToFirstPaintWithoutMaps)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

// The ratio (at most 1.5 is the aim) from starts taken in turns, a white one
// and then a map one, so that a change of the machine's load between them
// weighs on both alike; the two means above are beside it.
void StartUpRatio(benchmark::State& state)
{
    const std::string folder = SampleDataFolder();
    const std::string empty = (World().root / "empty-program").string();
    double map = 0;
    double white = 0;
    for (auto _ : state) {
        std::string output;
        const double whiteSeconds = TimeToFirstPaint(empty, "WHITE", output);
        const double mapSeconds = TimeToFirstPaint(folder, "MAP", output);
        if (whiteSeconds < 0 || mapSeconds < 0) {
            state.SkipWithError(("no first paint: " + output).c_str());
            break;
        }
        white += whiteSeconds;
        map += mapSeconds;
        state.SetIterationTime(whiteSeconds + mapSeconds);
    }
    state.counters["map/white"] = white > 0 ? map / white : 0;
    state.counters["separate runs map/white"] = g_whiteSeconds > 0 ? g_mapSeconds / g_whiteSeconds : 0;
}
BENCHMARK(StartUpRatio)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && std::string(argv[1]) == kChildSwitch)
        return RunChild(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
