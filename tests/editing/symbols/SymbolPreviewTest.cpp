// The symbol preview alone and kept in step with a symbol list, driven as a
// user drives them: typing into the list's field and picking an entry.
#include "editing/GarminSymbolComboBox.h"
#include "editing/GarminSymbolStatic.h"
#include "editing/GarminSymbolStrip.h"
#include "editing/SymbolPreviewLink.h"

#include "FeatureTableFixture.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace symbol_preview_test {

namespace {

int RowOf(int code)
{
    return GarminSymbolIndexFromCode(code);
}

TEST(GarminSymbolStatic, ShowsThePictureAtTheMarginOnTheButtonFace)
{
    CGarminSymbolStatic preview;
    QPalette palette = preview.palette();
    palette.setColor(QPalette::Button, QColor(10, 20, 30));
    preview.setPalette(palette);
    preview.resize(200, 24);
    EXPECT_EQ(preview.GetPreviewRow(), -1);

    const QImage blank = preview.grab().toImage().convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < blank.height(); ++y)
        for (int x = 0; x < blank.width(); ++x)
            ASSERT_EQ(blank.pixel(x, y), qRgb(10, 20, 30));

    const int waypoint = RowOf(18);
    preview.SetPreviewRow(waypoint);
    const QImage shown = preview.grab().toImage().convertToFormat(QImage::Format_RGB32);
    const int margin = (24 - 16) / 2;
    const QImage expected =
        tarnwick::GarminSymbolStrip().copy(GarminSymbols()[static_cast<size_t>(waypoint)].icon * 16, 0, 16, 16);
    EXPECT_EQ(shown.copy(margin, margin, 16, 16), expected);
    // The name beside it.
    bool text = false;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 2 * margin + 16; x < shown.width(); ++x)
            text |= shown.pixel(x, y) != qRgb(10, 20, 30);
    EXPECT_TRUE(text);

    preview.SetPreviewRow(kGarminSymbolCount);
    EXPECT_EQ(preview.grab().toImage().convertToFormat(QImage::Format_RGB32), blank);
}

class PreviewInStep : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(LoadSymbolTable(table, {18}));
        auto* layout = new QVBoxLayout(&window);
        combo = new CGarminSymbolComboBox(&window);
        preview = new CGarminSymbolStatic(&window);
        layout->addWidget(combo);
        layout->addWidget(preview);
        combo->Fill(table);
        tarnwick::KeepSymbolPreviewInStep(*combo, *preview);
        window.show();
        QApplication::setActiveWindow(&window);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        combo->setFocus();
    }

    void Type(const QString& text)
    {
        combo->lineEdit()->selectAll();
        if (text.isEmpty())
            QTest::keyClick(combo->lineEdit(), Qt::Key_Delete);
        else
            QTest::keyClicks(combo->lineEdit(), text);
    }

    CMemoryTable table{"User features"};
    QWidget window;
    CGarminSymbolComboBox* combo = nullptr;
    CGarminSymbolStatic* preview = nullptr;
};

TEST_F(PreviewInStep, TypedTextsMoveThePreviewAsTheirKindSays)
{
    // Each key counts: the preview shows what the text was when it last was a number.
    struct Case {
        const char* typed;
        int row;
    };
    const Case cases[] = {
        {"18", RowOf(18)},
        {"9999", -1},           // a code of no symbol: the face alone
        {"12a", RowOf(12)},     // the letter leaves the symbol of "12"
        {"8255", RowOf(8255)},  // Geocache
        {"Zoo", RowOf(8255)},   // letters: left as it was
        {"", RowOf(0)},         // empty counts as code 0: Anchor
        {"-5", RowOf(0)},       // a sign is not a digit: left
        {"0", RowOf(0)},
        {"99999999999", -1},    // beyond 32 bits: no symbol
    };
    for (const Case& c : cases) {
        Type(c.typed);
        EXPECT_EQ(preview->GetPreviewRow(), c.row) << '"' << c.typed << '"';
    }
}

TEST_F(PreviewInStep, PickingAnEntryShowsItsSymbolAndTheProgramsOwnTextDoesNot)
{
    combo->setEditText("16384");
    EXPECT_EQ(preview->GetPreviewRow(), -1) << "the dialog sets the first preview itself";
    const int entry = combo->findText("8219"); // Zoo
    ASSERT_GE(entry, 0);
    emit combo->activated(entry);
    EXPECT_EQ(preview->GetPreviewRow(), RowOf(8219));
    EXPECT_EQ(preview->GetPreviewRow(), kGarminSymbolCount - 1);
}

TEST_F(PreviewInStep, ChoosingFromTheOpenListByKeyboard)
{
    Type("9999");
    ASSERT_EQ(preview->GetPreviewRow(), -1);
    combo->showPopup();
    QTest::qWait(20);
    ASSERT_NE(QApplication::activePopupWidget(), nullptr);
    QTest::keyClick(combo->view(), Qt::Key_Home);
    QTest::keyClick(combo->view(), Qt::Key_Return);
    // Entry 0 is the used Waypoint.
    EXPECT_EQ(combo->currentText(), "18");
    EXPECT_EQ(preview->GetPreviewRow(), RowOf(18));
}

} // namespace

} // namespace symbol_preview_test
