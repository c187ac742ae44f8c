/*
 * Draws 16 × 16 map symbol pictures by name with QPainter, using a fixed set of 16 colours.
 * DrawSymbolPicture clips to the square and tries the name in a set order: an exact entry of the
 * picture table, a contact face, a coloured letter or number, a coloured shape, and finally a
 * navaid buoy. It reports false when none of these applies. Pictures are built from small helpers
 * for outlines, text, signs, faces and repeated parts, and most helpers leave pen and brush as
 * they set them. For that reason each step sets its own pen and brush first. StripPalette returns
 * the same colours, and MissingGlyphs checks the font against every character the table draws.
 */
#include "SymbolPictures.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

#include <functional>
#include <map>
#include <optional>

namespace tarnwick::symbols {
namespace {

// The strip's colours. Everything is drawn in these; the strip maps each
// pixel to the nearest of them, so smoothed edges become one of them too.
const QColor kBlack(0, 0, 0);
const QColor kWhite(255, 255, 255);
const QColor kRed(224, 0, 0);
const QColor kGreen(0, 160, 0);
const QColor kBlue(0, 64, 224);
const QColor kYellow(255, 220, 0);
const QColor kOrange(255, 128, 0);
const QColor kViolet(150, 0, 200);
const QColor kDarkGrey(96, 96, 96);
const QColor kLightGrey(192, 192, 192);
const QColor kBrown(150, 80, 20);
const QColor kCyan(0, 170, 240);
const QColor kDarkGreen(0, 100, 0);
const QColor kSkin(250, 200, 150);
const QColor kNavy(0, 0, 128);
const QColor kDarkRed(140, 0, 0);

// Characters taken from DejaVu Sans.
const QString kAirplane = QString(QChar(0x2708));
const QString kAnchor = QString(QChar(0x2693));
const QString kTelephone = QString(QChar(0x260E));
const QString kSkull = QString(QChar(0x2620));
const QString kFlag = QString(QChar(0x2691));
const QString kHotSprings = QString(QChar(0x2668));
const QString kWheelchair = QString(QChar(0x267F));
const QString kCross = QString(QChar(0x271D));
const QString kEnvelope = QString(QChar(0x2709));
const QString kSwords = QString(QChar(0x2694));
const QString kHammerPick = QString(QChar(0x2692));
const QString kScales = QString(QChar(0x2696));
const QString kStaff = QString(QChar(0x2695));
const QString kHouse = QString(QChar(0x2302));
const QString kSunRays = QString(QChar(0x263C));
const QString kClub = QString(QChar(0x2663));
const QString kUmbrella = QString(QChar(0x2602));
const QString kGear = QString(QChar(0x2699));
const QString kSnowflake = QString(QChar(0x2744));
const QString kNotes = QString(QChar(0x266B));
const QString kWheel = QString(QChar(0x2638));
const QString kReel = QString(QChar(0x2707));
const QString kStar = QString(QChar(0x2605));
const QString kCheck = QString(QChar(0x2714));
const QString kKnight = QString(QChar(0x265E));

// Every glyph constant must be listed here as well, or MissingGlyphs will not check it.
const QString kAllGlyphs = kAirplane + kAnchor + kTelephone + kSkull + kFlag + kHotSprings + kWheelchair + kCross +
                           kEnvelope + kSwords + kHammerPick + kScales + kStaff + kHouse + kSunRays +
                           kClub + kUmbrella + kGear + kSnowflake + kNotes + kWheel + kReel + kStar + kCheck +
                           kKnight;

// The same face and options serve both the drawing and MissingGlyphs' check, so the check sees
// what the pictures use.
QFont Font(int pixels, bool bold)
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(pixels);
    font.setBold(bold);
    // A missing character must show as missing, not in another font; and
    // solid pixels keep thin strokes in their colour, where smoothed ones
    // would fade into other colours of the 16.
    font.setStyleStrategy(QFont::StyleStrategy(QFont::NoFontMerging | QFont::NoAntialias));
    // With antialiasing off, full hinting fits the outlines to the pixel grid, and that decides
    // which pixels each stroke fills.
    font.setHintingPreference(QFont::PreferFullHinting);
    return font;
}

// By default this is a one-pixel black outline; miter joins keep polygon corners sharp instead of
// rounded or cut off.
QPen Outline(const QColor& colour = kBlack, qreal width = 1)
{
    QPen pen(colour, width);
    pen.setJoinStyle(Qt::MiterJoin);
    return pen;
}

void Text(QPainter& p, const QString& text, const QColor& colour, int pixels, bool bold,
          const QRectF& box = QRectF(0, 0, 16, 16))
{
    p.setFont(Font(pixels, bold));
    p.setPen(colour);
    // The text is centred in box, which by default is the whole 16 × 16 cell; the pen colour is
    // the text colour.
    p.drawText(box, Qt::AlignCenter, text);
}

// Letters on a small sign: the last resort for symbols without a pictogram.
void Sign(QPainter& p, const QString& text, const QColor& background, const QColor& foreground)
{
    p.setPen(Outline());
    p.setBrush(background);
    // Half-pixel coordinates put a one-pixel outline onto whole pixels: this box's edges fall on
    // columns 0 and 15 and on rows 2 and 13.
    p.drawRoundedRect(QRectF(0.5, 2.5, 15, 11), 2, 2);
    int pixels = 9;
    // The bold text shrinks one pixel at a time from 9 until it fits 14 pixels across, stopping at
    // 6 even if it is still too wide.
    while (pixels > 6 && QFontMetricsF(Font(pixels, true)).horizontalAdvance(text) > 14)
        --pixels;
    // The text box spans the sign's rows, so the letters are centred on the sign rather than on
    // the cell.
    Text(p, text, foreground, pixels, true, QRectF(0, 2.5, 16, 11));
}

// Only these three suffixes give a colour; any other ending gives none, and the caller then
// refuses the name.
std::optional<QColor> SuffixColour(std::string_view name)
{
    if (name.ends_with(", Blue"))
        return kBlue;
    if (name.ends_with(", Green"))
        return kGreen;
    if (name.ends_with(", Red"))
        return kRed;
    return std::nullopt;
}

QColor NamedColour(std::string_view name)
{
    // Names not listed fall back to light grey, and Amber is drawn in the palette's yellow.
    static const std::map<std::string_view, QColor> colours = {
        {"Amber", kYellow}, {"Black", kBlack}, {"Blue", kBlue},     {"Green", kGreen},
        {"Orange", kOrange}, {"Red", kRed},    {"Violet", kViolet}, {"White", kWhite},
    };
    auto found = colours.find(name);
    return found == colours.end() ? kLightGrey : found->second;
}

// ---- Coloured shapes ----

void Shape(QPainter& p, std::string_view kind, const QColor& colour)
{
    // Every kind except Square outlines its colour fill in black.
    p.setPen(Outline());
    p.setBrush(colour);
    if (kind == "Block") {
        p.drawRect(QRectF(1.5, 1.5, 13, 13));
        p.setPen(Outline(kWhite));
        // A white line runs just inside the block's top edge.
        p.drawLine(QPointF(3, 3.5), QPointF(12, 3.5));
    } else if (kind == "Square") {
        // Square is a hollow frame drawn in the colour itself with a three-pixel pen and no fill.
        p.setBrush(Qt::NoBrush);
        p.setPen(Outline(colour, 3));
        p.drawRect(QRectF(3.5, 3.5, 9, 9));
    } else if (kind == "Rectangle") {
        p.drawRect(QRectF(0.5, 4.5, 15, 7));
    } else if (kind == "Circle") {
        p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
    } else if (kind == "Oval") {
        p.drawEllipse(QRectF(0.5, 3.5, 15, 9));
    } else if (kind == "Diamond") {
        p.drawPolygon(QPolygonF({{8, 0.5}, {15.5, 8}, {8, 15.5}, {0.5, 8}}));
    } else if (kind == "Triangle") {
        p.drawPolygon(QPolygonF({{8, 1}, {15.5, 14.5}, {0.5, 14.5}}));
    } else if (kind == "Pin") {
        p.setPen(Outline(kDarkGrey, 1.5));
        // The stem is drawn first so that the head covers its top.
        p.drawLine(QPointF(8, 8), QPointF(8, 15.5));
        p.setPen(Outline());
        p.drawEllipse(QRectF(3.5, 0.5, 9, 9));
    } else if (kind == "Flag") {
        p.setPen(Outline(kDarkGrey, 1.5));
        // The grey pole is drawn first, then the flag beside its upper part.
        p.drawLine(QPointF(2.5, 1), QPointF(2.5, 15.5));
        p.setPen(Outline());
        p.drawRect(QRectF(3.5, 1.5, 11, 8));
    }
}

// A buoy of one or two colours, upper then lower.
void Buoy(QPainter& p, const QColor& upper, const QColor& lower)
{
    // The body tapers from a base at y 13.5 up to a point at (8, 1.5).
    const QPolygonF body({{4.5, 13.5}, {11.5, 13.5}, {10.5, 5.5}, {8, 1.5}, {5.5, 5.5}});
    QPainterPath path;
    path.addPolygon(body);
    path.closeSubpath();
    p.setPen(Qt::NoPen);
    // The whole body is filled in the lower colour, then the part above y 8.5 is refilled in the
    // upper colour under a clip. When both colours are the same, the two fills match.
    p.fillPath(path, lower);
    p.save();
    p.setClipRect(QRectF(0, 0, 16, 8.5));
    p.fillPath(path, upper);
    // restore drops the clip before the outline is drawn, since the outline must run around the
    // whole body.
    p.restore();
    p.setPen(Outline());
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
    // This draws the same cyan water line as Water, at y 15.
    p.setPen(Outline(kCyan, 1.5));
    p.drawLine(QPointF(1, 15), QPointF(15, 15));
}

// ---- Faces of the contacts ----

void Face(QPainter& p, const QColor& skin = kSkin, const QRectF& head = QRectF(3.5, 4.5, 9, 10))
{
    // The head defaults to skin colour in a 9 × 10 box; callers pass other colours and boxes for
    // animals and for larger heads.
    p.setPen(Outline());
    p.setBrush(skin);
    p.drawEllipse(head);
}

void Eyes(QPainter& p, const QColor& colour = kBlack, qreal y = 8.5)
{
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    // The eyes sit at fixed x 5.5 and 9 and only their height moves, so they suit heads centred
    // near x 8.
    p.drawRect(QRectF(5.5, y, 1.5, 1.5));
    p.drawRect(QRectF(9, y, 1.5, 1.5));
}

void Mouth(QPainter& p, bool smile = true, qreal y = 11.5)
{
    p.setPen(Outline(kDarkRed));
    p.setBrush(Qt::NoBrush);
    // Angles are in sixteenths of a degree, counted anticlockwise from three o'clock. The span
    // from 200° to 340° is the lower part of the ellipse, which gives the smile.
    if (smile)
        p.drawArc(QRectF(6, y - 1.5, 4, 2.5), 200 * 16, 140 * 16);
    else
        p.drawLine(QPointF(6.5, y), QPointF(9.5, y));
}

// This is the head, eyes and smile that many contacts draw first before adding their own feature.
void PlainFace(QPainter& p)
{
    Face(p);
    Eyes(p);
    Mouth(p);
}

void Contact(QPainter& p, std::string_view kind)
{
    if (kind == "Afro") {
        p.setPen(Qt::NoPen);
        p.setBrush(kBlack);
        // The hair is drawn first, then a smaller brown face over its lower part, with the eyes
        // and mouth lowered to match.
        p.drawEllipse(QRectF(1, 0.5, 14, 11));
        Face(p, kBrown, QRectF(4, 5.5, 8, 9.5));
        Eyes(p, kBlack, 9);
        Mouth(p, true, 12.5);
    } else if (kind == "Alien") {
        p.setPen(Outline(kDarkGreen));
        // The antennae are drawn before the head, so the head covers their lower ends.
        p.drawLine(QPointF(5, 5), QPointF(3, 1));
        p.drawLine(QPointF(11, 5), QPointF(13, 1));
        Face(p, kGreen, QRectF(2.5, 3.5, 11, 12));
        p.setPen(Qt::NoPen);
        p.setBrush(kBlack);
        // Two large black ellipses take the place of the usual eyes.
        p.drawEllipse(QRectF(4, 7, 3.5, 3));
        p.drawEllipse(QRectF(8.5, 7, 3.5, 3));
    } else if (kind == "Ball Cap") {
        PlainFace(p);
        p.setPen(Outline());
        p.setBrush(kBlue);
        // drawChord from 0 to 180° fills the upper half of its ellipse, forming the crown of the
        // cap; a peak then sticks out to the right.
        p.drawChord(QRectF(3.5, 1.5, 9, 8), 0, 180 * 16);
        p.drawRect(QRectF(10.5, 4.5, 5, 1.5));
    } else if (kind == "Big Ears") {
        p.setPen(Outline());
        p.setBrush(kSkin);
        // The ears come first, so the face overlaps their inner edges.
        p.drawEllipse(QRectF(0.5, 6.5, 4, 5));
        p.drawEllipse(QRectF(11.5, 6.5, 4, 5));
        PlainFace(p);
    } else if (kind == "Biker") {
        PlainFace(p);
        p.setPen(Outline());
        p.setBrush(kBlack);
        // A black half-ellipse covers the top of the head, and a band across the eyes hides them.
        p.drawChord(QRectF(3, 2, 10, 9), 0, 180 * 16);
        p.drawRect(QRectF(4.5, 7.5, 7, 2));
    } else if (kind == "Bug") {
        p.setPen(Outline(kBlack));
        // Three crossed pairs of legs sit at y 6.5, 9.5 and 12.5, drawn first so the body covers
        // their middles.
        for (qreal y : {6.5, 9.5, 12.5}) {
            p.drawLine(QPointF(2, y - 1), QPointF(14, y + 1));
            p.drawLine(QPointF(2, y + 1), QPointF(14, y - 1));
        }
        p.setBrush(kDarkRed);
        p.drawEllipse(QRectF(5.5, 5.5, 5, 10));
        p.setBrush(kBlack);
        // The head is placed above the body.
        p.drawEllipse(QRectF(6, 1.5, 4, 4));
    } else if (kind == "Cat") {
        p.setPen(Outline());
        p.setBrush(kOrange);
        // The ears come before the head, so only their tips show.
        p.drawPolygon(QPolygonF({{3, 8}, {3.5, 1.5}, {7.5, 5}}));
        p.drawPolygon(QPolygonF({{13, 8}, {12.5, 1.5}, {8.5, 5}}));
        Face(p, kOrange, QRectF(2.5, 4.5, 11, 10));
        Eyes(p, kDarkGreen);
        p.setPen(Outline(kBlack));
        // The whiskers reach in from each edge toward the nose point.
        p.drawLine(QPointF(0, 11), QPointF(5, 11.5));
        p.drawLine(QPointF(16, 11), QPointF(11, 11.5));
        p.drawPoint(QPointF(8, 11));
    } else if (kind == "Dog") {
        // Here the face is drawn first, and the ears go over its sides; the eyes sit a pixel
        // higher than usual.
        Face(p, kLightGrey, QRectF(3.5, 3.5, 9, 11));
        p.setPen(Outline());
        p.setBrush(kBrown);
        p.drawEllipse(QRectF(0.5, 3.5, 4.5, 8));
        p.drawEllipse(QRectF(11, 3.5, 4.5, 8));
        Eyes(p, kBlack, 7.5);
        p.setPen(Qt::NoPen);
        p.setBrush(kBlack);
        // A black nose is placed below the eyes.
        p.drawEllipse(QRectF(6.5, 10.5, 3, 2.5));
    } else if (kind == "Dreadlocks") {
        p.setPen(Outline(kBrown, 1.5));
        // The locks run down both sides before the face is drawn, so the face hides the inner two.
        for (qreal x : {3.0, 5.0, 11.0, 13.0})
            p.drawLine(QPointF(x, 4), QPointF(x, 15));
        PlainFace(p);
        p.setPen(Qt::NoPen);
        p.setBrush(kBrown);
        // A brown fringe is drawn over the top of the head after the face.
        p.drawChord(QRectF(3, 3, 10, 6), 0, 180 * 16);
    } else if (kind.starts_with("Female")) {
        // Female1 has brown hair, Female2 yellow, and any other Female kind orange.
        const QColor hair = kind == "Female1" ? kBrown : kind == "Female2" ? kYellow : kOrange;
        p.setPen(Outline());
        p.setBrush(hair);
        // The rounded hair mass goes behind the head; the chord drawn after the face makes the
        // fringe.
        p.drawRoundedRect(QRectF(2, 2.5, 12, 13), 5, 5);
        PlainFace(p);
        p.setPen(Qt::NoPen);
        p.setBrush(hair);
        p.drawChord(QRectF(3, 3.5, 10, 6), 0, 180 * 16);
        // Only Female3 adds the red ellipse at the upper right.
        if (kind == "Female3") {
            p.setBrush(kRed);
            p.drawEllipse(QRectF(11, 2, 4, 3));
        }
    } else if (kind == "Goatee") {
        PlainFace(p);
        p.setPen(Qt::NoPen);
        p.setBrush(kBrown);
        // A brown point is drawn below the mouth, with a bar just above it.
        p.drawPolygon(QPolygonF({{6, 12.5}, {10, 12.5}, {8, 16}}));
        p.drawRect(QRectF(5.5, 10.5, 5, 1));
    } else if (kind == "Kung-Fu") {
        PlainFace(p);
        // A red two-pixel band runs across the brow, with a tail going off to the right.
        p.setPen(Outline(kRed, 2));
        p.drawLine(QPointF(3.5, 6.5), QPointF(12.5, 6.5));
        p.drawLine(QPointF(12.5, 6.5), QPointF(15.5, 9));
    } else if (kind == "Pig") {
        p.setPen(Outline());
        p.setBrush(kSkin);
        // The ears come first, as with the cat; the snout and nostrils are drawn over the face
        // last.
        p.drawPolygon(QPolygonF({{3, 6}, {2.5, 1.5}, {6.5, 4.5}}));
        p.drawPolygon(QPolygonF({{13, 6}, {13.5, 1.5}, {9.5, 4.5}}));
        Face(p, kSkin, QRectF(2.5, 3.5, 11, 11));
        Eyes(p, kBlack, 7);
        p.setPen(Outline(kDarkRed));
        p.setBrush(kSkin);
        p.drawEllipse(QRectF(5.5, 9.5, 5, 3.5));
        p.setPen(Qt::NoPen);
        p.setBrush(kDarkRed);
        p.drawRect(QRectF(6.5, 10.5, 1, 1.5));
        p.drawRect(QRectF(8.5, 10.5, 1, 1.5));
    } else if (kind == "Pirate") {
        PlainFace(p);
        p.setPen(Outline());
        p.setBrush(kBlack);
        // The hat is drawn as one polygon, then a black patch over the right eye and its strap
        // across the face.
        p.drawPolygon(QPolygonF({{1, 5.5}, {15, 5.5}, {12, 1}, {8, 2.5}, {4, 1}}));
        p.drawEllipse(QRectF(8.5, 7.5, 3, 3));
        p.drawLine(QPointF(4, 6), QPointF(12.5, 9));
    } else if (kind == "Ranger") {
        PlainFace(p);
        p.setPen(Outline());
        p.setBrush(kDarkGreen);
        // The brim is drawn first, then the crown above it.
        p.drawRect(QRectF(0.5, 5, 15, 1.5));
        p.drawRect(QRectF(4.5, 1.5, 7, 3.5));
    } else if (kind == "Smiley") {
        // A larger yellow head, with the eyes set high and a wider black smile than Mouth draws.
        Face(p, kYellow, QRectF(1.5, 1.5, 13, 13));
        Eyes(p, kBlack, 5.5);
        p.setPen(Outline(kBlack));
        p.setBrush(Qt::NoBrush);
        p.drawArc(QRectF(4, 5, 8, 6.5), 200 * 16, 140 * 16);
    } else if (kind == "Spike") {
        p.setPen(Qt::NoPen);
        p.setBrush(kBlack);
        // The spiky hair goes before the face, which hides its lower part; a black fringe then
        // covers the crown.
        p.drawPolygon(QPolygonF({{3, 7}, {3, 0.5}, {5.5, 4}, {8, 0}, {10.5, 4}, {13, 0.5}, {13, 7}}));
        PlainFace(p);
        p.setPen(Qt::NoPen);
        p.setBrush(kBlack);
        p.drawChord(QRectF(3.5, 4.5, 9, 4), 0, 180 * 16);
    } else if (kind == "Sumo") {
        // A wide head with a straight mouth, then a topknot and a black hairline drawn over the
        // top.
        Face(p, kSkin, QRectF(1.5, 4.5, 13, 11));
        Eyes(p, kBlack, 8.5);
        Mouth(p, false, 12);
        p.setPen(Outline());
        p.setBrush(kBlack);
        p.drawEllipse(QRectF(6, 0.5, 4, 3.5));
        p.drawChord(QRectF(3, 3.5, 10, 5), 0, 180 * 16);
    } else {
        // "Smiley" is the only one without a feature of its own; others keep a plain face.
        PlainFace(p);
    }
}

// ---- Pictograms ----

void Water(QPainter& p, qreal y = 14.5)
{
    // A cyan line runs across the full width, at y 14.5 unless another height is given.
    p.setPen(Outline(kCyan, 1.5));
    p.drawLine(QPointF(0, y), QPointF(16, y));
}

// The ring and stroke are drawn over whatever is already there, so callers draw their symbol
// first. The stroke runs from bottom left to top right.
void Crossed(QPainter& p)
{
    p.setPen(Outline(kRed, 1.5));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QRectF(1, 1, 14, 14));
    p.drawLine(QPointF(3, 13), QPointF(13, 3));
}

