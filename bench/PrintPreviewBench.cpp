// Print previews: opening a preview of an A4 portrait page at 1:50,000 (600
// dpi, 10 mm margins) 800 pixels wide and its first paint, beside the map
// viewport painting as many pixels of the same series at the same scale into
// a back buffer (goal: at most 1.5 times); and "Save high quality" of that
// page (the page drawn at 600 dpi into an image, written as BMP) beside
// printing the page to PDF (goal: at most 1.5 times), with the growth of the
// peak resident memory beside one page image and 64 MB.
// The same preview of a packed vector series (invented 1:50,000 segments with
// names), at 100 % and at 400 % (a page of 2.4 by 3.5 km), beside the vector
// viewport painting as many pixels at the preview's scale (goal: at most 1.5
// times).
#include "GuiApplication.h"
#include "PeakMemory.h"
#include "RasterBenchSeries.h"
#include "VectorBenchSeries.h"

#include "foundation/Printer.h"
#include "foundation/QuillonOptions.h"
#include "platform/FileChooser.h"
#include "render/BackBufferWindow.h"
#include "render/PrintPage.h"
#include "render/QuillonViewPort.h"
#include "render/VectorMapViewPort.h"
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

bench::VectorBenchSeries& Vectors()
{
    EnsureWidgetApplication();
    static bench::VectorBenchSeries series("tarnwick-preview-vector-bench", kRows, kColumns, kNorth, kEast,
                                           "Bench attribution");
    return series;
}

CQuillonOptions& Options()
{
    static CQuillonOptions options;
    options.FeatureFontName = "DejaVu Sans";
    return options;
}

// The map printer on A4 portrait at 600 dpi writing to the file, and the page
// viewport of the series at the zoom level, its detail level as the screen's.
template <typename ViewPort> struct PageOf {
    CPrinter printer;
    std::unique_ptr<ViewPort> viewport;

    PageOf(CSourceMap* series, const std::string& pdf, int zoomLevel = 3)
    {
        printer.SetOutputFile(pdf);
        printer.SetFaceName("DejaVu Sans");
        PrinterDriverSettings a4;
        a4.pageSizeId = QPageSize::A4;
        a4.resolution = 600;
        printer.SetDevMode(&a4);
        printer.Open();
        tarnwick::MapPageRequest request;
        request.seriesScale = series->fScale;
        request.zoomFactor = CBaseQuillonViewPort::GetZoomFactor(zoomLevel);
        request.gridX = request.gridY = 1000;
        request.centre = kCentre;
        request.attribution = series->GetCopyright();
        const auto page = tarnwick::ComputeMapPage(tarnwick::PrinterPageMetrics::Of(printer), request,
                                                   [](int, int) { return CStringX("Bench sheet"); });
        if (!page)
            return;
        viewport = std::make_unique<ViewPort>(series, nullptr);
        viewport->SetOptions(&Options());
        viewport->SetZoom(zoomLevel, true);
        tarnwick::SetUpPageViewport(*viewport, *page, printer);
    }
};
using Page = PageOf<CQuillonViewPort>;

std::string File(const char* name)
{
    return (Series().folder / name).string();
}

// The page's preview, 800 pixels wide, opened on the page and painted.
QImage OpenPreview(CPrinter& printer, const CBaseQuillonViewPort& page, QRect* shown = nullptr,
                   QPointF* scales = nullptr)
{
    CPrintPreviewDialog preview;
    preview.setAttribute(Qt::WA_DeleteOnClose, false);
    preview.SetPrinter(&printer);
    preview.resize(kPreviewWidth, kPreviewWidth);
    preview.SetViewPort(page);
    const QImage painted = preview.grab().toImage();
    if (const CBaseQuillonViewPort* screen = preview.GetScreenViewPort()) {
        if (shown)
            *shown = screen->GetViewRect();
        if (scales)
            *scales = QPointF(screen->GetXScale(), screen->GetYScale());
    }
    return painted;
}

template <typename ViewPort> void OpenPreviewAndPaintOf(benchmark::State& state, CSourceMap* series, int zoomLevel)
{
    PageOf<ViewPort> page(series, File("preview.pdf"), zoomLevel);
    if (!page.viewport) {
        state.SkipWithError("no page");
        return;
    }
    QRect shown;
    auto open = [&] {
        const QImage painted = OpenPreview(page.printer, *page.viewport, &shown);
        benchmark::DoNotOptimize(painted.constBits());
    };
    open();
    for (auto _ : state)
        open();
    state.counters["pixels_M"] = shown.width() * static_cast<double>(shown.height()) / 1e6;
    state.counters["zoom_percent"] = page.viewport->GetZoomPercentShown();
}

// The map viewport painting as many pixels as the preview shows the page in,
// at the preview's scale, into a back buffer with nothing loaded yet.
template <typename ViewPort> void MapViewSamePixelsOf(benchmark::State& state, CSourceMap* series, int zoomLevel)
{
    PageOf<ViewPort> page(series, File("screen.pdf"), zoomLevel);
    if (!page.viewport) {
        state.SkipWithError("no page");
        return;
    }
    QRect shown;
    QPointF scales;
    OpenPreview(page.printer, *page.viewport, &shown, &scales);
    auto draw = [&] {
        tarnwick::BackBufferWindow window(shown.size());
        ViewPort viewport(series, &window);
        viewport.SetOptions(&Options());
        viewport.SetZoom(zoomLevel, true);
        viewport.SetViewRect(QRect(QPoint(0, 0), shown.size()));
        viewport.SetScales(scales.x(), scales.y());
        viewport.SetCenter(kCentre.north, kCentre.east);
        viewport.SetPreview(true); // no prefetching around the view
        window.Redraw(viewport);
    };
    draw();
    for (auto _ : state)
        draw();
    state.counters["pixels_M"] = shown.width() * static_cast<double>(shown.height()) / 1e6;
}

void OpenPreviewAndPaint(benchmark::State& state)
{
    OpenPreviewAndPaintOf<CQuillonViewPort>(state, Series().series.get(), 3);
}
BENCHMARK(OpenPreviewAndPaint)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void MapViewSamePixels(benchmark::State& state)
{
    MapViewSamePixelsOf<CQuillonViewPort>(state, Series().series.get(), 3);
}
BENCHMARK(MapViewSamePixels)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// Zoom levels 3 and 7: 100 % and 400 %.
void OpenVectorPreviewAndPaint(benchmark::State& state)
{
    OpenPreviewAndPaintOf<CVectorMapViewPort>(state, Vectors().series.get(), static_cast<int>(state.range(0)));
}
BENCHMARK(OpenVectorPreviewAndPaint)->Arg(3)->Arg(7)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void VectorViewSamePixels(benchmark::State& state)
{
    MapViewSamePixelsOf<CVectorMapViewPort>(state, Vectors().series.get(), static_cast<int>(state.range(0)));
}
BENCHMARK(VectorViewSamePixels)->Arg(3)->Arg(7)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void SaveHighQuality(benchmark::State& state)
{
    Page page(Series().series.get(), File("save.pdf"));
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
    Page page(Series().series.get(), File("print.pdf"));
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
