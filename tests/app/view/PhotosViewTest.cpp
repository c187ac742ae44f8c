// The view's photo viewer and Url: View photos steps through the context
// feature's photos in captioned picture windows and returns the key it was
// left with; Url opens a link through Qt's own dispatch, asking first about
// anything that is not a web or mail link.
#include "FeatureEditFixture.h"

#include "editing/photos/PictureDialog.h"
#include "foundation/CommandUpdate.h"
#include "support/MessageBoxRecorder.h"
#include "support/TempFolder.h"

#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QImage>
#include <QPointer>
#include <QStyle>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <gtest/gtest.h>

#include <functional>

namespace photos_view_test {

using namespace featuretest;
using namespace tarnwick;

namespace {

// Receives the links Qt dispatches for the schemes it is installed for.
class UrlReceiver : public QObject {
    Q_OBJECT
public:
    explicit UrlReceiver(std::vector<QString> schemes) : m_schemes(std::move(schemes))
    {
        for (const QString& scheme : m_schemes)
            QDesktopServices::setUrlHandler(scheme, this, "Open");
    }
    ~UrlReceiver() override
    {
        for (const QString& scheme : m_schemes)
            QDesktopServices::unsetUrlHandler(scheme);
    }
    std::vector<std::string> opened;

public slots:
    void Open(const QUrl& url) { opened.push_back(url.toString().toStdString()); }

private:
    std::vector<QString> m_schemes;
};

class PhotosView : public FeatureEditTest {
protected:
    std::string Photo(const std::string& name)
    {
        QImage image(40, 30, QImage::Format_RGB32);
        image.fill(Qt::darkGreen);
        const std::string path = folder.File(name + ".jpg");
        EXPECT_TRUE(image.save(QString::fromStdString(path), "JPEG"));
        return path;
    }
    // A point with the photos, stored and made the context feature.
    CUserFeature* StartWithPhotos(const CStringXVector& photos, const std::string& link = {})
    {
        FeatureRef point(MakePoint("Hut", {5456000, 1743000}));
        point->SetPhotoPaths(photos);
        point->SetLink(link);
        Start({point.get()});
        View().SetContextFeature(point->GetId());
        return Hold(point->GetId());
    }
    bool Enabled(int command)
    {
        QAction action;
        CommandUpdate update(&action, command);
        EXPECT_TRUE(View().RunUpdate(update)) << command;
        return action.isEnabled();
    }
    // Presses the keys one by one, each once the viewer shows a window,
    // recording the caption of the window each key is pressed over.
    void PressLater(std::vector<int> keys)
    {
        QTimer::singleShot(0, [this, keys] {
            if (keys.empty())
                return;
            QWidget* window = View().GetPhotoWnd();
            captions.push_back(window ? window->windowTitle().toStdString() : "");
            QTest::keyClick(window ? window : static_cast<QWidget*>(&View()), Qt::Key(keys.front()));
            PressLater(std::vector<int>(keys.begin() + 1, keys.end()));
        });
    }
    TempFolder folder;
    std::vector<std::string> captions;
};

TEST_F(PhotosView, RightThroughThreePhotosEndsWithRight)
{
    CUserFeature* hut = StartWithPhotos({Photo("a"), Photo("b.2"), Photo("c")});
    EXPECT_TRUE(Enabled(197));
    PressLater({Qt::Key_Right, Qt::Key_Right, Qt::Key_Right});
    EXPECT_EQ(View().ShowFeaturePhotos(hut, false), Qt::Key_Right);
    // A title drops only the last extension.
    EXPECT_EQ(captions, (std::vector<std::string>{"Hut - a", "Hut - b.2", "Hut - c"}));
    EXPECT_EQ(View().GetPhotoWnd(), nullptr);
}

// The next photo takes the place of the one it follows, not a place beside it.
TEST_F(PhotosView, EachPhotoOpensWhereTheOneBeforeWas)
{
    CUserFeature* hut = StartWithPhotos({Photo("a"), Photo("b"), Photo("c")});
    std::vector<QPoint> corners;
    std::function<void(int)> pressLater = [&](int left) {
        QTimer::singleShot(0, [&, left] {
            QWidget* window = View().GetPhotoWnd();
            if (!window)
                return;
            corners.push_back(window->pos());
            QTest::keyClick(window, left > 0 ? Qt::Key_Right : Qt::Key_Escape);
            if (left > 0)
                pressLater(left - 1);
        });
    };
    pressLater(2);
    EXPECT_EQ(View().ShowFeaturePhotos(hut, false), Qt::Key_Escape);
    ASSERT_EQ(corners.size(), 3u);
    EXPECT_EQ(corners[1], corners[0]);
    EXPECT_EQ(corners[2], corners[0]);
}

// View photos on another feature while a viewer is open (as a presentation
// shows its stops' photos too): the new viewer opens a title bar lower and
// to the right of the open one instead of on top of it.
TEST_F(PhotosView, AnotherFeaturesViewerOpensOffsetFromTheOpenOne)
{
    CUserFeature* hut = StartWithPhotos({Photo("a"), Photo("b")});
    FeatureRef tarn(MakePoint("Tarn", {5456000, 1744000}));
    tarn->SetPhotoPaths({Photo("c")});
    QPoint hutCorner, tarnCorner;
    int tarnResult = 0;
    int step = 0;
    QTimer::singleShot(0, [&] {
        QPointer<QWidget> hutWindow = View().GetPhotoWnd();
        ASSERT_TRUE(hutWindow);
        hutCorner = hutWindow->pos();
        QTimer::singleShot(0, [&] {
            QWidget* tarnWindow = View().GetPhotoWnd();
            ASSERT_TRUE(tarnWindow && tarnWindow != hutWindow);
            tarnCorner = tarnWindow->pos();
            step = tarnWindow->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, tarnWindow);
            QTest::keyClick(tarnWindow, Qt::Key_Escape);
        });
        tarnResult = View().ShowFeaturePhotos(tarn.get(), false);
        if (hutWindow)
            QTest::keyClick(hutWindow, Qt::Key_Escape);
    });
    EXPECT_EQ(View().ShowFeaturePhotos(hut, false), Qt::Key_Escape);
    EXPECT_EQ(tarnResult, Qt::Key_Escape);
    ASSERT_GT(step, 0);
    EXPECT_EQ(tarnCorner - hutCorner, QPoint(step, step));
}

TEST_F(PhotosView, LeftOnTheFirstAndEscEndTheViewer)
{
    CUserFeature* hut = StartWithPhotos({Photo("a"), Photo("b")});
    PressLater({Qt::Key_Left});
    EXPECT_EQ(View().ShowFeaturePhotos(hut, false), Qt::Key_Left);
    PressLater({Qt::Key_Escape});
    EXPECT_EQ(View().ShowFeaturePhotos(hut, true), Qt::Key_Escape);
    EXPECT_EQ(captions.back(), "Hut - b") << "from the last";
}

TEST_F(PhotosView, MissingPhotosAreSteppedOver)
{
    const std::string missing = folder.File("gone.jpg");
    {
        CUserFeature* hut = StartWithPhotos({missing});
        EXPECT_TRUE(Enabled(197)) << "the list is not empty";
        EXPECT_EQ(View().ShowFeaturePhotos(hut, false), -1);
        EXPECT_EQ(View().GetPhotoWnd(), nullptr);
        QApplication::processEvents();
        for (QWidget* window : QApplication::topLevelWidgets())
            EXPECT_EQ(qobject_cast<CPictureDialog*>(window), nullptr) << "no picture window";
        hut->SetPhotoPaths({missing, Photo("b")});
        PressLater({Qt::Key_Escape});
        EXPECT_EQ(View().ShowFeaturePhotos(hut, false), Qt::Key_Escape);
        EXPECT_EQ(captions, std::vector<std::string>{"Hut - b"});
        captions.clear();
        hut->SetPhotoPaths({Photo("a"), missing, Photo("c")});
        PressLater({Qt::Key_Right, Qt::Key_Right});
        EXPECT_EQ(View().ShowFeaturePhotos(hut, false), Qt::Key_Right);
        EXPECT_EQ(captions, (std::vector<std::string>{"Hut - a", "Hut - c"}));
    }
}

TEST_F(PhotosView, NoPhotosDisablesViewPhotos)
{
    CUserFeature* hut = StartWithPhotos({});
    EXPECT_FALSE(Enabled(197));
    EXPECT_EQ(View().ShowFeaturePhotos(hut, false), -1);
}

TEST_F(PhotosView, UrlOpensWebLinksAtOnceAndFilesAfterYes)
{
    CUserFeature* hut = StartWithPhotos({}, "https://example.org/hut");
    UrlReceiver receiver({"http", "https", "mailto", "file"});
    EXPECT_TRUE(Enabled(31942));
    {
        MessageBoxRecorder boxes(MessageAnswer::No);
        ASSERT_TRUE(View().RunCommand(31942));
        hut->SetLink("www.example.org");
        ASSERT_TRUE(View().RunCommand(31942));
        EXPECT_EQ(boxes.Count(), 0u);
        EXPECT_EQ(receiver.opened, (std::vector<std::string>{"https://example.org/hut", "http://www.example.org"}));
        hut->SetLink("/home/someone/run.sh");
        ASSERT_TRUE(View().RunCommand(31942));
        ASSERT_EQ(boxes.Count(), 1u);
        EXPECT_EQ(boxes.Requests()[0].text, "Open /home/someone/run.sh?");
        EXPECT_EQ(receiver.opened.size(), 2u) << "No opens nothing";
    }
    MessageBoxRecorder boxes(MessageAnswer::Yes);
    ASSERT_TRUE(View().RunCommand(31942));
    ASSERT_EQ(receiver.opened.size(), 3u);
    EXPECT_EQ(receiver.opened.back(), "file:///home/someone/run.sh");
    hut->SetLink("");
    EXPECT_FALSE(Enabled(31942));
}

} // namespace

} // namespace photos_view_test

#include "PhotosViewTest.moc"
