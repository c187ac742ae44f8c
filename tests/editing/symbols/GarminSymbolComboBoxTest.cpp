// The symbol list: its display table from the "GPSSymbol" column, its entries,
// typing into it, and its entries painted by the delegate into an image.
#include "editing/GarminSymbolComboBox.h"

#include "FeatureTableFixture.h"
#include "editing/GarminSymbolStrip.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QLineEdit>
#include <QPainter>
#include <QTest>
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace garmin_symbol_combo_box_test {

namespace {

// Collects the names of the first count rows, stopping early if there are fewer rows, so a used
// count larger than the table cannot read past its end.
std::vector<std::string> Names(const std::vector<GarminSymbol>& rows, size_t count)
{
    std::vector<std::string> names;
    for (size_t i = 0; i < count && i < rows.size(); ++i)
        names.push_back(rows[i].name);
    return names;
}

// One set of codes loaded into the "GPSSymbol" column, and the names expected, in order, at the
// head of the display table.
struct DisplayCase {
    const char* what;
    std::vector<int> codes;
    std::vector<std::string> used;
};

// BuildDisplayTable returns how many leading rows are used symbols. Each case checks that prefix
// by name, that all kGarminSymbolCount symbols appear exactly once, and that the unused rest keep
// increasing table indexes.
TEST(GarminSymbolComboBox, UsedSymbolsComeFirstInTableOrderThenTheRest)
{
    // Codes 18, 0 and 16384 are given in that row order but come out Airport, Anchor, Waypoint, so
    // the used prefix is sorted by table position. Codes such as 9999 and -1 name no symbol and
    // are skipped.
    const DisplayCase cases[] = {
        {"no features", {}, {}},
        {"a symbol never set is code 0, Anchor", {0}, {"Anchor"}},
        {"a code used many times is one entry", {8289, 8289, 8289}, {"Pin, Red"}},
        {"a code of no symbol adds nothing", {9999, -1, 7}, {"Fishing Area"}},
        {"table order, not row order", {18, 0, 16384}, {"Airport", "Anchor", "Waypoint"}},
    };
    for (const DisplayCase& c : cases) {
        SCOPED_TRACE(c.what);
        CMemoryTable table("User features");
        ASSERT_TRUE(LoadSymbolTable(table, c.codes));
        std::vector<GarminSymbol> rows;
        const int used = CGarminSymbolComboBox::BuildDisplayTable(table, rows);
        EXPECT_EQ(Names(rows, static_cast<size_t>(used)), c.used);
        // The table always holds every symbol, whatever the features use.
        ASSERT_EQ(rows.size(), size_t(kGarminSymbolCount));
        // Each symbol once, the unused ones in table order.
        std::set<std::string> seen;
        for (const GarminSymbol& row : rows)
            EXPECT_TRUE(seen.insert(row.name).second) << row.name;
        // Starting at -1 lets the first unused symbol pass even when its table index is 0.
        int last = -1;
        for (size_t i = static_cast<size_t>(used); i < rows.size(); ++i) {
            const int index = GarminSymbolIndexFromName(rows[i].name);
            EXPECT_GT(index, last);
            last = index;
        }
    }
}

// With no "GPSSymbol" column, nothing counts as used, not even code 0, and the rows start with the
// first symbol in table order.
TEST(GarminSymbolComboBox, ATableWithoutTheColumnUsesNothing)
{
    CMemoryTable table("User features");
    // Builds a one-field, one-row table file in memory, copies it into a byte stream and rewinds
    // it so Load reads from the start.
    TableFileWriter file({{1, "Name"}});
    file.Text("Hut");
    CByteStream image;
    image.Write(file.Bytes().data(), static_cast<int32_t>(file.Bytes().size()));
    image.SetPosition(0);
    ASSERT_TRUE(table.Load(&image, nullptr));
    std::vector<GarminSymbol> rows;
    EXPECT_EQ(CGarminSymbolComboBox::BuildDisplayTable(table, rows), 0);
    EXPECT_EQ(std::string(rows.front().name), "Airport");
}

// Codes 18 and 8255 are used, so the list starts with Geocache and then Waypoint in table order,
// followed by the first unused symbol. Every entry's text is its code in decimal. The strip is the
// 3552-pixel-wide committed image.
TEST(GarminSymbolComboBox, EntriesAreTheCodesInDecimalInDisplayOrder)
{
    CMemoryTable table("User features");
    ASSERT_TRUE(LoadSymbolTable(table, {18, 8255}));
    CGarminSymbolComboBox combo;
    combo.Fill(table);
    ASSERT_EQ(combo.count(), kGarminSymbolCount);
    EXPECT_EQ(combo.GetUsedCount(), 2);
    EXPECT_EQ(combo.itemText(0), "8255"); // Geocache
    EXPECT_EQ(combo.itemText(1), "18");   // Waypoint
    EXPECT_EQ(combo.itemText(2), "16384");
    for (int i = 0; i < combo.count(); ++i)
        EXPECT_EQ(combo.itemText(i), QString::number(combo.GetDisplayRows()[static_cast<size_t>(i)].code));
    EXPECT_EQ(combo.GetStrip().width(), 3552);
}

// Typing "1" must not autocomplete, and Enter on "18" must select without adding an entry, so the
// count stays at kGarminSymbolCount.
TEST(GarminSymbolComboBox, ATypedCodeStaysAsTyped)
{
    CMemoryTable table("User features");
    ASSERT_TRUE(LoadSymbolTable(table, {}));
    CGarminSymbolComboBox combo;
    combo.Fill(table);
    combo.show();
    QApplication::setActiveWindow(&combo);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&combo));
    // Clearing first makes the typed keys the whole text.
    combo.lineEdit()->clear();
    QTest::keyClicks(combo.lineEdit(), "1");
    EXPECT_EQ(combo.currentText(), "1") << "no completion to 16384";
    QTest::keyClicks(combo.lineEdit(), "8");
    QTest::keyClick(combo.lineEdit(), Qt::Key_Return);
    EXPECT_EQ(combo.currentText(), "18");
    EXPECT_EQ(combo.count(), kGarminSymbolCount) << "nothing inserted";
}

