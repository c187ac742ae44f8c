// Window placements, dialog positions, list states, fonts and printer settings
// kept in the user's settings file, on real widgets under the offscreen platform.
#include "foundation/DefaultPlacement.h"
#include "foundation/DialogF.h"
#include "foundation/DialogRectRecord.h"
#include "foundation/ListCtrlX.h"
#include "foundation/ParameterStreamer.h"
#include "foundation/WinAppX.h"
#include "platform/Screens.h"
#include "platform/SettingsStore.h"
#include "support/TempFolder.h"

#include <QGuiApplication>
#include <QScreen>
#include <QDialog>
#include <QFontMetricsF>
#include <QHeaderView>
#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>
#include <optional>

namespace win_appx_window_state_test {

namespace {

// Each test gets a fresh application object, which GetApp returns while it lives. m_folder is
// declared first, so it is built before m_app and outlives it. The settings folder is still
// redirected only in SetUp, after both members are built.
class WinAppXWindowState : public ::testing::Test {
protected:
    void SetUp() override { tarnwick::RedirectSettingsFolder(m_folder.Path().string()); }

    // The record stored under the name, read back as a block.
    CByteStream Stored(std::string_view name)
    {
        // The result is empty when nothing is stored under the name, or when the stored value is
        // text and not bytes.
        CByteStream stream;
        CWinAppX::ReadSettingsBlob(name, stream);
        return stream;
    }

    // Writes one parameter block through the given function and stores it under the name. The
    // writer's scope ends before the blob is stored, so anything the writer does when destroyed is
    // in the bytes written; every block in these tests follows the same pattern.
    void Store(std::string_view name, const std::function<void(CParameterStreamer&)>& write)
    {
        CByteStream stream;
        {
            CParameterStreamer block(stream, CParameterStreamer::modeWrite);
            write(block);
        }
        CWinAppX::WriteSettingsBlob(name, stream);
    }

