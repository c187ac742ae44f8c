// The dialog base on real widgets under the offscreen platform; dialogs are
// shown modeless so that nothing waits for a user.
#include "foundation/DialogF.h"

#include "foundation/ParameterStreamer.h"
#include "foundation/WinAppX.h"
#include "platform/Help.h"
#include "platform/SettingsStore.h"
#include "support/HelpRequestWindow.h"
#include "support/TempFolder.h"

#include <QAction>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <functional>
#include <map>

namespace dialogf_test {

namespace {

// Template id; the help test expects its context as 212 + 0x20000.
constexpr uint32_t kTemplate = 212;

// A dialog with a text box that must not be empty on OK.
class EditDialog : public CDialogF {
public:
    // Every widget is parented to the dialog, so it is deleted with it.
    EditDialog() : CDialogF(kTemplate)
    {
        auto* layout = new QVBoxLayout(this);
        edit = new QLineEdit(this);
        plain = new QLineEdit(this);
        layout->addWidget(edit);
        layout->addWidget(plain);
        buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
        layout->addWidget(buttons);
        // Button clicks go through QDialog::accept and reject, so the base class sees OK and
        // Cancel the same way Escape reaches it.
        connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
        connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    }
    // With false, it copies value into the box and counts the load. With true, it rejects an empty
    // box. The false return keeps the dialog open without saving.
    bool UpdateData(bool saveAndValidate) override
    {
        if (!saveAndValidate) {
            ++loads;
            edit->setText(value);
            return true;
        }
        if (edit->text().isEmpty())
            return false;
        value = edit->text();
        return true;
    }
    void SaveSettings() override
    {
        ++saves;
        // Records the cancelled state at the moment of saving, so tests can tell it apart from the
        // state afterwards.
        cancelledAtSave = IsCancelled();
    }

