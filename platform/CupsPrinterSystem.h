// The system's printers through CUPS: Qt's printer list and devices, and
// jobs submitted with libcups, so that a printout is sent only once it is
// complete and an abandoned one never reaches the queue.
#pragma once

#include "platform/Printers.h"

namespace tarnwick {

class CupsPrinterSystem : public IPrinterSystem {
public:
    std::vector<std::string> GetPrinterNames() override;
    std::string GetDefaultPrinterName() override;
    std::unique_ptr<QPrinter> MakePrinter(const std::string& name) override;
    std::vector<int> GetSupportedResolutions(const std::string& name) override;
    void SetPage(QPrinter& printer, const QPageSize& size, QPageLayout::Orientation orientation) override;
    bool SubmitJob(const PrintJob& job, std::string& error) override;
};

} // namespace tarnwick
