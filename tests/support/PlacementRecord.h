// A window's rectangle as the settings keep placements and dialog
// rectangles: "CMD" (the show command, left out when 0), then "L", "T", "R"
// and "B" of the window's own area, for tests that store one or read it back.
#pragma once

#include "foundation/ByteStream.h"

#include <QRect>

CByteStream PlacementRecord(const QRect& rect, int command = 0);

// The rectangle of such a record.
QRect RectOfRecord(CByteStream& record);