void Tower(QPainter& p, qreal top)
{
    p.setPen(Outline(kBlack));
    p.setBrush(Qt::NoBrush);
    p.drawLine(QPointF(8, top), QPointF(4, 15.5));
    p.drawLine(QPointF(8, top), QPointF(12, 15.5));
    // The crossbar sits halfway between the apex and the base at 15.5: the tall tower (top 2) gets
    // it at 8.75 and the short one (top 8) at 11.75.
    const qreal middle = (top + 15.5) / 2;
    p.drawLine(QPointF(6, middle), QPointF(10, middle));
    p.setPen(Qt::NoPen);
    p.setBrush(kRed);
    // The red light is centred on the apex.
    p.drawEllipse(QRectF(6.5, top - 1.5, 3, 3));
}

void Airfield(QPainter& p, bool soft)
{
    p.setPen(Outline(kViolet, 1.5));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
    QPen runway(kViolet, 3);
    // Qt dash lengths are given in pen widths, so with this 3-pixel pen the dashes are 2.4 pixels
    // and the gaps 1.8.
    if (soft)
        runway.setDashPattern({0.8, 0.6});
    p.setPen(runway);
    p.drawLine(QPointF(3.5, 12.5), QPointF(12.5, 3.5));
}

void Boat(QPainter& p, qreal tilt)
{
    p.save();
    // The hull and sail are given around the pivot (8, 9). tilt rotates the whole boat by that
    // many degrees, clockwise on screen when positive, and restore keeps the turn out of later
    // drawing.
    p.translate(8, 9);
    p.rotate(tilt);
    p.setPen(Outline());
    p.setBrush(kBrown);
    p.drawPolygon(QPolygonF({{-7, 1}, {7, 1}, {5, 4.5}, {-5, 4.5}}));
    p.setBrush(kWhite);
    // The sail triangle and its mast, which runs down to the hull's top edge.
    p.drawPolygon(QPolygonF({{0, -8}, {0, 0}, {6, 0}}));
    p.drawLine(QPointF(0, -8), QPointF(0, 1));
    p.restore();
}

