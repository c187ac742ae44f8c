#include "render/SegmentOverlay.h"

#include "foundation/DIBSection.h"
#include "foundation/DatabaseObjectCollection.h"
#include "geodata/features/UserFeature.h"
#include "geodata/series/MapSegment.h"
#include "render/BaseQuillonViewPort.h"
#include "render/ProjectedPath.h"

#include <QImage>
#include <QPainter>

#include <algorithm>

namespace {

// A painter over the picture's rows as they lie in memory (bottom row first),
// clipped to the picture, mapping ground to its pixels with north growing
// with the rows.
struct BottomUpCanvas {
    BottomUpCanvas(DIBSection& picture, const CMapSegment& segment, double xScale, double yScale)
        : rows(picture.GetBits(), picture.GetWidth(), picture.GetHeight(), picture.GetRowBytes(),
               QImage::Format_BGR888),
          painter(&rows)
    {
        painter.setClipRect(0, 0, picture.GetWidth(), picture.GetHeight());
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.setWorldTransform(QTransform::fromTranslate(-segment.GetLeft(), -segment.GetBottom()) *
                                  QTransform::fromScale(xScale, yScale));
    }

    QImage rows;
    QPainter painter;
};

bool Usable(const DIBSection& picture)
{
    return picture.GetBits() && picture.GetBitsPerPixel() == 24;
}

// The segment's image into the texels, top row first: blue, green and red
// into bytes 0 to 2 of each texel, byte 3 kept.
void CopyImageToTexels(const QImage& image, QImage& texels)
{
    const int width = std::min(image.width(), texels.width());
    const int height = std::min(image.height(), texels.height());
    const QImage source = image.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        const uchar* from = source.constScanLine(y);
        uchar* to = texels.scanLine(y);
        for (int x = 0; x < width; ++x) {
            to[4 * x] = from[4 * x];
            to[4 * x + 1] = from[4 * x + 1];
            to[4 * x + 2] = from[4 * x + 2];
        }
    }
}

} // namespace

void DrawLabelsOnTexture(const CMapSegment& segment, CBaseQuillonViewPort& viewport, const CMapRect& ground,
                         DIBSection& picture)
{
    CProjectedPath* labels = viewport.GetProjectedPath();
    if (!labels || !Usable(picture))
        return;
    BottomUpCanvas canvas(picture, segment, viewport.GetXScale(), viewport.GetYScale());
    CRotatedRect clip;
    clip.SetRect(ground.left, ground.top, ground.right, ground.bottom);
    labels->DrawMapLabels(canvas.painter, segment.GetKey(), true, clip);
}

void DrawLabelsOnImage(const CMapSegment& segment, CBaseQuillonViewPort& viewport,
                       const CBaseQuillonViewPort& segmentViewport, DIBSection& picture)
{
    CProjectedPath* labels = viewport.GetProjectedPath();
    if (!labels || !Usable(picture))
        return;
    BottomUpCanvas canvas(picture, segment, segmentViewport.GetXScale(), segmentViewport.GetYScale());
    labels->DrawFeatureLabels(canvas.painter, segment.GetKey(), true);
}

void DrapeFeaturesAndLabels(CMapSegment& segment, CBaseQuillonViewPort& viewport,
                            CBaseQuillonViewPort& segmentViewport, QImage* texels)
{
    CProjectedPath* labels = viewport.GetProjectedPath();
    if (!labels)
        return;
    if (texels && !texels->isNull()) {
        CDatabaseObjectCollection* features = segmentViewport.GetVisibleFeatures();
        if (features)
            viewport.ProjectFeatures(features);
        CopyImageToTexels(segment.GetImage(), *texels);
        QPainter painter(texels);
        painter.setClipRect(texels->rect());
        painter.setRenderHint(QPainter::Antialiasing, true);
        for (int i = 0; features && i < features->GetCount(); ++i) {
            auto* feature = dynamic_cast<CUserFeature*>(features->GetAt(i));
            if (feature && (!feature->GetHideOnScreen() || viewport.GetShowHidden()))
                feature->Draw(segmentViewport, painter);
        }
        if (labels->HasFeatureLabels(segment.GetKey())) {
            painter.setWorldTransform(QTransform::fromTranslate(-segment.GetLeft(), -segment.GetTop()) *
                                      QTransform::fromScale(segmentViewport.GetXScale(), -segmentViewport.GetYScale()));
            labels->DrawFeatureLabels(painter, segment.GetKey(), false);
        }
    }
    segment.SetDraped(true);
}
