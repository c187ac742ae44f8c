// The CUPS printer system with no CUPS server to reach (every test program
// points CUPS at a socket that is not there): no printers, and a job that
// cannot be sent says so instead of passing for printed.
#include "platform/CupsPrinterSystem.h"

#include "support/TempFolder.h"

#include <gtest/gtest.h>

namespace cups_printer_system_test {


TEST(CupsPrinterSystem, WithoutAServerThereAreNoPrintersAndJobsAreRefused)
{
    tarnwick::CupsPrinterSystem cups;
    EXPECT_TRUE(cups.GetPrinterNames().empty());
    EXPECT_EQ(cups.GetDefaultPrinterName(), "");
    EXPECT_EQ(cups.MakePrinter("OfficeLaser"), nullptr);
    EXPECT_EQ(cups.MakePrinter(""), nullptr);
    EXPECT_TRUE(cups.GetSupportedResolutions("OfficeLaser").empty());

    TempFolder folder;
    tarnwick::PrintJob job;
    job.printer = "OfficeLaser";
    job.file = folder.Write("job.prn", "%PDF-1.4\n");
    job.title = "Map";
    job.media = "A4";
    job.landscape = true;
    job.sides = "one-sided";
    std::string error;
    EXPECT_FALSE(cups.SubmitJob(job, error));
    EXPECT_FALSE(error.empty());
}

TEST(Printers, OnlyThePdfPrinterIsListedWithoutCups)
{
    EXPECT_EQ(tarnwick::ListPrinters(), std::vector<std::string>{"PDF file"});
    EXPECT_FALSE(tarnwick::IsKnownPrinter("OfficeLaser"));
    std::unique_ptr<QPrinter> pdf = tarnwick::MakePrinterDevice("PDF file");
    ASSERT_NE(pdf, nullptr);
    EXPECT_EQ(pdf->outputFormat(), QPrinter::PdfFormat);
    EXPECT_EQ(pdf->resolution(), 600);
    EXPECT_EQ(pdf->pageLayout().pageSize().id(), QPageSize::A4);
    EXPECT_EQ(tarnwick::MakePrinterDevice("OfficeLaser"), nullptr);
}

} // namespace cups_printer_system_test
