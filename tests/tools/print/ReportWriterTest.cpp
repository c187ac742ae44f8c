// The report writer on the "PDF file" printer: column layout, cells measured
// as they are drawn, fit cells, pages with headers and footers read back with
// poppler's pdfinfo, pdftotext and pdftoppm, and reports that print nothing.
#include "tools/print/ReportWriter.h"

#include "foundation/Printer.h"
#include "support/FakePrinterSystem.h"
#include "support/MessageBoxRecorder.h"
#include "support/PdfPages.h"
#include "support/TempFolder.h"

#include <QDateTime>
#include <QImage>
#include <QLocale>
#include <QPainter>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

namespace report_writer_test {

namespace fs = std::filesystem;
using namespace tarnwick;

namespace {

constexpr uint32_t kCellFormat = kDtWordBreak | kDtExpandTabs | kDtEditControl;

// Every column in these tests uses this format: word breaking, tab expansion and the edit-control
// flag. The long-word check removes the edit-control flag to show what it changes.
void UsePdf(CPrinter& printer, const std::string& file)
{
    // Sends the printer to the "PDF file" destination at the given path. The margins are 100 on
    // each side, the font is DejaVu Sans at height 10, and the driver settings are A4AtSixHundred.
    // An empty path leaves no file chosen, which later tests use before pointing the printer
    // elsewhere.
    printer.SetPrinterName("PDF file");
    printer.SetFaceName("DejaVu Sans");
    printer.m_leftMargin = printer.m_rightMargin = printer.m_topMargin = printer.m_bottomMargin = 100;
    printer.m_fontHeight = 10;
    const PrinterDriverSettings driver = A4AtSixHundred();
    printer.SetDevMode(&driver);
    printer.SetOutputFile(file);
}

// The darkest rows of an image: the first and last row holding a pixel darker than mid grey.
std::pair<int, int> InkRows(const QImage& image)
{
    // Both values stay -1 when no pixel is darker than mid grey, so an image with no ink gives
    // {-1, -1}. Callers check for this with first >= 0.
    int first = -1, last = -1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 128) {
                if (first < 0)
                    first = y;
                last = y;
                // Leaving the row at its first dark pixel moves on to the next row. Only whether a
                // row has ink matters, not where in the row it lies.
                break;
            }
    return {first, last};
}

int PageCount(const std::string& pdf)
{
    // Reads the count from the "Pages:" line of the pdfinfo output. If the output has no such
    // line, the result is 0.
    const QRegularExpressionMatch match = QRegularExpression(R"(Pages:\s+(\d+))").match(PdfInfo(pdf));
    return match.hasMatch() ? match.captured(1).toInt() : 0;
}

} // namespace

TEST(ReportWriter, WeightedColumnsShareTheFreeWidthAndTheLastTakesTheRest)
{
    TempFolder files;
    CPrinter printer;
    UsePdf(printer, files.File("layout.pdf"));
    CReportWriter writer;
    ASSERT_TRUE(writer.SetPrinter(&printer));
    // Margins that leave 1000 pixels between them: the paper width less 1000.
    const int paper = printer.GetPrintableWidth() + 2 * printer.GetHorizontalOffset();
    const double hx = printer.GetHorizontalResolution();
    printer.m_leftMargin = 100;
    // Margin pixels are rounded down here, just as in free below, so the test's arithmetic matches
    // the width it checks.
    const int lm = static_cast<int>(std::floor(100 * hx));
    const int rm = paper - 1000 - lm;
    // The right margin starts rounded up and steps down until it converts to no more than rm
    // pixels. For example, with hx 2.5 and rm 1311, ceil gives 525, whose 1312 pixels are too
    // many. It then drops to 524, giving 1310, and free comes out 1001 rather than 1000.
    printer.m_rightMargin = static_cast<int>(std::ceil(rm / hx));
    while (static_cast<int>(std::floor(printer.m_rightMargin * hx)) > rm)
        --printer.m_rightMargin;
    // free is the width actually left between the rounded margins, so it is 1000 only when the
    // resolution allows.
    const int free = paper - lm - static_cast<int>(std::floor(printer.m_rightMargin * hx));
    writer.AddColumn("One", 1, 0, kCellFormat);
    writer.AddColumn("Three", 3, 0, kCellFormat);
    writer.Layout();
    // With weights 1 and 3, the first column gets a quarter of the free width plus one, rounded
    // down. For 1000 that is 251, and the last column takes the remaining 749, so the two always
    // sum to free.
    EXPECT_EQ(writer.GetColumn(0).m_Rect.width(), static_cast<int>(std::floor(free / 4.0 + 1)));
    EXPECT_EQ(writer.GetColumn(0).m_Rect.width() + writer.GetColumn(1).m_Rect.width(), free);
    if (free == 1000) {
        EXPECT_EQ(writer.GetColumn(0).m_Rect.width(), 251);
        EXPECT_EQ(writer.GetColumn(1).m_Rect.width(), 749);
    }
    // Column rectangles are measured from the device's printable origin, so the left edge is the
    // margin in pixels less the horizontal offset.
    EXPECT_EQ(writer.GetColumn(0).m_Rect.left(), lm - printer.GetHorizontalOffset());
    // A fixed column keeps its pixels; weights of 0 leave a pixel and the rest to the last.
    writer.RemoveAllColumns();
    // The trailing true makes the column fixed, so its 300 is read as a pixel width rather than a
    // weight.
    writer.AddColumn("Fixed", 300, 0, kCellFormat, true);
    writer.AddColumn("Nought", 0, 0, kCellFormat);
    writer.AddColumn("Rest", 0, 0, kCellFormat);
    writer.Layout();
    EXPECT_EQ(writer.GetColumn(0).m_Rect.width(), 300);
    EXPECT_EQ(writer.GetColumn(1).m_Rect.width(), 1);
    // The fixed 300 and the single pixel of the zero-weight middle column leave free - 301 for the
    // last column.
    EXPECT_EQ(writer.GetColumn(2).m_Rect.width(), free - 301);
    printer.Close();
}

