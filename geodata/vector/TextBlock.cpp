#include "geodata/vector/TextBlock.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QTransform>

#include <cmath>
#include <mutex>

namespace tarnwick {

namespace {

// Font pixel sizes are whole numbers: glyphs are laid out at this size and
// the block is scaled to its em size in ground units.
constexpr double kReferenceSize = 64.0;

QFont ReferenceFont(const TextBlockStyle& style)
{
    QFont font(style.family);
    font.setPixelSize(static_cast<int>(kReferenceSize));
    font.setBold(style.bold);
    font.setItalic(style.italic);
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

} // namespace

void MapVectorFontFamilies()
{
    static std::once_flag once;
    std::call_once(once, [] { QFont::insertSubstitution("Franklin Gothic Medium", "DejaVu Sans Condensed"); });
}

std::vector<std::string> SplitTextLines(const char* text)
{
    std::vector<std::string> lines;
    if (!text)
        return lines;
    std::string line;
    for (const char* c = text; *c; ++c) {
        if (*c == '\t') {
            lines.push_back(line);
            line.clear();
        } else {
            line += *c;
        }
    }
    lines.push_back(line);
    return lines;
}

void DrawTextBlock(QPainter& painter, const std::vector<std::string>& lines, QPointF origin, double angle, double em,
                   double lineWidth, const TextBlockStyle& style)
{
    if (lines.empty() || !(em > 0) || !std::isfinite(em))
        return;
    MapVectorFontFamilies();
    painter.save();
    // Turn and flip about the origin's device position, after the world
    // transform, so that the text stands upright in the north-up world.
    const QTransform world = painter.transform();
    const QPointF device = world.map(origin);
    QTransform turn = QTransform::fromTranslate(-device.x(), -device.y());
    if (std::fabs(angle) > 0.02)
        turn *= QTransform().rotate(angle * 180.0 / 3.14159265358979);
    turn *= QTransform::fromScale(1, -1) * QTransform::fromTranslate(device.x(), device.y());
    const QTransform block = world * turn;
    painter.setRenderHint(QPainter::Antialiasing, true);

    const QFont font = ReferenceFont(style);
    const QFontMetricsF metrics(font);
    const double toGround = em / kReferenceSize;
    for (size_t i = 0; i < lines.size(); ++i) {
        const QString text = QString::fromUtf8(lines[i].c_str());
        double x = origin.x();
        const double measured = metrics.horizontalAdvance(text) * toGround;
        if (style.align == TextAlign::Centre)
            x += (lineWidth - measured) / 2;
        else if (style.align == TextAlign::Right)
            x += lineWidth - measured;
        const double y = origin.y() + static_cast<double>(i) * em;
        // Glyphs are laid out at the reference size with the cell's top at
        // the line's origin (the baseline one ascent below).
        painter.setTransform(QTransform::fromScale(toGround, toGround) * QTransform::fromTranslate(x, y) * block);
        QPainterPath path;
        path.addText(QPointF(0, metrics.ascent()), font, text);
        if (style.haloWidth > 0) {
            QPen halo(style.haloColour, style.haloWidth / toGround, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
            painter.strokePath(path, halo);
        }
        painter.fillPath(path, style.colour);
    }
    painter.restore();
}

} // namespace tarnwick
