/*
 * Fills a combo with Garmin colours sorted by shown name, each entry holding its colour index as
 * item data, so selecting and reading go through that data rather than entry position.
 */
#include "editing/GpsColourCombo.h"

#include "editing/DontChangeText.h"
#include "foundation/Collation.h"
#include "geodata/features/GarminSymbols.h"

#include <algorithm>
#include <vector>

namespace tarnwick {

GpsColourCombo::GpsColourCombo(QWidget* parent) : QComboBox(parent) {}

GpsColourCombo::~GpsColourCombo() = default;

void GpsColourCombo::Fill(int count, bool withDontChange)
{
    std::vector<std::pair<const char*, int>> entries;
    for (int index = 0; index < std::min(count, kGarminColourCount); ++index)
        entries.emplace_back(GarminColourShownName(index), index);
    // Stable, so names the collation ranks equal keep their index order.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const auto& a, const auto& b) { return CollateDistinct(a.first, b.first) < 0; });
    clear();
    for (const auto& [name, index] : entries)
        addItem(QString::fromLatin1(name), index);
    if (withDontChange)
        addItem(QString::fromLatin1(kDontChangeText), kDontChangeValue);
}

void GpsColourCombo::SelectColour(int index)
{
    // findData gives -1 for a missing index, and -1 clears the selection.
    setCurrentIndex(findData(index));
}

int GpsColourCombo::GetColour(int none) const
{
    return currentIndex() < 0 ? none : currentData().toInt();
}

} // namespace tarnwick