// One entry painted by the delegate as the open list paints it.
class DelegatePainting : public ::testing::Test {
protected:
    // Codes 0 and 18 make entries 0 and 1 used (Anchor, then Waypoint), while entry 5 is unused.
    // The extra text item sits at index kGarminSymbolCount. The fixed palette lets pixel checks
    // name exact colours.
    void SetUp() override
    {
        ASSERT_TRUE(LoadSymbolTable(table, {0, 18}));
        combo.resize(300, 25);
        combo.Fill(table);
        combo.addItem("**don't change**");
        palette.setColor(QPalette::Base, Qt::white);
        palette.setColor(QPalette::Text, Qt::black);
        palette.setColor(QPalette::Highlight, highlight);
        palette.setColor(QPalette::HighlightedText, Qt::white);
    }

    // The green fill shows any pixel the delegate leaves unpainted. The image matches the combo's
    // 300 by 25 size, and the item is drawn with the fixed palette and the combo's font.
    QImage Paint(int entry, bool selected)
    {
        QImage image(300, 25, QImage::Format_RGB32);
        image.fill(Qt::green);
        QStyleOptionViewItem option;
        option.rect = image.rect();
        option.palette = palette;
        option.font = combo.font();
        option.state = QStyle::State_Enabled | (selected ? QStyle::State_Selected : QStyle::State_None);
        QPainter painter(&image);
        combo.itemDelegate()->paint(&painter, option, combo.model()->index(entry, 0));
        return image;
    }

