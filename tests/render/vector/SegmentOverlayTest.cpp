// The overlay steps of the 3D views on a segment of the packed series: vector
// labels onto a terrain segment's picture, user-feature labels onto a printed
// segment's picture, and user features with their labels draped over a
// texture.
#include "render/SegmentOverlay.h"

#include "geodata/series/MapSegment.h"
#include "render/InkMeasures.h"
#include "render/ProjectedPath.h"
#include "render/vector/VectorViewTestSupport.h"

#include <QPainter>

namespace segment_overlay_test {

using namespace vector_view;
using render_test::InkCount;
using render_test::IsInk;

namespace {

constexpr QRgb kWhite = 0xFFFFFFFF;
const CStringX kKey = "000400 000400"; // segment (1, 1)

class SegmentOverlay : public VectorViewTest {
protected:
    void SetUp() override
    {
        hut = AddPoint(1, "Lake Hut", kNorth - 1500, kEast + 1300);
        BuildTable();
        segment = series->CreateSegmentFromKey(kKey, 400, 400, false, false, false, 2);
        ASSERT_TRUE(segment);
        segment->Load();
        ASSERT_FALSE(segment->IsMissing());
        // The bare viewport of one terrain segment: its 400 pixels over its kilometre.
        segmentView = std::make_unique<CBaseQuillonViewPort>(series.get(), nullptr);
        segmentView->SetOptions(&options);
        segmentView->SetViewRect(QRect(0, 0, 400, 400));
        segmentView->SetZoom(3, false);
        segmentView->SetTopLeft(segment->GetTop(), segment->GetLeft());
        segmentView->SetDocument(&document);
        segmentView->SetFeatureTable(&table);
        segmentView->LoadVisibleFeatures();
        LayOut();
    }

    // The layout of the segment: its vector labels and the user features' labels.
    void LayOut()
    {
        CProjectedPath* labels = segmentView->GetProjectedPath();
        ASSERT_TRUE(labels);
        const CMapRect ground = Ground();
        labels->SetViewRect(&ground);
        labels->AddSegmentLabels(*segment);
        labels->AddUserFeatureLabels(*segmentView->GetVisibleFeatures());
    }

    CMapRect Ground() const
    {
        return CMapRect{static_cast<int32_t>(segment->GetLeft()), static_cast<int32_t>(segment->GetTop()),
                        static_cast<int32_t>(segment->GetRight()), static_cast<int32_t>(segment->GetBottom()), 0};
    }

    // The labels as a north-up image shows them, drawn without turning.
    QImage Upright(bool vectorLabels)
    {
        QImage image(400, 400, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.setWorldTransform(QTransform::fromTranslate(-segment->GetLeft(), -segment->GetTop()) *
                                  QTransform::fromScale(0.4, -0.4));
        CProjectedPath& labels = *segmentView->GetProjectedPath();
        CRotatedRect clip;
        clip.SetRect(Ground().left, Ground().top, Ground().right, Ground().bottom);
        if (vectorLabels)
            labels.DrawMapLabels(painter, kKey, false, clip);
        else
            labels.DrawFeatureLabels(painter, kKey, false);
        return image;
    }

    static QImage WhitePicture()
    {
        QImage picture(400, 400, QImage::Format_RGB32);
        picture.fill(Qt::white);
        return picture;
    }

    static int Differing(const QImage& a, const QImage& b)
    {
        int differing = 0;
        for (int y = 0; y < a.height(); ++y)
            for (int x = 0; x < a.width(); ++x)
                differing += IsInk(a.pixel(x, y), b.pixel(x, y), 48) ? 1 : 0;
        return differing;
    }

    CUserFeature* hut = nullptr;
    std::unique_ptr<CMapSegment> segment;
    std::unique_ptr<CBaseQuillonViewPort> segmentView;
};

} // namespace

TEST_F(SegmentOverlay, VectorLabelsGoOntoTheSegmentsPictureReadingUpright)
{
    QImage shown = WhitePicture();
    DrawLabelsOnTexture(*segment, *segmentView, Ground(), shown);
    // A new layout draws the segment's labels again.
    LayOut();
    const QImage upright = Upright(true);
    const int ink = InkCount(upright, kWhite);
    EXPECT_GT(ink, 300);
    EXPECT_LE(Differing(shown, upright), ink / 50);

    // Only labels meeting the ground rectangle are drawn.
    QImage none = WhitePicture();
    LayOut();
    DrawLabelsOnTexture(*segment, *segmentView, CMapRect{kEast, kNorth, kEast + 100, kNorth - 100, 0}, none);
    EXPECT_EQ(InkCount(none, kWhite), 0);
}

TEST_F(SegmentOverlay, UserFeatureLabelsGoOntoAPrintedSegmentsPicture)
{
    ASSERT_TRUE(segmentView->GetProjectedPath()->HasFeatureLabels(kKey));
    QImage shown = WhitePicture();
    DrawLabelsOnImage(*segment, *segmentView, *segmentView, shown);
    const QImage upright = Upright(false);
    const int ink = InkCount(upright, kWhite);
    EXPECT_GT(ink, 100);
    EXPECT_LE(Differing(shown, upright), ink / 50);
}

TEST_F(SegmentOverlay, FeaturesAndTheirLabelsAreDrapedOverTheTexture)
{
    QImage texels(400, 400, QImage::Format_RGB32);
    texels.fill(Qt::magenta);
    DrapeFeaturesAndLabels(*segment, *segmentView, *segmentView, &texels);
    EXPECT_TRUE(segment->IsDraped());
    const QImage& image = segment->GetImage();
    // The segment's picture, with the hut's symbol and its label over it.
    EXPECT_EQ(texels.pixel(390, 390), image.pixel(390, 390));
    const QPoint root = segmentView->GroundToScreen(hut->RootRef().north, hut->RootRef().east);
    EXPECT_NE(texels.pixel(root), image.pixel(root));
    const CMapLabel* label = nullptr;
    for (const auto& l : segmentView->GetProjectedPath()->FindList(kKey)->GetLabels())
        if (l->IsUserLabel())
            label = l.get();
    ASSERT_TRUE(label);
    CMapRect box = CRotatedRect(label->GetRect()).GetBounds();
    QRect onTexture;
    segmentView->GroundRectToScreen(&box, &onTexture);
    int changed = 0;
    for (int y = onTexture.top(); y <= onTexture.bottom(); ++y)
        for (int x = onTexture.left(); x <= onTexture.right(); ++x)
            changed += IsInk(texels.pixel(x, y), image.pixel(x, y), 48) ? 1 : 0;
    EXPECT_GT(changed, 100) << "the label's letters";

    // Without a texture only the mark is set; without a layout nothing at all.
    segment->SetDraped(false);
    DrapeFeaturesAndLabels(*segment, *segmentView, *segmentView, nullptr);
    EXPECT_TRUE(segment->IsDraped());
    segment->SetDraped(false);
    CSourceMap folderSeries; // not packed: no layout
    CBaseQuillonViewPort bare(&folderSeries, nullptr);
    QImage untouched(400, 400, QImage::Format_RGB32);
    untouched.fill(Qt::magenta);
    DrapeFeaturesAndLabels(*segment, bare, *segmentView, &untouched);
    EXPECT_FALSE(segment->IsDraped());
    EXPECT_EQ(untouched.pixel(200, 200), qRgb(255, 0, 255));
}

} // namespace segment_overlay_test
