/*
 * Picks the printer backend, which is CUPS unless a test has installed another, and adds a PDF
 * printer of its own. The functions that take a printer name handle that PDF printer themselves
 * rather than passing it to the backend. Also maps duplex modes to job sides and asks a chooser
 * for the PDF output file.
 */
#include "platform/Printers.h"

#include "platform/CupsPrinterSystem.h"

#include <algorithm>

namespace tarnwick {

namespace {

IPrinterSystem* g_system = nullptr;
PdfFileChooser g_pdfFileChooser;

} // namespace

IPrinterSystem& PrinterSystem()
{
    // Made on the first call and kept for the program's life; used whenever no system is
    // installed.
    static CupsPrinterSystem cups;
    return g_system ? *g_system : cups;
}

IPrinterSystem* SetPrinterSystem(IPrinterSystem* system)
{
    return std::exchange(g_system, system);
}

std::vector<std::string> ListPrinters()
{
    std::vector<std::string> names = PrinterSystem().GetPrinterNames();
    // A system printer with the PDF printer's name is removed, so the name appears once and always
    // last; the list is therefore never empty, and front() below always has an element.
    std::erase(names, std::string(kPdfPrinterName));
    names.push_back(kPdfPrinterName);
    return names;
}

std::string DefaultPrinterChoice()
{
    return ListPrinters().front();
}

bool IsPdfPrinter(const std::string& name)
{
    return name == kPdfPrinterName;
}

bool IsKnownPrinter(const std::string& name)
{
    if (IsPdfPrinter(name))
        return true;
    // An empty name is never a system printer, so the system is not asked about it.
    if (name.empty())
        return false;
    const std::vector<std::string> names = PrinterSystem().GetPrinterNames();
    return std::find(names.begin(), names.end(), name) != names.end();
}

std::unique_ptr<QPrinter> MakePrinterDevice(const std::string& name)
{
    if (!IsPdfPrinter(name))
        return PrinterSystem().MakePrinter(name);
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    // Also where a system printer is the default: a PDF engine of its own.
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setResolution(kPdfPrinterResolution);
    printer->setPageSize(QPageSize(QPageSize::A4));
    printer->setPageOrientation(QPageLayout::Portrait);
    return printer;
}

void SetPrinterPage(const std::string& name, QPrinter& printer, const QPageSize& size,
                    QPageLayout::Orientation orientation)
{
    if (!IsPdfPrinter(name)) {
        PrinterSystem().SetPage(printer, size, orientation);
        return;
    }
    printer.setPageSize(size);
    printer.setPageOrientation(orientation);
}

std::string SidesFor(QPrinter::DuplexMode duplex, bool landscape)
{
    switch (duplex) {
    case QPrinter::DuplexLongSide:
        return "two-sided-long-edge";
    case QPrinter::DuplexShortSide:
        return "two-sided-short-edge";
    case QPrinter::DuplexAuto:
        // Bound along the printed page's long side, which in landscape lies along the paper's short edge.
        return landscape ? "two-sided-short-edge" : "two-sided-long-edge";
    default:
        return "one-sided";
    }
}

PdfFileChooser SetPdfFileChooser(PdfFileChooser chooser)
{
    // std::exchange installs the new chooser and hands back the old one, as SetPrinterSystem does
    // for systems.
    return std::exchange(g_pdfFileChooser, std::move(chooser));
}

std::optional<std::string> ChoosePdfFile(const std::string& documentName)
{
    if (!g_pdfFileChooser)
        return std::nullopt;
    std::optional<std::string> file = g_pdfFileChooser(documentName);
    // An empty path from the chooser is treated like a cancel.
    if (file && file->empty())
        return std::nullopt;
    return file;
}

} // namespace tarnwick