    // The colours in the text's part of the entry.
    static std::set<QRgb> TextColours(const QImage& image)
    {
        // Starts at x = 24 to skip the picture: 16 pixels plus a 4-pixel margin on each side, from
        // (25 - 16) / 2.
        std::set<QRgb> colours;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 2 * 4 + 16; x < image.width(); ++x)
                colours.insert(image.pixel(x, y));
        return colours;
    }

    CMemoryTable table{"User features"};
    CGarminSymbolComboBox combo;
    QPalette palette;
    const QColor highlight{0, 0, 200};
    const QRgb red = qRgb(255, 0, 0);
};

// Even a default option gives the combo's width and a 25-pixel height.
TEST_F(DelegatePainting, TheEntryIsTwentyFivePixelsTallAndTheComboWide)
{
    QStyleOptionViewItem option;
    EXPECT_EQ(combo.itemDelegate()->sizeHint(option, combo.model()->index(0, 0)), QSize(300, 25));
}

TEST_F(DelegatePainting, ThePictureComesFromTheStripAtTheMargin)
{
    const QImage image = Paint(1, false); // Waypoint, used
    // Integer division gives 4, the same offset from the top and from the left.
    const int margin = (25 - 16) / 2;
    const QImage expected = tarnwick::GarminSymbolStrip().copy(combo.GetDisplayRows()[1].icon * 16, 0, 16, 16);
    EXPECT_EQ(image.copy(margin, margin, 16, 16), expected);
    // A white corner means the delegate painted the whole entry, not just the picture.
    EXPECT_EQ(image.pixel(0, 0), qRgb(255, 255, 255)) << "the whole entry on the window colour";
}

TEST_F(DelegatePainting, UsedNamesAreRedAndSelectedUsedOnesHighlightedTextOnRed)
{
    // An unselected used entry has red in its text area and no highlight colour.
    std::set<QRgb> used = TextColours(Paint(0, false));
    EXPECT_TRUE(used.count(red));
    EXPECT_FALSE(used.count(highlight.rgb()));

    // When selected, a used entry keeps red and shows white highlighted text instead of the
    // highlight colour.
    std::set<QRgb> usedSelected = TextColours(Paint(0, true));
    EXPECT_TRUE(usedSelected.count(red)) << "red behind the text";
    EXPECT_TRUE(usedSelected.count(qRgb(255, 255, 255)));
    EXPECT_FALSE(usedSelected.count(highlight.rgb()));

    // Unused entries have black text and no red. When selected, they show the highlight colour.
    std::set<QRgb> plain = TextColours(Paint(5, false));
    EXPECT_FALSE(plain.count(red));
    EXPECT_TRUE(plain.count(qRgb(0, 0, 0)));

    std::set<QRgb> selected = TextColours(Paint(5, true));
    EXPECT_TRUE(selected.count(highlight.rgb()));
    EXPECT_FALSE(selected.count(red));
}

TEST_F(DelegatePainting, AnEntryBeyondTheSymbolsIsItsTextAlone)
{
    // The appended text item is the entry after all the symbols.
    ASSERT_EQ(combo.count(), kGarminSymbolCount + 1);
    const QImage image = Paint(kGarminSymbolCount, false);
    // Text from the left edge, and none of the strip's colours but ink and white.
    bool inkAtLeft = false;
    // Dark pixels within 8 pixels of the left edge show that the text starts where a picture would
    // otherwise be.
    for (int y = 0; y < 25; ++y)
        for (int x = 0; x < 8; ++x)
            inkAtLeft |= qGray(image.pixel(x, y)) < 128;
    EXPECT_TRUE(inkAtLeft);
    // Red equals green in every pixel, so neither the green fill nor red appears anywhere in the
    // entry.
    for (int y = 0; y < 25; ++y)
        for (int x = 0; x < 300; ++x)
            ASSERT_EQ(qRed(image.pixel(x, y)), qGreen(image.pixel(x, y))) << "grey text only at " << x << "," << y;
}

} // namespace

} // namespace garmin_symbol_combo_box_test
