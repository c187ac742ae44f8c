// Track profiles and photos as the user waits for them: from "Track profiles"
// on a 100,000-point timed track to its first graph painted, beside the least
// any profile window must do (per graph, thin the track at 80 m and draw one
// polyline); and a 24-megapixel photo's first paint beside decoding it at the
// size shown.
#include "BenchProgram.h"

#include "editing/photos/PictureDialog.h"
#include "geodata/coords/Projections.h"
#include "geodata/features/UserFeature.h"
#include "geodata/features/UserFeatureTypes.h"
#include "tools/graphs/GraphWnd.h"
#include "tools/graphs/TrackProfileDialog.h"
#include "tools/graphs/TrackProfileTabCtrl.h"

#include <QGuiApplication>
#include <QImageReader>
#include <QPainter>
#include <QScreen>
#include <benchmark/benchmark.h>

#include <cmath>

namespace {

constexpr QSize kView(800, 600);
constexpr int kTrackPoints = 100000;
constexpr int kProfileGraphs = 5;
constexpr QSize kGraphSize(700, 500);

bench::BenchProgram& Program()
{
    static bench::BenchProgram program("tarnwick-track-profile-bench", kView);
    return program;
}

// A timed zigzag walk of 100,000 points 5 m apart, a second apart, climbing and falling.
CUserFeature* LongTrack()
{
    static CUserFeature* track = [] {
        auto* feature = new CUserFeature;
        feature->SetType(uftTrack);
        feature->SetName("Long walk");
        CGeoPath path(csNZTM);
        for (int i = 0; i < kTrackPoints; ++i) {
            const int leg = i / 400;
            const int along = i % 400;
            CGeoPoint point;
            point.SetFromGrid(1741000 + (leg % 2 ? 2000 - 5 * along : 5 * along), 5455000 + 20 * leg,
                              300 + int(200 * std::sin(i / 3000.0)), 45000 + i / 86400.0, csNZTM);
            path.AddPointInKind(point);
        }
        feature->SetPath(path);
        return feature;
    }();
    return track;
}

void ShowTrackProfilesToFirstPaint(benchmark::State& state)
{
    bench::BenchProgram& program = Program();
    CUserFeature* track = LongTrack();
    for (auto _ : state) {
        QWidget* window = program.view->ShowTrackProfiles({track});
        auto* dialog = static_cast<CTrackProfileDialog*>(window);
        dialog->resize(kGraphSize.width() + 20, kGraphSize.height() + 60);
        QWidget* shown = dialog->GetTabCtrl().currentWidget();
        benchmark::DoNotOptimize(shown->grab());
        state.PauseTiming();
        delete dialog;
        state.ResumeTiming();
    }
}
BENCHMARK(ShowTrackProfilesToFirstPaint)->Unit(benchmark::kMillisecond)->UseRealTime();

// The reference: per graph, thin the track and draw its points once.
void ThinAndDrawPerGraph(benchmark::State& state)
{
    Program();
    const CGeoPath& path = LongTrack()->GetPath();
    QImage image(kGraphSize, QImage::Format_RGB32);
    for (auto _ : state) {
        for (int graph = 0; graph < kProfileGraphs; ++graph) {
            std::unique_ptr<CGeoPath> thinned = path.Thin(80);
            QPolygon line;
            line.reserve(thinned->GetCount());
            for (int i = 0; i < thinned->GetCount(); ++i)
                line << QPoint(i * kGraphSize.width() / thinned->GetCount(), thinned->GetAt(i).altitude % 500);
            image.fill(Qt::white);
            QPainter painter(&image);
            painter.setPen(QPen(Qt::blue, 2));
            painter.drawPolyline(line);
        }
        benchmark::DoNotOptimize(image.bits());
    }
}
BENCHMARK(ThinAndDrawPerGraph)->Unit(benchmark::kMillisecond)->UseRealTime();

// A 6000 x 4000 photo, written once.
const std::string& BigPhoto()
{
    static const std::string path = [] {
        Program();
        const std::string file = (Program().root / "big.jpg").string();
        QImage image(6000, 4000, QImage::Format_RGB32);
        QPainter painter(&image);
        painter.fillRect(image.rect(), QLinearGradient(0, 0, 6000, 4000));
        for (int i = 0; i < 200; ++i)
            painter.fillRect(QRect(i * 30, (i * 97) % 4000, 25, 25), QColor::fromHsv(i % 360, 200, 200));
        painter.end();
        image.save(QString::fromStdString(file), "JPEG", 90);
        return file;
    }();
    return path;
}

void PhotoToFirstPaint(benchmark::State& state)
{
    const std::string& path = BigPhoto();
    for (auto _ : state) {
        auto* dialog = new CPictureDialog;
        dialog->SetFilePath(path);
        dialog->CreateAndShow(true);
        benchmark::DoNotOptimize(dialog->grab());
        state.PauseTiming();
        delete dialog;
        state.ResumeTiming();
    }
}
BENCHMARK(PhotoToFirstPaint)->Unit(benchmark::kMillisecond)->UseRealTime();

// The reference: the photo decoded at the size the window shows it.
void ScaledDecode(benchmark::State& state)
{
    const std::string& path = BigPhoto();
    const int screenWidth = QGuiApplication::primaryScreen()->geometry().width();
    for (auto _ : state) {
        QImageReader reader(QString::fromStdString(path));
        reader.setAutoTransform(true);
        reader.setScaledSize(CPictureDialog::DecodeSize(reader.size(), screenWidth));
        benchmark::DoNotOptimize(reader.read());
    }
}
BENCHMARK(ScaledDecode)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

TARNWICK_BENCH_PROGRAM_MAIN()
