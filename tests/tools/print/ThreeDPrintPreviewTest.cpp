// The 3D print preview on OSMesa (Mesa's llvmpipe, no display): the picture
// 2048 pixels wide at the page's shape from (0, 0), the arrow keeping the
// share of the width it has on screen, the placement names, the window's
// shape, and a picture that cannot render.
#include "tools/print/3DPrintPreviewDialog.h"

#include "render/3d/3DQuillonBitmapViewPort.h"
#include "render/3d/TerrainTestSupport.h"
#include "tools/print/PreviewRectangles.h"
#include "tools/print/PrintViewLink.h"

#include <QTest>
#include <gtest/gtest.h>

#include <cstdlib>

namespace threed_print_preview_test {

namespace {

using namespace terrain_test;

// Records what the preview tells the view.
class RecordingLink : public tarnwick::IPrintViewLink {
public:
    std::vector<int> closed;
    void PostViewCommand(int) override {}
    std::unique_ptr<CBaseQuillonViewPort> CreatePrintViewport(CGroundPoint) override { return nullptr; }
    void OnPreviewClosed(int previewId) override { closed.push_back(previewId); }
    bool IsPrinting() const override { return false; }
    void RefreshPrintWindow(QWidget*) override {}
    void OnNavigatorClosed() override {}
    bool OnNavigatorPrint(const CPreviewRectangle&) override { return true; }
    QWidget* OnNavigatorPreview(const CPreviewRectangle&) override { return nullptr; }
    QWidget* OnNavigatorRefresh(const CPreviewRectangle&) override { return nullptr; }
};

class ThreeDPrintPreview : public TerrainSeries {
protected:
    static void SetUpTestSuite()
    {
        setenv("GALLIUM_DRIVER", "llvmpipe", 0);
        setenv("LP_NATIVE_VECTOR_WIDTH", "128", 0);
    }

    void SetUp() override
    {
        TerrainSeries::SetUp();
        MakeSeries(3, 3, 1000, 5, [](int, int) { return SegmentSpec{QColor(60, 160, 60), nullptr, {}}; });
        BuildTable();
    }

    // The page's viewport as 3D mode makes it: the page rectangle in printer
    // pixels, the arrow scaled for a screen view of the width.
    std::unique_ptr<C3DQuillonBitmapViewPort> Page(QSize page, int screenWidth)
    {
        auto viewport = MakeViewport<C3DQuillonBitmapViewPort>(page, true);
        viewport->SetArrowScale(double(screenWidth) / page.width());
        return viewport;
    }
};

TEST_F(ThreeDPrintPreview, ASquarePageRendersSquareAndTheArrowKeepsItsShare)
{
    RecordingLink link;
    auto* preview = new C3DPrintPreviewDialog();
    preview->SetLink(&link);
    preview->resize(400, 300);
    preview->show();
    // A square page 4000 printer pixels wide, shown on a screen view 1024 wide.
    ASSERT_TRUE(preview->SetViewPort(Page(QSize(4000, 4000), 1024)));
    EXPECT_EQ(preview->GetBitmap().GetWidth(), 2048);
    EXPECT_EQ(preview->GetBitmap().GetHeight(), 2048);
    EXPECT_EQ(preview->GetViewPort()->GetViewRect(), QRect(0, 0, 2048, 2048));
    EXPECT_DOUBLE_EQ(preview->GetViewPort()->GetArrowScale(), 1024.0 / 2048);
    EXPECT_STREQ(preview->PlacementName(), "3DPrintPreviewP");
    EXPECT_EQ(preview->height(), preview->width()) << "the window takes the page's shape";
    // The arrow, 16 pixels wide on a 1024 wide screen, is 32 of the picture's 2048: its shaft
    // stands white above its foot at (64, 64), and the ground beside it shows.
    const QImage picture = preview->GetBitmap().ToImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(picture.pixel(64, 48), qRgb(255, 255, 255));
    EXPECT_NE(picture.pixel(64 + 40, 48), qRgb(255, 255, 255));
    preview->close();
    EXPECT_EQ(link.closed, std::vector<int>{3});
}

TEST_F(ThreeDPrintPreview, ALandscapePageKeepsItsShapeFromTheCorner)
{
    auto preview = std::make_unique<C3DPrintPreviewDialog>();
    preview->setAttribute(Qt::WA_DeleteOnClose, false);
    // An A4 landscape page at 600 dpi less margins: 6543 × 4488.
    ASSERT_TRUE(preview->SetViewPort(Page(QSize(6543, 4488), 800)));
    const int height = static_cast<int>(4488.0 / 6543 * 2048);
    EXPECT_EQ(preview->GetBitmap().GetHeight(), height);
    EXPECT_EQ(preview->GetViewPort()->GetViewRect(), QRect(0, 0, 2048, height));
    EXPECT_STREQ(preview->PlacementName(), "3DPrintPreviewL");
    EXPECT_NEAR(preview->height(), preview->width() * 4488.0 / 6543, 1);
}

TEST_F(ThreeDPrintPreview, APageThatDoesNotRenderGivesNoPicture)
{
    auto preview = std::make_unique<C3DPrintPreviewDialog>();
    preview->setAttribute(Qt::WA_DeleteOnClose, false);
    // Taller than OSMesa renders.
    EXPECT_FALSE(preview->SetViewPort(Page(QSize(100, 100000), 800)));
    EXPECT_EQ(preview->GetBitmap().GetBits(), nullptr);
    EXPECT_FALSE(preview->SetViewPort(nullptr));
}

} // namespace

} // namespace threed_print_preview_test
