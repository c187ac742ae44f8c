// The menus of the windows that have menus of their own, on a running view:
// the management window's menu bar and its right-click menu, the track
// profiles' Action menu and the map-object info window's File menu. Each item
// is chosen as a click chooses it (its menu open, QAction::trigger) and its
// command does its work: the map moves, a dialog comes up, a report or a file
// is written, the window closes.
#include "DialogDriving.h"
#include "FeatureEditFixture.h"
#include "MenuWalk.h"

#include "app/shell/QuillonDoc.h"
#include "editing/manage/ManageUserFeaturesDialog.h"
#include "editing/manage/ManagedFeatureModel.h"
#include "editing/manage/SelectUserFeaturesDialog.h"
#include "foundation/Printer.h"
#include "platform/FileChooser.h"
#include "support/MessageBoxRecorder.h"
#include "support/PdfPages.h"
#include "support/TempFolder.h"
#include "tools/graphs/TrackProfileDialog.h"
#include "tools/search/MapObjectInfoDialog.h"

#include <QApplication>
#include <QImageReader>
#include <QTreeView>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

namespace window_menus_test {

using namespace featuretest;
using Window = CManageUserFeaturesDialog;

namespace {

// The hut's ground position, which the Go to case expects the marker to reach.
constexpr CGroundPoint kHut{5459500, 1748500};

class WindowMenus : public FeatureEditTest {
protected:
    void SetUp() override
    {
        hut.feature = MakePoint("Kime Hut", kHut, uftHut);
        // The track gives the Ridge walk rows something to select for the track profile case.
        track.feature = MakeTrack("Ridge walk", Line({5456000, 1743000}, 5, 200));
        Start({hut.get(), track.get()});
        View().GoToPosition(kSavedPlace.north, kSavedPlace.east, false);
        // Makes every save prompt answer with saveTo instead of asking the user, so a case sets
        // saveTo before it chooses a save item. The previous hook is kept and restored in
        // TearDown.
        saveHook = tarnwick::SetSaveFileHook([this](const tarnwick::SaveFileRequest&) -> std::optional<std::string> {
            return saveTo;
        });
    }
    void TearDown() override
    {
        tarnwick::SetSaveFileHook(saveHook);
        // Closes every window left open, so no window outlives a failed case.
        CloseWindows();
    }
    // Every window but the main one.
    void CloseWindows()
    {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (widget != &world.Frame() && widget->isVisible())
                widget->close();
        // Runs pending deferred deletions now, so windows deleted on close are gone before the
        // next case looks for one.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // The management window on every feature, through "Manage in bulk".
    Window* OpenManageWindow()
    {
        Window* window = nullptr;
        // The selection dialog is answered with OK, and the window stays null if the call never
        // returns one.
        WithDialog<CSelectUserFeaturesDialog>([&] { window = View().OnManageInBulk(); },
                                              [](CSelectUserFeaturesDialog* dialog) { dialog->OnOK(); });
        return window;
    }
    static void Select(Window* window, const QString& name)
    {
        // The selection is cleared first, so only the named rows end up selected.
        QItemSelectionModel* selection = window->List()->selectionModel();
        selection->clear();
        // Column 1 holds the name that is compared, and whole rows are selected through column 0.
        // An empty name selects every row.
        for (int row = 0; row < window->Model()->rowCount(); ++row)
            if (name.isEmpty() || window->Model()->data(window->Model()->index(row, 1)).toString() == name)
                selection->select(window->Model()->index(row, 0),
                                  QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    // The class of the modal dialog the call brings up, which is then cancelled.
    static std::string ModalDialogOf(const std::function<void()>& call)
    {
        std::string shown;
        // Rejects whatever modal dialog comes up and records its class name. The result is an
        // empty string if none appears.
        ModalDialogAnswerer<QDialog> answerer([&](QDialog* dialog) {
            shown = dialog->metaObject()->className();
            dialog->reject();
        });
        call();
        return shown;
    }

    // Set in SetUp before Start hands them to the stored feature table.
    FeatureRef hut{nullptr};
    FeatureRef track{nullptr};
    TempFolder files;
    std::optional<std::string> saveTo;
    tarnwick::SaveFileHook saveHook;
    MessageBoxRecorder boxes;
};

} // namespace

TEST_F(WindowMenus, EachItemChosenFromAMenuRunsItsCommand)
{
    // choose returns false when the item was not offered enabled. check verifies the command's
    // effect after choose.
    struct Case {
        const char* item;
        // Opens the window, chooses the item; true when it was offered enabled.
        std::function<bool()> choose;
        std::function<void()> check;
    };
    std::string shownDialog;
    const Case cases[] = {
        {"Manage user features / Action / Go to",
         [&] {
             Window* window = OpenManageWindow();
             Select(window, "Kime Hut");
             return menuwalk::ChooseFromMenuBar(*window->GetDialogMenu(), Window::kGoTo);
         },
         [&] { EXPECT_TRUE(NearGround(View().GetMarker(), kHut, 1)) << DescribeGround(View().GetMarker()); }},
        {"Manage user features / right click / Properties",
         [&] {
             Window* window = OpenManageWindow();
             Select(window, "Kime Hut");
             QTreeView* list = window->List();
             // The right click lands at the centre of the selected row's rectangle in the list.
             const QPoint at = list->visualRect(list->selectionModel()->selectedRows().front()).center();
             bool chosen = false;
             shownDialog = ModalDialogOf([&] {
                 // RightClick returns a callable, and the callable is given the function to run on
                 // the menu once it is open.
                 menuwalk::RightClick(list->viewport(), [at] { return at; })(
                     [&](QMenu& menu) { chosen = menuwalk::ChooseItem(menu, Window::kProperties); });
             });
             return chosen;
         },
         [&] { EXPECT_EQ(shownDialog, "CUserFeaturePropertiesDialog"); }},
        {"Manage user features / Action / Print report",
         [&] {
             // The report printer is pointed at a PDF file in the temporary folder, so the printed
             // report can be read back as text.
             CPrinter& printer = View().GetReportPrinter();
             printer.SetPrinterName("PDF file");
             printer.SetFaceName("DejaVu Sans");
             const PrinterDriverSettings driver = A4AtSixHundred();
             printer.SetDevMode(&driver);
             printer.SetOutputFile(files.File("report.pdf"));
             Window* window = OpenManageWindow();
             // Selects every feature, so the report must name both of them.
             Select(window, "");
             return menuwalk::ChooseFromMenuBar(*window->GetDialogMenu(), Window::kPrintReport);
         },
         [&] {
             const QString text = PdfText(files.File("report.pdf"));
             EXPECT_TRUE(text.contains("Kime Hut") && text.contains("Ridge walk")) << text.toStdString();
         }},
        {"Manage user features / Features / Exclude more",
         [&] {
             Window* window = OpenManageWindow();
             bool chosen = false;
             shownDialog = ModalDialogOf(
                 [&] { chosen = menuwalk::ChooseFromMenuBar(*window->GetDialogMenu(), Window::kExcludeMore); });
             return chosen;
         },
         [&] { EXPECT_EQ(shownDialog, "CSelectUserFeaturesDialog"); }},
        {"Track profiles / Action / Save as",
         [&] {
             Window* window = OpenManageWindow();
             Select(window, "Ridge walk");
             if (!menuwalk::ChooseFromMenuBar(*window->GetDialogMenu(), Window::kTrackProfiles))
                 return false;
             auto* profiles = menuwalk::Shown<CTrackProfileDialog>();
             // saveTo is set after the profiles window opens but before Save as, and the hook
             // hands it to the save prompt.
             saveTo = files.File("profile.jpg");
             return profiles &&
                    menuwalk::ChooseFromMenuBar(*profiles->GetDialogMenu(), CTrackProfileDialog::kSaveAsCommand);
         },
         [&] { EXPECT_EQ(QImageReader(QString::fromStdString(files.File("profile.jpg"))).format(), "jpeg"); }},
        {"Map object info / File / Save",
         [&] {
             CMapObjectInfoDialog* info = CMapObjectInfoDialog::CreateModeless();
             info->AppendText("Kime Hut\tHut");
             saveTo = files.File("info.txt");
             return menuwalk::ChooseFromMenuBar(*info->GetDialogMenu(), CMapObjectInfoDialog::ID_INFO_SAVE);
         },
         [&] { EXPECT_NE(ReadFileBytes(files.File("info.txt")).find("Kime Hut"), std::string::npos); }},
        {"Map object info / File / Exit",
         [&] {
             CMapObjectInfoDialog* info = CMapObjectInfoDialog::CreateModeless();
             // Exit must close the window, so afterwards no CMapObjectInfoDialog is shown.
             return menuwalk::ChooseFromMenuBar(*info->GetDialogMenu(), CMapObjectInfoDialog::ID_INFO_EXIT);
         },
         [&] { EXPECT_EQ(menuwalk::Shown<CMapObjectInfoDialog>(), nullptr); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        // Both are cleared for every case, so a value left by an earlier case cannot satisfy a
        // later check.
        shownDialog.clear();
        saveTo.reset();
        // ASSERT ends the loop at the first item that was not offered, instead of checking effects
        // that never happened.
        ASSERT_TRUE(c.choose()) << "not offered enabled";
        c.check();
        // Windows are closed after every case, so each case opens its own window from scratch.
        CloseWindows();
    }
}

} // namespace window_menus_test
