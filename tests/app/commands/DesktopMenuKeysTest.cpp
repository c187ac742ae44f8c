// The main menu's access keys on a real desktop (CTest's desktop_window_manager:
// openbox on Xvfb, the xcb platform): Alt and a menu's key open the menu, and
// an item's key in it chooses that item. Elsewhere skipped: only there is the
// main window the active window a user types into.
#include "DesktopFrames.h"
#include "DesktopSession.h"
#include "view/ViewFixture.h"

#include "app/commands/CommandRouter.h"
#include "support/MessageBoxRecorder.h"
#include "support/ModalDialogAnswerer.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QMenu>
#include <QTest>

#include <cstdlib>
#include <gtest/gtest.h>
#include <string>

namespace desktop_menu_keys_test {

using tarnwick::CommandRouter;

namespace {

constexpr int kManageMapImages = 232;
constexpr int kWaitMs = 5000;

} // namespace

TEST(DesktopMenuKeysTest, AltFThenMOpensManageMapImages)
{
    if (!OnWindowManagerDesktop())
        GTEST_SKIP() << "runs on a desktop with a window manager (CTest's desktop_window_manager)";
    MessageBoxRecorder boxes;
    ViewWorld world;
    world.Start();
    ASSERT_TRUE(WaitUntilFramed(world.Frame(), kWaitMs)) << "no window manager frames the windows";
    CommandRouter* router = world.Frame().GetRouter();
    QMenu* file = router->FindMenu("&File");
    ASSERT_NE(file, nullptr);

    // The dialog the key opens is looked at and closed as soon as it is up.
    std::string opened;
    ModalDialogAnswerer<QDialog> answer([&](QDialog* dialog) {
        opened = dialog->metaObject()->className();
        dialog->reject();
    });
    QTest::keyClick(&world.Frame(), Qt::Key_F, Qt::AltModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return file->isVisible(); }, kWaitMs)) << "Alt+F did not open the File menu";
    ASSERT_TRUE(router->GetAction(kManageMapImages)->isEnabled());
    QTest::keyClick(file, Qt::Key_M);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !opened.empty(); }, kWaitMs)) << "M chose no item";
    EXPECT_EQ(opened, "CManageMapImagesDialog");
    if (file->isVisible())
        file->close();
    EXPECT_EQ(boxes.Count(), 0u);
}

} // namespace desktop_menu_keys_test
