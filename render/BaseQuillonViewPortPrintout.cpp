// What printouts add over the map: the grid ticks and labels along the page's
// edges, and the caption block with "Printed by" at the top of the page.
#include "render/BaseQuillonViewPort.h"

#include "foundation/Printer.h"
#include "foundation/QuillonOptions.h"
#include "geodata/series/SourceMap.h"
#include "render/PainterClip.h"

#include <QFontMetrics>
#include <QPaintDevice>
#include <QPainter>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <cstdio>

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
    const int xStep = TruncateToInt(m_xScale * xSpacing + 0.5);
    const int yStep = TruncateToInt(ySpacing * m_yScale + 0.5);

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

    if (xSpacing != 0) {
        const int64_t scale = m_sourceMap->fScale;
        const int tickHalf = std::max(1, TruncateToInt(static_cast<double>(scale * 20 / 50000) * m_xScale + 0.5));
        const int penWidth = std::max(1, TruncateToInt(static_cast<double>(scale * 7 / 50000) * m_xScale + 0.5));
        const bool ticks = m_detailLevel > 1 && m_options && m_options->TicksOnPrintout &&
                           (m_sourceMap->bSeriesHasGrid || m_options->AddGrid);
        const QPen tickPen(Qt::black, penWidth, Qt::SolidLine);
        // An axis whose grid lines lie less than a pixel apart has no room for labels.
        if (xStep >= 1) {
            const int columns = m_viewRect.width() / xStep + 1;
            for (int i = 0; i <= columns; ++i) {
                const int east = startEast + i * xSpacing;
                if (ticks && yStep >= 1) {
                    dc->setPen(tickPen);
                    for (int j = 0; j <= m_viewRect.height() / yStep + 1; ++j) {
                        const QPoint at = ProjectToScreen(startNorth + (j + 1) * ySpacing, east);
                        for (int k = 1; k <= 9; ++k) {
                            const int y = at.y() + yStep * k / 10;
                            dc->drawLine(at.x() - tickHalf, y, at.x() + tickHalf, y);
                        }
                    }
                    dc->setPen(textPen);
                }
                if (i > 0) {
                    const int x = ProjectToScreen(startNorth, east).x();
                    DrawOpaqueText(*dc, metrics, x - cWidth, viewBottom - cHeight, GridLabel(east));
                }
            }
        }
        if (yStep >= 1) {
            const int rows = m_viewRect.height() / yStep + 1;
            for (int i = 0; i <= rows; ++i) {
                const int north = startNorth + i * ySpacing;
                if (ticks && xStep >= 1) {
                    dc->setPen(tickPen);
                    for (int j = 0; j <= m_viewRect.width() / xStep + 1; ++j) {
                        const QPoint at = ProjectToScreen(north, startEast + j * xSpacing);
                        for (int k = 1; k <= 9; ++k) {
                            const int x = at.x() + xStep * k / 10;
                            dc->drawLine(x, at.y() - tickHalf, x, at.y() + tickHalf);
                        }
                    }
                    dc->setPen(textPen);
                }
                if (i > 0) {
                    const int y = ProjectToScreen(north, startEast).y();
                    DrawOpaqueText(*dc, metrics, m_viewRect.left(), y - cHeight / 2, GridLabel(north));
                }
            }
        }
    }
    // The page's own corner, wherever the grid lines start.
    DrawOpaqueText(*dc, metrics, m_viewRect.left(), viewBottom - cHeight, CornerLabel(origin.east, 'E'));
    DrawOpaqueText(*dc, metrics, m_viewRect.left(), viewBottom - 2 * cHeight, CornerLabel(origin.north, 'N'));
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
