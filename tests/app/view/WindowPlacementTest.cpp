// Where the view's windows open on a fresh settings folder: at their default
// size, centred on the main window; the print preview also opens there without
// a system printer.
#include "PrintFixture.h"

#include "app/commands/CommandRouter.h"
#include "foundation/DefaultPlacement.h"
#include "platform/Screens.h"
#include "support/MessageBoxRecorder.h"
#include "support/ModalDialogAnswerer.h"

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QSet>

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

namespace window_placement_test {

namespace {

// How a window sat when it was open.
struct Seen {
    QRect frame;
    QSize minimum;
    QString title;
};

Seen Look(const QWidget& window)
{
    return {window.frameGeometry(), tarnwick::MinimumWindowSize(&window), window.windowTitle()};
}

QSet<QWidget*> VisibleWindows()
{
    QSet<QWidget*> shown;
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->isVisible())
            shown.insert(window);
    return shown;
}

// Runs the command as its menu item does and looks at the window it opens:
// a modal one while it is up (then cancelled), a modeless one once shown
// (then closed). None when no window opened.
std::optional<Seen> OpenAndLook(CMainFrame& frame, int command, bool modal)
{
    tarnwick::CommandRouter* router = frame.GetRouter();
    QAction* action = router->GetAction(command);
    if (!action)
        return std::nullopt;
    router->UpdateAction(action);
    if (!action->isEnabled())
        return std::nullopt;
    std::optional<Seen> seen;
    if (modal) {
        ModalDialogAnswerer<QDialog> answer([&](QDialog* dialog) {
            seen = Look(*dialog);
            dialog->reject();
        });
        action->trigger();
        return seen;
    }
    const QSet<QWidget*> before = VisibleWindows();
    action->trigger();
    for (QWidget* window : VisibleWindows() - before) {
        seen = Look(*window);
        window->close();
    }
    return seen;
}

constexpr int kPrintPreview = 31814;
constexpr int kPrintPreviewNavigator = 31917;
constexpr int kLegend = 31863;
constexpr int kCoords = 31777;
constexpr int kPlaceSearch = 31778;
constexpr int kManageMapImages = 232;

} // namespace

// Each window as the user opens it from its menu on a fresh settings folder
// with no system printer: its default size, at least its minimum, centred on
// the main window (a pixel either way for an odd size); no message on the way.
TEST(WindowPlacement, OnAFreshSettingsFolderWindowsOpenAtTheirDefaultSizeCentredOnTheMainWindow)
{
    struct Case {
        const char* name;
        int command;
        bool modal;
    };
    const Case cases[] = {
        {"print preview", kPrintPreview, false}, {"page navigator", kPrintPreviewNavigator, false},
        {"legend", kLegend, false},              {"coordinates", kCoords, true},
        {"place search", kPlaceSearch, true},    {"map images", kManageMapImages, true},
    };
    TempFolder jobs;
    FakePrinterSystem noPrinters(jobs.Path().string());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PrintWorld world(Marks50k());
        MessageBoxRecorder boxes;
        const std::optional<Seen> seen = OpenAndLook(world.Frame(), c.command, c.modal);
        ASSERT_EQ(boxes.Count(), 0u) << boxes.Requests().front().text;
        ASSERT_TRUE(seen);
        const QPoint middle = world.Frame().frameGeometry().center();
        EXPECT_LE(std::abs(seen->frame.center().x() - middle.x()), 1) << seen->frame.center().x() << " not " << middle.x();
        EXPECT_LE(std::abs(seen->frame.center().y() - middle.y()), 1) << seen->frame.center().y() << " not " << middle.y();
        EXPECT_GE(seen->frame.width(), seen->minimum.width());
        EXPECT_GE(seen->frame.height(), seen->minimum.height());
        if (c.command == kPrintPreview)
            EXPECT_GE(seen->frame.width(), tarnwick::FullScreenClientSize().width() / 4);
    }
}

} // namespace window_placement_test
