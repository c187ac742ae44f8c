// Textured fills kept on the drawing thread. Qt's raster engine hands a
// textured fill of more than about a hundred spans to its GUI thread pool and
// waits for it; for the small areas of a map the hand-over costs many times
// the fill, and loader threads drawing at once queue on that one pool.
#pragma once

class QBrush;
class QPainter;
class QPainterPath;

namespace tarnwick {

// Device rows a band holds: few enough that an antialiased band stays under
// the span count at which Qt hands a fill to its pool.
inline constexpr int kFillBandRows = 8;

// Fills the path (through the painter's transform) with the brush, band by
// band of device rows on a raster painter, at once on any other. Each band is
// clipped by whole device rows, so every span keeps its start and the picture
// is the one a single fill gives.
void FillInRowBands(QPainter& painter, const QPainterPath& path, const QBrush& brush);

} // namespace tarnwick
