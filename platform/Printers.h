// The printers the program can print on: the system's (CUPS), each as a
// QPrinter, with print jobs handed to its queue, and "PDF file", a printer of
// our own that writes a PDF file the user picks. Tests put a fake system in place.
#pragma once

#include <QPageLayout>
#include <QPageSize>
#include <QPrinter>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tarnwick {

// The name of the PDF printer; system printer names hold no blank, so none is named so.
inline constexpr const char* kPdfPrinterName = "PDF file";
inline constexpr int kPdfPrinterResolution = 600;

// A printed document handed to a printer's queue.
struct PrintJob {
    std::string printer;
    std::string file;  // the document, read once while it is submitted
    std::string title;
    std::string media; // the paper's key ("A4")
    bool landscape = false;
    std::string sides; // "one-sided", "two-sided-long-edge" or "two-sided-short-edge"
};

class IPrinterSystem {
public:
    virtual ~IPrinterSystem() = default;
    virtual std::vector<std::string> GetPrinterNames() = 0;
    // Empty when there is no default printer.
    virtual std::string GetDefaultPrinterName() = 0;
    // A device printing to the printer in its driver's defaults; null for a
    // name the system does not know.
    virtual std::unique_ptr<QPrinter> MakePrinter(const std::string& name) = 0;
    // Dots per inch the driver offers; empty when it does not say.
    virtual std::vector<int> GetSupportedResolutions(const std::string& name) = 0;
    // Sets the paper and the orientation; the printable area follows them.
    virtual void SetPage(QPrinter& printer, const QPageSize& size, QPageLayout::Orientation orientation) = 0;
    // Hands the file to the printer's queue; false, with the reason, when it is refused.
    virtual bool SubmitJob(const PrintJob& job, std::string& error) = 0;
};

// The system in use: CUPS unless a test put another in place.
IPrinterSystem& PrinterSystem();
// Puts a system in place (not owned; null: CUPS again) and returns the one before.
IPrinterSystem* SetPrinterSystem(IPrinterSystem* system);

// The printers to offer: the system's, then "PDF file".
std::vector<std::string> ListPrinters();
// The printer a printer with none chosen prints on, and the one the setup
// dialog shows for it: the first of the list ("PDF file" without a system printer).
std::string DefaultPrinterChoice();
bool IsPdfPrinter(const std::string& name);
// "PDF file" or a printer the system knows.
bool IsKnownPrinter(const std::string& name);
// A device for a printer of the list in its defaults (the PDF printer: A4,
// portrait, 600 dpi); null for an unknown name.
std::unique_ptr<QPrinter> MakePrinterDevice(const std::string& name);
// Sets paper and orientation on a device made for the named printer.
void SetPrinterPage(const std::string& name, QPrinter& printer, const QPageSize& size,
                    QPageLayout::Orientation orientation);
// The "sides" of a job printed with the duplex mode in the orientation.
std::string SidesFor(QPrinter::DuplexMode duplex, bool landscape);

// Where a printout on "PDF file" goes: asked with the document's name when
// the document starts; none means the user chose no file. Without a chooser
// (tests that put none in place) no file is chosen.
using PdfFileChooser = std::function<std::optional<std::string>(const std::string& documentName)>;
// Returns the chooser before.
PdfFileChooser SetPdfFileChooser(PdfFileChooser chooser);
std::optional<std::string> ChoosePdfFile(const std::string& documentName);

} // namespace tarnwick