    TempFolder m_folder;
    CWinAppX m_app;
};

LogFont MakeLogFont(const char* face, int height, int weight)
{
    LogFont font;
    font.height = height;
    font.weight = weight;
    // snprintf cuts off a face name that does not fit and always ends faceName with a zero byte.
    std::snprintf(font.faceName, sizeof font.faceName, "%s", face);
    return font;
}

// One stored placement block and the normal rectangle the window must come back with. As the
// saved-state test below shows, command 1 is a normal window, 2 a minimised one and 3 a maximised
// one.
struct PlacementCase {
    const char* name;
    int command, left, top, right, bottom; // as stored; 0 leaves the key out
    bool maximised;
    // Expected normal rectangle; negative width or height: a fraction of the full screen (-2 half, -4 quarter).
    int x, y, width, height;
};

// Runs FollowsTheStoredBlock once for each PlacementCase listed in the instantiation below.
class WindowPlacementRestore : public WinAppXWindowState, public ::testing::WithParamInterface<PlacementCase> {};

TEST_P(WindowPlacementRestore, FollowsTheStoredBlock)
{
    const PlacementCase& c = GetParam();
    Store("Window", [&](CParameterStreamer& block) {
        // Each edge goes in as uint32_t, so a negative coordinate would be stored as its unsigned
        // 32-bit pattern.
        block.PutUInt("CMD", uint32_t(c.command));
        block.PutUInt("L", uint32_t(c.left));
        block.PutUInt("T", uint32_t(c.top));
        block.PutUInt("R", uint32_t(c.right));
        block.PutUInt("B", uint32_t(c.bottom));
    });
    QWidget window;
    // With the last argument true, a missing value leaves the window alone, as the empty-value
    // test shows. Here a value is always stored, so the window is placed and shown.
    m_app.RestoreWindowPlacement("Window", &window, false, true);
    QSize full = tarnwick::FullScreenClientSize();
    // A negative expectation divides the full client size. With a full width of 1600, -4 gives 400
    // and -2 gives 800.
    int width = c.width >= 0 ? c.width : full.width() / -c.width;
    int height = c.height >= 0 ? c.height : full.height() / -c.height;
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(window.isMaximized(), c.maximised);
    EXPECT_FALSE(window.isMinimized());
    // normalGeometry is the rectangle a window takes when it is not maximised, so the maximised
    // case is checked against the stored edges too.
    EXPECT_EQ(window.normalGeometry(), QRect(c.x, c.y, width, height));
}

// In TenPixelsWide the stored width is 110 - 100 = 10, and it is widened to a quarter of the full
// width. With right and bottom both 0, the window is half the full size each way. Each instance is
// named after its case.
INSTANTIATE_TEST_SUITE_P(
    Blocks, WindowPlacementRestore,
    ::testing::Values(PlacementCase{"Normal", 1, 100, 80, 600, 480, false, 100, 80, 500, 400},
                      PlacementCase{"Maximised", 3, 100, 80, 600, 480, true, 100, 80, 500, 400},
                      PlacementCase{"MinimisedComesBackNormal", 2, 100, 80, 600, 480, false, 100, 80, 500, 400},
                      PlacementCase{"TenPixelsWideIsWidened", 1, 100, 80, 110, 480, false, 100, 80, -4, 400},
                      PlacementCase{"NoRightOrBottomIsHalfTheScreen", 1, 100, 80, 0, 0, false, 100, 80, -2, -2}),
    [](const auto& info) { return std::string(info.param.name); });

// A window left partly off the screen opens wholly on it, frame included,
// at its size.
TEST_F(WinAppXWindowState, PlacementPartlyOffTheScreenComesWhollyOntoIt)
{
    Store("Window", [&](CParameterStreamer& block) {
        block.PutUInt("CMD", 1);
        // L of -8 with R of 400 gives a client area 408 wide. The window keeps that size once it
        // is moved so that its frame starts at the available area's top-left corner.
        block.PutUInt("L", uint32_t(-8));
        block.PutUInt("T", 0);
        block.PutUInt("R", 400);
        block.PutUInt("B", 300);
    });
    QWidget window;
    m_app.RestoreWindowPlacement("Window", &window, false, true);
    EXPECT_EQ(window.size(), QSize(408, 300));
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_TRUE(screen.contains(window.frameGeometry())) << window.frameGeometry().x() << "," << window.frameGeometry().y();
    EXPECT_EQ(window.frameGeometry().topLeft(), screen.topLeft());
}

TEST_F(WinAppXWindowState, PlacementRoundTripsAndWritesNegativeEdgesAsUnsigned)
{
    {
        QWidget window;
        // x = -8 is stored as L = 4294967288, which is 2^32 - 8. On restore the window comes back
        // at x 0, on the screen, with its y and size unchanged.
        window.setGeometry(-8, 40, 400, 300);
        window.show();
        m_app.SaveWindowPlacement("Main", &window, false);
    }
    CByteStream stream = Stored("Main");
    {
        CParameterStreamer block(stream, CParameterStreamer::modeRead);
        EXPECT_EQ(block.GetString("L"), "4294967288");
        EXPECT_EQ(block.GetUInt("CMD"), 1u);
        // Saving with the third argument false writes no FN key, so FN reads back as an empty
        // string.
        EXPECT_EQ(block.GetString("FN"), "") << "no font was asked for";
    }
    // It opens wholly on the screen again.
    QWidget restored;
    m_app.RestoreWindowPlacement("Main", &restored, false, true);
    EXPECT_EQ(restored.geometry(), QRect(0, 40, 400, 300));
}

TEST_F(WinAppXWindowState, SavedStateKeepsTheNormalRectangleAndOnlyMaximisedComesBack)
{
    struct Case {
        const char* name;
        void (QWidget::*show)();
        uint32_t command;
        bool maximised;
    };
    // Command 3 is stored for a maximised window and 2 for a minimised one, yet only the maximised
    // state comes back. Both keep the normal rectangle that was set before the state change.
    for (const Case& c : {Case{"Maximised", &QWidget::showMaximized, 3, true},
                          Case{"Minimised", &QWidget::showMinimized, 2, false}}) {
        SCOPED_TRACE(c.name);
        {
            QWidget window;
            window.setGeometry(30, 40, 400, 300);
            // After the window is shown, the case's member function, showMaximized or
            // showMinimized, changes its state before it is saved.
            window.show();
            (window.*c.show)();
            m_app.SaveWindowPlacement("Main", &window, false);
        }
        {
            CByteStream stream = Stored("Main");
            CParameterStreamer block(stream, CParameterStreamer::modeRead);
            EXPECT_EQ(block.GetUInt("CMD"), c.command);
        }
        QWidget restored;
        m_app.RestoreWindowPlacement("Main", &restored, false, true);
        EXPECT_EQ(restored.isMaximized(), c.maximised);
        EXPECT_FALSE(restored.isMinimized());
        EXPECT_EQ(restored.normalGeometry(), QRect(30, 40, 400, 300));
    }
}

TEST_F(WinAppXWindowState, EmptyValueOpensAtTheWindowsSizeCentredOnTheMainWindowUnlessOnlyIfStored)
{
    QWidget main;
    main.setGeometry(150, 100, 500, 400);
    m_app.SetMainWindow(&main);
    QWidget untouched;
    untouched.setGeometry(10, 20, 300, 200);
    // With nothing stored and the last argument true, the call returns false and leaves the window
    // hidden and where it was.
    EXPECT_FALSE(m_app.RestoreWindowPlacement("Nothing", &untouched, false, true));
    EXPECT_FALSE(untouched.isVisible());
    EXPECT_EQ(untouched.geometry(), QRect(10, 20, 300, 200));

    QWidget placed;
    placed.setGeometry(10, 20, 300, 200);
    // With the last argument false the call still returns false, but it shows the window at its
    // own 300 by 200 size with its frame centred on the main window's frame.
    EXPECT_FALSE(m_app.RestoreWindowPlacement("Nothing", &placed, false, false));
    EXPECT_TRUE(placed.isVisible());
    EXPECT_EQ(placed.size(), QSize(300, 200));
    EXPECT_EQ(placed.frameGeometry().center(), main.frameGeometry().center());
    // A null window must be accepted and have no effect.
    m_app.RestoreWindowPlacement("Nothing", nullptr, false, false); // a window that is gone: nothing
}

TEST_F(WinAppXWindowState, PositionsOffEveryScreenAreMovedOntoTheNearest)
{
    QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    Store("Window", [&](CParameterStreamer& block) {
        block.PutUInt("CMD", 1);
        // The stored rectangle lies 5000 pixels right of the screen and 7000 above it, and it is
        // 300 wide and 200 tall.
        block.PutUInt("L", uint32_t(screen.right() + 5000));
        block.PutUInt("T", uint32_t(-7000));
        block.PutUInt("R", uint32_t(screen.right() + 5300));
        block.PutUInt("B", uint32_t(-6800));
    });
    QWidget window;
    m_app.RestoreWindowPlacement("Window", &window, false, true);
    // The width stays 300. The height is raised to a quarter of the full client height when that
    // is more than 200, for example 250 for a full height of 1000. The window then sits against
    // the screen's right and top edges.
    EXPECT_EQ(window.geometry().size(), QSize(300, std::max(200, tarnwick::FullScreenClientSize().height() / 4)));
    EXPECT_TRUE(screen.contains(window.geometry().topLeft()));
    EXPECT_EQ(window.geometry().right(), screen.right());
    EXPECT_EQ(window.geometry().top(), screen.top());

    Store("Dialog", [&](CParameterStreamer& block) {
        // A dialog position holds only L and T. The left edge of -90000 is pulled to the screen's
        // left edge, while the top of 50, already on the screen, is kept.
        block.PutUInt("L", uint32_t(-90000));
        block.PutUInt("T", uint32_t(50));
    });
    QDialog dialog;
    dialog.resize(200, 100);
    m_app.RestoreDialogPosition("Dialog", &dialog);
    EXPECT_EQ(dialog.frameGeometry().topLeft(), QPoint(screen.left(), 50));
}

TEST_F(WinAppXWindowState, DialogPositionRoundTripsAndDefaultsToTheMiddleOfTheMainWindow)
{
    QDialog dialog;
    dialog.setGeometry(120, 90, 200, 100);
    // A dialog position keeps only the frame's top-left corner; the size is not restored.
    m_app.SaveDialogPosition("Dialog", &dialog);
    QDialog restored;
    restored.setGeometry(5, 5, 250, 150);
    m_app.RestoreDialogPosition("Dialog", &restored);
    EXPECT_EQ(restored.frameGeometry().topLeft(), QPoint(120, 90));
    EXPECT_EQ(restored.size(), QSize(250, 150)) << "the size is the dialog's own";

    // Nothing stored: the middle of the main window, not the screen's corner.
    QWidget main;
    // The main window must have a frame away from the screen's corner, so that centring on it can
    // be told apart from the default place.
    main.setGeometry(100, 50, 600, 500);
    m_app.SetMainWindow(&main);
    QDialog fresh;
    fresh.setGeometry(40, 40, 200, 100);
    m_app.RestoreDialogPosition("Unknown", &fresh);
    EXPECT_EQ(fresh.frameGeometry().center(), main.frameGeometry().center());
    EXPECT_EQ(fresh.size(), QSize(200, 100));
}

// Nothing stored, or a rectangle below what the window can be used at: the
// window opens at its own size (never below its minimum) centred on the main
// window, whichever way it keeps its place; a usable rectangle comes back.
TEST_F(WinAppXWindowState, WithoutAUsablePlacementAWindowOpensAtItsSizeCentredOnTheMainWindow)
{
    // Placement uses RestoreWindowPlacement and Position uses RestoreDialogPosition, both reading
    // the settings file. RectRecord uses RestoreRectRecord, whose record is a stream in the
    // application's state map.
    enum class Form { Placement, Position, RectRecord };
    struct Case {
        const char* name;
        Form form;
        std::optional<QRect> stored; // none: nothing stored
        bool restored;               // the stored rectangle comes back as it is
    };
    const QSize full = tarnwick::FullScreenClientSize();
    // Narrower and lower than the window's minimum, and than a quarter of the screen.
    const QRect tiny(30, 40, 100, 60);
    // Half the full client size each way, which is above both the window's minimum and a quarter
    // of the screen.
    const QRect usable(30, 40, full.width() / 2, full.height() / 2);
    const Case cases[] = {
        {"placement, nothing stored", Form::Placement, std::nullopt, false},
        {"placement below the minimum", Form::Placement, tiny, false},
        {"placement usable", Form::Placement, usable, true},
        {"position, nothing stored", Form::Position, std::nullopt, false},
        {"rectangle record, nothing stored", Form::RectRecord, std::nullopt, false},
        {"rectangle record below the minimum", Form::RectRecord, tiny, false},
        {"rectangle record usable", Form::RectRecord, usable, true},
    };
    QWidget main;
    // The main window covers the middle three quarters of the screen, so a window centred on it
    // stays on the screen.
    main.setGeometry(full.width() / 8, full.height() / 10, full.width() * 3 / 4, full.height() * 3 / 4);
    m_app.SetMainWindow(&main);
    // Its minimum is more than a quarter of the screen each way.
    const QSize needed(full.width() / 3, full.height() / 3);
    // The window is made 40 by 30 larger than its content's minimum, so a restore that kept only
    // the minimum would fail the size check. For example, a full size of 1600 by 1000 gives needed
    // 533 by 333 and made 573 by 363.
    const QSize made = needed + QSize(40, 30);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The case's index in cases, found by pointer subtraction, gives each case its own name,
        // so nothing stored for one case is seen by the next.
        const std::string name = std::string("Window") + std::to_string(&c - cases);
        if (c.stored) {
            CByteStream stream;
            {
                CParameterStreamer block(stream, CParameterStreamer::modeWrite);
                block.PutUInt("CMD", 1);
                block.PutUInt("L", uint32_t(c.stored->left()));
                block.PutUInt("T", uint32_t(c.stored->top()));
                // R and B are left plus width and top plus height, so tiny is stored as L 30, T
                // 40, R 130 and B 100.
                block.PutUInt("R", uint32_t(c.stored->left() + c.stored->width()));
                block.PutUInt("B", uint32_t(c.stored->top() + c.stored->height()));
            }
            // A rectangle record goes into the state map in memory, while the other forms go into
            // the settings file.
            if (c.form == Form::RectRecord)
                m_app.SetStream(name, stream);
            else
                CWinAppX::WriteSettingsBlob(name, stream);
        }
        CDialogF dialog(1);
        auto* layout = new QVBoxLayout(&dialog);
        auto* content = new QLabel("content", &dialog);
        content->setMinimumSize(needed);
        layout->addWidget(content);
        dialog.resize(made);
        switch (c.form) {
        case Form::Placement:
            m_app.RestoreWindowPlacement(name, &dialog, false, false);
            break;
        case Form::Position:
            m_app.RestoreDialogPosition(name, &dialog);
            break;
        case Form::RectRecord:
            tarnwick::RestoreRectRecord(dialog, name);
            break;
        }
        if (c.restored) {
            // A placement is the window's own area, a rectangle record its frame.
            EXPECT_EQ(c.form == Form::Placement ? dialog.geometry() : dialog.frameGeometry(), *c.stored);
            continue;
        }
        // Where nothing usable is stored, the window must keep the size it was given, be at least
        // its minimum size, and have its frame centred on the main window's frame.
        EXPECT_EQ(dialog.size(), made);
        EXPECT_GE(dialog.width(), tarnwick::MinimumWindowSize(&dialog).width());
        EXPECT_GE(dialog.height(), tarnwick::MinimumWindowSize(&dialog).height());
        EXPECT_EQ(dialog.frameGeometry().center(), main.frameGeometry().center());
    }
}

TEST_F(WinAppXWindowState, FontsReachEveryChildAndTravelWithThePlacement)
{
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* label = new QLabel("Kia ora", &window);
    layout->addWidget(label);
    LogFont verdana = MakeLogFont("Verdana", -12, 700);
    // Setting a font registers the window and each of its children, so the label gets its own
    // entry as well as the font itself.
    m_app.SetWindowFont(&window, &verdana);
    ASSERT_NE(m_app.FindWindowFont(&window), nullptr);
    ASSERT_NE(m_app.FindWindowFont(label), nullptr);
    // A height of -12 is a character height, which gives a 12-pixel font; weight 700 is bold.
    EXPECT_EQ(label->font().pixelSize(), 12);
    EXPECT_EQ(label->font().weight(), QFont::Bold);
    EXPECT_EQ(label->font().family(), QString("Verdana"));
    // The third argument true writes the window's font into the block under FN.
    m_app.SaveWindowPlacement("Main", &window, true);
    {
        CByteStream stream = Stored("Main");
        CParameterStreamer block(stream, CParameterStreamer::modeRead);
        EXPECT_EQ(block.GetLogFont("FN"), verdana);
    }

    QWidget restored;
    QLabel* child = new QLabel("child", &restored);
    // When fonts are asked for, the stored font reaches a child that was created before the
    // restore.
    m_app.RestoreWindowPlacement("Main", &restored, true, true);
    ASSERT_NE(m_app.FindWindowFont(child), nullptr);
    EXPECT_EQ(child->font().pixelSize(), 12);

    // A dialog copies the main window's font; forgetting it releases every entry.
    QDialog dialog;
    QLabel* dialogLabel = new QLabel("dialog", &dialog);
    // Copies the main window's font to the dialog and its label, adding an entry for each.
    m_app.CopyWindowFont(&dialog, &window);
    EXPECT_EQ(dialogLabel->font().family(), QString("Verdana"));
    int before = m_app.GetWindowFonts().GetCount();
    // A null font forgets the dialog and its child label together, which is why the count drops by
    // two.
    m_app.SetWindowFont(&dialog, nullptr);
    EXPECT_EQ(m_app.FindWindowFont(dialogLabel), nullptr);
    EXPECT_EQ(m_app.GetWindowFonts().GetCount(), before - 2);

    // A window that is destroyed leaves the map with it.
    delete child;
    // Deleting the child removed its entry with no call to the map, one fewer again.
    EXPECT_EQ(m_app.GetWindowFonts().GetCount(), before - 3);
    // ExitInstance empties the font map entirely.
    m_app.ExitInstance();
    EXPECT_EQ(m_app.GetWindowFonts().GetCount(), 0);
}

// A logical font's negative height is the character (em) height; a positive
// one is the cell, ascent and descent together, as printers and old records give it.
TEST_F(WinAppXWindowState, FontHeightsFollowTheirSign)
{
    struct Case {
        const char* name;
        int height;
    };
    // A height of -40 must give a 40-pixel font. Heights of 40 and 9 are cell heights, so the
    // font's ascent plus descent comes within a pixel of them and its pixel size is smaller.
    for (const Case& c : {Case{"Character", -40}, Case{"Cell", 40}, Case{"SmallCell", 9}}) {
        SCOPED_TRACE(c.name);
        QWidget window;
        LogFont font = MakeLogFont("DejaVu Sans", c.height, 400);
        m_app.SetWindowFont(&window, &font);
        // QFontMetricsF measures the font that was actually applied to the window.
        QFontMetricsF metrics(window.font());
        if (c.height < 0) {
            EXPECT_EQ(window.font().pixelSize(), -c.height);
        } else {
            EXPECT_NEAR(metrics.ascent() + metrics.descent(), c.height, 1);
            EXPECT_LT(window.font().pixelSize(), c.height);
        }
    }
}

TEST_F(WinAppXWindowState, WindowWithoutStoredFontKeepsItsFont)
{
    Store("Main", [](CParameterStreamer& block) {
        block.PutUInt("CMD", 1);
        block.PutUInt("L", 10);
        block.PutUInt("T", 10);
        block.PutUInt("R", 500);
        block.PutUInt("B", 400);
    });
    QWidget window;
    LogFont own = MakeLogFont("DejaVu Serif", -15, 400);
    m_app.SetWindowFont(&window, &own);
    // The stored block has no FN key, so restoring with fonts asked for leaves the window's own
    // font entry and its 15-pixel font in place.
    m_app.RestoreWindowPlacement("Main", &window, true, true);
    ASSERT_NE(m_app.GetWindowFonts().FindLogFont(&window), nullptr);
    EXPECT_EQ(*m_app.GetWindowFonts().FindLogFont(&window), own);
    EXPECT_EQ(window.font().pixelSize(), 15);
}

TEST_F(WinAppXWindowState, ListColumnsAndSelectionRoundTrip)
{
    // Builds a list with the given numbers of columns and rows, each row's first text being its
    // row number, at a fixed 400 by 300 size.
    auto makeList = [](int columns, int rows) {
        auto list = std::make_unique<CListCtrlX>();
        list->setColumnCount(columns);
        for (int row = 0; row < rows; ++row)
            list->addTopLevelItem(new QTreeWidgetItem(QStringList{QString::number(row), "b", "c"}));
        list->resize(400, 300);
        return list;
    };
    auto list = makeList(3, 5);
    list->setColumnWidth(0, 50);
    // Column 0 is 50 wide, column 1 is hidden, column 2 is 120 wide, and rows 1 and 3 are
    // selected.
    list->setColumnHidden(1, true);
    list->setColumnWidth(2, 120);
    list->topLevelItem(1)->setSelected(true);
    list->topLevelItem(3)->setSelected(true);
    m_app.SaveListColumns("List", list.get());

    CByteStream stream = Stored("List");
    // The raw bytes of the block are used to check the order in which keys were written.
    std::string bytes(reinterpret_cast<const char*>(stream.GetData()), size_t(stream.GetSize()));
    // Each key is searched for with its trailing zero byte, so that S1 cannot match inside a
    // longer key. S3 must come before S1.
    EXPECT_LT(bytes.find(std::string("S3\0", 3)), bytes.find(std::string("S1\0", 3))) << "selected rows go last first";
    {
        CParameterStreamer block(stream, CParameterStreamer::modeRead);
        EXPECT_EQ(block.GetUInt("CT"), 3u);
        EXPECT_EQ(block.GetUInt("C0"), 50u);
        EXPECT_EQ(block.GetString("C1"), "") << "a hidden column is stored as width 0";
        EXPECT_EQ(block.GetUInt("C2"), 120u);
        EXPECT_TRUE(block.GetBool("S1"));
        // An unselected row reads as false.
        EXPECT_FALSE(block.GetBool("S2"));
    }

    auto same = makeList(3, 5);
    m_app.RestoreListColumns("List", same.get());
    EXPECT_EQ(same->columnWidth(0), 50);
    EXPECT_TRUE(same->isColumnHidden(1));
    EXPECT_EQ(same->columnWidth(2), 120);
    EXPECT_TRUE(same->topLevelItem(1)->isSelected());
    EXPECT_TRUE(same->topLevelItem(3)->isSelected());
    EXPECT_FALSE(same->topLevelItem(0)->isSelected());
    // Restoring must leave the list with updates enabled.
    EXPECT_TRUE(same->updatesEnabled());

    // Fewer columns and rows than stored: only those that exist change.
    auto smaller = makeList(2, 3);
    // The stored three columns and five rows meet a list of two columns and three rows. Widths
    // apply to columns 0 and 1, and of the stored rows 1 and 3 only row 1 exists, so exactly one
    // item is selected.
    m_app.RestoreListColumns("List", smaller.get());
    EXPECT_EQ(smaller->columnWidth(0), 50);
    EXPECT_TRUE(smaller->isColumnHidden(1));
    EXPECT_TRUE(smaller->topLevelItem(1)->isSelected());
    EXPECT_EQ(smaller->selectedItems().size(), 1);

    auto untouched = makeList(3, 5);
    untouched->setColumnWidth(0, 77);
    // With nothing stored, the list keeps its widths and its visibility.
    m_app.RestoreListColumns("Nothing", untouched.get());
    EXPECT_EQ(untouched->columnWidth(0), 77);
    EXPECT_FALSE(untouched->isColumnHidden(1));
}

TEST_F(WinAppXWindowState, StoredColumnWidthsSetShowOrHideColumns)
{
    struct Case {
        const char* name;
        std::optional<uint32_t> stored; // none: the key is left out
        bool hidden;
        int width; // when shown
    };
    // Widths are written as text. A stored 80 shows the column at 80, and a missing key or 0 hides
    // it. 0xFFFFFFFF, which is -1 as a signed 32-bit value, leaves the column shown at its 66.
    const Case cases[] = {
        {"Width", 80u, false, 80},
        {"Missing", std::nullopt, true, 0},
        {"Zero", 0u, true, 0},
        {"NegativeLeavesTheColumn", 0xFFFFFFFFu, false, 66},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Store("List", [&](CParameterStreamer& block) {
            block.PutUInt("CT", 1);
            if (c.stored)
                block.PutString("C0", std::to_string(*c.stored));
        });
        CListCtrlX list;
        list.setColumnCount(1);
        // 66 is the width a column keeps when the stored value is not used.
        list.setColumnWidth(0, 66);
        m_app.RestoreListColumns("List", &list);
        EXPECT_EQ(list.isColumnHidden(0), c.hidden);
        if (!c.hidden) {
            EXPECT_EQ(list.columnWidth(0), c.width);
        }
    }
}

TEST_F(WinAppXWindowState, PrinterSettingsRoundTrip)
{
    CPrinter printer;
    printer.SetPrinterName("Map Printer");
    printer.m_topMargin = 155;
    printer.m_landscape = true;
    // Only the name, the top margin and the orientation are changed; the other settings keep their
    // initial values through the round trip.
    m_app.SavePrinterSettings("MapPrinter", printer);

    CPrinter loaded;
    EXPECT_TRUE(m_app.LoadPrinterSettings("MapPrinter", loaded));
    EXPECT_EQ(loaded.GetPrinterName(), "Map Printer");
    EXPECT_EQ(loaded.m_topMargin, 155);
    // 100 is the left margin a new CPrinter already has, and it is kept because it was never
    // changed.
    EXPECT_EQ(loaded.m_leftMargin, 100);
    EXPECT_TRUE(loaded.m_landscape);

    CPrinter fresh;
    // A name that was never saved returns false and leaves the printer with its initial margin and
    // font height.
    EXPECT_FALSE(m_app.LoadPrinterSettings("ReportPrinter", fresh));
    EXPECT_EQ(fresh.m_leftMargin, 100);
    EXPECT_EQ(fresh.m_fontHeight, 10);
}

TEST_F(WinAppXWindowState, StartUpNamesTheApplicationAndLoadsTheStateBlob)
{
    CByteStream record;
    record.WriteInt32(42);
    m_app.SetStream("Scale", record);
    // The state is saved under the name InitInstance loads from and then emptied in memory, so any
    // stream found afterwards can only have come from the settings file.
    m_app.SaveAppState(CWinAppX::kAppStateValueName);
    m_app.GetAppStateData().RemoveAll();

    // InitInstance also sets the application's organisation and name, which are checked next.
    ASSERT_TRUE(m_app.InitInstance());
    EXPECT_EQ(QCoreApplication::organizationName(), QString("DelvarnSoftware"));
    EXPECT_EQ(QCoreApplication::applicationName(), QString("Tarnwick"));
    CByteStream* loaded = m_app.GetStream("Scale");
    ASSERT_NE(loaded, nullptr);
    // Rewinds the stream before reading the single int32 back.
    loaded->SetPosition(0);
    EXPECT_EQ(loaded->ReadInt32(), 42);
}

// Message loops of their own reach the flag through the application object.
TEST_F(WinAppXWindowState, ClosingFlagIsClearUntilTheMainWindowCloses)
{
    // The flag is reached through GetApp, the same object as the fixture's m_app.
    ASSERT_EQ(CWinAppX::GetApp(), &m_app);
    EXPECT_FALSE(CWinAppX::GetApp()->IsClosing());
    // The flag stays clear until SetClosing(true) is called.
    m_app.SetClosing(true);
    EXPECT_TRUE(CWinAppX::GetApp()->IsClosing());
}

} // namespace

} // namespace win_appx_window_state_test
