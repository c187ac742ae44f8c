// CSupportedGPSDialog: "Supported GPS's", the receivers Tarnwick can talk
// to, by name, in the order the caller gives; its placement is kept.
#pragma once

#include "foundation/DialogF.h"

#include <memory>
#include <string>
#include <vector>

namespace Ui {
class SupportedGPSDialog;
}

class CSupportedGPSDialog : public CDialogF {
    Q_OBJECT
public:
    static constexpr uint32_t kTemplate = 292;
    static constexpr const char* kPlacementRecord = "SupportedGPSDialog";

    explicit CSupportedGPSDialog(QWidget* parent = nullptr);
    ~CSupportedGPSDialog() override;

    void SetNames(std::vector<std::string> names) { m_names = std::move(names); }
    // Load: the names into the list and the placement kept.
    bool UpdateData(bool saveAndValidate) override;
    // The placement, on OK and on Cancel.
    void SaveSettings() override;
    // The names the list shows, in its order.
    std::vector<std::string> GetListedNames() const;

private:
    std::unique_ptr<Ui::SupportedGPSDialog> m_ui;
    std::vector<std::string> m_names;
};
