/*
 * Checks CPrinter writing PDF files to a chosen output file, and saving and loading its record.
 * The page tests fill the margin box black and measure it on a render at 254 dpi, where one pixel
 * is 0.1 mm. The metric tests pin pixel sizes at 600 dpi and the bound on the report font. The
 * record tests read the saved bytes as a 4-byte length, then name and value strings, then optional
 * driver settings, which are dropped when damaged while the block before them still loads.
 */
#include "foundation/Printer.h"

#include "foundation/ByteStream.h"
#include "foundation/ParameterStreamer.h"

#include "support/PdfPages.h"
#include "support/TempFolder.h"

#include <QFontMetricsF>
#include <QImage>
#include <QPageSize>
#include <QProcess>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace printer_test {

namespace {

// Margins in tenths of a millimetre, and the page size in points that the PDF should report.
struct PageCase {
    const char* name;
    bool landscape;
    int leftMargin, topMargin, rightMargin, bottomMargin; // 0.1 mm
    double widthPoints, heightPoints;                    // A4 as pdfinfo reports it
};

class PrinterPdfPage : public ::testing::TestWithParam<PageCase> {};

// Margins and orientation are set before Open, with A4 at 600 dpi as the driver settings. The
// black margin box is then found on the render, and each of its edges must lie within 2 pixels of
// its margin.
TEST_P(PrinterPdfPage, MarginBoxFallsWhereTheMarginsSay)
{
    const PageCase& c = GetParam();
    TempFolder folder;
    std::string pdf = folder.File("page.pdf");
    CPrinter printer;
    printer.SetOutputFile(pdf);
    printer.m_landscape = c.landscape;
    printer.m_leftMargin = c.leftMargin;
    printer.m_topMargin = c.topMargin;
    printer.m_rightMargin = c.rightMargin;
    printer.m_bottomMargin = c.bottomMargin;
    PrinterDriverSettings a4 = A4AtSixHundred();
    printer.SetDevMode(&a4);
    printer.Open();
    ASSERT_TRUE(printer.IsOpen());
    // After Open, the driver settings' landscape field reads 1 or 0 as m_landscape says.
    EXPECT_EQ(printer.GetDevMode()->landscape, c.landscape ? 1 : 0);
    ASSERT_TRUE(printer.StartDocument("Margins"));
    // CPrinter paints as a QPainter, and FromPainter recovers the CPrinter from that painter
    // pointer.
    EXPECT_EQ(CPrinter::FromPainter(&printer), &printer);
    printer.fillRect(printer.GetMarginRect(), Qt::black);
    printer.EndDocument();
    printer.Close();

    QString info = PdfInfo(pdf);
    EXPECT_TRUE(info.contains(QRegularExpression(R"(Pages:\s+1\b)"))) << info.toStdString();
    QSizeF points = PdfPageSizePoints(info);
    EXPECT_NEAR(points.width(), c.widthPoints, 0.5);
    EXPECT_NEAR(points.height(), c.heightPoints, 0.5);
    if (c.landscape)
        EXPECT_GT(printer.GetPrintableWidth(), printer.GetPrintableHeight());
    else
        EXPECT_LT(printer.GetPrintableWidth(), printer.GetPrintableHeight());

    // At 254 dpi one pixel is 0.1 mm, so the box's edges are the margins themselves.
    QImage page = RenderFirstPage(folder, pdf, 254);
    ASSERT_FALSE(page.isNull());
    QRect box = DarkBounds(page);
    EXPECT_NEAR(box.left(), c.leftMargin, 2);
    EXPECT_NEAR(box.top(), c.topMargin, 2);
    // Right and bottom margins are counted from the last pixel: a 2100-pixel width with the box
    // ending at 1999 gives 2100 − 1 − 1999 = 100.
    EXPECT_NEAR(page.width() - 1 - box.right(), c.rightMargin, 2);
    EXPECT_NEAR(page.height() - 1 - box.bottom(), c.bottomMargin, 2);
}

// A4 is 210 × 297 mm, or 595.276 × 841.89 points at 72 points per 25.4 mm. The landscape case uses
// four different margins, so a swapped axis or a margin measured from the wrong side would show.
INSTANTIATE_TEST_SUITE_P(A4, PrinterPdfPage,
                         ::testing::Values(PageCase{"Portrait", false, 100, 100, 100, 100, 595.276, 841.89},
                                           PageCase{"Landscape", true, 200, 150, 100, 300, 841.89, 595.276}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Printer, MetricsAtSixHundredDotsPerInch)
{
    TempFolder folder;
    CPrinter printer;
    printer.SetOutputFile(folder.File("metrics.pdf"));
    PrinterDriverSettings a4 = A4AtSixHundred();
    printer.SetDevMode(&a4);
    printer.Open();
    ASSERT_TRUE(printer.IsOpen());
    ASSERT_NE(printer.GetDevMode(), nullptr);
    EXPECT_EQ(printer.GetDevMode()->resolution, 600);
    EXPECT_NEAR(printer.GetHorizontalResolution(), 600 / 254.0, 1e-9);
    EXPECT_NEAR(printer.GetVerticalResolution(), 600 / 254.0, 1e-9);
    EXPECT_EQ(printer.GetHorizontalOffset(), 0);
    // A 10 mm margin is floor(100 x 600 / 254) = 236 pixels from the paper's edge.
    EXPECT_EQ(printer.GetMarginRect().left(), 236);
    EXPECT_EQ(printer.GetMarginRect().top(), 236);
    // A4 at 600 dpi: 4961 x 7016 device pixels, less what rounding the paper to whole points costs.
    EXPECT_NEAR(printer.GetPrintableWidth(), 4961, 4);
    EXPECT_NEAR(printer.GetPrintableHeight(), 7016, 4);

    printer.SetAborted(true);
    ASSERT_TRUE(printer.StartDocument("Font"));
    EXPECT_FALSE(printer.IsAborted()) << "starting a document clears the aborted flag";
    // A 10-point font at 600 dpi is 10 x 600 / 72 = 83 pixels high, measured
    // as its cell: ascent and descent together.
    EXPECT_EQ(printer.GetReportFontPixelHeight(), 83);
    // The metrics are taken on the printer's device, so they are in its 600 dpi pixels.
    QFontMetricsF metrics(printer.GetReportFont(), printer.GetDevice());
    EXPECT_NEAR(metrics.ascent() + metrics.descent(), 83, 1);
    // NewPage adds the second page that the page count below expects.
    EXPECT_TRUE(printer.NewPage());
    printer.EndDocument();
    printer.Close();
    EXPECT_TRUE(PdfInfo(folder.File("metrics.pdf")).contains(QRegularExpression(R"(Pages:\s+2\b)")));
}

// A damaged record's font height must not overflow on its way to pixels, nor
// give a font taller than any page.
TEST(Printer, DamagedFontHeightsGiveABoundedReportFont)
{
    // 0x7FFFFFFF is the largest height that fits a signed 32-bit value. 3579140 is the smallest
    // whose product with 600 passes that value: 2147484000 against 2147483647.
    struct Case {
        const char* name;
        uint32_t storedHeight;
    };
    for (const Case& c : {Case{"Largest", 0x7FFFFFFFu}, Case{"JustPastIntegerPixels", 3579140u}}) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        CByteStream stream;
        {
            CParameterStreamer block(stream, CParameterStreamer::modeWrite);
            // FH is the record's font height key, as the default record shows.
            block.PutUInt("FH", c.storedHeight);
        }
        stream.SetPosition(0);
        CPrinter printer;
        printer.SetOutputFile(folder.File("font.pdf"));
        printer.Load(stream);
        PrinterDriverSettings a4 = A4AtSixHundred();
        printer.SetDevMode(&a4);
        printer.Open();
        ASSERT_TRUE(printer.StartDocument("Font"));
        // Both heights end at kMaxReportFontPixels, and the font still gets a positive pixel size
        // no larger than that, so drawing text with it yields a one-page PDF.
        EXPECT_EQ(printer.GetReportFontPixelHeight(), CPrinter::kMaxReportFontPixels);
        EXPECT_GT(printer.GetReportFont().pixelSize(), 0);
        EXPECT_LE(printer.GetReportFont().pixelSize(), CPrinter::kMaxReportFontPixels);
        printer.drawText(QPoint(0, 500), "Te Anau");
        printer.EndDocument();
        printer.Close();
        EXPECT_TRUE(PdfInfo(folder.File("font.pdf")).contains(QRegularExpression(R"(Pages:\s+1\b)")));
    }
}

// A document fails to start on a printer never opened, on a name the system does not know, and on
// an output file in a missing folder. Open succeeds in the last case, so only StartDocument
// reports it.
TEST(Printer, DocumentsStartOnlyOnAnOpenPrinter)
{
    TempFolder folder;
    {
        CPrinter closed;
        EXPECT_FALSE(closed.StartDocument("Nothing"));
        EXPECT_FALSE(closed.IsDocumentStarted());
        closed.EndDocument(); // no document: nothing to end
        EXPECT_FALSE(closed.isActive());
    }
    {
        // A printer the system does not know stays closed.
        CPrinter unknown;
        unknown.SetPrinterName("No such printer anywhere");
        unknown.Open();
        EXPECT_FALSE(unknown.IsOpen());
        EXPECT_FALSE(unknown.StartDocument("Nothing"));
    }
    {
        // A job that cannot start (its file cannot be written) is a failure, not a started document.
        CPrinter unwritable;
        unwritable.SetOutputFile(folder.File("missing-folder/out.pdf"));
        unwritable.Open();
        ASSERT_TRUE(unwritable.IsOpen());
        EXPECT_FALSE(unwritable.StartDocument("Nowhere"));
        EXPECT_FALSE(unwritable.IsDocumentStarted());
        unwritable.Close();
    }
    QPainter plain;
    // A painter that is not a CPrinter gives null.
    EXPECT_EQ(CPrinter::FromPainter(&plain), nullptr);
}

TEST(Printer, NamesAreCutAtCharacterBoundaries)
{
    CPrinter printer;
    // "ā" is two bytes in UTF-8; 16 of them are 32 bytes, one past the face name's room.
    std::string macrons;
    for (int i = 0; i < 16; ++i)
        macrons += "\xC4\x81";
    printer.SetFaceName(macrons);
    // The 32 bytes are cut to 30, dropping the whole last character, because 31 bytes would end
    // halfway through it.
    EXPECT_EQ(printer.GetFaceName().size(), 30u);
    printer.SetPrinterName(std::string(300, 'p'));
    // 300 single-byte characters are cut to exactly kMaxPrinterName bytes.
    EXPECT_EQ(printer.GetPrinterName().size(), size_t(CPrinter::kMaxPrinterName));
}

// The record is a 4-byte little-endian length followed by NUL-terminated name and value strings. A
// new printer writes only its non-zero fields, the four margins of 100 and font height 10, and no
// driver block, since none was loaded.
TEST(PrinterRecord, NewPrinterWritesOnlyItsNonZeroDefaults)
{
    CPrinter printer;
    CByteStream stream;
    printer.Save(stream);
    static const char kExpected[] = "LM\0" "100\0" "TM\0" "100\0" "RM\0" "100\0" "BM\0" "100\0" "FH\0" "10\0";
    // sizeof counts the literal's closing NUL, hence the − 1. The body is 4 × 7 + 6 = 34 bytes, so
    // the stream holds 38.
    std::string body(kExpected, sizeof kExpected - 1);
    ASSERT_EQ(stream.GetSize(), int32_t(4 + body.size())) << "no driver settings follow the block";
    const uint8_t* data = stream.GetData();
    // The length word is reassembled low byte first.
    EXPECT_EQ(data[0] | data[1] << 8 | data[2] << 16 | data[3] << 24, int(body.size()));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(data) + 4, body.size()), body);
}

