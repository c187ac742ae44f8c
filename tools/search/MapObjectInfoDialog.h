// CMapObjectInfoDialog: a modeless, resizable text window that collects the
// descriptions of the map objects the user asks about, and saves them as a
// text file. It deletes itself when closed; holders keep a QPointer.
#pragma once

#include "foundation/DialogFX.h"
#include "foundation/StringX.h"

class QPlainTextEdit;

class CMapObjectInfoDialog : public CDialogFX {
    Q_OBJECT
public:
    static constexpr uint32_t kTemplate = 164;
    static constexpr int ID_INFO_SAVE = 31985;
    static constexpr int ID_INFO_EXIT = 31986;

    explicit CMapObjectInfoDialog(QWidget* parent = nullptr);

    // A new window without a parent, its settings restored, shown.
    static CMapObjectInfoDialog* CreateModeless();

    // Adds an entry at the end: tabs start new lines, and an empty line parts
    // it from the entry before. Undoable.
    void AppendText(const CStringX& text);
    // File/Save: the text to a file the user chooses, with "\r\n" line ends.
    void OnSave();
    bool CanSave() const;

    QPlainTextEdit* GetTextBox() const { return m_text; }
    const CStringX& GetSaveFolder() const { return m_saveFolder; }

    void SaveSettings() override;

private:
    void RestoreSettings();

    QPlainTextEdit* m_text;
    CStringX m_saveFolder;
};
