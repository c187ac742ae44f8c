// Page-sized off-screen bitmaps (7000 x 5000, 24-bit): create, copy and stretch,
// beside the same steps on a plain QImage; each reports its peak memory.
#include "foundation/DIBSection.h"

#include "GuiApplication.h"

#include <QPainter>
#include <benchmark/benchmark.h>
#include <fstream>
#include <string>

namespace {

// Each bitmap holds 7000 × 5000 × 3 = 105,000,000 bytes, about 100 MB, so the copy in each
// iteration brings the peak to roughly 200 MB plus the page.
constexpr int kWidth = 7000;
constexpr int kHeight = 5000;

// Peak resident memory since the last reset, in megabytes (Linux only; 0 elsewhere).
void ResetPeakMemory()
{
    // On Linux, writing 5 to clear_refs resets the high-water mark that VmHWM reports; where the
    // file cannot be opened the write does nothing.
    std::ofstream("/proc/self/clear_refs") << "5";
}

double PeakMemoryMB()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    // VmHWM is in kB, as in "VmHWM:  204800 kB": stod skips the spaces and stops at " kB", giving
    // 204800 / 1024 = 200 MB.
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stod(line.substr(6)) / 1024.0;
    return 0;
}

void FillPattern(QPainter& painter)
{
    painter.fillRect(QRect(0, 0, kWidth, kHeight), QColor(230, 220, 200));
    painter.setPen(QPen(Qt::blue, 9));
    // Fourteen 9-pixel blue lines, at x = 0, 500, …, 6500.
    for (int x = 0; x < kWidth; x += 500)
        painter.drawLine(x, 0, x, kHeight);
}

void BM_DIBSectionCreateCopyStretch(benchmark::State& state)
{
    EnsureGuiApplication();
    ResetPeakMemory();
    QImage page(1654, 1169, QImage::Format_RGB32);
    for (auto _ : state) {
        DIBSection dib;
        dib.Create(kWidth, kHeight, 24);
        QPainter into;
        if (dib.BeginPaint(into)) {
            FillPattern(into);
            into.end();
        }
        DIBSection copy(dib);
        QPainter out(&page);
        copy.StretchDraw(out, 0, 0, page.width(), page.height());
        out.end();
        benchmark::DoNotOptimize(page.constBits());
    }
    // Read after the loop, so it is the peak over all iterations since the reset above.
    state.counters["peak_MB"] = PeakMemoryMB();
}
BENCHMARK(BM_DIBSectionCreateCopyStretch)->Unit(benchmark::kMillisecond);

// The reference: the same steps on a plain top-down QImage.
void BM_QImageCreateCopyStretch(benchmark::State& state)
{
    EnsureGuiApplication();
    ResetPeakMemory();
    QImage page(1654, 1169, QImage::Format_RGB32);
    for (auto _ : state) {
        QImage image(kWidth, kHeight, QImage::Format_BGR888);
        // A new QImage holds uninitialised pixels, so it is filled first.
        image.fill(Qt::black);
        QPainter into(&image);
        FillPattern(into);
        into.end();
        QImage copy = image.copy();
        QPainter out(&page);
        out.setRenderHint(QPainter::SmoothPixmapTransform);
        out.drawImage(QRect(0, 0, page.width(), page.height()), copy);
        out.end();
        benchmark::DoNotOptimize(page.constBits());
    }
    state.counters["peak_MB"] = PeakMemoryMB();
}
BENCHMARK(BM_QImageCreateCopyStretch)->Unit(benchmark::kMillisecond);

} // namespace