void Fish(QPainter& p, const QColor& colour)
{
    p.setPen(Outline());
    p.setBrush(colour);
    QPainterPath body;
    body.moveTo(1, 8);
    // Two quadratic curves between (1, 8) and (11, 8), one bulging up and one down, make the body.
    body.quadTo(6, 2, 11, 8);
    body.quadTo(6, 14, 1, 8);
    p.drawPath(body);
    // The tail starts at x 10 and overlaps the body's right end, so the two join.
    p.drawPolygon(QPolygonF({{10, 8}, {15.5, 4}, {15.5, 12}}));
    p.setPen(Qt::NoPen);
    p.setBrush(kWhite);
    // The white eye sits near the head end, at the left.
    p.drawRect(QRectF(3.5, 6.5, 1.5, 1.5));
}

void Box(QPainter& p, const QColor& colour)
{
    p.setPen(Outline());
    p.setBrush(colour);
    p.drawRect(QRectF(1.5, 5.5, 13, 9));
    p.setBrush(kBrown);
    // The lid is drawn after the body and overlaps its top edge.
    p.drawRect(QRectF(0.5, 3.5, 15, 3));
}

void Car(QPainter& p, const QColor& colour)
{
    p.setPen(Outline());
    p.setBrush(colour);
    // The body outline includes the step up to the roof; the window and wheels go over it.
    p.drawPolygon(QPolygonF({{0.5, 12}, {0.5, 8}, {3.5, 7.5}, {5, 4}, {11, 4}, {13, 7.5}, {15.5, 8}, {15.5, 12}}));
    p.setBrush(kCyan);
    p.drawRect(QRectF(5.5, 5, 5, 2.5));
    p.setBrush(kBlack);
    // The wheels are drawn last, so they cover the body's lower corners.
    p.drawEllipse(QRectF(2, 10, 4, 4));
    p.drawEllipse(QRectF(10, 10, 4, 4));
}

void Tree(QPainter& p, const QColor& crown)
{
    p.setPen(Outline());
    p.setBrush(kBrown);
    // The trunk is drawn first, so the crown covers its top.
    p.drawRect(QRectF(6.5, 9.5, 3, 6));
    p.setBrush(crown);
    p.drawEllipse(QRectF(2.5, 0.5, 11, 10));
}

