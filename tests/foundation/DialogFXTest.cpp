// Dialogs in the main window's interface font.
#include "foundation/DialogFX.h"

#include "foundation/WinAppX.h"
#include "platform/SettingsStore.h"
#include "support/TempFolder.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace dialogfx_test {

namespace {

// A dialog with a label and a button as children, so the test can check that the main window's
// font reaches the dialog and also its child widgets.
class FontDialog : public CDialogFX {
public:
    FontDialog() : CDialogFX(300)
    {
        auto* layout = new QVBoxLayout(this);
        label = new QLabel("Whakatane", this);
        button = new QPushButton("OK", this);
        layout->addWidget(label);
        layout->addWidget(button);
    }
    QLabel* label;
    QPushButton* button;
};

TEST(DialogFX, TakesTheMainWindowsFontAndReleasesItWhenDestroyed)
{
    TempFolder folder;
    tarnwick::RedirectSettingsFolder(folder.Path().string());
    CWinAppX app;
    QWidget main;
    app.SetMainWindow(&main);
    LogFont verdana;
    // The negative height is what the label is later expected to report as a pixel size of 13.
    verdana.height = -13;
    verdana.weight = 400;
    std::snprintf(verdana.faceName, sizeof verdana.faceName, "Verdana");
    app.SetWindowFont(&main, &verdana);
    // This is the count with only the main window's font registered. The dialog must add to it
    // while shown and give all of it back when destroyed.
    int mainFonts = app.GetWindowFonts().GetCount();

    {
        FontDialog dialog;
        dialog.show();
        ASSERT_NE(app.FindWindowFont(&dialog), nullptr);
        ASSERT_NE(app.FindWindowFont(dialog.button), nullptr);
        EXPECT_EQ(dialog.label->font().pixelSize(), 13);
        EXPECT_EQ(dialog.button->font().family(), QString("Verdana"));
        EXPECT_GT(app.GetWindowFonts().GetCount(), mainFonts);
    }
    // Leaving the scope destroys the dialog, and the count returning to the baseline shows that
    // its fonts were released while the main window kept its own.
    EXPECT_EQ(app.GetWindowFonts().GetCount(), mainFonts);
    EXPECT_NE(app.FindWindowFont(&main), nullptr);

    // Without a main window the dialog keeps the default font.
    app.SetMainWindow(nullptr);
    FontDialog plain;
    plain.show();
    // With no main window there is no font to take, so the dialog registers none.
    EXPECT_EQ(app.FindWindowFont(&plain), nullptr);
    EXPECT_NE(plain.label->font().family(), QString("Verdana"));
}

} // namespace

} // namespace dialogfx_test
