// The 16 x 16 pictures of the Garmin symbols, drawn from their names with
// QPainter and DejaVu Sans, and the 16 colours the strip keeps.
#pragma once

#include <QColor>
#include <QVector>
#include <string>
#include <string_view>

class QPainter;

namespace tarnwick::symbols {

// The strip's 16 colours; white is the background.
QVector<QRgb> StripPalette();

// Draws the named symbol into the 16 x 16 cell at the painter's origin.
// False when the name has no picture.
bool DrawSymbolPicture(QPainter& painter, std::string_view name);
// The picture the 24 "Custom" rows share.
void DrawCustomPicture(QPainter& painter);

// Characters the pictures take from DejaVu Sans that the font on this machine
// lacks (empty when all are there).
std::string MissingGlyphs();

} // namespace tarnwick::symbols