// A key absent from the record reads as 0, even where the constructor gave a default. With no
// driver block after it, there are no driver settings.
TEST(PrinterRecord, MissingKeysReadAsZero)
{
    CByteStream stream;
    {
        CParameterStreamer block(stream, CParameterStreamer::modeWrite);
        block.PutUInt("LM", 50);
    }
    stream.SetPosition(0);
    CPrinter printer;
    printer.Load(stream);
    EXPECT_EQ(printer.m_leftMargin, 50);
    EXPECT_EQ(printer.m_topMargin, 0);
    EXPECT_EQ(printer.m_fontHeight, 0) << "a stored record replaces the constructor's height";
    EXPECT_EQ(printer.GetDevMode(), nullptr);
}

// The record carries the names, face, flags, colour, margins and the driver settings from
// LoadDevMode, with a negative margin stored as its 32-bit pattern. The loaded copy matches, marks
// its settings as taken from the record and keeps them landscape.
TEST(PrinterRecord, RoundTripsWithDriverSettings)
{
    TempFolder folder;
    CPrinter original;
    original.SetOutputFile(folder.File("round.pdf"));
    original.SetPrinterName("Office Laser");
    original.SetFaceName("DejaVu Sans");
    original.m_landscape = true;
    original.m_leftMargin = -8; // stored as its 32-bit pattern
    original.m_bottomMargin = 250;
    original.m_fontHeight = 12;
    original.m_bold = original.m_italic = original.m_underline = true;
    original.m_colour = 0x00102030;
    ASSERT_TRUE(original.LoadDevMode());
    CByteStream stream;
    original.Save(stream);

    stream.SetPosition(0);
    CPrinter loaded;
    loaded.SetOutputFile(folder.File("round.pdf"));
    loaded.Load(stream);
    // Load reads exactly the record, leaving the stream at its end.
    EXPECT_EQ(stream.GetPosition(), stream.GetSize());
    EXPECT_EQ(loaded.GetPrinterName(), "Office Laser");
    EXPECT_EQ(loaded.GetFaceName(), "DejaVu Sans");
    EXPECT_TRUE(loaded.m_landscape);
    EXPECT_EQ(loaded.m_leftMargin, -8);
    // The top margin was never changed, so its constructor value of 100 is saved and read back.
    EXPECT_EQ(loaded.m_topMargin, 100);
    EXPECT_EQ(loaded.m_bottomMargin, 250);
    EXPECT_EQ(loaded.m_fontHeight, 12);
    EXPECT_TRUE(loaded.m_bold && loaded.m_italic && loaded.m_underline);
    EXPECT_EQ(loaded.m_colour, 0x00102030u);
    ASSERT_NE(loaded.GetDevMode(), nullptr);
    EXPECT_TRUE(loaded.IsDevModeFromRecord());
    EXPECT_EQ(*loaded.GetDevMode(), *original.GetDevMode());
    EXPECT_EQ(loaded.GetDevMode()->landscape, 1);
    EXPECT_GT(loaded.GetPrintableWidth(), loaded.GetPrintableHeight());
}

