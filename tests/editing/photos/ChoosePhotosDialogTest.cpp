// Choose photos: adding several files (the folder remembered across runs),
// moving and removing rows, the arrows following the selection, viewing the
// selected photos; Change photo paths hands back what was typed.
#include "editing/photos/ChangePhotoPathsDialog.h"
#include "editing/photos/ChoosePhotosDialog.h"
#include "editing/photos/PictureDialog.h"

#include "foundation/ListCtrlX.h"
#include "foundation/WinAppX.h"
#include "platform/FileChooser.h"
#include "support/MessageBoxRecorder.h"
#include "support/TempFolder.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QStyle>
#include <QTest>
#include <gtest/gtest.h>

namespace choose_photos_dialog_test {

using namespace tarnwick;

namespace {

// Answers the several-files dialog with the files and records its requests.
class FilesAnswer {
public:
    // Installs a hook that answers every several-files request with the given list, keeping
    // whichever hook was set before so the destructor can put it back.
    explicit FilesAnswer(std::vector<std::string> files)
    {
        // The list is captured by copy, so it lives as long as the hook; `this` is captured to
        // append each request, so the object must outlive any call made while its hook is
        // installed.
        m_previous = SetOpenFilesHook([this, files](const OpenFileRequest& request) {
            requests.push_back(request);
            return files;
        });
    }
    // Putting the previous hook back is what confines an answer to its scope; the tests rely on
    // this to give a second run a different answer.
    ~FilesAnswer() { SetOpenFilesHook(m_previous); }
    std::vector<OpenFileRequest> requests;

private:
    OpenFilesHook m_previous;
};

// Reads column 0 of every top-level item in list order, which is what the dialog shows.
std::vector<std::string> Rows(const CChoosePhotosDialog& dialog)
{
    std::vector<std::string> rows;
    for (int row = 0; row < dialog.GetList()->topLevelItemCount(); ++row)
        rows.push_back(dialog.GetList()->topLevelItem(row)->text(0).toStdString());
    return rows;
}

// Clearing first means only the given rows end up selected, whatever an earlier step left
// selected.
void Select(CChoosePhotosDialog& dialog, const std::vector<int>& rows)
{
    dialog.GetList()->clearSelection();
    for (int row : rows)
        dialog.GetList()->topLevelItem(row)->setSelected(true);
}

class ChoosePhotos : public ::testing::Test {
protected:
    // A dialog on the list, loaded as it is when it opens.
    std::unique_ptr<CChoosePhotosDialog> Open(const CStringXVector& paths)
    {
        auto dialog = std::make_unique<CChoosePhotosDialog>();
        // The paths are set before OnInitDialog because that call loads the list from
        // m_PhotoPaths.
        dialog->m_PhotoPaths = paths;
        dialog->OnInitDialog();
        return dialog;
    }
    // A small green JPEG in the folder.
    std::string Photo(const std::string& name)
    {
        // A flat 40 x 30 picture; the format is named when saving, so a name without a .jpg
        // suffix, such as "second", is still written as a JPEG.
        QImage image(40, 30, QImage::Format_RGB32);
        image.fill(Qt::green);
        const std::string path = folder.File(name);
        EXPECT_TRUE(image.save(QString::fromStdString(path), "JPEG"));
        return path;
    }
    CWinAppX app;
    TempFolder folder;
};

TEST_F(ChoosePhotos, AddTakesSeveralFilesAndRemembersTheLastFolderAcrossRuns)
{
    {
        auto dialog = Open({"/p/a.jpg"});
        // The same file is given twice to show that duplicates are kept, not merged.
        FilesAnswer answer({"/photos/one/B.JPG", "/photos/two/c.jpg", "/photos/two/c.jpg"});
        dialog->OnAdd();
        ASSERT_EQ(answer.requests.size(), 1u);
        // Nothing has been remembered yet in this run, so the request carries an empty folder.
        EXPECT_EQ(answer.requests[0].folder, "");
        EXPECT_EQ(answer.requests[0].defaultSuffix, "jpg");
        EXPECT_EQ(Rows(*dialog), (std::vector<std::string>{"/p/a.jpg", "/photos/one/B.JPG", "/photos/two/c.jpg",
                                                           "/photos/two/c.jpg"}))
            << "the same file may come twice";
        // The remembered folder is that of the last file returned: "/photos/two/c.jpg" gives
        // "/photos/two".
        EXPECT_EQ(dialog->GetLastFolder(), "/photos/two");
        // Closed with Cancel; the folder must still reach the next dialog, as the second half
        // checks.
        dialog->reject();
    }
    // A fresh dialog with its own hook: its only request must carry the folder the first dialog
    // stored, and the empty answer adds no rows.
    auto next = Open({});
    FilesAnswer answer({});
    next->OnAdd();
    ASSERT_EQ(answer.requests.size(), 1u);
    EXPECT_EQ(answer.requests[0].folder, "/photos/two") << "saved on Cancel, read by the next run";
    EXPECT_TRUE(Rows(*next).empty());
}

TEST_F(ChoosePhotos, AddFilterOffersJpgInAnyCase)
{
    auto dialog = Open({});
    FilesAnswer answer({});
    dialog->OnAdd();
    ASSERT_EQ(answer.requests.size(), 1u);
    ASSERT_EQ(answer.requests[0].filters.size(), 1u);
    // The patterns inside the filter's parentheses, as the file dialog matches them.
    const QString filter = QString::fromStdString(answer.requests[0].filters[0]);
    // Takes the text after the first '(' and drops the last character, the ')': for a filter of
    // the form "Name (p1 p2)" this leaves "p1 p2".
    const QString patterns = filter.section('(', 1).chopped(1);
    auto offered = [&](const QString& name) {
        // Each space-separated pattern becomes an anchored, case-sensitive expression, so a name
        // of mixed case is only offered when some pattern spells that case out.
        for (const QString& pattern : patterns.split(' ', Qt::SkipEmptyParts))
            if (QRegularExpression(QRegularExpression::wildcardToRegularExpression(pattern)).match(name).hasMatch())
                return true;
        return false;
    };
    for (const char* name : {"A.JPG", "a.jpg", "b.Jpg", "c.jPG"})
        EXPECT_TRUE(offered(QString::fromLatin1(name))) << name;
    // "a.jpeg" shows the patterns do not take any suffix that starts with "jp", and "a.jpg.txt"
    // that a match must reach the end of the name.
    for (const char* name : {"a.png", "a.jpeg", "a.jpg.txt"})
        EXPECT_FALSE(offered(QString::fromLatin1(name))) << name;
}

TEST_F(ChoosePhotos, ArrowsAndRemovalFollowTheSelection)
{
    // One selection with the expected enabled state of Up, Down and Remove, and the list expected
    // after pressing each arrow.
    struct Case {
        std::vector<int> selected;
        bool up, down, remove;
        std::vector<std::string> afterUp;   // the list after Up
        std::vector<std::string> afterDown; // the list after Down
    };
    const std::vector<std::string> abc{"a", "b", "c"};
    // On a three-row list the top row cannot go up, the bottom row cannot go down, and two
    // selected rows disable both arrows but not Remove; a disabled move leaves the list as it was.
    const Case cases[] = {
        {{}, false, false, false, abc, abc},
        {{0}, false, true, true, abc, {"b", "a", "c"}},
        {{1}, true, true, true, {"b", "a", "c"}, {"a", "c", "b"}},
        {{2}, true, false, true, {"a", "c", "b"}, abc},
        {{0, 1}, false, false, true, abc, abc},
    };
    for (const Case& c : cases) {
        // Each case opens its own dialog so that Up and Down both start from "a", "b", "c".
        auto dialog = Open({"a", "b", "c"});
        Select(*dialog, c.selected);
        EXPECT_EQ(dialog->CanMoveUp(), c.up);
        EXPECT_EQ(dialog->CanMoveDown(), c.down);
        EXPECT_EQ(dialog->CanRemove(), c.remove);
        dialog->OnUpButton();
        EXPECT_EQ(Rows(*dialog), c.afterUp);
        if (c.up) {
            // The row moves and stays selected at its new index: selecting row 1 and pressing Up
            // leaves row 0 selected.
            EXPECT_EQ(dialog->SelectedRows(), std::vector<int>{c.selected[0] - 1}) << "the moved row stays selected";
        }
        // A second dialog, so that Down is applied to the original order and not to the result of
        // Up.
        auto other = Open({"a", "b", "c"});
        Select(*other, c.selected);
        other->OnDownButton();
        EXPECT_EQ(Rows(*other), c.afterDown);
        // Down must change m_PhotoPaths as well as the rows shown, since the paths are what the
        // dialog hands back.
        EXPECT_EQ(std::vector<std::string>(other->m_PhotoPaths.begin(), other->m_PhotoPaths.end()), c.afterDown);
    }
}

TEST_F(ChoosePhotos, DeleteAsksWithTheCountAndRemovesOnYes)
{
    auto dialog = Open({"a", "b", "c", "d", "e", "f"});
    // Five of the six rows are selected, so the question names the count 5.
    Select(*dialog, {0, 1, 3, 4, 5});
    {
        MessageBoxRecorder boxes(MessageAnswer::No);
        // The Delete key on the list takes the same path as the Remove button, question included.
        QTest::keyClick(dialog->GetList(), Qt::Key_Delete);
        ASSERT_EQ(boxes.Count(), 1u);
        EXPECT_EQ(boxes.Requests()[0].text, "Remove 5 item(s) from list");
        EXPECT_EQ(boxes.Requests()[0].caption, "Warning");
        EXPECT_EQ(Rows(*dialog).size(), 6u) << "No keeps the list";
    }
    MessageBoxRecorder boxes(MessageAnswer::Yes);
    // Yes removes all five selected rows, leaving only "c", the one row not selected.
    dialog->OnRemoveButton();
    EXPECT_EQ(Rows(*dialog), std::vector<std::string>{"c"});
    // No row is selected now, so no question is asked and the box count stays at 1.
    dialog->OnRemoveButton();
    EXPECT_EQ(boxes.Count(), 1u) << "nothing selected: no question";
}

TEST_F(ChoosePhotos, ViewPhotosOpensAWindowPerExistingSelectedFile)
{
    // "first.photo.jpg" loses only its last suffix as a title, and "second" has none to lose.
    const std::string first = Photo("first.photo.jpg");
    const std::string second = Photo("second");
    auto dialog = Open({first, folder.File("missing.jpg"), second});
    {
        // Nothing is selected yet: an information box and no window.
        MessageBoxRecorder boxes;
        dialog->OnViewPhotos();
        ASSERT_EQ(boxes.Count(), 1u);
        EXPECT_EQ(boxes.Requests()[0].text, "Must select some items first");
        EXPECT_EQ(boxes.Requests()[0].caption, "Information");
    }
    Select(*dialog, {0, 1, 2});
    // The selection includes a file that was never written; only the two files that exist get
    // windows.
    dialog->OnViewPhotos();
    std::vector<std::string> titles;
    for (CPictureDialog* window : dialog->findChildren<CPictureDialog*>())
        titles.push_back(window->windowTitle().toStdString());
    EXPECT_EQ(titles, (std::vector<std::string>{"first.photo", "second"})) << "the missing file is skipped";
}

// Both remember one placement: the second opens a title bar lower and to the
// right of the first rather than hiding it.
TEST_F(ChoosePhotos, ASecondViewerOpensOffsetFromTheFirst)
{
    // The dialog is shown and the real button is clicked, so the viewers are placed as on screen.
    auto dialog = Open({Photo("first.jpg"), Photo("second.jpg")});
    dialog->show();
    Select(*dialog, {0, 1});
    QPushButton* view = nullptr;
    for (QPushButton* button : dialog->findChildren<QPushButton*>())
        if (button->text() == "View photos")
            view = button;
    ASSERT_NE(view, nullptr);
    QTest::mouseClick(view, Qt::LeftButton);
    const QList<CPictureDialog*> windows = dialog->findChildren<CPictureDialog*>();
    ASSERT_EQ(windows.size(), 2);
    ASSERT_TRUE(windows[0]->isVisible() && windows[1]->isVisible());
    // The offset step is the style's title bar height for the second window, and it must be
    // positive for the check to mean anything.
    const int step = windows[1]->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, windows[1]);
    ASSERT_GT(step, 0);
    // The second window sits one step right and one step down from the first, with the same size.
    EXPECT_EQ(windows[1]->pos() - windows[0]->pos(), QPoint(step, step));
    EXPECT_EQ(windows[1]->size(), windows[0]->size());
    for (CPictureDialog* window : windows)
        window->close();
    dialog->reject();
}

// Accept reads both edits, and an empty new path is handed back as entered.
TEST(ChangePhotoPaths, HandsBackTheTextsAtOk)
{
    CChangePhotoPathsDialog dialog;
    EXPECT_EQ(dialog.GetOldPath(), "");
    dialog.GetOldPathEdit()->setText("/old/photos");
    dialog.GetNewPathEdit()->setText("");
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.GetOldPath(), "/old/photos");
    EXPECT_EQ(dialog.GetNewPath(), "") << "an empty path is accepted";
}

} // namespace

} // namespace choose_photos_dialog_test