TEST(ReportWriter, ACellIsDrawnAsTallAsItWasMeasured)
{
    QImage image(400, 600, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    QFont font("DejaVu Sans");
    font.setPixelSize(16);
    struct Case {
        const char* text;
        uint32_t format;
        int lines; // at least
    };
    const QString longWord(60, 'W');
    for (const Case& c : {Case{"One line", kCellFormat, 1}, Case{"Two\nlines", kCellFormat, 2},
                          Case{"words that wrap over the narrow column several times", kCellFormat, 3},
                          Case{"", kCellFormat | kDtRight, 1}}) {
        SCOPED_TRACE(c.text);
        image.fill(Qt::white);
        const QRect cell(10, 10, 150, 500);
        // The final false only measures and the call below with true also draws into the image.
        // The two heights must agree, and no drawn ink may fall below the cell top plus that
        // height.
        const int height = LayOutCellText(painter, font, c.text, cell, c.format, 40, false);
        // Each line is at least the 16-pixel font size tall, so c.lines × 16 is a lower bound, not
        // an exact height.
        EXPECT_GE(height, c.lines * 16);
        EXPECT_EQ(LayOutCellText(painter, font, c.text, cell, c.format, 40, true), height);
        const auto [first, last] = InkRows(image);
        if (first >= 0) {
            EXPECT_GE(first, cell.top());
            EXPECT_LT(last, cell.top() + height) << "ink below the measured height";
        }
    }
    // An over-long word breaks inside the column instead of running past it.
    const QRect narrow(10, 10, 100, 500);
    // With edit control, the 60-W word breaks inside the 100-pixel column into more than two
    // lines. Without it, the word is not broken and measures as tall as a single "W".
    EXPECT_GT(LayOutCellText(painter, font, longWord, narrow, kCellFormat, 40, false), 2 * 16);
    EXPECT_EQ(LayOutCellText(painter, font, longWord, narrow, kCellFormat & ~kDtEditControl, 40, false),
              LayOutCellText(painter, font, "W", narrow, kCellFormat, 40, false));
    // Tab stops every tab width: a tab takes the text to the next stop.
    EXPECT_NEAR(TabbedTextWidth(painter, font, "\tx", 100) - TabbedTextWidth(painter, font, "x", 100), 100, 1);
}

TEST(ReportWriter, PagesHaveHeadersAndNumberedFootersWithTitleAndDate)
{
    TempFolder files;
    const std::string pdf = files.File("report.pdf");
    CPrinter printer;
    UsePdf(printer, pdf);
    {
        // The inner scope matters: destroying the writer ends the document, and the printer must
        // be closed afterwards, as checked below.
        CReportWriter writer;
        writer.SetTitle("Hut report");
        writer.SetTabLength(8);
        ASSERT_TRUE(writer.SetPrinter(&printer));
        writer.AddColumn("Name", 250, 1, kCellFormat);
        writer.AddColumn("Length", 80, 1, kCellFormat | kDtRight);
        writer.AddColumn("Note", 800, 1, kCellFormat);
        // 150 rows, with every third row two lines tall, are enough to need more than one page.
        for (int row = 0; row < 150; ++row) {
            writer.SetCell(0, ("Hut " + std::to_string(row)).c_str());
            writer.SetCell(1, (std::to_string(row * 10) + " m").c_str());
            if (row % 3 == 0)
                writer.SetCell(2, "Two lines\nof description");
            // Odd rows pass true, as the shading test does for its shaded row.
            writer.PrintRow(row % 2 == 1);
        }
        EXPECT_GT(writer.GetPageNumber(), 1);
    }
    EXPECT_FALSE(printer.IsOpen());
    const int pages = PageCount(pdf);
    ASSERT_GT(pages, 1);
    // pdftotext -layout: form feeds part the pages.
    const QStringList texts = PdfText(pdf, true).split('\f', Qt::SkipEmptyParts);
    ASSERT_GE(texts.size(), pages);
    // The footer date is expected in the system locale's short format, so the test follows
    // whatever locale it runs under.
    const QString today = QLocale::system().toString(QDate::currentDate(), QLocale::ShortFormat);
    for (int page = 0; page < pages; ++page) {
        SCOPED_TRACE(page + 1);
        const QString& text = texts[page];
        // The column headers repeat on every page. Length is right-aligned and may run into Note,
        // which is why the pattern allows no space between them.
        EXPECT_TRUE(text.contains(QRegularExpression(R"(Name\s+Length\s*Note)"))) << text.toStdString();
        // The footer holds the title followed by the one-based page number.
        EXPECT_TRUE(text.contains(QRegularExpression(QString(R"(Hut report\s+%1\s+)").arg(page + 1))));
        EXPECT_TRUE(text.contains(today)) << today.toStdString();
    }
    EXPECT_TRUE(texts[0].contains("Hut 0"));
    EXPECT_TRUE(texts[pages - 1].contains("Hut 149"));
}

TEST(ReportWriter, ShadingAndGridLinesAreOnThePage)
{
    TempFolder files;
    const std::string pdf = files.File("shade.pdf");
    CPrinter printer;
    UsePdf(printer, pdf);
    QRect shaded;
    int lineX = 0;
    {
        CReportWriter writer;
        writer.SetTitle("Shade");
        ASSERT_TRUE(writer.SetPrinter(&printer));
        writer.AddColumn("A", 1, 2, kCellFormat);
        writer.AddColumn("B", 1, 2, kCellFormat);
        writer.SetCell(0, "first");
        writer.PrintRow(false);
        writer.SetCell(0, "second");
        writer.PrintRow(true);
        const CColumnData& b = writer.GetColumn(1);
        // This is a small region inside column B's rectangle, read after the shaded row has been
        // printed and inset from the rectangle's left edge and top.
        shaded = QRect(b.m_Rect.left() + 20, b.m_Rect.top() + 4, 40, 10);
        // The pixel just past column A's right edge is where the grid line between the two columns
        // should fall.
        lineX = writer.GetColumn(0).m_Rect.right() + 1;
    }
    // The printable area is the paper on "PDF file": page pixels at 600 dpi.
    const QImage page = RenderPageRegion(files, pdf, 600, shaded.adjusted(0, 0, 0, 0), true);
    ASSERT_FALSE(page.isNull());
    // The middle of the rendered region must have red 240.
    EXPECT_EQ(QColor(page.pixel(page.width() / 2, page.height() / 2)).red(), 240);
    // A strip 7 pixels wide and 1 high, centred on lineX at the top of the shaded region. Its
    // darkest pixel must be below 64.
    const QImage line = RenderPageRegion(files, pdf, 600, QRect(lineX - 3, shaded.top(), 7, 1));
    int darkest = 255;
    for (int x = 0; x < line.width(); ++x)
        darkest = std::min(darkest, qGray(line.pixel(x, 0)));
    EXPECT_LT(darkest, 64) << "a vertical grid line between the columns";
}

TEST(ReportWriter, FitCellsFillTheirColumnAndStop)
{
    TempFolder files;
    CPrinter printer;
    UsePdf(printer, files.File("fit.pdf"));
    {
        CReportWriter writer;
        writer.SetTitle("Fit");
        ASSERT_TRUE(writer.SetPrinter(&printer));
        writer.AddColumn("Dots", 1, 0, kCellFormat);
        writer.AddColumn("Rest", 3, 0, kCellFormat);
        // The trailing true makes "." a fit cell, which is repeated across its column. The PDF
        // text must show a run of at least 20 dots.
        writer.SetCell(0, ".", true);
        writer.PrintRow(false);
        // A text of no width cannot fill anything: the row still ends.
        writer.SetCell(0, "\u200b", true);
        writer.SetCell(1, "after");
        writer.PrintRow(false);
    }
    const QString text = PdfText(files.File("fit.pdf"));
    const QRegularExpressionMatch dots = QRegularExpression(R"(\.{20,})").match(text);
    ASSERT_TRUE(dots.hasMatch()) << text.toStdString();
    EXPECT_TRUE(text.contains("after"));
}

TEST(ReportWriter, ReportsThatPrintNothingLeaveNoFile)
{
    TempFolder files;
    CPrinter printer;
    // No rows: no document.
    UsePdf(printer, files.File("empty.pdf"));
    {
        // A writer with a column but no rows must leave no PDF behind and no printer open when it
        // is destroyed.
        CReportWriter writer;
        ASSERT_TRUE(writer.SetPrinter(&printer));
        writer.AddColumn("A", 1, 1, kCellFormat);
    }
    EXPECT_FALSE(fs::exists(files.File("empty.pdf")));
    EXPECT_FALSE(printer.IsOpen());
    // No PDF chosen: nothing, and nothing said.
    printer.SetOutputFile("");
    // With no output file and a PDF question that gets no answer, the writer asks once, shows no
    // message and writes nothing into the folder.
    PdfFileAnswer answer(std::nullopt);
    MessageBoxRecorder boxes;
    {
        CReportWriter writer;
        ASSERT_TRUE(writer.SetPrinter(&printer));
        writer.AddColumn("A", 1, 1, kCellFormat);
        for (int row = 0; row < 3; ++row) {
            writer.SetCell(0, "row");
            writer.PrintRow(false);
        }
    }
    EXPECT_EQ(answer.Questions().size(), 1u) << "asked once";
    EXPECT_EQ(boxes.Count(), 0u);
    EXPECT_TRUE(fs::is_empty(files.Path()));
}

TEST(ReportWriter, AJobTheQueueRefusesIsReportedAsForTheMap)
{
    TempFolder files;
    FakePrinterSystem system(files.Path().string());
    system.AddPrinter({"OfficeLaser"});
    // The fake queue refuses every job with this reason. The writer must show exactly one message
    // carrying that text, and no job may be recorded.
    system.RefuseJobs("printer is stopped");
    CPrinter printer;
    // UsePdf with an empty path keeps its margins and font, and the rename then sends the job to
    // the fake printer instead of a file.
    UsePdf(printer, "");
    printer.SetPrinterName("OfficeLaser");
    MessageBoxRecorder boxes;
    {
        CReportWriter writer;
        ASSERT_TRUE(writer.SetPrinter(&printer));
        writer.AddColumn("A", 1, 1, kCellFormat);
        writer.SetCell(0, "row");
        writer.PrintRow(false);
    }
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Requests()[0].text, "The printout could not be sent to the printer: printer is stopped");
    EXPECT_TRUE(system.Jobs().empty());
}

