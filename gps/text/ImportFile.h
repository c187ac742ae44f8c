// CImportFile: reads the tab-separated export files of the older product
// Quillon Pro for the import, chosen by the user: the first line's column
// names, then one line of values at a time. Fields are taken between TABs and
// trimmed; nothing is quoted.
#pragma once

#include "gps/text/SeparatedTextFile.h"

class QWidget;

class CImportFile : public tarnwick::SeparatedTextFile {
public:
    CImportFile();
    ~CImportFile() override;

    // Asks for the file ("Open import file", starting in the folder); false on
    // Cancel, otherwise as Open on the chosen file.
    bool OpenWithDialog(const CStringX& startFolder, QWidget* parent = nullptr);

protected:
    // From each TAB to the next, trimmed of blanks at both ends; two TABs in a
    // row give an empty field, a TAB at the end none.
    void SplitLine(std::string_view line, CStringXVector& fields) const override;
};
