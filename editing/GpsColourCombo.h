// The GPS colour list of the track and bulk properties dialogs: Garmin's
// display colours by name, sorted, each entry carrying its colour index; the
// bulk dialog offers the first fifteen and "**don't change**".
#pragma once

#include <QComboBox>

namespace tarnwick {

class GpsColourCombo : public QComboBox {
    Q_OBJECT
public:
    explicit GpsColourCombo(QWidget* parent = nullptr);
    ~GpsColourCombo() override;

    // Lists the colours 0 .. count - 1 by name, ignoring case, and with
    // withDontChange "**don't change**" (-1) after them.
    void Fill(int count, bool withDontChange);
    // Selects the entry of the index (-1: "**don't change**"); nothing is
    // selected when the list has no entry for it.
    void SelectColour(int index);
    // The index of the selected entry; none when nothing is selected.
    int GetColour(int none) const;
};

} // namespace tarnwick
