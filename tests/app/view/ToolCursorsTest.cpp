// The tool cursors: 32 x 32 pictures at the pixel ratio, white inside a black
// outline on a clear ground, hot spots at the pencil's tip and the centres.
#include "app/view/ToolCursors.h"

#include "support/TempFolder.h"

#include <QPainter>
#include <gtest/gtest.h>

#include <cstdlib>

namespace tool_cursors_test {

using namespace tarnwick;

TEST(ToolCursors, FivePicturesOfWhiteOutlinedInBlackAtThePixelRatio)
{
    for (qreal ratio : {1.0, 2.0}) {
        for (int tool = 0; tool < 5; ++tool) {
            SCOPED_TRACE(std::to_string(tool) + " at " + std::to_string(ratio));
            const QImage image = DrawToolCursorImage(tool, ratio);
            EXPECT_EQ(image.width(), 32 * ratio);
            EXPECT_TRUE(image.hasAlphaChannel());
            EXPECT_EQ(image.pixelColor(0, 0).alpha(), 0) << "a clear corner";
            int white = 0;
            int black = 0;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x) {
                    const QColor colour = image.pixelColor(x, y);
                    if (colour.alpha() < 200)
                        continue;
                    white += colour.lightness() > 200;
                    black += colour.lightness() < 60;
                }
            EXPECT_GT(white, 10 * ratio * ratio);
            EXPECT_GT(black, 10 * ratio * ratio);
        }
    }
    EXPECT_EQ(ToolCursorHotSpot(0), QPoint(1, 30));
    for (int tool = 1; tool < 5; ++tool)
        EXPECT_EQ(ToolCursorHotSpot(tool), QPoint(16, 16));
    // The pencil's tip is drawn at its hot spot.
    EXPECT_GT(DrawToolCursorImage(0, 1.0).pixelColor(2, 29).alpha(), 0);
}

TEST(ToolCursors, APictureOfAllFiveForAPerson)
{
    // Written where a person can look at it: $TARNWICK_CURSOR_PNG, else a temporary folder.
    TempFolder folder;
    const char* wanted = std::getenv("TARNWICK_CURSOR_PNG");
    const QString file = wanted ? QString::fromLocal8Bit(wanted) : QString::fromStdString((folder.Path() / "cursors.png").string());
    QImage sheet(5 * 40, 40, QImage::Format_ARGB32);
    sheet.fill(QColor(120, 160, 120));
    QPainter painter(&sheet);
    for (int tool = 0; tool < 5; ++tool)
        painter.drawImage(QPoint(tool * 40 + 4, 4), DrawToolCursorImage(tool, 1.0));
    painter.end();
    ASSERT_TRUE(sheet.save(file, "PNG"));
    EXPECT_EQ(QImage(file).size(), QSize(200, 40));
}

} // namespace tool_cursors_test