// With 10 mm margins on a printer that cannot reach the paper's outer 4 mm,
// the table still starts 10 mm from the paper's edge: 6 mm into the device.
TEST(ReportWriter, TheTableStartsAtTheMarginFromThePapersEdge)
{
    TempFolder files;
    FakePrinterSystem system(files.Path().string());
    FakePrinterSystem::Printer edged{"Edged"};
    edged.sideEdge = 4;
    edged.endEdge = 4;
    edged.resolution = 600;
    system.AddPrinter(edged);
    CPrinter printer;
    UsePdf(printer, "");
    printer.SetPrinterName("Edged");
    // Clearing the driver settings and loading them again replaces UsePdf's A4 settings with those
    // loaded for Edged.
    printer.SetDevMode(nullptr);
    printer.LoadDevMode();
    int left = 0;
    {
        CReportWriter writer;
        ASSERT_TRUE(writer.SetPrinter(&printer));
        writer.AddColumn("A", 1, 2, kCellFormat);
        writer.AddColumn("B", 1, 2, kCellFormat);
        writer.SetCell(0, "row");
        writer.PrintRow(false);
        left = writer.GetColumn(0).m_Rect.left();
        // The device keeps its edge in whole points: 4 mm comes out a little short.
        EXPECT_NEAR(printer.GetHorizontalOffset(), 4 / 25.4 * 600, 3);
    }
    ASSERT_EQ(system.Jobs().size(), 1u);
    const std::string copy = system.Jobs()[0].copy;
    const QImage page = RenderFirstPage(files, copy, 600);
    const QRect ink = DarkBounds(page);
    // 10 mm at 600 dpi is about 236.2 pixels, and the 4 mm edge is about 94.5.
    const double tenMillimetres = 10 / 25.4 * 600;
    // The leftmost ink on the rendered job is the grid's left line, measured from the paper's
    // edge.
    EXPECT_NEAR(ink.left(), tenMillimetres, 4) << "the grid's left line, from the paper's edge";
    // Adding the horizontal offset turns the device-relative column left into a distance from the
    // paper's edge.
    EXPECT_NEAR(left - 2 + printer.GetHorizontalOffset(), tenMillimetres, 2);
}

} // namespace report_writer_test