// Driver settings that cannot be trusted are dropped; the rest of the record still loads.
struct DamagedDriverCase {
    // TooShort has three words. Every other case repeats 32, 1, 9, 0, 0, 600, 1, 0, 0 except for
    // the one word its name marks as damaged.
    const char* name;
    std::vector<int32_t> words; // after the parameter block
};

class PrinterRecordDamagedDriver : public ::testing::TestWithParam<DamagedDriverCase> {};

// The parameter block before the damaged words still loads, so the left margin is 70, while the
// driver settings are dropped.
TEST_P(PrinterRecordDamagedDriver, IsIgnored)
{
    CByteStream stream;
    {
        CParameterStreamer block(stream, CParameterStreamer::modeWrite);
        block.PutUInt("LM", 70);
    }
    for (int32_t word : GetParam().words)
        stream.WriteInt32(word);
    stream.SetPosition(0);
    CPrinter printer;
    printer.Load(stream);
    EXPECT_EQ(printer.m_leftMargin, 70);
    EXPECT_EQ(printer.GetDevMode(), nullptr);
    EXPECT_FALSE(printer.IsDevModeFromRecord());
}

INSTANTIATE_TEST_SUITE_P(
    Blocks, PrinterRecordDamagedDriver,
    ::testing::Values(DamagedDriverCase{"TooShort", {32, 1, 9}},
                      DamagedDriverCase{"LengthPastTheEnd", {4000, 1, 9, 0, 0, 600, 1, 0, 0}},
                      DamagedDriverCase{"LengthTooSmall", {8, 1, 9, 0, 0, 600, 1, 0, 0}},
                      DamagedDriverCase{"NegativeLength", {-1, 1, 9, 0, 0, 600, 1, 0, 0}},
                      DamagedDriverCase{"UnknownVersion", {32, 2, 9, 0, 0, 600, 1, 0, 0}},
                      DamagedDriverCase{"VersionZero", {32, 0, 9, 0, 0, 600, 1, 0, 0}},
                      DamagedDriverCase{"BadPaper", {32, 1, 5000, 0, 0, 600, 1, 0, 0}},
                      DamagedDriverCase{"CustomPaperWithoutSize", {32, 1, QPageSize::Custom, 0, 0, 600, 1, 0, 0}},
                      DamagedDriverCase{"BadResolution", {32, 1, 9, 0, 0, 0, 1, 0, 0}},
                      DamagedDriverCase{"BadDuplex", {32, 1, 9, 0, 0, 600, 1, 7, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace

} // namespace printer_test