void Mountain(QPainter& p, const QColor& rock, bool snow)
{
    p.setPen(Outline());
    p.setBrush(rock);
    p.drawPolygon(QPolygonF({{0.5, 14.5}, {8, 1.5}, {15.5, 14.5}}));
    if (snow) {
        p.setBrush(kWhite);
        // The snow cap's lower corners lie on the slopes. From (8, 1.5) to (0.5, 14.5), x falls
        // 7.5 over 13 rows, so at y 6.5 it is 8 − 7.5 × 5 / 13 ≈ 5.1 on the left and 10.9 on the
        // right.
        p.drawPolygon(QPolygonF({{5.1, 6.5}, {8, 1.5}, {10.9, 6.5}, {9, 5.5}, {7, 7}}));
    }
}

using Picture = std::function<void(QPainter&)>;

const std::map<std::string_view, Picture>& Pictures()
{
    // The table is built once, on first use, and kept for the program's life; its keys are views
    // of string literals, which outlive it.
    static const std::map<std::string_view, Picture> pictures = {
        {"Airport", [](QPainter& p) { Text(p, kAirplane, kNavy, 16, false); }},
        {"Amusement Park", [](QPainter& p) { Text(p, kWheel, kViolet, 15, false); }},
        {"Anchor Prohibited",
         [](QPainter& p) {
             // A 12-pixel anchor is drawn in black first, then the red ring and stroke go over it.
             Text(p, kAnchor, kBlack, 12, false);
             Crossed(p);
         }},
        {"Anchor", [](QPainter& p) { Text(p, kAnchor, kNavy, 15, false); }},
        {"Bait and Tackle", [](QPainter& p) { Sign(p, "BT", kBrown, kWhite); }},
        {"Ball Park", [](QPainter& p) { Sign(p, "BP", kGreen, kWhite); }},
        {"Bank", [](QPainter& p) { Sign(p, "$", kDarkGreen, kWhite); }},
        {"Bar",
         [](QPainter& p) {
             p.setPen(Outline());
             p.setBrush(kCyan);
             // A triangular bowl with a stem and foot, and a red dot inside the bowl.
             p.drawPolygon(QPolygonF({{2, 2.5}, {14, 2.5}, {8, 9}}));
             p.drawLine(QPointF(8, 9), QPointF(8, 14));
             p.drawLine(QPointF(4.5, 14.5), QPointF(11.5, 14.5));
             p.setPen(Qt::NoPen);
             p.setBrush(kRed);
             p.drawEllipse(QRectF(9, 3, 3, 3));
         }},
        {"Beach",
         [](QPainter& p) {
             // The glyph's box is raised one pixel and cut to 15 rows, which keeps it clear of the
             // water line at 14.5.
             Text(p, kUmbrella, kOrange, 14, false, QRectF(0, -1, 16, 15));
             Water(p);
         }},
        {"Beacon", [](QPainter& p) { Text(p, kSunRays, kOrange, 16, false); }},
        {"Bell",
         [](QPainter& p) {
             p.setPen(Outline());
             p.setBrush(kYellow);
             QPainterPath bell;
             bell.moveTo(2, 12.5);
             // Two cubic curves run from the lip corners up to the crown at (8, 2), and the path
             // is closed along the bottom.
             bell.cubicTo(4, 11, 3.5, 2, 8, 2);
             bell.cubicTo(12.5, 2, 12, 11, 14, 12.5);
             bell.closeSubpath();
             p.drawPath(bell);
             p.setBrush(kBrown);
             // The brown ball is drawn below the lip.
             p.drawEllipse(QRectF(6.5, 12, 3, 3));
         }},
        {"Bike Trail",
         [](QPainter& p) {
             p.setPen(Outline(kDarkGreen, 1.5));
             p.setBrush(Qt::NoBrush);
             // Two 6-pixel wheels with a polyline frame between them and a short bar at the top.
             p.drawEllipse(QRectF(0.75, 7.75, 6, 6));
             p.drawEllipse(QRectF(9.25, 7.75, 6, 6));
             p.drawPolyline(QPolygonF({{3.75, 10.75}, {6.5, 5}, {12.25, 10.75}, {8, 10.75}, {6.5, 5}}));
             p.drawLine(QPointF(5, 4), QPointF(8, 4));
         }},
        {"Boat Ramp",
         [](QPainter& p) {
             p.setPen(Outline());
             p.setBrush(kLightGrey);
             // The grey ramp slopes down to the right; the boat is tilted 18° over it, and water
             // is drawn at the foot.
             p.drawPolygon(QPolygonF({{0.5, 14.5}, {0.5, 9.5}, {15.5, 14.5}}));
             Boat(p, 18);
             Water(p);
         }},
        {"Bowling",
         [](QPainter& p) {
             p.setPen(Outline());
             p.setBrush(kWhite);
             p.drawEllipse(QRectF(9.5, 1.5, 4, 4));
             // The small head and long body are drawn in white, then a black ball to their left.
             p.drawEllipse(QRectF(8.5, 5, 6, 10.5));
             p.setBrush(kBlack);
             p.drawEllipse(QRectF(0.5, 6.5, 8, 8));
         }},
        {"Bridge",
         [](QPainter& p) {
             p.setPen(Outline());
             p.setBrush(kBrown);
             QPainterPath arch;
             arch.moveTo(0.5, 5.5);
             arch.lineTo(15.5, 5.5);
             arch.lineTo(15.5, 13.5);
             // A flat top with a curved underside; the quadratic control point at y 4 lifts the
             // arch.
             arch.quadTo(8, 4, 0.5, 13.5);
             arch.closeSubpath();
             p.drawPath(arch);
             Water(p);
         }},
        {"Building",
         [](QPainter& p) {
             p.setPen(Outline());
             p.setBrush(kLightGrey);
             p.drawRect(QRectF(3.5, 0.5, 9, 15));
             p.setPen(Qt::NoPen);
             p.setBrush(kNavy);
             // Four rows of two navy windows each.
             for (qreal y : {2.5, 5.5, 8.5, 11.5})
                 for (qreal x : {5.5, 9.0})
                     p.drawRect(QRectF(x, y, 1.5, 1.5));
         }},
        {"Buoy, White",
         [](QPainter& p) {
             p.setPen(Outline());
             p.setBrush(Qt::NoBrush);
             // The line is drawn above the float, and the float then covers its lower end.
             p.drawLine(QPointF(8, 1), QPointF(8, 6));
             p.setBrush(kWhite);
             p.drawEllipse(QRectF(3, 5.5, 10, 8.5));
             Water(p, 15);
         }},
        {"Campground",
         [](QPainter& p) {
             p.setPen(Outline());
             p.setBrush(kGreen);
             p.drawPolygon(QPolygonF({{0.5, 14.5}, {8, 1.5}, {15.5, 14.5}}));
             p.setBrush(kDarkGreen);
             // A dark inner triangle sits at the base of the green one.
             p.drawPolygon(QPolygonF({{5.5, 14.5}, {8, 8}, {10.5, 14.5}}));
         }},
        {"Car Rental",
         [](QPainter& p) {
             Car(p, kBlue);
             p.setPen(Outline());
             p.setBrush(kYellow);
             // A small yellow square at the upper right, drawn over the car's roof corner.
             p.drawRect(QRectF(10.5, 0.5, 5, 5));
         }},
        {"Car Repair", [](QPainter& p) { Text(p, kGear, kDarkGrey, 16, false); }},
        {"Car", [](QPainter& p) { Car(p, kRed); }},
        {"Cemetery",
         [](QPainter& p) {
             p.setPen(Outline());
             p.setBrush(kLightGrey);
             QPainterPath stone;
             stone.moveTo(2.5, 15.5);
             stone.lineTo(2.5, 6);
             // arcTo from 180° with a sweep of −180° runs over the top of the 11-pixel circle,
             // from its left edge to its right.
             stone.arcTo(QRectF(2.5, 0.5, 11, 11), 180, -180);
             stone.lineTo(13.5, 15.5);
             stone.closeSubpath();
             p.drawPath(stone);
             // A bold cross is drawn inside the stone, in a box kept clear of its edges.
             Text(p, kCross, kBlack, 10, true, QRectF(0, 2, 16, 12));
         }},
        {"Church", [](QPainter& p) { Text(p, kCross, kBlack, 16, true); }},
        {"Circle with X",
         [](QPainter& p) {
             p.setPen(Outline(kBlack, 1.5));
             p.setBrush(kWhite);
             p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
             // Two diagonals cross at the centre, (8, 8).
             p.drawLine(QPointF(4.5, 4.5), QPointF(11.5, 11.5));
             p.drawLine(QPointF(4.5, 11.5), QPointF(11.5, 4.5));
         }},
        {"City (Capitol)",
         [](QPainter& p) {
             p.setPen(Outline(kBlack, 1.5));
             p.setBrush(kWhite);
             p.drawEllipse(QRectF(1, 1, 14, 14));
             // A red star is drawn inside the white ring.
             Text(p, kStar, kRed, 12, false);
         }},
        {"City (Large)",
         [](QPainter& p) {
             p.setPen(Outline());
             p.setBrush(kBlack);
             // The city dots shrink from 13 pixels across for large, to 9 for medium, to 5 for
             // small; only the large one has a white centre.
             p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
             p.setBrush(kWhite);
             p.drawEllipse(QRectF(6, 6, 4, 4));
         }},
        {"City (Medium)",
         [](QPainter& p) {
             p.setPen(Outline());
             p.setBrush(kBlack);
             p.drawEllipse(QRectF(3.5, 3.5, 9, 9));
         }},
        {"City (Small)",
         [](QPainter& p) {
             p.setPen(Outline());
             p.setBrush(kBlack);
             p.drawEllipse(QRectF(5.5, 5.5, 5, 5));
         }},
        {"Civil",
         [](QPainter& p) {
             p.setPen(Outline());
             p.setBrush(kLightGrey);
             // A roof and a base, then four columns spaced about 3.3 pixels apart.
             p.drawPolygon(QPolygonF({{0.5, 5.5}, {8, 0.5}, {15.5, 5.5}}));
             p.drawRect(QRectF(0.5, 13.5, 15, 2));
             p.setPen(Outline(kDarkGrey, 1.5));
             for (qreal x : {3.0, 6.3, 9.7, 13.0})
                 p.drawLine(QPointF(x, 6.5), QPointF(x, 13));
         }},
        {"Coast Guard", [](QPainter& p) { Sign(p, "CG", kRed, kWhite); }},
        {"Controlled Area",
         [](QPainter& p) {
             QPen ring(kViolet, 2);
             // With a 2-pixel pen this pattern gives 3-pixel dashes and 2-pixel gaps.
             ring.setDashPattern({1.5, 1});
             p.setPen(ring);
             p.setBrush(Qt::NoBrush);
             p.drawEllipse(QRectF(2, 2, 12, 12));
             p.setPen(Qt::NoPen);
             p.setBrush(kViolet);
             p.drawEllipse(QRectF(6.5, 6.5, 3, 3));
         }},
        {"Convenience Store", [](QPainter& p) { Sign(p, "24", kOrange, kWhite); }},
        {"Crossing",
         [](QPainter& p) {
             p.setPen(Outline());
             p.setBrush(kYellow);
             // The same diamond as the Diamond shape, filled yellow, with a black X drawn over it.
             p.drawPolygon(QPolygonF({{8, 0.5}, {15.5, 8}, {8, 15.5}, {0.5, 8}}));
             p.setPen(Outline(kBlack, 1.5));
             p.drawLine(QPointF(5.5, 5.5), QPointF(10.5, 10.5));
             p.drawLine(QPointF(5.5, 10.5), QPointF(10.5, 5.5));
         }},
        {"Dam",
         [](QPainter& p) {
             p.setPen(Qt::NoPen);
             p.setBrush(kCyan);
             // The water is drawn first, then the wall's slanted face over its right edge.
             p.drawRect(QRectF(0, 3, 7, 13));
             p.setPen(Outline());
             p.setBrush(kDarkGrey);
             p.drawPolygon(QPolygonF({{6.5, 2.5}, {9.5, 2.5}, {13.5, 15.5}, {6.5, 15.5}}));
         }},
        {"Danger Area",
         [](QPainter& p) {
             p.setPen(Outline(kRed, 1.5));
             p.setBrush(kYellow);
             p.drawPolygon(QPolygonF({{8, 1}, {15.25, 14.75}, {0.75, 14.75}}));
             // The bold mark is set low, where the triangle is wide enough to hold it.
             Text(p, "!", kBlack, 10, true, QRectF(0, 4, 16, 11));
         }},
        {"Department Store", [](QPainter& p) { Sign(p, "DS", kOrange, kBlack); }},
        {"Diver Down Flag 1",
         [](QPainter& p) {
             p.setPen(Outline());
             p.setBrush(kRed);
             p.drawRect(QRectF(0.5, 2.5, 15, 11));
             p.setPen(Outline(kWhite, 2.5));
             // A white band runs from corner to corner across the red flag.
             p.drawLine(QPointF(1.5, 3.5), QPointF(14.5, 12.5));
         }},
        {"Diver Down Flag 2",
         [](QPainter& p) {
             p.setPen(Outline());
             p.setBrush(kWhite);
             p.drawRect(QRectF(0.5, 2.5, 7, 11));
             p.setBrush(kBlue);
             // The white left half is drawn first, then a blue right half with a notch cut in its
             // free edge.
             p.drawPolygon(QPolygonF({{7.5, 2.5}, {15.5, 2.5}, {11, 8}, {15.5, 13.5}, {7.5, 13.5}}));
         }},
        {"Dock",
         [](QPainter& p) {
             p.setPen(Outline());
             p.setBrush(kBrown);
             p.drawRect(QRectF(0.5, 5.5, 15, 3));
             for (qreal x : {2.5, 7.5, 12.5})
                 p.drawRect(QRectF(x, 8.5, 1.5, 6));
             // Three posts hang under the deck, and the water at 12.5 is drawn across them.
             Water(p, 12.5);
         }},
        {"Dot, White",
         [](QPainter& p) {
             p.setPen(Outline());
             p.setBrush(kWhite);
             // A plain white dot, 7 pixels across, with a black outline.
             p.drawEllipse(QRectF(4.5, 4.5, 7, 7));
         }},
        {"Drinking Water",
         [](QPainter& p) {
             p.setPen(Outline(kNavy));
             p.setBrush(kCyan);
             QPainterPath drop;
             drop.moveTo(8, 0.5);
             drop.cubicTo(9, 5, 13.5, 7.5, 13.5, 10.5);
             // The lower half of the drop is an arc that starts at 0° and sweeps −180°, around the
             // bottom of its ellipse.
             drop.arcTo(QRectF(2.5, 5, 11, 10.5), 0, -180);
             drop.cubicTo(2.5, 7.5, 7, 5, 8, 0.5);
             p.drawPath(drop);
         }},
        {"Dropoff",
         [](QPainter& p) {
             p.setPen(Outline());
             p.setBrush(kCyan);
             // Steps of 5 pixels across and 4 pixels down, with cyan filling below them.
             p.drawPolygon(QPolygonF({{0.5, 3.5}, {5.5, 3.5}, {5.5, 7.5}, {10.5, 7.5}, {10.5, 11.5},
                                      {15.5, 11.5}, {15.5, 15.5}, {0.5, 15.5}}));
         }},
        {"Exit", [](QPainter& p) { Sign(p, "EX", kGreen, kWhite); }},
        {"Fast Food",
         [](QPainter& p) {
             p.setPen(Outline());
             p.setBrush(kOrange);
             // A half-ellipse top, then green and brown layers, then a rounded base, stacked from
             // top to bottom.
             p.drawChord(QRectF(1.5, 2.5, 13, 9), 0, 180 * 16);
             p.setBrush(kGreen);
             p.drawRect(QRectF(1.5, 7.5, 13, 1.5));
             p.setBrush(kBrown);
             p.drawRect(QRectF(1.5, 9, 13, 2.5));
             p.setBrush(kOrange);
             p.drawRoundedRect(QRectF(1.5, 11.5, 13, 3), 1.5, 1.5);
         }},
        {"Fishing Area", [](QPainter& p) { Fish(p, kCyan); }},
        {"Fishing Hot Spot Facility",
         [](QPainter& p) {
             Fish(p, kOrange);
             // A small red star in the top-right corner, drawn over the fish.
             Text(p, kStar, kRed, 8, false, QRectF(9, 0, 7, 7));
         }},
        {"Fitness Center",
         [](QPainter& p) {
             p.setPen(Outline());
             p.setBrush(kDarkGrey);
             // The bar is drawn first, then the two black weights over its ends.
             p.drawRect(QRectF(4, 7, 8, 2));
             p.setBrush(kBlack);
             p.drawRect(QRectF(0.5, 3.5, 3.5, 9));
             p.drawRect(QRectF(12, 3.5, 3.5, 9));
         }},
        {"Flag", [](QPainter& p) { Text(p, kFlag, kBlack, 15, false); }},
        {"Forest", [](QPainter& p) { Text(p, kClub, kDarkGreen, 16, false); }},
        {"Gas Station",
         [](QPainter& p) {
             p.setPen(Outline());
             p.setBrush(kRed);
             p.drawRect(QRectF(2.5, 1.5, 8, 14));
             p.setBrush(kWhite);
             p.drawRect(QRectF(4, 3, 5, 4));
             p.setPen(Outline(kBlack, 1.5));
             p.setBrush(Qt::NoBrush);
             // A hose leaves the pump's side, drawn as a line without fill.
             p.drawPolyline(QPolygonF({{10.5, 6}, {13.5, 7.5}, {13.5, 13}, {11, 13}}));
         }},
        {"Geocache Found",
         [](QPainter& p) {
             Box(p, kGreen);
             // The check mark is kept inside the box's body, below the lid.
             Text(p, kCheck, kWhite, 9, false, QRectF(1.5, 5.5, 13, 9));
         }},
        {"Geocache", [](QPainter& p) { Box(p, kGreen); }},
        {"Ghost Town",
         [](QPainter& p) {
             p.setPen(Outline());
             p.setBrush(kWhite);
             QPainterPath ghost;
             // The same arched top as the gravestone, but ending in a zigzag hem instead of a flat
             // base.
             ghost.moveTo(2.5, 15);
             ghost.lineTo(2.5, 7);
             ghost.arcTo(QRectF(2.5, 1.5, 11, 11), 180, -180);
             ghost.lineTo(13.5, 15);
             ghost.lineTo(11, 13);
             ghost.lineTo(8, 15);
             ghost.lineTo(5, 13);
             ghost.closeSubpath();
             p.drawPath(ghost);
             // The eyes sit at y 6, higher than on a face, to match the raised head.
             Eyes(p, kBlack, 6);
         }},
        {"Glider Area",
         [](QPainter& p) {
             p.setPen(Outline(kViolet, 1.5));
             p.setBrush(Qt::NoBrush);
             // Four violet strokes are drawn: a long cross line, an upright, a short bar at the
             // foot, and a small ring at the crossing.
             p.drawLine(QPointF(0.5, 8), QPointF(15.5, 8));
             p.drawLine(QPointF(8, 6), QPointF(8, 14));
             p.drawLine(QPointF(5.5, 13.5), QPointF(10.5, 13.5));
             p.drawEllipse(QRectF(7, 5, 2, 2));
         }},
        {"Golf Course",
         [](QPainter& p) {
             p.setPen(Outline());
             p.setBrush(kGreen);
             // The green ground goes first, then the pole over it, then the red pennant.
             p.drawEllipse(QRectF(0.5, 10.5, 15, 5));
             p.setPen(Outline(kBlack, 1));
             p.drawLine(QPointF(8, 1), QPointF(8, 13));
             p.setPen(Outline());
             p.setBrush(kRed);
             p.drawPolygon(QPolygonF({{8, 1}, {14, 3.5}, {8, 6}}));
         }},
        {"Heliport",
         [](QPainter& p) {
             p.setPen(Outline(kViolet, 1.5));
             p.setBrush(kWhite);
             p.drawEllipse(QRectF(1, 1, 14, 14));
             // A bold violet H is drawn inside the violet ring.
             Text(p, "H", kViolet, 10, true);
         }},
        {"Horn",
         [](QPainter& p) {
             p.setPen(Outline());
             p.setBrush(kYellow);
             p.drawPolygon(QPolygonF({{1.5, 6.5}, {5.5, 6.5}, {13.5, 1.5}, {13.5, 14.5}, {5.5, 9.5}, {1.5, 9.5}}));
         }},
        {"Hunting Area", [](QPainter& p) { Sign(p, "HU", kOrange, kBlack); }},
        {"Ice Skating", [](QPainter& p) { Sign(p, "IS", kCyan, kWhite); }},
        {"Information", [](QPainter& p) { Sign(p, "i", kBlue, kWhite); }},
        {"Levee",
         [](QPainter& p) {
             p.setPen(Outline());
             p.setBrush(kDarkGreen);
             p.drawPolygon(QPolygonF({{0.5, 14.5}, {5, 6.5}, {11, 6.5}, {15.5, 14.5}}));
             Water(p, 15);
         }},
        {"Light",
         [](QPainter& p) {
             p.setPen(Outline());
             p.setBrush(kYellow);
             p.drawEllipse(QRectF(3, 0.5, 10, 10));
             p.setBrush(kDarkGrey);
             p.drawRect(QRectF(5.5, 10.5, 5, 4));
         }},
        {"Live Theater", [](QPainter& p) { Text(p, kNotes, kViolet, 15, false); }},
        {"Lodging",
         [](QPainter& p) {
             p.setPen(Outline());
             p.setBrush(kBrown);
             p.drawRect(QRectF(0.5, 3.5, 2, 11));
             p.drawRect(QRectF(0.5, 11.5, 15, 2));
             p.setBrush(kBlue);
             p.drawRect(QRectF(6.5, 7.5, 9, 4));
             p.setBrush(kWhite);
             p.drawEllipse(QRectF(2.5, 7, 4, 4));
         }},
        {"Man Overboard",
         [](QPainter& p) {
             // A life ring: red and white quarters round a hole.
             const QRectF ring(1, 1, 14, 14);
             p.setPen(Qt::NoPen);
             for (int quarter = 0; quarter < 8; ++quarter) {
                 p.setBrush(quarter % 2 ? kWhite : kRed);
                 // Eight 45° sectors alternate between red and white, starting at 22°, so that no
                 // boundary falls on an axis.
                 p.drawPie(ring, quarter * 45 * 16 + 22 * 16, 45 * 16);
             }
             p.setPen(Outline());
             p.setBrush(Qt::NoBrush);
             p.drawEllipse(ring);
             p.setBrush(kWhite);
             // The outline goes around the sectors, and a white hole is then drawn over their
             // centre.
             p.drawEllipse(QRectF(5, 5, 6, 6));
         }},
        {"Marina",
         [](QPainter& p) {
             Boat(p, 0);
             Water(p);
         }},
        {"Medical Facility",
         [](QPainter& p) {
             // The pen is the same red as the fill, so the two bars merge into one cross.
             p.setPen(Outline(kRed));
             p.setBrush(kRed);
             p.drawRect(QRectF(6, 1.5, 4, 13));
             p.drawRect(QRectF(1.5, 6, 13, 4));
         }},
        {"Mile Marker", [](QPainter& p) { Sign(p, "MM", kGreen, kYellow); }},
        {"Military", [](QPainter& p) { Text(p, kSwords, kDarkGreen, 15, false); }},
        {"Mine", [](QPainter& p) { Text(p, kHammerPick, kBlack, 15, false); }},
        {"Movie Theater", [](QPainter& p) { Text(p, kReel, kBlack, 15, false); }},
        {"Museum", [](QPainter& p) { Sign(p, "MU", kBrown, kYellow); }},
        {"Oil Field",
         [](QPainter& p) {
             p.setPen(Outline(kBlack));
             p.setBrush(Qt::NoBrush);
             // Two legs, two cross bars and a brace are drawn, then a brown ground line at the
             // foot.
             p.drawPolyline(QPolygonF({{3, 15.5}, {8, 0.5}, {13, 15.5}}));
             p.drawLine(QPointF(5, 10), QPointF(11, 10));
             p.drawLine(QPointF(6.3, 5.5), QPointF(9.7, 5.5));
             p.drawLine(QPointF(5, 10), QPointF(9.7, 5.5));
             p.setPen(Outline(kBrown, 2));
             p.drawLine(QPointF(0.5, 15), QPointF(15.5, 15));
         }},
        {"Parachute Area",
         [](QPainter& p) {
             p.setPen(Outline(kViolet));
             p.setBrush(kWhite);
             // An upper half-ellipse with three lines meeting at the violet square below it.
             p.drawChord(QRectF(1, 1, 14, 10), 0, 180 * 16);
             p.drawLine(QPointF(1.5, 6), QPointF(8, 13));
             p.drawLine(QPointF(14.5, 6), QPointF(8, 13));
             p.drawLine(QPointF(8, 6), QPointF(8, 13));
             p.setBrush(kViolet);
             p.drawRect(QRectF(6.5, 12.5, 3, 3));
         }},
        {"Park", [](QPainter& p) { Tree(p, kGreen); }},
        {"Parking Area", [](QPainter& p) { Sign(p, "P", kBlue, kWhite); }},
        {"Pharmacy", [](QPainter& p) { Text(p, kStaff, kGreen, 15, false); }},
        {"Picnic Area",
         [](QPainter& p) {
             p.setPen(Outline(kBrown, 2));
             p.drawLine(QPointF(1, 5), QPointF(15, 5));
             p.drawLine(QPointF(4, 5), QPointF(2, 14));
             p.drawLine(QPointF(12, 5), QPointF(14, 14));
             p.drawLine(QPointF(0.5, 10), QPointF(15.5, 10));
         }},
        {"Pizza",
         [](QPainter& p) {
             p.setPen(Outline());
             p.setBrush(kYellow);
             // A point-down triangle with a brown strip along its top and three red spots.
             p.drawPolygon(QPolygonF({{8, 15}, {1, 2}, {15, 2}}));
             p.setBrush(kBrown);
             p.drawRect(QRectF(1, 1, 14, 2));
             p.setPen(Qt::NoPen);
             p.setBrush(kRed);
             p.drawEllipse(QRectF(5, 4.5, 2.5, 2.5));
             p.drawEllipse(QRectF(9, 5, 2.5, 2.5));
             p.drawEllipse(QRectF(7, 9, 2.5, 2.5));
         }},
        {"Police Station",
         [](QPainter& p) {
             p.setPen(Outline());
             p.setBrush(kNavy);
             QPainterPath shield;
             shield.moveTo(2, 1.5);
             shield.lineTo(14, 1.5);
             shield.lineTo(14, 8);
             // Straight top and sides run down to y 8, then two quadratic curves meet in a point
             // at the bottom.
             shield.quadTo(14, 13, 8, 15.5);
             shield.quadTo(2, 13, 2, 8);
             shield.closeSubpath();
             p.drawPath(shield);
             // The yellow star is centred in the shield's upper part.
             Text(p, kStar, kYellow, 9, false, QRectF(2, 1, 12, 12));
         }},
        {"Post Office", [](QPainter& p) { Text(p, kEnvelope, kBlack, 16, false); }},
        {"Private Field", [](QPainter& p) { Airfield(p, false); }},
        {"Radio Beacon",
         [](QPainter& p) {
             QPen dots(kViolet, 1.5);
             // With a 1.5-pixel pen, the dashes and gaps are 1.5 pixels each.
             dots.setDashPattern({1, 1});
             p.setPen(dots);
             p.setBrush(Qt::NoBrush);
             p.drawEllipse(QRectF(1, 1, 14, 14));
             p.drawEllipse(QRectF(4, 4, 8, 8));
             p.setPen(Qt::NoPen);
             p.setBrush(kViolet);
             p.drawEllipse(QRectF(6.5, 6.5, 3, 3));
         }},
        {"Reef",
         [](QPainter& p) {
             p.setPen(Outline());
             p.setBrush(kBrown);
             p.drawPolygon(QPolygonF({{0.5, 12.5}, {3, 6.5}, {5.5, 9.5}, {8, 4.5}, {10.5, 9.5}, {13, 6.5},
                                      {15.5, 12.5}}));
             p.setPen(Outline(kCyan, 1.5));
             // Jagged brown rock sits between two cyan lines, one at the bottom and one at the
             // top.
             p.drawLine(QPointF(0, 14.5), QPointF(16, 14.5));
             p.drawLine(QPointF(0, 2), QPointF(16, 2));
         }},
        {"Residence", [](QPainter& p) { Text(p, kHouse, kBrown, 16, true); }},
        {"Restaurant",
         [](QPainter& p) {
             p.setPen(Outline(kBlack, 1.5));
             // Three tines and a bar are drawn in black, then a grey blade drawn as one polygon on
             // the right.
             p.drawLine(QPointF(4.5, 1), QPointF(4.5, 15));
             p.drawLine(QPointF(2.5, 1), QPointF(2.5, 5));
             p.drawLine(QPointF(6.5, 1), QPointF(6.5, 5));
             p.drawLine(QPointF(2.5, 5.5), QPointF(6.5, 5.5));
             p.setPen(Outline());
             p.setBrush(kDarkGrey);
             p.drawPolygon(QPolygonF({{10.5, 15}, {10.5, 1}, {13.5, 4}, {13.5, 8.5}, {11.5, 8.5}, {11.5, 15}}));
         }},
        {"Restricted Area",
         [](QPainter& p) {
             p.setPen(Outline());
             p.setBrush(kRed);
             p.drawEllipse(QRectF(1, 1, 14, 14));
             p.setBrush(kWhite);
             // A white bar is drawn across the red disc.
             p.drawRect(QRectF(3.5, 6.5, 9, 3));
         }},
        {"Restroom", [](QPainter& p) { Text(p, kWheelchair, kBlue, 15, false); }},
        {"RV Park", [](QPainter& p) { Sign(p, "RV", kBrown, kWhite); }},
        {"Scales", [](QPainter& p) { Text(p, kScales, kBlack, 15, false); }},
        {"Scenic Area",
         [](QPainter& p) {
             p.setPen(Outline());
             p.setBrush(kDarkGrey);
             p.drawRect(QRectF(0.5, 4.5, 15, 10));
             // A grey body with a raised top, and a cyan disc in the middle.
             p.drawRect(QRectF(4.5, 2.5, 6, 2));
             p.setBrush(kCyan);
             p.drawEllipse(QRectF(4.5, 6, 7, 7));
         }},
        {"School", [](QPainter& p) { Sign(p, "Sc", kYellow, kBlack); }},
        {"Seaplane Base",
         [](QPainter& p) {
             // A smaller plane, raised to leave room for the water line.
             Text(p, kAirplane, kViolet, 12, false, QRectF(0, -1, 16, 13));
             Water(p);
         }},
        {"Shipwreck",
         [](QPainter& p) {
             // The boat is tilted 30° anticlockwise, with the water line raised to 13.5 so it
             // crosses the hull.
             Boat(p, -30);
             Water(p, 13.5);
         }},
        {"Shopping Center",
         [](QPainter& p) {
             p.setPen(Outline());
             p.setBrush(kOrange);
             p.drawRect(QRectF(1.5, 5.5, 13, 10));
             p.setBrush(Qt::NoBrush);
             // An unfilled arc is drawn over the box.
             p.drawArc(QRectF(4.5, 1.5, 7, 8), 0, 180 * 16);
         }},
        {"Short Tower", [](QPainter& p) { Tower(p, 8); }},
        {"Shower", [](QPainter& p) { Text(p, kHotSprings, kCyan, 15, false); }},
        {"Ski Resort",
         [](QPainter& p) {
             // A grey mountain with snow, and a black line drawn across it.
             Mountain(p, kLightGrey, true);
             p.setPen(Outline(kBlack));
             p.drawLine(QPointF(1, 9), QPointF(15, 3));
         }},
        {"Skiing Area", [](QPainter& p) { Text(p, kSnowflake, kNavy, 15, false); }},
        {"Skull and Crossbones", [](QPainter& p) { Text(p, kSkull, kBlack, 15, false); }},
        {"Soft Field", [](QPainter& p) { Airfield(p, true); }},
        {"Stadium",
         [](QPainter& p) {
             p.setPen(Outline());
             p.setBrush(kLightGrey);
             p.drawEllipse(QRectF(0.5, 2.5, 15, 11));
             p.setBrush(kGreen);
             // A green ellipse is drawn inside the grey one.
             p.drawEllipse(QRectF(3.5, 5.5, 9, 5));
         }},
        {"Stump",
         [](QPainter& p) {
             p.setPen(Outline());
             p.setBrush(kBrown);
             p.drawRect(QRectF(4.5, 6, 7, 8));
             // The trunk comes first, then the wider foot over its base, then a yellow top.
             p.drawPolygon(QPolygonF({{2, 15}, {4.5, 12}, {11.5, 12}, {14, 15}}));
             p.setBrush(kYellow);
             p.drawEllipse(QRectF(4.5, 4, 7, 3.5));
         }},
        {"Summit", [](QPainter& p) { Mountain(p, kBrown, true); }},
        {"Swimming Area",
         [](QPainter& p) {
             p.setPen(Outline());
             p.setBrush(kSkin);
             p.drawEllipse(QRectF(2.5, 3.5, 5, 5));
             p.setPen(Outline(kCyan, 1.5));
             p.setBrush(Qt::NoBrush);
             // Two waves, at y 10.5 and 14, each made of four quadratic pieces 4 pixels long, with
             // each control point 2 pixels off the line.
             for (qreal y : {10.5, 14.0}) {
                 QPainterPath wave;
                 wave.moveTo(0, y);
                 wave.quadTo(2, y - 2, 4, y);
                 wave.quadTo(6, y + 2, 8, y);
                 wave.quadTo(10, y - 2, 12, y);
                 wave.quadTo(14, y + 2, 16, y);
                 p.drawPath(wave);
             }
         }},
        {"Tall Tower", [](QPainter& p) { Tower(p, 2); }},
        {"Telephone", [](QPainter& p) { Text(p, kTelephone, kBlack, 15, false); }},
        {"Toll Booth", [](QPainter& p) { Sign(p, "$", kBlue, kWhite); }},
        {"TracBack Point",
         [](QPainter& p) {
             p.setPen(Outline(kBlack, 2));
             p.setBrush(Qt::NoBrush);
             // An open arc from 0° around through 200°, then a line down from its right end at
             // (13, 6.5), and a black arrowhead at the left.
             p.drawArc(QRectF(3, 2, 10, 9), 0, 200 * 16);
             p.drawLine(QPointF(13, 6.5), QPointF(13, 14));
             p.setPen(Qt::NoPen);
             p.setBrush(kBlack);
             p.drawPolygon(QPolygonF({{0.5, 7}, {6.5, 7}, {3.5, 12}}));
         }},
        {"Trail Head", [](QPainter& p) { Sign(p, "TH", kBrown, kYellow); }},
        {"Truck Stop",
         [](QPainter& p) {
             p.setPen(Outline());
             p.setBrush(kBlue);
             p.drawRect(QRectF(0.5, 2.5, 10, 9));
             p.setBrush(kRed);
             // The blue box and red cab are drawn first, then two black wheels over both.
             p.drawPolygon(QPolygonF({{10.5, 5.5}, {13.5, 5.5}, {15.5, 8.5}, {15.5, 11.5}, {10.5, 11.5}}));
             p.setBrush(kBlack);
             p.drawEllipse(QRectF(1.5, 10.5, 4, 4));
             p.drawEllipse(QRectF(10.5, 10.5, 4, 4));
         }},
        {"Tunnel",
         [](QPainter& p) {
             p.setPen(Outline());
             p.setBrush(kDarkGrey);
             p.drawRect(QRectF(0.5, 1.5, 15, 14));
             p.setBrush(kBlack);
             // The chord's ellipse runs from 4.5 to 20.5 down, so its upper half fills 4.5 to 12.5
             // and the opening is cut straight across at 12.5.
             p.drawChord(QRectF(3.5, 4.5, 9, 16), 0, 180 * 16);
         }},
        {"Ultralight Area",
         [](QPainter& p) {
             p.setPen(Outline(kViolet, 1.5));
             p.setBrush(Qt::NoBrush);
             // A violet bent line with an upright below it and a filled ellipse at its foot.
             p.drawPolyline(QPolygonF({{0.5, 6}, {8, 2}, {15.5, 6}}));
             p.drawLine(QPointF(8, 2), QPointF(8, 12));
             p.setBrush(kViolet);
             p.drawEllipse(QRectF(5.5, 11, 5, 4));
         }},
        {"Water Hydrant",
         [](QPainter& p) {
             p.setPen(Outline());
             p.setBrush(kRed);
             p.drawRect(QRectF(4.5, 4.5, 7, 10));
             // Body, domed top, side bar and foot, all filled red with black outlines.
             p.drawChord(QRectF(4.5, 1, 7, 7), 0, 180 * 16);
             p.drawRect(QRectF(1.5, 7, 13, 3));
             p.drawRect(QRectF(3, 14, 10, 1.5));
         }},
        {"Waypoint",
         [](QPainter& p) {
             p.setPen(Outline(kBlack, 1.5));
             p.setBrush(Qt::NoBrush);
             p.drawEllipse(QRectF(2.5, 2.5, 11, 11));
             // The cross lines run to the cell's edges, and the clip trims anything that reaches
             // beyond.
             p.drawLine(QPointF(8, 0), QPointF(8, 16));
             p.drawLine(QPointF(0, 8), QPointF(16, 8));
         }},
        {"Weed Bed",
         [](QPainter& p) {
             p.setPen(Outline(kDarkGreen, 1.5));
             p.setBrush(Qt::NoBrush);
             // Three blades, each made of two quadratic curves that lean left and then right.
             for (qreal x : {3.0, 8.0, 13.0}) {
                 QPainterPath blade;
                 blade.moveTo(x, 15);
                 blade.quadTo(x - 3, 9, x, 6);
                 blade.quadTo(x + 2, 3, x, 1);
                 p.drawPath(blade);
             }
             Water(p, 15);
         }},
        {"Wrecker",
         [](QPainter& p) {
             p.setPen(Outline());
             p.setBrush(kYellow);
             p.drawRect(QRectF(5.5, 5.5, 10, 6));
             p.setPen(Outline(kBlack, 1.5));
             // One line rises from the body to the top left, and another drops from its tip.
             p.drawLine(QPointF(7, 5.5), QPointF(1.5, 1.5));
             p.drawLine(QPointF(1.5, 1.5), QPointF(1.5, 8));
             p.setPen(Outline());
             p.setBrush(kBlack);
             p.drawEllipse(QRectF(5.5, 10.5, 4, 4));
             p.drawEllipse(QRectF(11, 10.5, 4, 4));
         }},
        {"Zoo", [](QPainter& p) { Text(p, kKnight, kBrown, 15, false); }},
    };
    return pictures;
}

