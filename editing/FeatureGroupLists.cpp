/*
 * Builds the pick list of one table column. It gathers the column's non-empty texts in row order
 * and treats texts that differ only in letter case as one, keeping the first spelling met. It then
 * orders them by collation rank and turns them into a QStringList, which AddGroupTexts appends to
 * a combo without losing its typed text.
 */
#include "editing/FeatureGroupLists.h"

#include "foundation/CaseFold.h"
#include "foundation/Collation.h"
#include "foundation/StringX.h"
#include "geodata/tables/MemoryTable.h"

#include <QComboBox>
#include <algorithm>
#include <deque>
#include <string>
#include <unordered_set>
#include <vector>

namespace tarnwick {
namespace {

// Hashing and equality with every letter folded, over texts held elsewhere.
struct NoCaseHash {
    size_t operator()(std::string_view text) const
    {
        // Each folded character's bytes are mixed in one at a time, by xor and then multiply, so
        // texts that fold alike hash alike, as NoCaseEqual requires.
        size_t hash = 14695981039346656037ull;
        char folded[4];
        for (size_t at = 0; at < text.size();) {
            const size_t length = FoldUtf8Character(text.data() + at, text.size() - at, folded);
            for (size_t i = 0; i < length; ++i)
                hash = (hash ^ static_cast<unsigned char>(folded[i])) * 1099511628211ull;
            at += length;
        }
        return hash;
    }
};

struct NoCaseEqual {
    bool operator()(std::string_view a, std::string_view b) const { return EqualsNoCase(a, b); }
};

} // namespace

QStringList DistinctGroupTexts(const CMemoryTable& table, std::string_view column)
{
    const int index = table.GetColumnIndex(column);
    if (index < 0)
        return {};
    const bool textColumn = table.GetColumnType(index) == MemoryColumnText;
    // Texts of other column kinds are formatted; the views below point into them.
    std::deque<std::string> formatted;
    std::unordered_set<std::string_view, NoCaseHash, NoCaseEqual> seen;
    std::vector<std::string_view> texts;
    const int rowCount = table.GetRowCount();
    for (int row = 0; row < rowCount; ++row) {
        std::string_view text;
        if (textColumn) {
            const char* cell = table.GetStringCell(row, index);
            // A null cell reads as empty and is skipped below.
            text = cell ? cell : "";
        } else {
            formatted.push_back(table.FormatCell(row, index));
            text = formatted.back();
        }
        // The insert fails for a text equal but for case to one already seen. For example, "Hut"
        // and then "HUT" lists only "Hut".
        if (!text.empty() && seen.insert(text).second)
            texts.push_back(text);
    }
    // Distinct texts have distinct places.
    const std::vector<int32_t> ranks = CollationRanks(texts);
    std::vector<std::string_view> sorted(texts.size());
    for (size_t i = 0; i < texts.size(); ++i)
        sorted[static_cast<size_t>(ranks[i])] = texts[i];
    QStringList list;
    list.reserve(static_cast<qsizetype>(sorted.size()));
    for (std::string_view text : sorted)
        list.append(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
    return list;
}

void AddGroupTexts(QComboBox& combo, const CMemoryTable& table, std::string_view column)
{
    const QString text = combo.currentText();
    combo.addItems(DistinctGroupTexts(table, column));
    // Adding to an empty list would show its first entry instead of the text.
    if (combo.isEditable())
        combo.setEditText(text);
}

} // namespace tarnwick
