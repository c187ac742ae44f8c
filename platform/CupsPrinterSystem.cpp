/*
 * Lists printers and builds devices through Qt's printer info, and hands finished print files to
 * CUPS with cupsPrintFile, passing media, sides and landscape as job options. MakePrinter returns
 * null for an empty name, an unknown printer, or a device that is not native or not valid, so
 * callers get a usable printer or nothing.
 */
#include "platform/CupsPrinterSystem.h"

#include <QPrinterInfo>
#include <cups/cups.h>

namespace tarnwick {

namespace {

QString ToQString(const std::string& text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace

std::vector<std::string> CupsPrinterSystem::GetPrinterNames()
{
    std::vector<std::string> names;
    for (const QString& name : QPrinterInfo::availablePrinterNames())
        names.push_back(name.toStdString());
    return names;
}

std::string CupsPrinterSystem::GetDefaultPrinterName()
{
    return QPrinterInfo::defaultPrinterName().toStdString();
}

std::unique_ptr<QPrinter> CupsPrinterSystem::MakePrinter(const std::string& name)
{
    if (name.empty())
        return nullptr;
    const QPrinterInfo info = QPrinterInfo::printerInfo(ToQString(name));
    if (info.isNull())
        return nullptr;
    auto printer = std::make_unique<QPrinter>(info, QPrinter::HighResolution);
    if (printer->outputFormat() != QPrinter::NativeFormat || !printer->isValid())
        return nullptr;
    return printer;
}

std::vector<int> CupsPrinterSystem::GetSupportedResolutions(const std::string& name)
{
    const QPrinterInfo info = QPrinterInfo::printerInfo(ToQString(name));
    if (info.isNull())
        return {};
    const QList<int> resolutions = info.supportedResolutions();
    return std::vector<int>(resolutions.begin(), resolutions.end());
}

void CupsPrinterSystem::SetPage(QPrinter& printer, const QPageSize& size, QPageLayout::Orientation orientation)
{
    // The orientation first: the printable area of the paper is read for it.
    printer.setPageOrientation(orientation);
    printer.setPageSize(size);
}

bool CupsPrinterSystem::SubmitJob(const PrintJob& job, std::string& error)
{
    cups_option_t* options = nullptr;
    int count = 0;
    // Each cupsAddOption returns the new count and may reallocate options; the pair is freed once
    // after submission, whether or not it succeeded.
    if (!job.media.empty())
        count = cupsAddOption("media", job.media.c_str(), count, &options);
    if (!job.sides.empty())
        count = cupsAddOption("sides", job.sides.c_str(), count, &options);
    if (job.landscape)
        count = cupsAddOption("landscape", "true", count, &options);
    // A queue is named without its instance ("printer/instance").
    const std::string queue = job.printer.substr(0, job.printer.find('/'));
    const int id = cupsPrintFile(queue.c_str(), job.file.c_str(), job.title.c_str(), count, options);
    cupsFreeOptions(count, options);
    // cupsPrintFile returns the job id and zero on failure; the error falls back to a fixed
    // message when CUPS gives a null or empty reason.
    if (id > 0)
        return true;
    const char* reason = cupsLastErrorString();
    error = reason && *reason ? reason : "the print job was refused";
    return false;
}

} // namespace tarnwick
