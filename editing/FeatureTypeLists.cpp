/*
 * Fills and reads the feature dialogs' type and line-style combos; each entry carries its number
 * as item data, which SelectedEntryValue returns.
 */
#include "editing/FeatureTypeLists.h"

#include "editing/DialogText.h"
#include "foundation/Collation.h"
#include "foundation/NameCodeVector.h"
#include "geodata/features/UserFeatureTypes.h"

#include <QComboBox>
#include <algorithm>

namespace tarnwick {

void FillTypeCombo(QComboBox& combo, const CNameCodeVector& types)
{
    std::vector<CNameCode> sorted(types.begin(), types.end());
    // stable_sort keeps the given order of types whose names collate equal.
    std::stable_sort(sorted.begin(), sorted.end(), [](const CNameCode& a, const CNameCode& b) {
        return CollateDistinct(a.name, b.name) < 0;
    });
    combo.clear();
    for (const CNameCode& type : sorted)
        combo.addItem(ToQString(type.name), type.code);
}

void SelectTypeEntry(QComboBox& combo, int type)
{
    const char* name = UserFeatureTypeName(type);
    // MatchStartsWith is case-insensitive unless MatchCaseSensitive is added. An index of -1
    // clears the selection, also when no entry matches.
    combo.setCurrentIndex(*name ? combo.findText(QString::fromLatin1(name), Qt::MatchStartsWith) : -1);
}

int SelectedEntryValue(const QComboBox& combo, int none)
{
    return combo.currentIndex() < 0 ? none : combo.currentData().toInt();
}

void FillLineStyleCombo(QComboBox& combo)
{
    combo.clear();
    for (int style = 0; style < kLineStyleCount; ++style)
        combo.addItem(QString::fromLatin1(LineStyleName(style)), style);
}

} // namespace tarnwick
