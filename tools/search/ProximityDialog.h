// CProximityDialog: asks for a distance in whole kilometres, 1 to 500, before
// the nearby-features commands collect the user features within it. Each
// command keeps its own last value in its own settings record.
#pragma once

#include "foundation/DialogFX.h"
#include "foundation/StringX.h"

#include <optional>

class QLineEdit;

class CProximityDialog : public CDialogFX {
    Q_OBJECT
public:
    static constexpr uint32_t kTemplate = 282;
    static constexpr int kMinimum = 1;
    static constexpr int kMaximum = 500;

    explicit CProximityDialog(QWidget* parent = nullptr);

    // The settings record keeping the value: "ProximityData" unless set, e.g.
    // "NearbyFeaturesToGPS", "NearbyFeaturesToXml", "NearbyFeaturesToEmail",
    // "ManageNearbyFeatures".
    void SetRecordName(const CStringX& name) { m_recordName = name; }
    const CStringX& GetRecordName() const { return m_recordName; }
    const CStringX& GetText() const { return m_text; }
    // After OK: the kilometres entered.
    int GetProximity() const { return m_text.ToInt(); }

    bool UpdateData(bool saveAndValidate) override;
    void SaveSettings() override;

    QLineEdit* GetEdit() const { return m_edit; }

    // The entry point of the nearby-features commands: runs the dialog over
    // the command's record; the kilometres on OK, nothing on Cancel.
    static std::optional<int> Ask(QWidget* parent, const CStringX& recordName);

private:
    void LoadSettings();
    // False, after telling the user and focusing the edit, when the text is no proximity.
    bool CheckText();

    QLineEdit* m_edit;
    CStringX m_text;
    CStringX m_recordName = "ProximityData";
    bool m_loaded = false;
};
