#include "editing/GpsColourCombo.h"

#include "editing/DontChangeText.h"
#include "geodata/features/GarminSymbols.h"

#include <algorithm>
#include <vector>

namespace tarnwick {

GpsColourCombo::GpsColourCombo(QWidget* parent) : QComboBox(parent) {}

GpsColourCombo::~GpsColourCombo() = default;

void GpsColourCombo::Fill(int count, bool withDontChange)
{
    std::vector<std::pair<QString, int>> entries;
    for (int index = 0; index < std::min(count, kGarminColourCount); ++index)
        entries.emplace_back(QString::fromLatin1(GarminColourShownName(index)), index);
    std::stable_sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
        return QString::compare(a.first, b.first, Qt::CaseInsensitive) < 0;
    });
    clear();
    for (const auto& [name, index] : entries)
        addItem(name, index);
    if (withDontChange)
        addItem(QString::fromLatin1(kDontChangeText), kDontChangeValue);
}

void GpsColourCombo::SelectColour(int index)
{
    setCurrentIndex(findData(index));
}

int GpsColourCombo::GetColour(int none) const
{
    return currentIndex() < 0 ? none : currentData().toInt();
}

} // namespace tarnwick
