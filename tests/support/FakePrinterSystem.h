// Printers for tests in place of the system's: each a PDF device whose paper
// has unprintable edges (left and right, top and bottom of the upright paper,
// turning with it in landscape), and whose jobs are kept as files in a folder.
#pragma once

#include "platform/Printers.h"

#include <map>
#include <string>
#include <vector>

class FakePrinterSystem : public tarnwick::IPrinterSystem {
public:
    struct Printer {
        std::string name;
        QPageSize::PageSizeId paper = QPageSize::A4;
        // Millimetres the device cannot reach at the upright paper's sides and at its top and bottom.
        double sideEdge = 4.2;
        double endEdge = 5.5;
        std::vector<int> resolutions{300, 600, 1200};
        // What the driver starts at.
        int resolution = 1200;
    };
    struct Job {
        tarnwick::PrintJob job;
        std::string copy; // the submitted document, kept in the folder
    };

    // Puts itself in place of the system's printers until it is destroyed;
    // submitted documents are copied into the folder.
    explicit FakePrinterSystem(std::string jobFolder);
    ~FakePrinterSystem() override;
    FakePrinterSystem(const FakePrinterSystem&) = delete;
    FakePrinterSystem& operator=(const FakePrinterSystem&) = delete;

    void AddPrinter(const Printer& printer);
    void SetDefaultPrinter(const std::string& name) { m_default = name; }
    // Every later job is refused with the reason (empty: accepted again).
    void RefuseJobs(const std::string& reason) { m_refusal = reason; }
    const std::vector<Job>& Jobs() const { return m_jobs; }

    std::vector<std::string> GetPrinterNames() override;
    std::string GetDefaultPrinterName() override { return m_default; }
    std::unique_ptr<QPrinter> MakePrinter(const std::string& name) override;
    std::vector<int> GetSupportedResolutions(const std::string& name) override;
    void SetPage(QPrinter& printer, const QPageSize& size, QPageLayout::Orientation orientation) override;
    bool SubmitJob(const tarnwick::PrintJob& job, std::string& error) override;

private:
    const Printer* Find(const std::string& name) const;

    std::string m_folder;
    std::vector<Printer> m_printers;
    // Which printer each device was made for (a device's address may be
    // reused, but only by a device made here again).
    std::map<const QPrinter*, std::string> m_devices;
    std::vector<Job> m_jobs;
    std::string m_default;
    std::string m_refusal;
    tarnwick::IPrinterSystem* m_previous;
};

// Answers the "PDF file" printer's question in a test's place while it lives:
// always the same file, or no file at all; it keeps the document names asked for.
class PdfFileAnswer {
public:
    explicit PdfFileAnswer(std::optional<std::string> file);
    ~PdfFileAnswer();
    PdfFileAnswer(const PdfFileAnswer&) = delete;
    PdfFileAnswer& operator=(const PdfFileAnswer&) = delete;

    void SetFile(std::optional<std::string> file) { m_file = std::move(file); }
    const std::vector<std::string>& Questions() const { return m_questions; }

private:
    std::optional<std::string> m_file;
    std::vector<std::string> m_questions;
    tarnwick::PdfFileChooser m_previous;
};
