// The overview window's paint after its marker moved (what every move of the
// map costs it): the region the move invalidates painted by the window into
// an image, beside one QPainter::drawImage of a picture of the window's size
// (goal: at most 1.5 ×). For information, the same move repainted through
// Qt's backing store and flushed to the (offscreen) window.
#include "GuiApplication.h"
#include "app/windows/OverviewDialog.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QEvent>
#include <QImage>
#include <QPainter>
#include <QRegion>
#include <QWindow>

namespace {

const QSize kWindow(208, 300);

// Counts the paints a widget receives, so that a run shows they happened.
class PaintCounter : public QObject {
public:
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        paints += event->type() == QEvent::Paint;
        return false;
    }
};

QImage Picture()
{
    QImage picture(520, 750, QImage::Format_RGB32);
    picture.fill(QColor(0xA8, 0xD0, 0xF0));
    QPainter painter(&picture);
    painter.setBrush(QColor(0xE8, 0xF0, 0xD0));
    painter.drawEllipse(QRect(150, 100, 250, 500));
    return picture;
}

// The window shown and exposed, with its picture, and a counter of its paints.
struct Overview {
    Overview()
    {
        window.resize(kWindow);
        window.SetMap(Picture());
        window.show();
        while (!window.windowHandle() || !window.windowHandle()->isExposed())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        window.repaint();
        window.installEventFilter(&counter);
    }
    // Moves the marker between two places a few pixels apart, as the map moves;
    // the region the move invalidated.
    QRegion Move()
    {
        const int margin = COverviewDialog::kRepaintMargin;
        QRegion dirty;
        if (const auto old = window.GetMarkerRect())
            dirty += old->adjusted(-margin, -margin, margin, margin);
        window.ShowPosition(flip ? 6000000 : 6020000, flip ? 2650000 : 2670000);
        dirty += window.GetMarkerRect()->adjusted(-margin, -margin, margin, margin);
        flip = !flip;
        return dirty;
    }
    // The application exists before the window.
    struct Application {
        Application() { EnsureWidgetApplication(); }
    } application;
    COverviewDialog window;
    PaintCounter counter;
    bool flip = false;
};

void BM_OverviewPaintAfterAMarkerMove(benchmark::State& state)
{
    Overview overview;
    QImage target(kWindow, QImage::Format_RGB32);
    for (auto _ : state) {
        const QRegion dirty = overview.Move();
        overview.window.render(&target, dirty.boundingRect().topLeft(), dirty);
        benchmark::DoNotOptimize(target.constBits());
    }
    state.counters["paints_per_move"] =
        benchmark::Counter(overview.counter.paints, benchmark::Counter::kAvgIterations);
}

void BM_OverviewRepaintThroughTheBackingStore(benchmark::State& state)
{
    Overview overview;
    for (auto _ : state) {
        overview.Move();
        overview.window.repaint();
    }
    state.counters["paints_per_move"] =
        benchmark::Counter(overview.counter.paints, benchmark::Counter::kAvgIterations);
}

void BM_DrawImageOfTheWindowsSize(benchmark::State& state)
{
    EnsureGuiApplication();
    const QImage picture = Picture().scaled(kWindow).convertToFormat(QImage::Format_RGB32);
    QImage target(kWindow, QImage::Format_RGB32);
    for (auto _ : state) {
        QPainter painter(&target);
        painter.drawImage(0, 0, picture);
        benchmark::DoNotOptimize(target.constBits());
    }
}

} // namespace

BENCHMARK(BM_OverviewPaintAfterAMarkerMove);
BENCHMARK(BM_DrawImageOfTheWindowsSize);
BENCHMARK(BM_OverviewRepaintThroughTheBackingStore);
