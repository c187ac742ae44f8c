// The pick lists of the group fields: the groups in use, taken from a column
// of the "User features" table.
#pragma once

#include <QStringList>
#include <string_view>

class CMemoryTable;
class QComboBox;

namespace tarnwick {

// The column's non-empty texts, each once: a text equal to an earlier one but
// for the case of its letters is left out (the first one met stays), as a
// look-up in the list ignores that case. Sorted in the order of lists
// (Collation.h). Empty when the table lacks the column.
QStringList DistinctGroupTexts(const CMemoryTable& table, std::string_view column);

// Appends those texts to the combo's list in one batch; its text stays.
void AddGroupTexts(QComboBox& combo, const CMemoryTable& table, std::string_view column);

} // namespace tarnwick
