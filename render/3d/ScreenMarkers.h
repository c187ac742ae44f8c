// The pictures the on-screen 3D view paints over its frames: the look-at
// marker, the target marker and the north arrow, painted once as ARGB32
// images on a transparent background, and where they go on the frame.
#pragma once

#include <QImage>
#include <QPoint>
#include <QTransform>

namespace tarnwick {

// 64 × 64: a black dot in the box (26, 26, 12 × 12).
QImage MakeLookAtMarkerImage();
// 64 × 64: a red dot in the box (22, 22, 20 × 20) with a black one in (27, 27, 10 × 10).
QImage MakeTargetMarkerImage();
// 16 × 64: a white arrow pointing up, outlined in black, in its top half.
QImage MakeNorthArrowImage();

// Where a marker image's top-left corner goes: centred (32, 32) on the point.
QPoint MarkerCorner(QPoint screenPoint);
// The north arrow's image to the frame: turned by -heading (radians) about
// (8, 16) of the image, its corner at (64, 64).
QTransform NorthArrowTransform(double heading);

} // namespace tarnwick
