// Printouts on system printers (fake ones standing in for CUPS) and on the
// "PDF file" printer: where the document is written, when it is sent, what
// an abandoned one leaves behind, and what the driver's settings start at.
#include "foundation/Printer.h"

#include "support/FakePrinterSystem.h"
#include "support/PdfPages.h"
#include "support/TempFolder.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

#include <filesystem>

namespace printer_job_test {

namespace fs = std::filesystem;

namespace {

class PrinterJobs : public ::testing::Test {
protected:
    // Members are built in declaration order, so jobs must stay above system, whose initializer
    // reads jobs.Path(). PlanPrinter gets A3 paper and offers 150, 360 and 720 dpi, with its
    // driver set to 720.
    PrinterJobs() : system(jobs.Path().string())
    {
        system.AddPrinter({"OfficeLaser"});
        FakePrinterSystem::Printer a3;
        a3.name = "PlanPrinter";
        a3.paper = QPageSize::A3;
        a3.resolutions = {150, 360, 720};
        a3.resolution = 720;
        system.AddPrinter(a3);
    }

    // Prints one page with a mark inside the margins and ends the document.
    static bool PrintMarkedPage(CPrinter& printer, const char* name)
    {
        printer.Open();
        if (!printer.IsOpen() || !printer.StartDocument(name))
            return false;
        // The mark is the top half of the margin box: the bottom edge moves up by half the box's
        // height, so a box 1000 pixels tall gives a 500-pixel band.
        printer.fillRect(printer.GetMarginRect().adjusted(0, 0, 0, -printer.GetMarginRect().height() / 2), Qt::black);
        return printer.EndDocument();
    }

