/*
 * Lists Garmin symbols in an editable combo box whose entry texts are the symbols' decimal codes,
 * with the symbols the table's "GPSSymbol" column already holds placed first. Fill copies the
 * picture strip, orders the rows through BuildDisplayTable and adds one entry per row, so entry i
 * is display row i. The item delegate reads the rows, the used count and the strip back when it
 * paints.
 */
#include "editing/GarminSymbolComboBox.h"

#include "editing/GarminSymbolItemDelegate.h"
#include "editing/GarminSymbolStrip.h"
#include "geodata/tables/MemoryTable.h"

#include <QLineEdit>
#include <QStringList>
#include <unordered_set>

CGarminSymbolComboBox::CGarminSymbolComboBox(QWidget* parent) : QComboBox(parent)
{
    setEditable(true);
    // A typed code stays a typed code: no new entries, and no completion,
    // which would turn a typed "1" into "16384" at once.
    setInsertPolicy(QComboBox::NoInsert);
    setCompleter(nullptr);
    setItemDelegate(new tarnwick::GarminSymbolItemDelegate(this));
}

CGarminSymbolComboBox::~CGarminSymbolComboBox() = default;

int CGarminSymbolComboBox::BuildDisplayTable(const CMemoryTable& table, std::vector<GarminSymbol>& rows)
{
    std::unordered_set<int> usedCodes;
    const int column = table.GetColumnIndex("GPSSymbol");
    // Without the column no code counts as used: every symbol follows in table order and 0 is
    // returned.
    if (column >= 0) {
        const int rowCount = table.GetRowCount();
        for (int row = 0; row < rowCount; ++row)
            usedCodes.insert(table.GetInt(row, column));
    }
    rows.clear();
    rows.reserve(kGarminSymbolCount);
    for (const GarminSymbol& symbol : GarminSymbols())
        if (usedCodes.count(symbol.code))
            rows.push_back(symbol);
    const int usedCount = static_cast<int>(rows.size());
    for (const GarminSymbol& symbol : GarminSymbols())
        if (!usedCodes.count(symbol.code))
            rows.push_back(symbol);
    return usedCount;
}

void CGarminSymbolComboBox::Fill(const CMemoryTable& table)
{
    m_strip = tarnwick::GarminSymbolStrip();
    m_usedCount = BuildDisplayTable(table, m_displayRows);
    QStringList codes;
    codes.reserve(static_cast<qsizetype>(m_displayRows.size()));
    for (const GarminSymbol& symbol : m_displayRows)
        codes.append(QString::number(symbol.code));
    addItems(codes);
}
