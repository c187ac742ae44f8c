// The question before an export to a unit: each of its answers, Enter, Esc
// and the window's close box, and that it keeps no settings.
#include "editing/DeletePreviousFeaturesDialog.h"

#include "foundation/WinAppX.h"
#include "platform/SettingsStore.h"
#include "support/TempFolder.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

namespace delete_previous_features_dialog_test {

namespace {

using Dialog = CDeletePreviousFeaturesDialog;

// Runs the dialog modally; the action answers it once it is up.
int Answer(const std::function<void(Dialog&)>& action, QString* shown = nullptr)
{
    Dialog dialog;
    dialog.m_strQuestion = "2 files were previously loaded before 01/02/24 10:00:00. Do you wish to delete them from "
                           "eTrex ?";
    QTimer::singleShot(0, &dialog, [&] {
        QApplication::setActiveWindow(&dialog);
        EXPECT_TRUE(QTest::qWaitForWindowActive(&dialog));
        if (shown)
            *shown = dialog.findChild<QLabel*>("questionLabel")->text();
        action(dialog);
    });
    return dialog.exec();
}

class DeletePrevious : public ::testing::Test {
protected:
    void SetUp() override { tarnwick::RedirectSettingsFolder(settings.Path().string()); }
    TempFolder settings;
    CWinAppX app;
};

} // namespace

TEST_F(DeletePrevious, EachAnswerEndsTheDialogWithItsResult)
{
    QString shown;
    EXPECT_EQ(Answer([](Dialog& d) { QTest::mouseClick(d.findChild<QPushButton*>("deleteButton"), Qt::LeftButton); },
                  &shown),
              Dialog::kDeletePrevious);
    EXPECT_TRUE(shown.startsWith("2 files were previously loaded")) << shown.toStdString();
    EXPECT_EQ(Answer([](Dialog& d) { QTest::mouseClick(d.findChild<QPushButton*>("keepButton"), Qt::LeftButton); }),
              Dialog::kKeepPrevious);
    EXPECT_EQ(Answer([](Dialog& d) { QTest::mouseClick(d.findChild<QPushButton*>("cancelButton"), Qt::LeftButton); }),
              Dialog::kCancelExport);
    // Enter answers Delete, Esc and the close box cancel the export.
    EXPECT_EQ(Answer([](Dialog& d) { QTest::keyClick(&d, Qt::Key_Return); }), Dialog::kDeletePrevious);
    EXPECT_EQ(Answer([](Dialog& d) { QTest::keyClick(&d, Qt::Key_Escape); }), Dialog::kCancelExport);
    EXPECT_EQ(Answer([](Dialog& d) { d.close(); }), Dialog::kCancelExport);
    EXPECT_EQ(Dialog::kDeletePrevious, 6);
    EXPECT_EQ(Dialog::kKeepPrevious, 7);
    EXPECT_EQ(Dialog::kCancelExport, 2);
}

TEST_F(DeletePrevious, ItKeepsNoSettings)
{
    Answer([](Dialog& d) { QTest::mouseClick(d.findChild<QPushButton*>("keepButton"), Qt::LeftButton); });
    Answer([](Dialog& d) { QTest::keyClick(&d, Qt::Key_Escape); });
    // Nothing was written into the settings folder.
    EXPECT_EQ(std::distance(std::filesystem::recursive_directory_iterator(settings.Path()),
                            std::filesystem::recursive_directory_iterator()),
              0);
}

} // namespace delete_previous_features_dialog_test