// "Letter A, Blue" and "Number 7, Red": the character in its colour.
bool DrawCharacter(QPainter& p, std::string_view name)
{
    for (std::string_view prefix : {"Letter ", "Number "}) {
        // The prefix must be followed by at least one more character.
        if (!name.starts_with(prefix) || name.size() <= prefix.size())
            continue;
        auto colour = SuffixColour(name);
        // A matching prefix without a known colour ends the search here, without trying the other
        // prefix.
        if (!colour)
            return false;
        // Only the one byte right after the prefix is drawn, widened to a QChar: "Number 7, Red"
        // gives a red 7.
        Text(p, QString(QChar(name[prefix.size()])), *colour, 16, true);
        return true;
    }
    return false;
}

bool DrawColouredShape(QPainter& p, std::string_view name)
{
    const size_t comma = name.find(", ");
    if (comma == std::string_view::npos)
        return false;
    // The kind is everything before the first ", ", so "Pin, Blue" gives Pin. A bare "Flag" is
    // caught earlier by the picture table, so only coloured forms reach this point.
    const std::string_view kind = name.substr(0, comma);
    static const std::string_view kinds[] = {"Block", "Square", "Rectangle", "Circle", "Oval",
                                             "Diamond", "Triangle", "Pin", "Flag"};
    if (std::find(std::begin(kinds), std::end(kinds), kind) == std::end(kinds))
        return false;
    auto colour = SuffixColour(name);
    if (!colour)
        return false;
    Shape(p, kind, *colour);
    return true;
}

