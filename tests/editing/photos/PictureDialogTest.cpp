// The picture window: its size and record follow the picture as shown (the
// camera's orientation mark applied by exiftool's own writing), very large
// pictures are decoded smaller, a missing file shows white, and a resize ends
// with the height fitted while a move only stores the rectangle.
#include "editing/photos/PictureDialog.h"

#include "foundation/ByteStream.h"
#include "foundation/ParameterStreamer.h"
#include "foundation/WinAppX.h"
#include "platform/SizeMoveWatch.h"
#include "support/TempFolder.h"

#include <QGuiApplication>
#include <QImage>
#include <QPointer>
#include <QProcess>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace picture_dialog_test {

namespace {

std::string SaveJpeg(const TempFolder& folder, const std::string& name, const QImage& image)
{
    // Saved at quality 95 into the test's temporary folder; the save itself is checked.
    const std::string path = folder.File(name);
    EXPECT_TRUE(image.save(QString::fromStdString(path), "JPEG", 95));
    return path;
}

// A single-colour RGB32 picture, blue unless told otherwise.
QImage Flat(int width, int height, QColor colour = Qt::blue)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

// The rectangle stored in the record; empty when there is none.
QRect StoredRect(CWinAppX& app, const std::string& record)
{
    // No stream under that record means no placement was ever stored, and the empty rectangle says
    // so.
    CByteStream* stream = app.GetStream(record);
    if (!stream)
        return {};
    // Rewound first, since the stream may have been left at its end by the last write.
    stream->SetPosition(0);
    CParameterStreamer block(*stream, CParameterStreamer::modeRead);
    // R and B are read as one past the last column and row, so 1 is taken off each for QRect's
    // inclusive corner: L 40 and R 340 give a width of 300.
    return QRect(QPoint(int(block.GetUInt("L")), int(block.GetUInt("T"))),
                 QPoint(int(block.GetUInt("R")) - 1, int(block.GetUInt("B")) - 1));
}

// Waits until sizing has stopped, then longer than the settle period, so that whatever the watch
// stores at the end has been stored before the test reads it.
void WaitForSettle(CPictureDialog& dialog)
{
    // The watch settles a while after the last resize or move.
    QTRY_VERIFY_WITH_TIMEOUT(!dialog.IsSizing(), 2000);
    QTest::qWait(tarnwick::SizeMoveWatch::kSettleMilliseconds + 100);
}

class PictureDialogTest : public ::testing::Test {
protected:
    CWinAppX app;
    TempFolder folder;
};

// The primary screen's width, the limit DecodeSize is measured against.
int ScreenWidth()
{
    return QGuiApplication::primaryScreen()->geometry().width();
}

TEST_F(PictureDialogTest, LargeLandscapeIsDecodedSmallerAndFitsFourToThreeUnderPictureV)
{
    // A 4000 x 3000 picture, large enough to be decoded smaller on ordinary screens.
    const std::string path = SaveJpeg(folder, "big.jpg", Flat(4000, 3000));
    auto* dialog = new CPictureDialog;
    // The dialog is made with new and never deleted here; the guard turning null shows that
    // closing deletes it.
    QPointer<CPictureDialog> guard(dialog);
    dialog->SetFilePath(path);
    dialog->CreateAndShow(true);
    // A landscape picture takes the placement record "PictureV".
    EXPECT_EQ(dialog->GetPlacementRecord(), "PictureV");
    const QSize decoded = dialog->GetPictureSize();
    EXPECT_LT(std::max(decoded.width(), decoded.height()), 2 * ScreenWidth());
    // The decoded size must be exactly what DecodeSize gives for this screen, its longer side
    // under twice the screen width.
    EXPECT_EQ(decoded, CPictureDialog::DecodeSize({4000, 3000}, ScreenWidth()));
    // Halving keeps 4:3 for these sizes, and the window below keeps the same proportion.
    EXPECT_EQ(decoded.width() * 3, decoded.height() * 4);
    EXPECT_EQ(dialog->height(), dialog->width() * 3 / 4);
    dialog->close();
    QTRY_VERIFY(guard.isNull());
    // The record is read only after the dialog is gone, showing the placement was stored on
    // closing.
    EXPECT_FALSE(StoredRect(app, "PictureV").isEmpty()) << "closing stores the placement";
}

TEST(PictureDecodeSize, HalvesWhileTheLongerSideIsTwiceTheScreen)
{
    // Screen 800, so halving stops below 1600: 4000 x 3000 becomes 2000 x 1500, then 1000 x 750.
    EXPECT_EQ(CPictureDialog::DecodeSize({4000, 3000}, 800), QSize(1000, 750));
    // 1599 is under 1600, so nothing is halved.
    EXPECT_EQ(CPictureDialog::DecodeSize({1599, 1000}, 800), QSize(1599, 1000));
    // Exactly 1600 is halved once to 800 x 500: the limit itself counts as too large.
    EXPECT_EQ(CPictureDialog::DecodeSize({1600, 1000}, 800), QSize(800, 500));
    // The longer side here is the height: 6000 to 3000 to 1500, which is under 2000, giving 750 x
    // 1500.
    EXPECT_EQ(CPictureDialog::DecodeSize({3000, 6000}, 1000), QSize(750, 1500));
}

TEST(PictureTitle, TheFileNameUpToItsLastDot)
{
    // Only the last dot ends the title; earlier dots stay, and a suffix in capitals is dropped the
    // same way.
    EXPECT_EQ(CPictureDialog::TitleOf("/photos/hut.front.jpg"), "hut.front");
    EXPECT_EQ(CPictureDialog::TitleOf("/photos/second"), "second");
    EXPECT_EQ(CPictureDialog::TitleOf("bare.JPG"), "bare");
}

TEST_F(PictureDialogTest, PortraitUsesPictureHAndRestoresItsRecord)
{
    {
        // A stored rectangle written under "PictureH" before the dialog opens, 300 wide and 300
        // high as read by StoredRect.
        CByteStream stream;
        {
            CParameterStreamer block(stream, CParameterStreamer::modeWrite);
            block.PutUInt("L", 40);
            block.PutUInt("T", 50);
            block.PutUInt("R", 340);
            block.PutUInt("B", 350);
        }
        app.SetStream("PictureH", stream);
    }
    const std::string path = SaveJpeg(folder, "tall.jpg", Flat(300, 600));
    auto* dialog = new CPictureDialog;
    dialog->SetFilePath(path);
    // Opened with false where the other tests pass true; the record is still chosen by the
    // picture's shape.
    dialog->CreateAndShow(false);
    EXPECT_EQ(dialog->GetPlacementRecord(), "PictureH");
    EXPECT_EQ(dialog->GetPictureSize(), QSize(300, 600));
    // The frame takes the stored width of 340 minus 40.
    EXPECT_EQ(dialog->frameGeometry().width(), 300);
    // The 300 x 600 picture is twice as high as wide, so the height is fitted to twice the width.
    EXPECT_EQ(dialog->height(), dialog->width() * 2);
    // Deleted directly because it was made with new and not closed.
    delete dialog;
}

TEST_F(PictureDialogTest, MissingOrUndecodableFilePaintsWhite)
{
    // One path is never written and one holds text that is no JPEG; both must count as missing.
    const std::string broken = folder.Write("broken.jpg", "not a picture");
    for (const std::string& path : {folder.File("none.jpg"), broken}) {
        CPictureDialog dialog;
        dialog.SetFilePath(path);
        dialog.CreateAndShow(true);
        EXPECT_TRUE(dialog.IsMissing()) << path;
        // The rendered window is white both at its centre and at its corner.
        const QImage shown = dialog.grab().toImage();
        EXPECT_EQ(shown.pixelColor(shown.width() / 2, shown.height() / 2), QColor(Qt::white)) << path;
        EXPECT_EQ(shown.pixelColor(0, 0), QColor(Qt::white)) << path;
    }
}

TEST_F(PictureDialogTest, ResizeEndsWithTheHeightFittedAndMoveOnlyStoresTheRectangle)
{
    const std::string path = SaveJpeg(folder, "wide.jpg", Flat(400, 200));
    CPictureDialog dialog;
    dialog.SetFilePath(path);
    // The dialog is its own notify window, so its SizeMoveNotify signal can be spied on.
    dialog.SetNotifyWindow(&dialog);
    QSignalSpy notices(&dialog, &CPictureDialog::SizeMoveNotify);
    dialog.CreateAndShow(true);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    // Showing may itself start a size or move; waiting and clearing keeps only the resize's
    // notices.
    WaitForSettle(dialog);
    notices.clear();

    // The picture is 400 x 200, two to one, so a width of 300 ends with a height fitted to 150
    // instead of the 250 asked for.
    dialog.resize(300, 250);
    QTRY_VERIFY_WITH_TIMEOUT(dialog.height() == 150, 2000);
    WaitForSettle(dialog);
    EXPECT_EQ(dialog.size(), QSize(300, 150));
    ASSERT_GE(notices.count(), 2);
    // The first notice carries true for a start and the last carries false for an end.
    EXPECT_TRUE(notices.front().at(0).toBool()) << "a start first";
    EXPECT_FALSE(notices.back().at(0).toBool()) << "an end last";
    // The rectangle stored after the resize has the fitted size, not the one asked for.
    EXPECT_EQ(StoredRect(app, "PictureV").size(), dialog.size());

    dialog.move(dialog.pos() + QPoint(30, 20));
    // Waiting three settle periods lets any move handling finish before the settle check.
    QTest::qWait(tarnwick::SizeMoveWatch::kSettleMilliseconds * 3);
    WaitForSettle(dialog);
    EXPECT_EQ(dialog.size(), QSize(300, 150)) << "a move keeps the size";
    // After a move the stored rectangle is the whole geometry, and the size is unchanged.
    EXPECT_EQ(StoredRect(app, "PictureV"), dialog.geometry());
}

// ---- The camera's orientation mark ----

// Red in the top left corner of a 40 x 30 picture, the rest blue.
QImage RedCorner()
{
    // An 8 x 8 red block at the top left of a blue picture, so where it ends up shows how the
    // picture was turned.
    QImage image = Flat(40, 30);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            image.setPixelColor(x, y, Qt::red);
    return image;
}

bool IsRed(const QImage& image, int x, int y)
{
    const QColor c = image.pixelColor(x, y);
    // Loose thresholds, since JPEG compression shifts the colours a little.
    return c.red() > 200 && c.blue() < 80;
}

TEST_F(PictureDialogTest, OrientationMarkTurnsThePicture)
{
    // The test needs exiftool to write the mark, so without it the test is skipped rather than
    // failed.
    if (QProcess::execute(QStringLiteral("exiftool"), {QStringLiteral("-ver")}) != 0)
        GTEST_SKIP() << "exiftool (libimage-exiftool-perl) is not installed";
    struct Case {
        int orientation;
        QSize shown;
        const char* record;
        QPoint red; // where the top left corner lands
    };
    // EXIF orientation 6: turn 90° clockwise to show; 3: 180°; 8: 90° anticlockwise.
    const Case cases[] = {
        {6, {30, 40}, "PictureH", {26, 3}},
        {3, {40, 30}, "PictureV", {36, 26}},
        {8, {30, 40}, "PictureH", {3, 36}},
    };
    // Turning 90° clockwise sends (x, y) of the 40 x 30 picture to (29 - y, x), so the block lands
    // at x 22..29, y 0..7, which holds (26, 3); 180° gives x 32..39, y 22..29 holding (36, 26);
    // anticlockwise gives x 0..7, y 32..39 holding (3, 36).
    for (const Case& c : cases) {
        const std::string path = SaveJpeg(folder, "turn" + std::to_string(c.orientation) + ".jpg", RedCorner());
        // exiftool -n -Orientation=N writes the mark as a number into the file's EXIF block.
        ASSERT_EQ(QProcess::execute(QStringLiteral("exiftool"),
                                    {QStringLiteral("-q"), QStringLiteral("-overwrite_original"), QStringLiteral("-n"),
                                     QStringLiteral("-Orientation=%1").arg(c.orientation),
                                     QString::fromStdString(path)}),
                  0);
        CPictureDialog dialog;
        dialog.SetFilePath(path);
        dialog.CreateAndShow(false);
        // Turned by a quarter the picture shows as 30 x 40, which is portrait and so takes
        // "PictureH".
        EXPECT_EQ(dialog.GetPictureSize(), c.shown) << c.orientation;
        EXPECT_EQ(dialog.GetPlacementRecord(), c.record) << c.orientation;
        EXPECT_TRUE(IsRed(dialog.GetPicture(), c.red.x(), c.red.y())) << c.orientation;
        // The old corner no longer being red shows the picture itself was turned, not only its
        // size swapped.
        EXPECT_FALSE(IsRed(dialog.GetPicture(), 0, 0)) << c.orientation;
    }
}

} // namespace

} // namespace picture_dialog_test