    TempFolder jobs;
    TempFolder work;
    FakePrinterSystem system;
};

// A document for a system printer is written to a file in an owner-only folder, and nothing is
// queued until EndDocument. Then the folder goes and one job arrives with the printer, title, A4,
// landscape and one-sided, carrying a one-page PDF wider than tall.
TEST_F(PrinterJobs, ADocumentIsWrittenPrivatelyAndSentWhenItEnds)
{
    CPrinter printer;
    printer.SetPrinterName("OfficeLaser");
    printer.m_landscape = true;
    printer.Open();
    ASSERT_TRUE(printer.IsOpen());
    ASSERT_TRUE(printer.StartDocument("BQ31 Tararua"));
    // The QPrinter casts below hold only once this device type is confirmed.
    ASSERT_EQ(printer.GetDevice()->devType(), QInternal::Printer);
    const QString file = static_cast<QPrinter*>(printer.GetDevice())->outputFileName();
    const fs::path folder = fs::path(file.toStdString()).parent_path();
    EXPECT_FALSE(file.endsWith(".pdf")) << "a .pdf name would make a system printer a plain PDF writer";
    // Masking with perms::all keeps only the permission bits, which must be exactly read, write
    // and execute for the owner.
    EXPECT_EQ(fs::status(folder).permissions() & fs::perms::all, fs::perms::owner_all);
    EXPECT_TRUE(system.Jobs().empty()) << "nothing is sent while the document is written";
    printer.fillRect(printer.GetMarginRect(), Qt::black);
    EXPECT_TRUE(printer.EndDocument());
    EXPECT_FALSE(fs::exists(folder)) << "the private folder goes once the job is sent";

    ASSERT_EQ(system.Jobs().size(), 1u);
    const tarnwick::PrintJob& job = system.Jobs()[0].job;
    EXPECT_EQ(job.printer, "OfficeLaser");
    EXPECT_EQ(job.title, "BQ31 Tararua");
    EXPECT_EQ(job.media, "A4");
    EXPECT_TRUE(job.landscape);
    EXPECT_EQ(job.sides, "one-sided");
    const QString info = PdfInfo(system.Jobs()[0].copy);
    EXPECT_TRUE(info.contains(QRegularExpression(R"(Pages:\s+1\b)"))) << info.toStdString();
    const QSizeF points = PdfPageSizePoints(info);
    EXPECT_GT(points.width(), points.height());
    printer.Close();
}

// The fixed duplex modes map straight through and DuplexNone is one-sided. DuplexAuto becomes the
// long edge in portrait and the short edge in landscape. The paper comes from PlanPrinter's A3.
TEST_F(PrinterJobs, SidesFollowTheDuplexModeAndTheOrientation)
{
    struct Case {
        QPrinter::DuplexMode duplex;
        bool landscape;
        const char* sides;
    };
    for (const Case& c : {Case{QPrinter::DuplexNone, true, "one-sided"},
                          Case{QPrinter::DuplexLongSide, true, "two-sided-long-edge"},
                          Case{QPrinter::DuplexShortSide, false, "two-sided-short-edge"},
                          Case{QPrinter::DuplexAuto, false, "two-sided-long-edge"},
                          Case{QPrinter::DuplexAuto, true, "two-sided-short-edge"}}) {
        SCOPED_TRACE(c.sides);
        CPrinter printer;
        printer.SetPrinterName("PlanPrinter");
        printer.m_landscape = c.landscape;
        // Driver settings must be loaded before GetDevMode is dereferenced. A copy with its duplex
        // changed is then handed back through SetDevMode.
        ASSERT_TRUE(printer.LoadDevMode());
        PrinterDriverSettings driver = *printer.GetDevMode();
        driver.duplex = c.duplex;
        printer.SetDevMode(&driver);
        ASSERT_TRUE(PrintMarkedPage(printer, "Sides"));
        // Jobs pile up across the cases in the one fixture, so each case checks the last job.
        EXPECT_EQ(system.Jobs().back().job.sides, c.sides);
        EXPECT_EQ(system.Jobs().back().job.media, "A3");
        EXPECT_EQ(system.Jobs().back().job.landscape, c.landscape);
    }
}

// AbortDocument closes the printer, ends painting, removes the private folder and sends nothing.
// The same object can then open and print a new document.
TEST_F(PrinterJobs, AnAbandonedDocumentIsNeverSentAndTheNextOnePrints)
{
    CPrinter printer;
    printer.SetPrinterName("OfficeLaser");
    printer.Open();
    ASSERT_TRUE(printer.StartDocument("Abandoned"));
    const fs::path folder =
        fs::path(static_cast<QPrinter*>(printer.GetDevice())->outputFileName().toStdString()).parent_path();
    printer.fillRect(printer.GetMarginRect(), Qt::black);
    printer.AbortDocument();
    EXPECT_FALSE(printer.IsOpen());
    EXPECT_FALSE(printer.IsDocumentStarted());
    EXPECT_FALSE(printer.isActive());
    EXPECT_FALSE(fs::exists(folder));
    EXPECT_TRUE(system.Jobs().empty());

    ASSERT_TRUE(PrintMarkedPage(printer, "Next"));
    ASSERT_EQ(system.Jobs().size(), 1u);
    EXPECT_EQ(system.Jobs()[0].job.title, "Next");
}

// A refusal makes EndDocument fail, with the system's message as GetLastError, and the private
// folder is removed all the same.
TEST_F(PrinterJobs, ARefusedJobIsReportedAndItsFileRemoved)
{
    system.RefuseJobs("The printer is not accepting jobs.");
    CPrinter printer;
    printer.SetPrinterName("OfficeLaser");
    printer.Open();
    ASSERT_TRUE(printer.StartDocument("Refused"));
    const fs::path folder =
        fs::path(static_cast<QPrinter*>(printer.GetDevice())->outputFileName().toStdString()).parent_path();
    EXPECT_FALSE(printer.EndDocument());
    EXPECT_EQ(printer.GetLastError(), "The printer is not accepting jobs.");
    EXPECT_FALSE(fs::exists(folder));
}

// The unprintable edges follow the paper: 100 pixels across and 133 down in portrait become 133
// and 100 in landscape.
TEST_F(PrinterJobs, UnprintableEdgesTurnWithThePaper)
{
    // 4.2 mm and 5.5 mm at 600 dpi, as the PDF engine rounds them to whole points: 100 and 133 pixels.
    for (bool landscape : {false, true}) {
        SCOPED_TRACE(landscape ? "landscape" : "portrait");
        CPrinter printer;
        printer.SetPrinterName("OfficeLaser");
        printer.m_landscape = landscape;
        ASSERT_TRUE(printer.LoadDevMode());
        EXPECT_EQ(printer.GetHorizontalOffset(), landscape ? 133 : 100);
        EXPECT_EQ(printer.GetVerticalOffset(), landscape ? 100 : 133);
        EXPECT_EQ(printer.GetPrintableWidth() > printer.GetPrintableHeight(), landscape);
    }
}

// OfficeLaser's settings begin at 600 dpi, and PlanPrinter's at 360 with its A3 paper. An unknown
// name loads no settings and leaves the printer closed, with its name kept.
TEST_F(PrinterJobs, DriverSettingsStartAtSixHundredDotsPerInch)
{
    CPrinter laser;
    laser.SetPrinterName("OfficeLaser"); // offers 300, 600, 1200; its driver starts at 1200
    ASSERT_TRUE(laser.LoadDevMode());
    EXPECT_EQ(laser.GetDevMode()->resolution, 600);
    // The resolution is in pixels per 0.1 mm: 600 dots per inch over 254 tenths of a millimetre
    // per inch, about 2.362.
    EXPECT_NEAR(laser.GetHorizontalResolution(), 600 / 254.0, 1e-9);
    // These settings came from the driver, not from a saved record.
    EXPECT_FALSE(laser.IsDevModeFromRecord());

    CPrinter plan;
    plan.SetPrinterName("PlanPrinter"); // offers 150, 360, 720
    ASSERT_TRUE(plan.LoadDevMode());
    EXPECT_EQ(plan.GetDevMode()->resolution, 360);
    EXPECT_EQ(plan.GetDevMode()->pageSizeId, QPageSize::A3);

    CPrinter unknown;
    unknown.SetPrinterName("NoSuchPrinter");
    EXPECT_FALSE(unknown.LoadDevMode());
    unknown.Open();
    EXPECT_FALSE(unknown.IsOpen());
    EXPECT_EQ(unknown.GetPrinterName(), "NoSuchPrinter");
}

// Every case fits one rule: the highest offered resolution at or below 600, else the lowest
// offered, and 600 when none is listed. So {150, 360, 720} gives 360, {1200, 2400} gives 1200 and
// {599, 601} gives 599.
TEST(PrinterDriverSettings, StartingResolution)
{
    struct Case {
        std::vector<int> supported;
        int expected;
    };
    for (const Case& c : {Case{{}, 600}, Case{{600}, 600}, Case{{300, 600, 1200}, 600}, Case{{1200, 300}, 300},
                          Case{{150, 360, 720}, 360}, Case{{1200, 2400}, 1200}, Case{{599, 601}, 599}}) {
        EXPECT_EQ(PrinterDriverSettings::StartingResolution(c.supported), c.expected)
            << ::testing::PrintToString(c.supported);
    }
}

// System printers come first in the fake system's order, with "PDF file" appended. Names must
// match exactly, so "Office Laser" and the empty name are unknown.
TEST_F(PrinterJobs, ThePdfPrinterIsListedLastAndAsksForItsFile)
{
    const std::vector<std::string> names = tarnwick::ListPrinters();
    EXPECT_EQ(names, (std::vector<std::string>{"OfficeLaser", "PlanPrinter", "PDF file"}));
    EXPECT_TRUE(tarnwick::IsKnownPrinter("PDF file"));
    EXPECT_TRUE(tarnwick::IsKnownPrinter("OfficeLaser"));
    EXPECT_FALSE(tarnwick::IsKnownPrinter("Office Laser"));
    EXPECT_FALSE(tarnwick::IsKnownPrinter(""));

    const std::string pdf = work.File("Tararua.pdf");
    // PdfFileAnswer answers the file question with this path and records the title each question
    // is asked with.
    PdfFileAnswer answer(pdf);
    CPrinter printer;
    printer.SetPrinterName("PDF file");
    ASSERT_TRUE(printer.LoadDevMode());
    EXPECT_EQ(printer.GetDevMode()->resolution, 600);
    EXPECT_EQ(printer.GetDevMode()->pageSizeId, QPageSize::A4);
    // The PDF printer has no unprintable edge, so its offset is 0; at 254 dpi the dark box's left
    // edge falls on the margin itself.
    EXPECT_EQ(printer.GetHorizontalOffset(), 0);
    ASSERT_TRUE(PrintMarkedPage(printer, "BQ31 Tararua"));
    EXPECT_EQ(answer.Questions(), std::vector<std::string>{"BQ31 Tararua"});
    EXPECT_TRUE(system.Jobs().empty()) << "a PDF file is not a print job";
    EXPECT_TRUE(PdfInfo(pdf).contains(QRegularExpression(R"(Pages:\s+1\b)")));
    const QImage page = RenderFirstPage(work, pdf, 254);
    EXPECT_NEAR(DarkBounds(page).left(), 100, 2) << "10 mm margins";
}

// With a cancelled answer or no chooser at all, StartDocument returns true but sets the aborted
// flag and starts nothing. A failed start returns false instead, so IsAborted is what tells the
// two apart. AbortDocument then closes the printer, and no file appears.
TEST_F(PrinterJobs, NoPdfFileChosenMeansNothingIsPrintedAndNothingSaid)
{
    for (bool withChooser : {true, false}) {
        SCOPED_TRACE(withChooser ? "the user cancelled" : "no chooser in place");
        std::optional<PdfFileAnswer> answer;
        if (withChooser)
            answer.emplace(std::nullopt);
        CPrinter printer;
        printer.SetPrinterName("PDF file");
        printer.Open();
        ASSERT_TRUE(printer.IsOpen());
        EXPECT_TRUE(printer.StartDocument("Legend"));
        EXPECT_TRUE(printer.IsAborted());
        EXPECT_FALSE(printer.IsDocumentStarted());
        EXPECT_FALSE(printer.isActive());
        printer.AbortDocument();
        EXPECT_FALSE(printer.IsOpen());
    }
    EXPECT_TRUE(fs::is_empty(work.Path()));
}

// Aborting a PDF document deletes its partial file, and a file in a missing folder makes
// StartDocument fail. After Close, the same printer prints again once the answer names a writable
// path.
TEST_F(PrinterJobs, AnAbandonedPdfIsDeletedAndAPdfInAMissingFolderFails)
{
    const std::string pdf = work.File("partial.pdf");
    PdfFileAnswer answer(pdf);
    CPrinter printer;
    printer.SetPrinterName("PDF file");
    printer.Open();
    ASSERT_TRUE(printer.StartDocument("Partial"));
    printer.fillRect(printer.GetMarginRect(), Qt::black);
    printer.AbortDocument();
    EXPECT_FALSE(fs::exists(pdf));
    EXPECT_FALSE(printer.IsOpen());

    // SetFile changes the answer given to the next question.
    answer.SetFile(work.File("no-such-folder/map.pdf"));
    printer.Open();
    EXPECT_FALSE(printer.StartDocument("Nowhere"));
    EXPECT_FALSE(printer.IsDocumentStarted());
    printer.Close();

    answer.SetFile(pdf);
    EXPECT_TRUE(PrintMarkedPage(printer, "Again"));
    EXPECT_TRUE(fs::exists(pdf));
}

// With no default in the system, SelectDefaultPrinter fails. Once one is set it is selected, and
// its unprintable edges become the left and top margins.
TEST_F(PrinterJobs, TheDefaultPrinterComesFromTheSystem)
{
    CPrinter printer;
    EXPECT_FALSE(printer.SelectDefaultPrinter());
    system.SetDefaultPrinter("OfficeLaser");
    ASSERT_TRUE(printer.SelectDefaultPrinter());
    EXPECT_EQ(printer.GetPrinterName(), "OfficeLaser");
    // Margins of the unprintable edges, in 0.1 mm, truncated: 100 px at 600 dpi is 42.3.
    EXPECT_EQ(printer.m_leftMargin, 42);
    // 133 pixels at 600 dpi is 133 × 254 / 600 = 56.3 tenths of a millimetre, truncated to 56.
    EXPECT_EQ(printer.m_topMargin, 56);
}

} // namespace

} // namespace printer_job_test
