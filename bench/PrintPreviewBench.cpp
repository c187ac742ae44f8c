// Print previews: opening a preview of an A4 portrait page at 1:50,000 (600
// dpi, 10 mm margins) 800 pixels wide and its first paint, beside the map
// viewport painting as many pixels of the same series at the same scale into
// a back buffer (goal: at most 1.5 times); and "Save high quality" of that
// page (the page drawn at 600 dpi into an image, written as BMP) beside
// printing the page to PDF (goal: at most 1.5 times), with the growth of the
// peak resident memory beside one page image and 64 MB.
#include "GuiApplication.h"
#include "PeakMemory.h"
#include "RasterBenchSeries.h"

#include "foundation/Printer.h"
#include "foundation/QuillonOptions.h"
#include "platform/FileChooser.h"
#include "render/BackBufferWindow.h"
#include "render/PrintPage.h"
#include "render/QuillonViewPort.h"
#include "tools/print/PrintPreviewDialog.h"

#include <benchmark/benchmark.h>

#include <QPageSize>

#include <fstream>
#include <memory>
#include <optional>
#include <string>

namespace {

constexpr int kRows = 18;
constexpr int kColumns = 24;
constexpr int kNorth = 6000000;
constexpr int kEast = 1000000;
const CGroundPoint kCentre{kNorth - 9000, kEast + 12000};
constexpr int kPreviewWidth = 800;

bench::RasterBenchSeries& Series()
{
    EnsureWidgetApplication();
    static bench::RasterBenchSeries series("tarnwick-preview-bench", kRows, kColumns, kNorth, kEast,
                                           "Bench attribution");
    return series;
}

CQuillonOptions& Options()
{
    static CQuillonOptions options;
    return options;
}

// The map printer on A4 portrait at 600 dpi writing to the file, and the page viewport.
struct Page {
    CPrinter printer;
    std::unique_ptr<CQuillonViewPort> viewport;

    explicit Page(const std::string& pdf)
    {
        printer.SetOutputFile(pdf);
        printer.SetFaceName("DejaVu Sans");
        PrinterDriverSettings a4;
        a4.pageSizeId = QPageSize::A4;
        a4.resolution = 600;
        printer.SetDevMode(&a4);
        printer.Open();
        tarnwick::MapPageRequest request;
        request.seriesScale = Series().series->fScale;
        request.gridX = request.gridY = 1000;
        request.centre = kCentre;
        request.attribution = Series().series->GetCopyright();
        const auto page = tarnwick::ComputeMapPage(tarnwick::PrinterPageMetrics::Of(printer), request,
                                                   [](int, int) { return CStringX("Bench sheet"); });
        if (!page)
            return;
        viewport = std::make_unique<CQuillonViewPort>(Series().series.get(), nullptr);
        viewport->SetOptions(&Options());
        tarnwick::SetUpPageViewport(*viewport, *page, printer);
        viewport->SetDetailLevel(2);
        viewport->SetZoomPercent(100);
    }
};

std::string File(const char* name)
{
    return (Series().folder / name).string();
}

void OpenPreviewAndPaint(benchmark::State& state)
{
    Page page(File("preview.pdf"));
    if (!page.viewport) {
        state.SkipWithError("no page");
        return;
    }
    int height = 0;
    auto open = [&] {
        CPrintPreviewDialog preview;
        preview.setAttribute(Qt::WA_DeleteOnClose, false);
        preview.SetPrinter(&page.printer);
        preview.resize(kPreviewWidth, kPreviewWidth);
        preview.SetViewPort(*page.viewport);
        const QImage painted = preview.grab().toImage();
        height = painted.height();
        benchmark::DoNotOptimize(painted.constBits());
    };
    open();
    for (auto _ : state)
        open();
    state.counters["pixels_M"] = kPreviewWidth * static_cast<double>(height) / 1e6;
}
BENCHMARK(OpenPreviewAndPaint)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// The map viewport painting as many pixels at the preview's scale.
void MapViewSamePixels(benchmark::State& state)
{
    Page page(File("screen.pdf"));
    if (!page.viewport) {
        state.SkipWithError("no page");
        return;
    }
    const QRect rect = page.viewport->GetViewRect();
    const QSize size(kPreviewWidth, kPreviewWidth * rect.height() / rect.width());
    const double factor = double(kPreviewWidth) / rect.width();
    auto draw = [&] {
        tarnwick::BackBufferWindow window(size);
        CQuillonViewPort viewport(Series().series.get(), &window);
        viewport.SetOptions(&Options());
        viewport.SetViewRect(QRect(QPoint(0, 0), size));
        viewport.SetScales(page.viewport->GetXScale() * factor, page.viewport->GetYScale() * factor);
        viewport.SetCenter(kCentre.north, kCentre.east);
        viewport.SetPreview(true);
        window.Redraw(viewport);
    };
    draw();
    for (auto _ : state)
        draw();
    state.counters["pixels_M"] = size.width() * static_cast<double>(size.height()) / 1e6;
}
BENCHMARK(MapViewSamePixels)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void SaveHighQuality(benchmark::State& state)
{
    Page page(File("save.pdf"));
    if (!page.viewport) {
        state.SkipWithError("no page");
        return;
    }
    CPrintPreviewDialog preview;
    preview.setAttribute(Qt::WA_DeleteOnClose, false);
    preview.SetPrinter(&page.printer);
    preview.resize(kPreviewWidth, kPreviewWidth);
    preview.SetViewPort(*page.viewport);
    const std::string bmp = File("page.bmp");
    tarnwick::SetSaveFileHook([&](const tarnwick::SaveFileRequest&) { return std::optional<std::string>(bmp); });
    preview.OnSaveHighQuality();
    const int64_t before = bench::StatusKilobytes("VmRSS:");
    bench::ResetPeakResident();
    preview.OnSaveHighQuality();
    const int64_t growth = bench::StatusKilobytes("VmHWM:") - before;
    for (auto _ : state)
        preview.OnSaveHighQuality();
    tarnwick::SetSaveFileHook({});
    const QRect rect = page.viewport->GetViewRect();
    const double imageMB = rect.width() * 3.0 * rect.height() / (1 << 20);
    state.counters["peak_growth_MB"] = static_cast<double>(growth) / 1024;
    state.counters["image_MB"] = imageMB;
    state.counters["allowed_MB"] = imageMB + 64;
}
BENCHMARK(SaveHighQuality)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// The same page printed to PDF, as Print map does.
void PrintSamePageToPdf(benchmark::State& state)
{
    Page page(File("print.pdf"));
    if (!page.viewport) {
        state.SkipWithError("no page");
        return;
    }
    auto print = [&] {
        page.printer.Open();
        if (!page.printer.StartDocument("Bench sheet"))
            return;
        tarnwick::DrawMapPage(*page.viewport, page.printer);
        page.printer.EndDocument();
        page.printer.Close();
    };
    print();
    for (auto _ : state)
        print();
}
BENCHMARK(PrintSamePageToPdf)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace
