// CGarminSymbolComboBox: the editable list of the 245 Garmin symbols with
// their pictures and names, those user features already use first and in
// red. Each entry's text is the symbol's code in decimal, so a dialog reads
// and writes the symbol as that number, and the user may type a code.
#pragma once

#include "geodata/features/GarminSymbols.h"

#include <QComboBox>
#include <QImage>

#include <vector>

class CMemoryTable;

class CGarminSymbolComboBox : public QComboBox {
    Q_OBJECT
public:
    // Entries are this tall: room for a 16-pixel picture and its margins.
    static constexpr int kItemHeight = 25;

    explicit CGarminSymbolComboBox(QWidget* parent = nullptr);
    ~CGarminSymbolComboBox() override;

    // Takes the strip and lists the symbols, used ones first, from the
    // "GPSSymbol" column of the "User features" table. Called once, when the
    // owning dialog first shows its data.
    void Fill(const CMemoryTable& table);

    // Row i of the display table is entry i of the list.
    const std::vector<GarminSymbol>& GetDisplayRows() const { return m_displayRows; }
    // How many leading rows are symbols in use.
    int GetUsedCount() const { return m_usedCount; }
    const QImage& GetStrip() const { return m_strip; }

    // The symbol table's rows, those whose code the table's "GPSSymbol" column
    // holds first, each group in table order; returns how many are used.
    static int BuildDisplayTable(const CMemoryTable& table, std::vector<GarminSymbol>& rows);

private:
    QImage m_strip;
    std::vector<GarminSymbol> m_displayRows;
    int m_usedCount = 0;
};
