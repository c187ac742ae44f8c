// Lines of text drawn as one block along a baseline in ground units: the map
// names of vector features and the placed labels share it.
#pragma once

#include <QColor>
#include <QPointF>
#include <QString>

#include <string>
#include <vector>

class QPainter;

namespace tarnwick {

// Horizontal alignment of each line within the block's line width (the
// labels' stored values).
enum class TextAlign { Centre = 0, Left = 1, Right = 2 };

struct TextBlockStyle {
    QString family;
    bool bold = false;
    bool italic = false;
    QColor colour;             // the fill, with its alpha
    double haloWidth = 0;      // ground units; no halo at 0 or below
    QColor haloColour = Qt::white;
    TextAlign align = TextAlign::Left;
};

// The typeface the vector maps name for their texts and labels.
inline constexpr const char* kVectorLabelFamily = "Franklin Gothic Medium";

// The typeface the vector maps name, mapped once to the DejaVu face that is
// installed everywhere, so that text looks alike on every machine.
void MapVectorFontFamilies();

// Draws lines[i] with its top at origin + i em down the block, the block
// turned to the baseline's angle (radians, counter-clockwise from east) about
// the origin's device position when the angle exceeds 0.02. The painter's
// world transform maps ground to pixels, north up; em and lineWidth are in
// ground units. The painter's state is restored afterwards.
void DrawTextBlock(QPainter& painter, const std::vector<std::string>& lines, QPointF origin, double angle, double em,
                   double lineWidth, const TextBlockStyle& style);

// Splits a text at TAB characters.
std::vector<std::string> SplitTextLines(const char* text);

} // namespace tarnwick
