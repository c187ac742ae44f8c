/*
 * Replaces the printer system while it lives: the constructor installs this object and keeps the
 * one it replaced, and the destructor puts that one back, so nested instances restore each other
 * when destroyed in reverse order. Printers are found by name in the order they were added. Each
 * device made here is remembered with its printer's name so that SetPage can give it that
 * printer's edges. Accepted jobs are copied into the folder under numbered names. PdfFileAnswer
 * replaces the PDF file chooser in the same way.
 */
#include "support/FakePrinterSystem.h"

#include <filesystem>

FakePrinterSystem::FakePrinterSystem(std::string jobFolder)
    : m_folder(std::move(jobFolder)), m_previous(tarnwick::SetPrinterSystem(this))
{
}

FakePrinterSystem::~FakePrinterSystem()
{
    tarnwick::SetPrinterSystem(m_previous);
}

void FakePrinterSystem::AddPrinter(const Printer& printer)
{
    m_printers.push_back(printer);
}

const FakePrinterSystem::Printer* FakePrinterSystem::Find(const std::string& name) const
{
    // The first match wins, so of two printers with one name only the earlier is ever found.
    for (const Printer& printer : m_printers)
        if (printer.name == name)
            return &printer;
    return nullptr;
}

std::vector<std::string> FakePrinterSystem::GetPrinterNames()
{
    std::vector<std::string> names;
    for (const Printer& printer : m_printers)
        names.push_back(printer.name);
    return names;
}

std::unique_ptr<QPrinter> FakePrinterSystem::MakePrinter(const std::string& name)
{
    const Printer* printer = Find(name);
    if (!printer)
        return nullptr;
    auto device = std::make_unique<QPrinter>(QPrinter::HighResolution);
    device->setOutputFormat(QPrinter::PdfFormat);
    device->setResolution(printer->resolution);
    // Recorded before SetPage so that the starting portrait page already gets this printer's
    // edges.
    m_devices[device.get()] = name;
    SetPage(*device, QPageSize(printer->paper), QPageLayout::Portrait);
    return device;
}

std::vector<int> FakePrinterSystem::GetSupportedResolutions(const std::string& name)
{
    const Printer* printer = Find(name);
    return printer ? printer->resolutions : std::vector<int>{};
}

void FakePrinterSystem::SetPage(QPrinter& device, const QPageSize& size, QPageLayout::Orientation orientation)
{
    auto found = m_devices.find(&device);
    // A device not made here gets only the size and the orientation, with no margins.
    const Printer* printer = found == m_devices.end() ? nullptr : Find(found->second);
    if (!printer) {
        device.setPageSize(size);
        device.setPageOrientation(orientation);
        return;
    }
    // The unprintable edges belong to the paper: in landscape the sides are at the top and bottom.
    const bool landscape = orientation == QPageLayout::Landscape;
    // With the A4 defaults, portrait gives 4.2 mm at left and right and 5.5 at top and bottom;
    // landscape gives 5.5 and 4.2. The same edges serve as both the margins and the minimum
    // margins.
    const double x = landscape ? printer->endEdge : printer->sideEdge;
    const double y = landscape ? printer->sideEdge : printer->endEdge;
    const QMarginsF edges(x, y, x, y);
    device.setPageLayout(QPageLayout(size, orientation, edges, QPageLayout::Millimeter, edges));
}

bool FakePrinterSystem::SubmitJob(const tarnwick::PrintJob& job, std::string& error)
{
    // An unknown printer is reported before any refusal.
    if (!Find(job.printer)) {
        error = "The printer or class does not exist.";
        return false;
    }
    if (!m_refusal.empty()) {
        error = m_refusal;
        return false;
    }
    // Numbered by the jobs kept so far, so the first is job-1.pdf, and a failed submission uses no
    // number.
    Job kept{job, m_folder + "/job-" + std::to_string(m_jobs.size() + 1) + ".pdf"};
    std::error_code failure;
    std::filesystem::copy_file(job.file, kept.copy, std::filesystem::copy_options::overwrite_existing, failure);
    // When the copy fails, the job is not recorded.
    if (failure) {
        error = failure.message();
        return false;
    }
    m_jobs.push_back(kept);
    return true;
}

PdfFileAnswer::PdfFileAnswer(std::optional<std::string> file) : m_file(std::move(file))
{
    // The chooser captures this object, so SetFile changes later answers and every document name
    // asked for is kept.
    m_previous = tarnwick::SetPdfFileChooser([this](const std::string& documentName) {
        m_questions.push_back(documentName);
        return m_file;
    });
}

PdfFileAnswer::~PdfFileAnswer()
{
    tarnwick::SetPdfFileChooser(m_previous);
}
