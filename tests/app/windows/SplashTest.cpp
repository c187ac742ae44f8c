// The start-up picture: the icon, the name and the version, drawn twice as
// large above 120 dots per inch; shown by the start and gone after its time.
#include "../view/ViewFixture.h"

#include "app/windows/SplashWnd.h"

#include <QApplication>
#include <QCoreApplication>
#include <QPointer>

#include <gtest/gtest.h>

namespace splash_test {

TEST(Splash, PictureIsTwiceAsLargeAbove120Dpi)
{
    struct Case {
        int dpi;
        int scale;
    };
    for (const Case& c : {Case{96, 1}, Case{120, 1}, Case{121, 2}, Case{192, 2}}) {
        SCOPED_TRACE(c.dpi);
        EXPECT_EQ(CSplashWnd::ScaleForDpi(c.dpi), c.scale);
    }
    const QImage one = CSplashWnd::DrawPicture(1);
    const QImage two = CSplashWnd::DrawPicture(2);
    EXPECT_EQ(one.size(), QSize(CSplashWnd::kWidth, CSplashWnd::kHeight));
    EXPECT_EQ(two.size(), one.size() * 2);
    // The icon's sea at the left, the same place at both sizes; dark letters at the right.
    const QPoint sea(24 + 20, CSplashWnd::kHeight / 2 - 30);
    for (const auto& [image, scale] : {std::pair{one, 1}, std::pair{two, 2}}) {
        const QColor colour = image.pixelColor(sea * scale);
        EXPECT_GT(colour.blue(), colour.red() + 40) << scale;
        int ink = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = image.width() / 2; x < image.width(); ++x)
                ink += qGray(image.pixel(x, y)) < 120;
        EXPECT_GT(ink, 100 * scale * scale) << "name and version";
    }
}

TEST(Splash, ClosesAndDeletesItselfAfterItsTime)
{
    QPointer<CSplashWnd> splash = CSplashWnd::Create(1, 50);
    ASSERT_TRUE(splash);
    EXPECT_TRUE(splash->isVisible());
    EXPECT_TRUE(splash->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(splash->pixmap().size(), QSize(CSplashWnd::kWidth, CSplashWnd::kHeight));
    EXPECT_TRUE(WaitUntil([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return splash.isNull();
    }, 3000));
}

TEST(Splash, StartShowsItForThreeSecondsAndAnEarlierEndTakesItAlong)
{
    ViewWorld world;
    world.Start();
    QPointer<CSplashWnd> splash = world.App().GetSplash();
    ASSERT_TRUE(splash);
    EXPECT_TRUE(splash->isVisible());
    EXPECT_EQ(CQuillonApp::kSplashMilliseconds, 3000);
    world.Stop();
    EXPECT_TRUE(splash.isNull());
}

} // namespace splash_test