bool DrawNavaid(QPainter& p, std::string_view name)
{
    constexpr std::string_view prefix = "Navaid, ";
    if (!name.starts_with(prefix))
        return false;
    const std::string_view colours = name.substr(prefix.size());
    const size_t slash = colours.find('/');
    const QColor upper = NamedColour(colours.substr(0, slash));
    // Without a slash, find gives npos and substr takes the whole rest, so both halves share one
    // colour. "Navaid, Red" is red above and below, while "Navaid, Red/Green" is red over green.
    const QColor lower = slash == std::string_view::npos ? upper : NamedColour(colours.substr(slash + 1));
    Buoy(p, upper, lower);
    // Any name with this prefix counts as drawn, even when its colour names fall back to grey.
    return true;
}

} // namespace

QVector<QRgb> StripPalette()
{
    // These are the 16 colours defined above, in this order, with white first.
    return {kWhite.rgb(),  kBlack.rgb(),     kRed.rgb(),      kGreen.rgb(),     kBlue.rgb(),  kYellow.rgb(),
            kOrange.rgb(), kViolet.rgb(),    kDarkGrey.rgb(), kLightGrey.rgb(), kBrown.rgb(), kCyan.rgb(),
            kDarkGreen.rgb(), kSkin.rgb(), kNavy.rgb(),      kDarkRed.rgb()};
}