    QLineEdit* edit;
    QLineEdit* plain;
    QDialogButtonBox* buttons;
    QString value;
    int loads = 0;
    int saves = 0;
    bool cancelledAtSave = false;
};

void Click(QDialogButtonBox* buttons, QDialogButtonBox::StandardButton which)
{
    // A real mouse click, so the button's signals run as they would for a user.
    QTest::mouseClick(buttons->button(which), Qt::LeftButton);
}

// OK with valid text saves once and closes as Accepted. OK with empty text saves nothing and stays
// open. Cancel saves once even with empty text, because validation is not run, and it sets the
// cancelled flag both before the save and after the dialog closes.
TEST(DialogF, OkAndCancelSaveSettingsExactlyOnce)
{
    struct Case {
        const char* name;
        QString text;
        bool ok;
        int saves;
        bool cancelled;
        bool stillOpen;
    };
    const Case cases[] = {
        {"OkWithValidData", "Taupo", true, 1, false, false},
        {"OkWithInvalidData", "", true, 0, false, true},
        {"CancelAfterEditing", "Taupo", false, 1, true, false},
        {"CancelWithInvalidData", "", false, 1, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EditDialog dialog;
        dialog.show();
        QTest::keyClicks(dialog.edit, c.text);
        Click(dialog.buttons, c.ok ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel);
        EXPECT_EQ(dialog.saves, c.saves);
        EXPECT_EQ(dialog.cancelledAtSave, c.cancelled);
        EXPECT_EQ(dialog.IsCancelled(), c.cancelled) << "the flag stays for the caller";
        EXPECT_EQ(dialog.isVisible(), c.stillOpen);
        if (!c.stillOpen) {
            EXPECT_EQ(dialog.result(), c.ok ? QDialog::Accepted : QDialog::Rejected);
        }
    }
}

// The controls are filled on the first show only. A second show keeps the typed text.
TEST(DialogF, InitialisationFillsTheControlsOnce)
{
    EditDialog dialog;
    dialog.value = "Rotorua";
    dialog.show();
    EXPECT_EQ(dialog.loads, 1);
    EXPECT_EQ(dialog.edit->text(), QString("Rotorua"));
    dialog.hide();
    dialog.edit->setText("Typed");
    dialog.show();
    EXPECT_EQ(dialog.loads, 1) << "shown again, the dialog keeps what the user typed";
    EXPECT_EQ(dialog.edit->text(), QString("Typed"));
}

TEST(DialogF, EscapeIsCancel)
{
    EditDialog dialog;
    dialog.show();
    // Escape in a child edit closes the dialog the way Cancel does, including the one save.
    QTest::keyClick(dialog.edit, Qt::Key_Escape);
    EXPECT_EQ(dialog.saves, 1);
    EXPECT_TRUE(dialog.IsCancelled());
    EXPECT_FALSE(dialog.isVisible());
}

// An item with no handler at all is disabled. An update rule can disable an item that has a
// command handler. An update handler that only renames leaves an item with no command disabled.
// Opening the popup is what applies the rules.
TEST(DialogF, MenuItemsFollowTheirHandlers)
{
    enum { kNoHandler = 501, kCommandOnly = 502, kDisabledByUpdate = 503, kChecked = 504, kUpdateOnly = 505 };
    EditDialog dialog;
    auto* bar = new QMenuBar;
    QMenu* popup = bar->addMenu("Edit");
    QAction* none = dialog.AddMenuCommand(popup, "None", kNoHandler);
    QAction* command = dialog.AddMenuCommand(popup, "Command", kCommandOnly);
    QAction* disabled = dialog.AddMenuCommand(popup, "Disabled", kDisabledByUpdate);
    QAction* checked = dialog.AddMenuCommand(popup, "Checked", kChecked);
    QAction* updateOnly = dialog.AddMenuCommand(popup, "Update only", kUpdateOnly);
    int ran = 0;
    dialog.OnCommand(kCommandOnly, [&] { ++ran; });
    dialog.OnCommand(kDisabledByUpdate, [&] { ++ran; });
    dialog.OnUpdateCommand(kDisabledByUpdate, [](tarnwick::CommandUpdate& update) { update.Enable(false); });
    dialog.OnCommand(kChecked, [&] { ++ran; });
    dialog.OnUpdateCommand(kChecked, [](tarnwick::CommandUpdate& update) { update.SetCheck(true); });
    dialog.OnUpdateCommand(kUpdateOnly, [](tarnwick::CommandUpdate& update) { update.SetText("Renamed"); });
    dialog.SetDialogMenu(bar);
    EXPECT_TRUE(dialog.IsMenuLoaded());
    dialog.show();

    popup->popup(dialog.mapToGlobal(QPoint(0, 0)));
    EXPECT_FALSE(none->isEnabled());
    EXPECT_TRUE(command->isEnabled());
    EXPECT_FALSE(disabled->isEnabled());
    EXPECT_TRUE(checked->isEnabled());
    EXPECT_TRUE(checked->isChecked());
    EXPECT_FALSE(updateOnly->isEnabled()) << "an update handler that does not enable leaves the rule to the command handler";
    EXPECT_EQ(updateOnly->text(), QString("Renamed"));
    popup->hide();

    // ExecuteCommand reports whether a handler ran. Building and opening the menu ran none, so the
    // count ends at 1.
    EXPECT_TRUE(dialog.ExecuteCommand(kCommandOnly));
    EXPECT_FALSE(dialog.ExecuteCommand(kNoHandler));
    EXPECT_EQ(ran, 1);
}

// A chosen item runs its command once, from the menu bar, from a context
// menu chosen with the keyboard while it runs, and from QAction::trigger; an
// item that its rule has disabled since its menu opened runs nothing.
TEST(DialogF, ChosenMenuItemsRunTheirCommandsOnce)
{
    enum { kBarItem = 801, kContextItem = 802, kLateDisabled = 803 };
    EditDialog dialog;
    std::map<int, int> ran;
    bool allowed = true;
    // Each handler counts under its own id, so a command that runs for the wrong item shows up in
    // the map.
    for (int id : {kBarItem, kContextItem, kLateDisabled})
        dialog.OnCommand(id, [&ran, id] { ++ran[id]; });
    // The rule reads allowed each time it is asked, not when it is installed.
    dialog.OnUpdateCommand(kLateDisabled, [&](tarnwick::CommandUpdate& update) { update.Enable(allowed); });
    auto* bar = new QMenuBar;
    QMenu* popup = bar->addMenu("Action");
    QAction* barItem = dialog.AddMenuCommand(popup, "Bar item", kBarItem);
    QAction* lateDisabled = dialog.AddMenuCommand(popup, "Late", kLateDisabled);
    dialog.SetDialogMenu(bar);
    dialog.show();

    struct Case {
        const char* how;
        std::function<void()> choose;
        int command;
        int runs;
    };
    QMenu context(&dialog);
    QAction* contextItem = dialog.AddMenuCommand(&context, "Context item", kContextItem);
    const Case cases[] = {
        {"menu bar item triggered", [&] { barItem->trigger(); }, kBarItem, 1},
        {"context item chosen with the keyboard",
         [&] {
             // Queued with a zero delay, the keys arrive once exec has started its own event loop.
             // Down highlights the only item, and Return chooses it.
             QTimer::singleShot(0, [&] {
                 QTest::keyClick(&context, Qt::Key_Down);
                 QTest::keyClick(&context, Qt::Key_Return);
             });
             context.exec(dialog.mapToGlobal(QPoint(10, 10)));
         },
         kContextItem, 1},
        {"context item triggered", [&] { contextItem->trigger(); }, kContextItem, 1},
        {"item disabled after its menu opened",
         [&] {
             // The rule is applied while allowed is still true, so the item shows enabled. It is
             // then turned off before the trigger, and nothing runs.
             dialog.UpdateMenu(popup);
             allowed = false;
             lateDisabled->trigger();
         },
         kLateDisabled, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        ran.clear();
        c.choose();
        // The sum is taken before ran[c.command], which would insert a zero entry for a command
        // that never ran.
        int total = 0;
        for (const auto& [id, runs] : ran)
            total += runs;
        EXPECT_EQ(total, c.runs) << "no other command ran";
        EXPECT_EQ(ran[c.command], c.runs);
    }
}

TEST(DialogF, AcceleratorsRunTheirCommands)
{
    EditDialog dialog;
    int ran = 0;
    // Ctrl+K maps to command 601. The dialog must be the active window for the key pressed in its
    // child edit to reach the table.
    dialog.SetAcceleratorTable({{QKeySequence(Qt::CTRL | Qt::Key_K), 601}});
    dialog.OnCommand(601, [&] { ++ran; });
    dialog.show();
    QApplication::setActiveWindow(&dialog);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    QTest::keyClick(dialog.edit, Qt::Key_K, Qt::ControlModifier);
    EXPECT_EQ(ran, 1);
}

class DialogFHelp : public ::testing::Test {
protected:
    // Settings go to a temporary folder. The recording window becomes the application's main
    // window, and it collects each help context sent.
    void SetUp() override
    {
        tarnwick::RedirectSettingsFolder(m_folder.Path().string());
        m_app.SetMainWindow(&m_main);
    }
    TempFolder m_folder;
    CWinAppX m_app;
    HelpRequestWindow m_main;
};

// Expected order of contexts: the template as 212 + 0x20000 for a control without its own id, the
// control's id 0x5005 unchanged, then menu item 700 as 700 + 0x10000 from OnCommandHelp. Emitting
// hovered and aboutToHide stands in for the user moving through the menu.
TEST_F(DialogFHelp, ContextComesFromMenuItemFocusOrTemplate)
{
    EditDialog dialog;
    auto* bar = new QMenuBar;
    QMenu* popup = bar->addMenu("File");
    QAction* item = dialog.AddMenuCommand(popup, "Print", 700);
    QMenu* sub = popup->addMenu("More");
    dialog.SetDialogMenu(bar);
    tarnwick::SetHelpId(dialog.plain, 0x5005);
    dialog.show();
    QApplication::setActiveWindow(&dialog);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));

    // Focus on a control without its own id: the template's context.
    dialog.edit->setFocus();
    QTest::keyClick(dialog.edit, Qt::Key_F1);
    // Focus on a control with an id: that id.
    dialog.plain->setFocus();
    QTest::keyClick(dialog.plain, Qt::Key_F1);
    // A highlighted menu item wins.
    emit popup->hovered(item);
    EXPECT_EQ(dialog.GetHelpItem(), 700);
    EXPECT_TRUE(dialog.OnCommandHelp());
    // A sub-menu item has no help of its own; a closed menu none at all.
    emit popup->hovered(sub->menuAction());
    EXPECT_EQ(dialog.GetHelpItem(), 0);
    emit popup->hovered(item);
    emit popup->aboutToHide();
    EXPECT_EQ(dialog.GetHelpItem(), 0);

    EXPECT_EQ(m_main.contexts, (std::vector<uint32_t>{kTemplate + 0x20000, 0x5005, 700 + 0x10000}));
}

TEST(DialogFHelpWithoutApplication, SendsNothing)
{
    // With no application object there is no main window to receive a context, yet the help
    // command still reports true.
    ASSERT_EQ(CWinAppX::GetApp(), nullptr);
    EditDialog dialog;
    EXPECT_TRUE(dialog.OnCommandHelp());
}

// Combo box histories.
struct ComboCase {
    const char* name;
    QString text;
    QStringList items;
    // The expected list holds the edit text first, then the items.
    std::vector<std::string> stored;
};

class DialogFComboHistory : public ::testing::TestWithParam<ComboCase> {};

TEST_P(DialogFComboHistory, SavesTextThenDistinctItems)
{
    const ComboCase& c = GetParam();
    QComboBox combo;
    combo.setEditable(true);
    combo.addItems(c.items);
    combo.setEditText(c.text);
    CByteStream stream;
    {
        // The writer is closed at the end of the block, before the stream is rewound and read.
        CParameterStreamer block(stream, CParameterStreamer::modeWrite);
        CDialogF::SaveComboHistory(&combo, block, "History");
    }
    stream.SetPosition(0);
    CParameterStreamer block(stream, CParameterStreamer::modeRead);
    CStringXVector list;
    block.GetStringList("History", list);
    EXPECT_EQ(std::vector<std::string>(list.begin(), list.end()), c.stored);
}

QStringList ManyPlaces()
{
    QStringList places;
    for (int i = 0; i < 30; ++i)
        places << QString("Place %1").arg(i);
    return places;
}

// The text is stored once as the edit text and once at the top of the items. Fourteen places more
// make the sixteen entries kept.
std::vector<std::string> FirstPlaces(int count)
{
    std::vector<std::string> places{"Taupo", "Taupo"};
    for (int i = 0; i < count; ++i)
        places.push_back("Place " + std::to_string(i));
    return places;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DialogFComboHistory,
    ::testing::Values(ComboCase{"TextRepeatedAndCaseDuplicatesDropped", "Auckland", {"Wellington", "auckland", ""},
                                {"Auckland", "Auckland", "Wellington"}},
                      ComboCase{"EmptyText", "", {"Wellington", "", "Napier"}, {"", "Wellington", "Napier"}},
                      ComboCase{"AtMostSixteen", "Taupo", ManyPlaces(), FirstPlaces(14)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DialogF, LoadComboHistoryShowsTextAndList)
{
    CByteStream stream;
    {
        CParameterStreamer block(stream, CParameterStreamer::modeWrite);
        block.PutStringList("History", CStringXVector{"Auckland", "Auckland", "Wellington"});
    }
    stream.SetPosition(0);
    CParameterStreamer block(stream, CParameterStreamer::modeRead);
    QComboBox combo;
    combo.setEditable(true);
    // The first stored string becomes the edit text and the rest become the items.
    CDialogF::LoadComboHistory(&combo, block, "History");
    EXPECT_EQ(combo.currentText(), QString("Auckland"));
    ASSERT_EQ(combo.count(), 2);
    EXPECT_EQ(combo.itemText(0), QString("Auckland"));
    EXPECT_EQ(combo.itemText(1), QString("Wellington"));

    QComboBox untouched;
    untouched.setEditable(true);
    untouched.setEditText("Kept");
    // A missing key leaves both the text and the list as they were.
    CDialogF::LoadComboHistory(&untouched, block, "Missing");
    EXPECT_EQ(untouched.currentText(), QString("Kept"));
    EXPECT_EQ(untouched.count(), 0);
}

TEST(DialogF, PushComboTextMovesTheTextToTheTop)
{
    struct Case {
        const char* name;
        QString text;
        QStringList expected;
    };
    const QStringList items{"Napier", "Nelson", "Picton", "Raglan", "Opotiki"};
    // A match that differs only in case is replaced by the typed spelling at the top. New text is
    // inserted at the top. Empty text changes nothing.
    const Case cases[] = {
        {"ExistingAtPositionThree", "Raglan", {"Raglan", "Napier", "Nelson", "Picton", "Opotiki"}},
        {"ExistingWithOtherCase", "picton", {"picton", "Napier", "Nelson", "Raglan", "Opotiki"}},
        {"New", "Kaikoura", {"Kaikoura", "Napier", "Nelson", "Picton", "Raglan", "Opotiki"}},
        {"Empty", "", items},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QComboBox combo;
        combo.setEditable(true);
        combo.addItems(items);
        combo.setEditText(c.text);
        CDialogF::PushComboText(&combo);
        QStringList got;
        for (int i = 0; i < combo.count(); ++i)
            got << combo.itemText(i);
        EXPECT_EQ(got, c.expected);
        if (!c.text.isEmpty()) {
            EXPECT_EQ(combo.currentIndex(), 0);
            EXPECT_EQ(combo.currentText(), c.text);
        }
    }
}

TEST(DialogF, PositionAndRectangleRoundTrip)
{
    EditDialog dialog;
    dialog.setGeometry(150, 120, 320, 240);
    CByteStream stream;
    {
        CParameterStreamer block(stream, CParameterStreamer::modeWrite);
        // Writes the frame rectangle, which RestorePosition and RestoreRect read back below.
        dialog.SaveRect(block);
    }
    stream.SetPosition(0);
    CParameterStreamer block(stream, CParameterStreamer::modeRead);
    EditDialog moved;
    moved.setGeometry(10, 10, 200, 200);
    // Only the corner is restored; the size stays 200×200.
    moved.RestorePosition(block);
    EXPECT_EQ(moved.frameGeometry().topLeft(), QPoint(150, 120));
    EXPECT_EQ(moved.size(), QSize(200, 200));
    EditDialog sized;
    sized.RestoreRect(block);
    EXPECT_EQ(sized.frameGeometry(), dialog.frameGeometry());

    // A corner stored far off every screen comes back onto the nearest one.
    CByteStream far;
    {
        CParameterStreamer writer(far, CParameterStreamer::modeWrite);
        // Only a corner is stored, under the keys RestorePosition reads. Left 200000 is pulled
        // back so the right edge meets the screen's right edge, while top 100 stays.
        writer.PutUInt("L", 200000);
        writer.PutUInt("T", 100);
    }
    far.SetPosition(0);
    CParameterStreamer farBlock(far, CParameterStreamer::modeRead);
    moved.RestorePosition(farBlock);
    QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_EQ(moved.frameGeometry().right(), screen.right());
    EXPECT_EQ(moved.frameGeometry().top(), 100);
}

} // namespace

} // namespace dialogf_test
