/*
 * Draws labels and user features onto a map segment's picture or onto a locked texture's texels.
 * GroundToPicture maps ground coordinates to the segment picture's pixels. LabelCanvas puts that
 * mapping on a painter clipped to the picture, and the two label functions pass that painter to
 * the viewport's projected path. DrapeFeaturesAndLabels works differently: under the feature drape
 * lock it copies the segment image into the texels, draws the visible user features in plain pixel
 * coordinates, and only then switches to the ground transform for the labels.
 */
#include "render/SegmentOverlay.h"

#include "foundation/DatabaseObjectCollection.h"
#include "geodata/features/FeatureDrapeLock.h"
#include "geodata/features/UserFeature.h"
#include "geodata/series/MapSegment.h"
#include "render/BaseQuillonViewPort.h"
#include "render/ProjectedPath.h"

#include <QImage>
#include <QPainter>

#include <algorithm>

namespace {

// Ground to the segment picture's pixels: translate by (-left, -top), then
// scale by (x scale, -y scale), north up.
QTransform GroundToPicture(const CMapSegment& segment, double xScale, double yScale)
{
    // Qt applies the left factor first, so the point is shifted and then scaled. For example, with
    // left 1000, top 5000 and both scales 0.5, ground (east 1200, north 4800) lands at pixel (100,
    // 100); the negative y scale turns "north below top" into "row below the first".
    return QTransform::fromTranslate(-segment.GetLeft(), -segment.GetTop()) * QTransform::fromScale(xScale, -yScale);
}

// A painter on the picture, clipped to it, with ground coordinates.
struct LabelCanvas {
    // The painter begins on the picture here and ends when the canvas is destroyed, so the picture
    // must outlive the canvas.
    LabelCanvas(QImage& picture, const CMapSegment& segment, double xScale, double yScale) : painter(&picture)
    {
        // Labels that reach past the picture's edges are cut off at its border.
        painter.setClipRect(picture.rect());
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.setWorldTransform(GroundToPicture(segment, xScale, yScale));
    }

    QPainter painter;
};

// The segment's image into the texels, top row first: blue, green and red
// into bytes 0 to 2 of each texel, byte 3 kept.
void CopyImageToTexels(const QImage& image, QImage& texels)
{
    // Only the area both images share is copied; texels outside the segment image keep their
    // previous contents.
    const int width = std::min(image.width(), texels.width());
    const int height = std::min(image.height(), texels.height());
    // The conversion gives every source row four bytes per pixel, so index 4*x lines up with the
    // texel layout whatever format the segment image had.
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
                         QImage& picture)
{
    CProjectedPath* labels = viewport.GetProjectedPath();
    // Without a label layout or a picture, nothing is drawn.
    if (!labels || picture.isNull())
        return;
    LabelCanvas canvas(picture, segment, viewport.GetXScale(), viewport.GetYScale());
    // Only the segment's vector labels that meet this ground rectangle are drawn.
    CRotatedRect clip;
    clip.SetRect(ground.left, ground.top, ground.right, ground.bottom);
    labels->DrawMapLabels(canvas.painter, segment.GetKey(), false, clip);
}

void DrawLabelsOnImage(const CMapSegment& segment, CBaseQuillonViewPort& viewport,
                       const CBaseQuillonViewPort& segmentViewport, QImage& picture)
{
    CProjectedPath* labels = viewport.GetProjectedPath();
    if (!labels || picture.isNull())
        return;
    LabelCanvas canvas(picture, segment, segmentViewport.GetXScale(), segmentViewport.GetYScale());
    labels->DrawFeatureLabels(canvas.painter, segment.GetKey(), false);
}

void DrapeFeaturesAndLabels(CMapSegment& segment, CBaseQuillonViewPort& viewport,
                            CBaseQuillonViewPort& segmentViewport, QImage* texels)
{
    CProjectedPath* labels = viewport.GetProjectedPath();
    if (!labels)
        return;
    // Without texels, nothing is drawn, but the segment is still marked draped further down.
    if (texels && !texels->isNull()) {
        CDatabaseObjectCollection* features = segmentViewport.GetVisibleFeatures();
        if (features)
            viewport.ProjectFeatures(features);
        // The lock is declared before the painter, so the painter ends before the lock is
        // released; the copy, the features and the labels all happen while it is held.
        std::lock_guard featuresLock(tarnwick::FeatureDrapeLock());
        // The image goes in first so that the features and labels are painted over it.
        CopyImageToTexels(segment.GetImage(), *texels);
        // No world transform is set yet: each feature's Draw works with the segment viewport in
        // pixel coordinates.
        QPainter painter(texels);
        painter.setClipRect(texels->rect());
        painter.setRenderHint(QPainter::Antialiasing, true);
        for (int i = 0; features && i < features->GetCount(); ++i) {
            auto* feature = dynamic_cast<CUserFeature*>(features->GetAt(i));
            if (feature && (!feature->GetHideOnScreen() || viewport.GetShowHidden()))
                feature->Draw(segmentViewport, painter);
        }
        if (labels->HasFeatureLabels(segment.GetKey())) {
            // The ground transform is set only after the features are drawn, so it affects the
            // labels alone.
            painter.setWorldTransform(
                GroundToPicture(segment, segmentViewport.GetXScale(), segmentViewport.GetYScale()));
            labels->DrawFeatureLabels(painter, segment.GetKey(), false);
        }
    }
    segment.SetDraped(true);
}
