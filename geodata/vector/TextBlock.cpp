#include "geodata/vector/TextBlock.h"

#include "geodata/vector/DeviceStroke.h"
#include "geodata/vector/ElementPath.h"
#include "geodata/vector/ImageRaster.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>
#include <QRawFont>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <unordered_map>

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

// Glyph outlines at the reference size, and the outlines of their halos,
// kept per loader thread: map names repeat their letters, and both asking the
// font engine for an outline and stroking one cost far more than filling it.
// Whole lines are kept too, their glyphs already in place: map names repeat
// as a whole, and laying a line out again costs as much as filling it.
class GlyphCache {
public:
    // Everything in reference units, the line's cell top at y = 0.
    struct Line {
        std::vector<ElementPath> glyphs; // each glyph's outline in its place
        std::vector<ElementPath> halos;  // their halo outlines, when asked for
        ElementPath outlines;            // all the glyphs' outlines in one path
        QPainterPath shaped;             // the whole line, for text that needs a shaper
        double width = 0;
    };

    // haloWidth in reference units; 0 when no halo outline is wanted.
    const Line& Layout(const TextBlockStyle& style, const std::string& utf8, double haloWidth)
    {
        Face& face = FaceFor(style);
        // Halo widths are kept in steps of a quarter of a reference unit
        // (under half a percent of the em).
        const int step = haloWidth > 0 ? std::max(1, static_cast<int>(std::lround(haloWidth * 4))) : 0;
        std::string key = utf8;
        key.push_back('\0');
        key += std::to_string(step);
        if (const auto it = face.lines.find(key); it != face.lines.end())
            return it->second;
        // A bound on what a thread keeps: a full cache starts again.
        constexpr size_t kMostHalos = 8192;
        constexpr size_t kMostLines = 4096;
        if (face.halos > kMostHalos) {
            face.glyphs.clear();
            face.halos = 0;
        }
        if (face.lines.size() >= kMostLines)
            face.lines.clear();
        return face.lines.emplace(std::move(key), LayOut(face, QString::fromUtf8(utf8.c_str()), step)).first->second;
    }

private:
    struct CachedGlyph {
        QPainterPath outline;
        std::unordered_map<int, QPainterPath> halos; // by halo width step
    };
    struct Face {
        QFont font;
        QRawFont raw;
        double ascent = 0;
        std::unordered_map<quint32, CachedGlyph> glyphs;
        size_t halos = 0;
        std::unordered_map<std::string, Line> lines; // by text and halo width step
    };

    static Line LayOut(Face& face, const QString& text, int haloStep)
    {
        Line line;
        if (!face.raw.isValid() || NeedsShaping(text, face.raw)) {
            line.shaped.addText(QPointF(0, face.ascent), face.font, text);
            line.width = QFontMetricsF(face.font).horizontalAdvance(text);
            return line;
        }
        const QList<quint32> indexes = face.raw.glyphIndexesForString(text);
        const QList<QPointF> advances =
            face.raw.advancesForGlyphIndexes(indexes, QRawFont::KernedAdvances | QRawFont::UseDesignMetrics);
        double x = 0;
        QPainterPath outlines;
        for (qsizetype i = 0; i < indexes.size(); ++i) {
            const CachedGlyph& glyph = GlyphFor(face, indexes[i], haloStep);
            if (!glyph.outline.isEmpty()) {
                const QPainterPath placed = glyph.outline.translated(x, face.ascent);
                outlines.addPath(placed);
                line.glyphs.emplace_back(placed);
                if (haloStep > 0)
                    line.halos.emplace_back(glyph.halos.at(haloStep).translated(x, face.ascent));
            }
            x += advances.value(i).x();
        }
        line.outlines = ElementPath(outlines);
        line.width = x;
        return line;
    }

    // Marks and other text that needs a shaper go through Qt's own layout,
    // and so do characters the face lacks: only Qt's layout takes them from
    // the fallback fonts, as text on the screen does (glyph 0 of the face
    // would leave a blank).
    static bool NeedsShaping(const QString& text, const QRawFont& raw)
    {
        for (QChar c : text)
            if (c.isMark() || c.isSurrogate() || c.direction() == QChar::DirR || c.direction() == QChar::DirAL ||
                !raw.supportsCharacter(c))
                return true;
        return false;
    }

