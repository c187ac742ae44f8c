// What printouts add over the map: the grid ticks and labels along the page's
// edges, and the caption block with "Printed by" at the top of the page.
#include "render/BaseQuillonViewPort.h"

#include "foundation/Printer.h"
#include "foundation/QuillonOptions.h"
#include "geodata/series/SourceMap.h"
#include "render/GridLabelSpacing.h"
#include "render/PainterClip.h"

#include <QFontMetrics>
#include <QPaintDevice>
#include <QPainter>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <cstdio>

using tarnwick::GridLabelCells;
using tarnwick::IsGridCoordinate;
using tarnwick::IsLabelledLine;
using tarnwick::LabelInterval;
using tarnwick::TruncateToInt;

namespace {

const char* const kPrintedBy = "Printed by Tarnwick\xE2\x84\xA2";

QString FromUtf8(const CStringX& text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Text with its cell's top-left corner at (x, y) on a white box, as a device
// context writes text with an opaque background.
void DrawOpaqueText(QPainter& painter, const QFontMetrics& metrics, int x, int y, const QString& text)
{
    painter.fillRect(QRect(x, y, metrics.horizontalAdvance(text), metrics.height()), Qt::white);
    painter.drawText(QPoint(x, y + metrics.ascent()), text);
}

// The grid label of an easting or northing: hundreds of metres modulo 1000, three digits.
QString GridLabel(int value)
{
    char text[16];
    std::snprintf(text, sizeof text, "%03d", value / 100 % 1000);
    return QString::fromLatin1(text);
}

QString CornerLabel(int value, char axis)
{
    char text[24];
    std::snprintf(text, sizeof text, "%.7u%c ", static_cast<unsigned>(value), axis);
    return QString::fromLatin1(text);
}

// Rounds down to a multiple of the spacing; a spacing of 0 leaves the value.
int AlignDown(int value, int spacing)
{
    if (spacing == 0)
        return value;
    const double aligned = std::floor(static_cast<double>(value) / spacing) * spacing + 0.5;
    return TruncateToInt(std::floor(aligned));
}

// The last grid line drawn across a side of the page: the one past its far
// edge, counted at the lines' own pitch, as a step rounded to whole pixels
// falls short of the edge where lines stand a few pixels apart (a preview at
// a small scale). -1 (none) where they stand less than a pixel apart, with no
// room for labels.
int LastLine(int side, double pitch, int step)
{
    return step >= 1 ? TruncateToInt(side / pitch) + 1 : -1;
}

// A printer's 10 points in device pixels, rounded as MulDiv rounds.
int TenPointsOn(const QPaintDevice* device)
{
    const int dpi = device ? device->logicalDpiY() : 96;
    return (10 * dpi + 36) / 72;
}

} // namespace

void CBaseQuillonViewPort::DrawGridLabels(QPainter* dc)
{
    if (m_viewRect.isEmpty() || !m_sourceMap)
        return;
    const CGroundPoint origin = GetOrigin();
    auto [xSpacing, ySpacing] = m_sourceMap->GetGridSpacing();
    // A page too small for the grid keeps its centre and is not put on it.
    const bool onGrid =
        AlignDown(origin.east, xSpacing) == origin.east && AlignDown(origin.north, ySpacing) == origin.north;
    if (m_detailLevel < 2) {
        xSpacing *= 5;
        ySpacing *= 5;
    }
    const bool unaligned = m_options && m_options->DontAlignPrintoutOnGrid;
    // Ticks and labels stand on grid lines: from the page's corner where the
    // page was put on the grid, else from the last line before it.
    int startEast = origin.east;
    int startNorth = origin.north;
    if (m_detailLevel == 1 || unaligned || !onGrid) {
        startEast = AlignDown(origin.east, xSpacing);
        startNorth = AlignDown(origin.north, ySpacing);
    }
    // Ticks and labels go on the device: through the conversion that counts
    // from its corner. A vector viewport's own conversions count from the
    // corner of its layers, which it copies to the view's corner, and put
    // them a margin away from their lines on a printed page.
    const auto onDevice = [this](int north, int east) { return CBaseQuillonViewPort::GroundToScreen(north, east); };
    const int xStep = TruncateToInt(m_xScale * xSpacing + 0.5);
    const int yStep = TruncateToInt(ySpacing * m_yScale + 0.5);
    const int columns = LastLine(m_viewRect.width(), m_xScale * xSpacing, xStep);
    const int rows = LastLine(m_viewRect.height(), ySpacing * m_yScale, yStep);

    dc->save();
    QFont font;
    if (m_printer && !m_printer->GetFaceName().IsEmpty())
        font.setFamily(FromUtf8(m_printer->GetFaceName()));
    const int height = TruncateToInt(m_viewRect.height() * m_gridLabelHeight);
    if (height > 0)
        font.setPixelSize(height);
    font.setWeight(m_printer && m_printer->m_bold ? QFont::Bold : QFont::Normal);
    font.setItalic(m_printer && m_printer->m_italic);
    font.setStyleStrategy(QFont::PreferAntialias);
    dc->setFont(font);
    const uint32_t colour = m_printer ? m_printer->m_colour : 0;
    dc->setPen(QColor(colour & 0xFF, colour >> 8 & 0xFF, colour >> 16 & 0xFF));
    const QFontMetrics metrics(font, dc->device());
    const int cWidth = metrics.horizontalAdvance(QLatin1Char('C'));
    const int cHeight = metrics.height();
    const int viewBottom = tarnwick::BottomEdge(m_viewRect);
    const QPen textPen = dc->pen();

    // The page's own corner, wherever the grid lines start, has the first
    // claim on its place (its trailing blank is room, not text); a value
    // that is no coordinate is left out.
    const QString eastCorner = CornerLabel(origin.east, 'E');
    const QString northCorner = CornerLabel(origin.north, 'N');
    const bool eastCornerShown = IsGridCoordinate(origin.east);
    const bool northCornerShown = IsGridCoordinate(origin.north);
    GridLabelCells labels(font, m_viewRect.height() * m_gridLabelHeight);
    const double textHeight = labels.Extent(eastCorner).height();
    if (eastCornerShown)
        labels.Reserve(QPointF(m_viewRect.left(), viewBottom - textHeight), eastCorner.trimmed());
    if (northCornerShown)
        labels.Reserve(QPointF(m_viewRect.left(), viewBottom - 2 * textHeight), northCorner.trimmed());

    if (xSpacing != 0) {
        const int64_t scale = m_sourceMap->fScale;
        const int tickHalf = std::max(1, TruncateToInt(static_cast<double>(scale * 20 / 50000) * m_xScale + 0.5));
        const int penWidth = std::max(1, TruncateToInt(static_cast<double>(scale * 7 / 50000) * m_xScale + 0.5));
        const bool ticks = m_detailLevel > 1 && m_options && m_options->TicksOnPrintout &&
                           (m_sourceMap->bSeriesHasGrid || m_options->AddGrid);
        const QPen tickPen(Qt::black, penWidth, Qt::SolidLine);
        // Labels stand far enough apart to be read one by one: along the
        // bottom a letter's width between them, up the side a line's height.
        const QSizeF label = labels.Extent(GridLabel(0));
        const double letter = labels.Extent(QStringLiteral("C")).width();
        const int columnInterval = LabelInterval(m_xScale * xSpacing, label.width() + letter);
        const int rowInterval = LabelInterval(ySpacing * m_yScale, label.height());
        for (int i = 0; i <= columns; ++i) {
            const int east = startEast + i * xSpacing;
            if (ticks) {
                dc->setPen(tickPen);
                for (int j = 0; j <= rows; ++j) {
                    const QPoint at = onDevice(startNorth + (j + 1) * ySpacing, east);
                    for (int k = 1; k <= 9; ++k) {
                        const int y = at.y() + yStep * k / 10;
                        dc->drawLine(at.x() - tickHalf, y, at.x() + tickHalf, y);
                    }
                }
                dc->setPen(textPen);
            }
            if (i > 0 && IsGridCoordinate(east) && IsLabelledLine(east, xSpacing, columnInterval)) {
                const int x = onDevice(startNorth, east).x();
                const QString text = GridLabel(east);
                if (labels.Claim(QPointF(x - letter, viewBottom - label.height()), text))
                    DrawOpaqueText(*dc, metrics, x - cWidth, viewBottom - cHeight, text);
            }
        }
        for (int i = 0; i <= rows; ++i) {
            const int north = startNorth + i * ySpacing;
            if (ticks) {
                dc->setPen(tickPen);
                for (int j = 0; j <= columns; ++j) {
                    const QPoint at = onDevice(north, startEast + j * xSpacing);
                    for (int k = 1; k <= 9; ++k) {
                        const int x = at.x() + xStep * k / 10;
                        dc->drawLine(x, at.y() - tickHalf, x, at.y() + tickHalf);
                    }
                }
                dc->setPen(textPen);
            }
            if (i > 0 && IsGridCoordinate(north) && IsLabelledLine(north, ySpacing, rowInterval)) {
                const int y = onDevice(north, startEast).y();
                const QString text = GridLabel(north);
                if (labels.Claim(QPointF(m_viewRect.left(), y - label.height() / 2), text))
                    DrawOpaqueText(*dc, metrics, m_viewRect.left(), y - cHeight / 2, text);
            }
        }
    }
    if (eastCornerShown)
        DrawOpaqueText(*dc, metrics, m_viewRect.left(), viewBottom - cHeight, eastCorner);
    if (northCornerShown)
        DrawOpaqueText(*dc, metrics, m_viewRect.left(), viewBottom - 2 * cHeight, northCorner);
    dc->restore();
}

void CBaseQuillonViewPort::DrawPrintedBy(QPainter* dc, bool onPrinter)
{
    const int start = onPrinter ? TenPointsOn(dc->device()) : m_viewRect.height() / 50;
    if (start < 1)
        return;
    CStringX text = m_caption;
    if (!text.IsEmpty())
        text += "\n";
    text += kPrintedBy;
    const QStringList lines = FromUtf8(text).remove(QLatin1Char('\r')).split(QLatin1Char('\n'));

    QFont font;
    if (m_options)
        font.setFamily(FromUtf8(m_options->FeatureFontName));
    const int limit = std::min(m_viewRect.width(), m_viewRect.height());
    int textWidth = 0;
    // The largest size whose widest line takes at most a quarter of the shorter
    // side; the smallest there is when none does.
    for (int size = start; size >= 1; --size) {
        font.setPixelSize(size);
        const QFontMetrics metrics(font, dc->device());
        textWidth = 0;
        for (const QString& line : lines)
            textWidth = std::max(textWidth, metrics.horizontalAdvance(line));
        if (4 * static_cast<int64_t>(textWidth) <= limit)
            break;
    }

    dc->save();
    dc->setFont(font);
    dc->setPen(Qt::black);
    const QFontMetrics metrics(font, dc->device());
    const int boxLeft = m_viewRect.left() + (m_viewRect.width() - textWidth) / 2;
    int y = m_viewRect.top();
    for (const QString& line : lines) {
        const int x = boxLeft + (textWidth - metrics.horizontalAdvance(line)) / 2;
        DrawOpaqueText(*dc, metrics, x, y, line);
        y += metrics.height();
    }
    dc->restore();
}
