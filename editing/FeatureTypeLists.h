// The type and line style lists of the feature dialogs: type names sorted as
// the user reads them, each entry carrying its type number, and the line
// styles in the order of their numbers.
#pragma once

class CNameCodeVector;
class QComboBox;

namespace tarnwick {

// Empties the combo and lists the types sorted by name, ignoring case.
void FillTypeCombo(QComboBox& combo, const CNameCodeVector& types);
// Selects the first entry that begins with the type's name, ignoring case;
// nothing for a type without a name.
void SelectTypeEntry(QComboBox& combo, int type);
// The selected entry's number; none when nothing is selected.
int SelectedEntryValue(const QComboBox& combo, int none);

// "Normal" .. "Extra thick dashed", entry n being style n.
void FillLineStyleCombo(QComboBox& combo);

} // namespace tarnwick