    Face& FaceFor(const TextBlockStyle& style)
    {
        const QString key = style.family + QChar(style.bold ? 'B' : 'b') + QChar(style.italic ? 'I' : 'i');
        auto it = m_faces.find(key);
        if (it == m_faces.end()) {
            Face face;
            face.font = ReferenceFont(style);
            face.raw = QRawFont::fromFont(face.font);
            face.ascent = QFontMetricsF(face.font).ascent();
            it = m_faces.emplace(key, std::move(face)).first;
        }
        return it->second;
    }

    // The halo as a plain outline without overlaps, which fills far faster
    // than the glyph can be stroked.
    static QPainterPath HaloOutline(const QPainterPath& glyph, double width)
    {
        QPainterPathStroker stroker;
        stroker.setWidth(width);
        stroker.setCapStyle(Qt::RoundCap);
        stroker.setJoinStyle(Qt::RoundJoin);
        return stroker.createStroke(glyph).simplified();
    }

    static const CachedGlyph& GlyphFor(Face& face, quint32 index, int haloStep)
    {
        auto it = face.glyphs.find(index);
        if (it == face.glyphs.end())
            it = face.glyphs.emplace(index, CachedGlyph{face.raw.pathForGlyph(index), {}}).first;
        CachedGlyph& glyph = it->second;
        if (haloStep > 0 && !glyph.halos.count(haloStep)) {
            glyph.halos.emplace(haloStep, glyph.outline.isEmpty() ? QPainterPath() : HaloOutline(glyph.outline, haloStep / 4.0));
            ++face.halos;
        }
        return glyph;
    }

    std::unordered_map<QString, Face> m_faces;
};

GlyphCache& ThreadGlyphCache()
{
    thread_local GlyphCache cache;
    return cache;
}

} // namespace

void MapVectorFontFamilies()
{
    static std::once_flag once;
    std::call_once(once, [] { QFont::insertSubstitution(kVectorLabelFamily, "DejaVu Sans Condensed"); });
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

    GlyphCache& glyphs = ThreadGlyphCache();
    const double toGround = em / kReferenceSize;
    const double haloWidth = style.haloWidth > 0 ? style.haloWidth / toGround : 0;
    // Halos of a pixel or less are stroked directly (Qt draws such lines
    // fast); wider ones are filled from their outlines.
    const bool thinHalo = style.haloWidth * std::sqrt(std::fabs(world.determinant())) <= 1;
    for (size_t i = 0; i < lines.size(); ++i) {
        // Glyphs are laid out at the reference size with the cell's top at
        // the line's origin (the baseline one ascent below).
        const GlyphCache::Line& line = glyphs.Layout(style, lines[i], thinHalo ? 0 : haloWidth);
        double x = origin.x();
        const double measured = line.width * toGround;
        if (style.align == TextAlign::Centre)
            x += (lineWidth - measured) / 2;
        else if (style.align == TextAlign::Right)
            x += lineWidth - measured;
        const double y = origin.y() + static_cast<double>(i) * em;
        const QTransform lineTransform =
            QTransform::fromScale(toGround, toGround) * QTransform::fromTranslate(x, y) * block;
        const QPen thinPen(style.haloColour, haloWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        painter.setTransform(lineTransform);
        if (!line.shaped.isEmpty()) {
            if (haloWidth > 0)
                StrokeInDevice(painter, line.shaped, thinPen);
            FillSolid(painter, line.shaped, style.colour);
            continue;
        }
        if (haloWidth > 0 && thinHalo) {
            // A pen of a pixel or less draws each figure by itself, so one
            // stroke of all the line's glyphs is the picture of one stroke a glyph.
            StrokeThinInDevice(painter, line.outlines, thinPen);
        } else {
            FillEachSolid(painter, line.halos, style.haloColour);
        }
        FillEachSolid(painter, line.glyphs, style.colour);
    }
    painter.restore();
}

} // namespace tarnwick