bool DrawSymbolPicture(QPainter& painter, std::string_view name)
{
    painter.save();
    // The clip keeps every picture inside its 16 × 16 cell, whatever its coordinates reach.
    painter.setClipRect(QRect(0, 0, 16, 16));
    bool drawn = true;
    const auto& pictures = Pictures();
    // The exact table is tried first, so a name like Flag never reaches the shape parser; the 9
    // characters skipped below are the length of "Contact, ".
    if (auto found = pictures.find(name); found != pictures.end())
        found->second(painter);
    else if (name.starts_with("Contact, "))
        Contact(painter, name.substr(9));
    else if (!DrawCharacter(painter, name) && !DrawColouredShape(painter, name) && !DrawNavaid(painter, name))
        drawn = false;
    // restore undoes the clip along with the pen, brush, font and transform that the picture set.
    painter.restore();
    return drawn;
}

void DrawCustomPicture(QPainter& painter)
{
    painter.save();
    QPen dashed(kDarkGrey, 1);
    dashed.setDashPattern({2, 2});
    painter.setPen(dashed);
    painter.setBrush(Qt::NoBrush);
    // A dashed grey frame on the cell's edge pixels, with a grey question mark centred inside.
    painter.drawRect(QRectF(0.5, 0.5, 15, 15));
    Text(painter, "?", kDarkGrey, 12, true);
    painter.restore();
}

std::string MissingGlyphs()
{
    // This uses the same family and options as the drawing, at 15 pixels regular weight.
    const QFontMetricsF metrics(Font(15, false));
    std::string missing;
    // The missing characters come back as UTF-8 text, and the string is empty when the font holds
    // them all.
    for (QChar ch : kAllGlyphs)
        if (!metrics.inFont(ch))
            missing += QString(ch).toStdString();
    return missing;
}

} // namespace tarnwick::symbols
