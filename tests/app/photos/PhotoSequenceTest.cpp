// The photo viewer's sequence: which photo each key shows and with which key
// the viewer is left, missing photos stepped over in the direction of travel;
// and its key loop taking Esc, Left and Right from any window.
#include "app/photos/PhotoKeyLoop.h"
#include "app/photos/PhotoSequence.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace photo_sequence_test {

using namespace tarnwick;

namespace {

// Photos by name, "-" for a missing one; windows are plain widgets that
// go once closed.
class FakeViewer {
public:
    explicit FakeViewer(std::string photos) : m_photos(std::move(photos)) {}

    PhotoSequence::Opener Opener()
    {
        return [this](int index, QWidget* replacing) -> QWidget* {
            if (m_photos[size_t(index)] == '-')
                return nullptr;
            replaced += replacing ? replacing->objectName().toStdString() : ".";
            auto* window = new QWidget;
            window->setAttribute(Qt::WA_DeleteOnClose);
            window->setObjectName(QString(QChar(m_photos[size_t(index)])));
            window->show();
            shown += m_photos[size_t(index)];
            return window;
        };
    }
    int Count() const { return int(m_photos.size()); }
    std::string shown;
    // For each photo shown, the one whose window it was to replace ("." for none).
    std::string replaced;

private:
    std::string m_photos;
};

struct Case {
    const char* photos;
    bool atLast;
    std::vector<int> keys;
    const char* shown; // photos opened, in order
    int result;
    bool open;         // the viewer still open after the keys
};

TEST(PhotoSequence, KeysStepAndEndTheViewer)
{
    const Case cases[] = {
        {"abc", false, {Qt::Key_Right, Qt::Key_Right, Qt::Key_Right}, "abc", Qt::Key_Right, false},
        {"abc", false, {Qt::Key_Left}, "a", Qt::Key_Left, false},
        {"abc", false, {Qt::Key_Right, Qt::Key_Escape}, "ab", Qt::Key_Escape, false},
        {"abc", false, {}, "a", -1, true},
        {"abc", true, {Qt::Key_Left}, "cb", Qt::Key_Left, true},
        {"abc", true, {Qt::Key_Right}, "c", Qt::Key_Right, false},
        {"-b", false, {}, "b", -1, true},
        {"a-c", false, {Qt::Key_Right}, "ac", Qt::Key_Right, true},
        {"a-c", true, {Qt::Key_Left}, "ca", Qt::Key_Left, true},
        {"ab-", false, {Qt::Key_Right, Qt::Key_Right}, "ab", Qt::Key_Right, false},
        {"ab", false, {Qt::Key_Space}, "a", -1, true},
    };
    for (const Case& c : cases) {
        FakeViewer viewer(c.photos);
        PhotoSequence sequence(viewer.Count(), viewer.Opener());
        ASSERT_TRUE(sequence.Start(c.atLast)) << c.photos;
        for (int key : c.keys)
            sequence.OnKey(key);
        const std::string what = std::string(c.photos) + (c.atLast ? " from the last" : "");
        EXPECT_EQ(viewer.shown, c.shown) << what;
        // Each photo takes the place of the one shown before it, the first of none.
        EXPECT_EQ(viewer.replaced, "." + viewer.shown.substr(0, viewer.shown.size() - 1)) << what;
        EXPECT_EQ(sequence.GetResult(), c.result) << what;
        EXPECT_EQ(sequence.IsOpen(), c.open) << what;
        delete sequence.GetWindow();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST(PhotoSequence, NothingToShowStartsNothing)
{
    for (const char* photos : {"-", "--", ""}) {
        FakeViewer viewer(photos);
        PhotoSequence sequence(viewer.Count(), viewer.Opener());
        EXPECT_FALSE(sequence.Start(false)) << photos;
        EXPECT_FALSE(sequence.Start(true)) << photos;
        EXPECT_EQ(sequence.GetResult(), -1);
        EXPECT_EQ(sequence.GetWindow(), nullptr);
    }
}

// A window that counts the keys that reach it.
class KeyCounter : public QWidget {
public:
    int keys = 0;

protected:
    void keyPressEvent(QKeyEvent*) override { ++keys; }
};

TEST(PhotoKeyLoop, TakesTheKeysFromAnyWindowUntilTheViewerIsGone)
{
    FakeViewer viewer("abc");
    PhotoSequence sequence(viewer.Count(), viewer.Opener());
    ASSERT_TRUE(sequence.Start(false));
    KeyCounter other;
    other.show();
    int changes = 0;
    PhotoKeyLoop loop(sequence, [&] { ++changes; });
    QTimer::singleShot(0, [&] {
        QTest::keyClick(&other, Qt::Key_Right);
        QTest::keyClick(sequence.GetWindow(), Qt::Key_Right);
        QTest::keyClick(&other, Qt::Key_A);
        QTest::keyClick(&other, Qt::Key_Right);
    });
    EXPECT_EQ(loop.Run(), Qt::Key_Right);
    EXPECT_EQ(viewer.shown, "abc");
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(other.keys, 1) << "only the other key reaches the window";
}

TEST(PhotoKeyLoop, EndsWhenTheWindowIsClosedOtherwise)
{
    FakeViewer viewer("ab");
    PhotoSequence sequence(viewer.Count(), viewer.Opener());
    ASSERT_TRUE(sequence.Start(false));
    PhotoKeyLoop loop(sequence, {});
    QTimer::singleShot(0, [&] { sequence.GetWindow()->close(); });
    EXPECT_EQ(loop.Run(), -1);
}

} // namespace

} // namespace photo_sequence_test
