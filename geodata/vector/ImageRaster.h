// Fills and strokes drawn straight into a painter's 32-bit image by our own
// rasteriser, pixel for pixel what the painter itself would draw, where that
// is known to hold: an antialiased painter on a RGB32 or premultiplied
// ARGB32 image, without clipping, at full opacity, in the source-over mode,
// with a solid colour or a tiled image. Each call answers false, drawing
// nothing, where it does not hold, and the caller draws through the painter.
#pragma once

#include <QColor>

#include <vector>

class QBrush;
class QImage;
class QPainter;
class QPainterPath;
class QPen;
class QPolygonF;

namespace tarnwick {

class ElementPath;

// The painter's image, when our rasterisers draw there what the painter would.
QImage* PlainImageTarget(QPainter& painter);

// The path in the painter's transform, with the path's fill rule.
bool FillOnImage(QPainter& painter, const QPainterPath& path, const QColor& colour);

// The path filled with the colour, by our rasteriser where it can, else by
// the painter.
void FillSolid(QPainter& painter, const QPainterPath& path, const QColor& colour);
// The same for element paths (filled odd-even), and for each of several in
// turn (as the glyphs of a line are).
bool FillOnImage(QPainter& painter, const ElementPath& path, const QColor& colour);
void FillSolid(QPainter& painter, const ElementPath& path, const QColor& colour);
void FillEachSolid(QPainter& painter, const std::vector<ElementPath>& paths, const QColor& colour);

// The path filled with an image brush tiled under a transform that neither
// turns nor shears, sampled without smoothing, on an image up to 2048 pixels
// wide: where the texels fall and how they blend are the painter's own.
bool FillTextureOnImage(QPainter& painter, const QPainterPath& path, const QBrush& brush);

// The path stroked with a pen that is wider than a pixel, solid or dashed,
// while the painter's transform is the identity.
bool StrokeOnImage(QPainter& painter, const QPainterPath& path, const QPen& pen);
// The polyline so stroked, or as hairlines with a pen under a pixel.
bool StrokePolylineOnImage(QPainter& painter, const QPolygonF& polyline, const QPen& pen);

// A path stroked with a pen of under a pixel, solid or dashed, which the
// painter draws as hairlines two pixels across, their strength by the width,
// under a transform that keeps shapes (scales alike along both axes).
bool StrokeHairlinesOnImage(QPainter& painter, const QPainterPath& path, const QPen& pen);
bool StrokeHairlinesOnImage(QPainter& painter, const ElementPath& path, const QPen& pen);

} // namespace tarnwick
