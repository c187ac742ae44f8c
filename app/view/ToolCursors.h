// The cursors of the five drawing tools, drawn by our own code: a pencil, an
// eraser, a small and a large ring and a crosshair, white outlined in black.
#pragma once

#include <QCursor>
#include <QImage>

#include <vector>

namespace tarnwick {

// The side of a tool cursor in logical pixels.
inline constexpr int kToolCursorSize = 32;

// The picture of the tool (numbered as the view's drawing tools: pencil,
// eraser, nudge, line, big nudge) at the pixel ratio, and its hot spot in
// logical pixels.
QImage DrawToolCursorImage(int tool, qreal pixelRatio);
QPoint ToolCursorHotSpot(int tool);
// The five cursors in the tools' order.
std::vector<QCursor> MakeToolCursorSet(qreal pixelRatio);

} // namespace tarnwick
