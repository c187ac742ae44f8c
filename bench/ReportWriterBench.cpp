// A 5,000-row feature report to PDF through the report writer, beside plain
// drawText of the same cells at fixed places on the same printer and as many
// pages (goal: at most 2 times).
#include "GuiApplication.h"
#include "BenchFolder.h"

#include "foundation/Printer.h"
#include "tools/print/ReportWriter.h"

#include <benchmark/benchmark.h>

#include <QPageSize>

#include <array>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr int kRows = 5000;
// The same format flags go to every column the report writer adds.
constexpr uint32_t kFormat = tarnwick::kDtWordBreak | tarnwick::kDtExpandTabs | tarnwick::kDtEditControl;

struct Row {
    std::array<std::string, 5> cells;
};

const std::vector<Row>& Rows()
{
    // Built once and shared by both benchmarks. Cells with embedded newlines and leading spaces
    // give multi-line and expanded layouts.
    static const std::vector<Row> rows = [] {
        std::vector<Row> made;
        for (int i = 0; i < kRows; ++i)
            made.push_back({{"Hut " + std::to_string(i) + "\n(H" + std::to_string(i) + ")", "Huts",
                             "BP33 " + std::to_string(100000 + i), std::to_string(i % 900) + " m\n  0.00 ha",
                             "A hut by the track, " + std::to_string(i % 7 + 2) + " bunks, water from the tank"}});
        return made;
    }();
    return rows;
}

std::string Pdf()
{
    // Makes sure the GUI application exists before any printer is used.
    EnsureGuiApplication();
    // The folder is created and the path fixed on the first call only. Every iteration writes to
    // the same PDF.
    static const std::string path = [] {
        const std::filesystem::path folder = bench::BenchFolder("tarnwick-report-bench");
        std::filesystem::create_directories(folder);
        return (folder / "report.pdf").string();
    }();
    return path;
}

void SetUp(CPrinter& printer)
{
    printer.SetOutputFile(Pdf());
    printer.SetFaceName("DejaVu Sans");
    PrinterDriverSettings a4;
    a4.pageSizeId = QPageSize::A4;
    // A4 at 600 dpi, so both benchmarks lay out pages of the same size.
    a4.resolution = 600;
    printer.SetDevMode(&a4);
}

// Written by ReportWriter5000Rows and read by PlainDrawText. Registration order runs the report
// first; if the report is not run, PlainDrawText assumes 100 pages.
int g_pages = 0;

void ReportWriter5000Rows(benchmark::State& state)
{
    // Builds the rows before timing so the first iteration does not pay for it.
    Rows();
    for (auto _ : state) {
        CPrinter printer;
        SetUp(printer);
        CReportWriter writer;
        writer.SetTitle("Bench report");
        writer.SetTabLength(8);
        writer.SetPrinter(&printer);
        for (auto [title, weight] : {std::pair{"Name (Short name)", 250}, std::pair{"Group 1", 100},
                                     std::pair{"Position", 200}, std::pair{"Length", 80},
                                     std::pair{"  Description", 800}})
            writer.AddColumn(title, weight, 1, kFormat);
        for (const Row& row : Rows()) {
            for (int c = 0; c < 5; ++c)
                writer.SetCell(c, row.cells[static_cast<size_t>(c)].c_str());
            writer.PrintRow(false);
        }
        // Read before Finish, as the count of pages the rows filled.
        g_pages = writer.GetPageNumber();
        writer.Finish();
    }
    state.counters["pages"] = g_pages;
}
BENCHMARK(ReportWriter5000Rows)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// The same cells drawn with drawText at fixed places, as many rows a page as
// the report gave, on the same printer.
void PlainDrawText(benchmark::State& state)
{
    const int pages = g_pages > 0 ? g_pages : 100;
    // Rounds up so every row fits. For example, 120 pages gives (5000 + 119) / 120 = 42 rows a
    // page.
    const int perPage = (kRows + pages - 1) / pages;
    for (auto _ : state) {
        CPrinter printer;
        SetUp(printer);
        printer.Open();
        if (!printer.StartDocument("Bench report"))
            break;
        const QRect page = printer.GetMarginRect();
        // Two extra row heights per page. Rows start at slot 1, so the top slot stays empty.
        const int rowHeight = page.height() / (perPage + 2);
        const int columnWidth = page.width() / 5;
        printer.setFont(printer.GetReportFont());
        for (int i = 0; i < kRows; ++i) {
            // Starts a page after each full perPage rows, never before the first row.
            if (i > 0 && i % perPage == 0)
                printer.NewPage();
            const int y = page.top() + rowHeight * (i % perPage + 1);
            for (int c = 0; c < 5; ++c)
                printer.drawText(QRect(page.left() + c * columnWidth, y, columnWidth, rowHeight), Qt::TextWordWrap,
                                 QString::fromStdString(Rows()[static_cast<size_t>(i)].cells[static_cast<size_t>(c)]));
        }
        printer.EndDocument();
        printer.Close();
    }
    state.counters["pages"] = pages;
}
BENCHMARK(PlainDrawText)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace
