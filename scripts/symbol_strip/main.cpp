// tarnwick_symbol_strip: draws the Garmin symbol strip, 222 pictures of
// 16 x 16 side by side in 16 colours on white, each at the picture index the
// symbol table gives its rows, and optionally an enlarged sheet with the
// names for a person to look at. scripts/make_symbol_strip.sh runs it.
//
//   tarnwick_symbol_strip STRIP.png [SHEET.png]
#include "SymbolPictures.h"

#include "geodata/features/GarminSymbols.h"

#include <QFontInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace tarnwick::symbols;

// The strip holds picture indices 0 through kCustomSymbolIcon, so the Custom picture takes its
// last cell and the strip is kPictureCount × 16 pixels wide.
constexpr int kPictureCount = kCustomSymbolIcon + 1;
constexpr int kSize = 16;

// Each pixel becomes the nearest of the palette's colours (no dithering:
// smoothed edges take a neighbouring colour of the palette).
QImage ToPalette(const QImage& image, const QVector<QRgb>& palette)
{
    // Each pixel of the result stores an index into the colour table rather than a colour, so the
    // saved PNG holds only the palette's colours.
    QImage indexed(image.size(), QImage::Format_Indexed8);
    indexed.setColorTable(palette);
    for (int y = 0; y < image.height(); ++y) {
        // Reading each row as QRgb values needs a 32-bit-per-pixel source, such as the
        // Format_RGB32 image that DrawStrip makes.
        const auto* source = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        uchar* target = indexed.scanLine(y);
        for (int x = 0; x < image.width(); ++x) {
            int best = 0;
            // Starting at the largest int lets the first palette entry always win the first
            // comparison.
            int bestDistance = INT32_MAX;
            for (int i = 0; i < palette.size(); ++i) {
                const int dr = qRed(source[x]) - qRed(palette[i]);
                const int dg = qGreen(source[x]) - qGreen(palette[i]);
                const int db = qBlue(source[x]) - qBlue(palette[i]);
                // The squared differences are weighted green 4, red 3 and blue 2. For example,
                // grey (128, 128, 128) is 9 × 127² = 145161 from white and 9 × 128² = 147456 from
                // black, so it becomes white. The largest sum, 9 × 255², fits easily in an int.
                const int distance = 3 * dr * dr + 4 * dg * dg + 2 * db * db;
                // The comparison is strict, so on a tie the earlier palette entry is kept.
                if (distance < bestDistance) {
                    bestDistance = distance;
                    best = i;
                }
            }
            target[x] = static_cast<uchar>(best);
        }
    }
    return indexed;
}

// The names each picture stands for, in table order.
std::map<int, std::vector<std::string>> NamesByPicture()
{
    // std::map keeps the pictures in index order, and push_back keeps each picture's names in the
    // order the table gives its rows.
    std::map<int, std::vector<std::string>> names;
    for (const GarminSymbol& symbol : GarminSymbols())
        names[symbol.icon].push_back(symbol.name);
    return names;
}

bool DrawStrip(QImage& strip)
{
    strip = QImage(kPictureCount * kSize, kSize, QImage::Format_RGB32);
    // A cell whose index no symbol uses stays plain white.
    strip.fill(Qt::white);
    QPainter painter(&strip);
    // Smoothed edges give in-between colours, which ToPalette later snaps to the nearest palette
    // entry.
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    bool complete = true;
    for (const auto& [icon, names] : NamesByPicture()) {
        // Saving and restoring the painter keeps each cell's translation from adding to the next
        // one's.
        painter.save();
        painter.translate(icon * kSize, 0);
        // The Custom picture is drawn once, however many rows name it.
        if (icon == kCustomSymbolIcon) {
            DrawCustomPicture(painter);
        } else if (names.size() != 1 || !DrawSymbolPicture(painter, names.front())) {
            std::fprintf(stderr, "tarnwick_symbol_strip: no picture for %s (picture %d)\n", names.front().c_str(),
                         icon);
            complete = false;
        }
        painter.restore();
    }
    return complete;
}

// Eight pictures a row, each four times its size beside its real size, with
// its index and name.
QImage DrawSheet(const QImage& strip)
{
    constexpr int columns = 8;
    constexpr int cellWidth = 250;
    constexpr int cellHeight = 76;
    // The row count rounds up, so a partly filled last row still gets room; for example, 9
    // pictures give (9 + 7) / 8 = 2 rows.
    const int rows = (kPictureCount + columns - 1) / columns;
    QImage sheet(columns * cellWidth, rows * cellHeight, QImage::Format_RGB32);
    sheet.fill(Qt::white);
    QPainter painter(&sheet);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(12);
    painter.setFont(font);
    const auto names = NamesByPicture();
    for (int icon = 0; icon < kPictureCount; ++icon) {
        const QPoint origin((icon % columns) * cellWidth, (icon / columns) * cellHeight);
        const QImage picture = strip.copy(icon * kSize, 0, kSize, kSize);
        painter.setPen(QColor(220, 220, 220));
        // The 65 × 65 outline frames the 64 × 64 image drawn one pixel inside it, which is the
        // 16-pixel picture enlarged four times.
        painter.drawRect(QRect(origin + QPoint(4, 4), QSize(65, 65)));
        painter.drawImage(QRect(origin + QPoint(5, 5), QSize(64, 64)), picture);
        painter.drawImage(origin + QPoint(76, 8), picture);
        painter.setPen(Qt::black);
        // Calling at() throws when an index in the range has no row in the symbol table.
        const auto& list = names.at(icon);
        // A picture shared by several rows is labelled with its index, its first name, " .. " and
        // its last name.
        QString label = QString::number(icon) + QStringLiteral(": ") + QString::fromUtf8(list.front().c_str());
        if (list.size() > 1)
            label += QStringLiteral(" .. ") + QString::fromUtf8(list.back().c_str());
        painter.drawText(QRect(origin + QPoint(76, 28), QSize(cellWidth - 80, cellHeight - 30)),
                         Qt::TextWordWrap, label);
    }
    return sheet;
}

} // namespace

int main(int argc, char** argv)
{
    // The program exits with 2 for wrong usage and with 1 for every other failure.
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: tarnwick_symbol_strip STRIP.png [SHEET.png]\n");
        return 2;
    }
    // The last argument 0 keeps a platform the caller already set; the offscreen default lets the
    // program draw without a display. This must come before QGuiApplication is built.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QGuiApplication application(argc, argv);

    // QFontInfo reports the family actually matched, which differs from the one asked for when the
    // font was substituted.
    const QFontInfo font(QFont(QStringLiteral("DejaVu Sans")));
    if (font.family() != QStringLiteral("DejaVu Sans")) {
        std::fprintf(stderr, "tarnwick_symbol_strip: DejaVu Sans is not installed (fonts-dejavu-core)\n");
        return 1;
    }
    if (std::string missing = MissingGlyphs(); !missing.empty()) {
        std::fprintf(stderr, "tarnwick_symbol_strip: DejaVu Sans lacks %s\n", missing.c_str());
        return 1;
    }
    QImage strip;
    // DrawStrip has already named each missing picture, and no file is written.
    if (!DrawStrip(strip))
        return 1;
    const QImage indexed = ToPalette(strip, StripPalette());
    if (!indexed.save(QString::fromLocal8Bit(argv[1]), "PNG")) {
        std::fprintf(stderr, "tarnwick_symbol_strip: cannot write %s\n", argv[1]);
        return 1;
    }
    // The sheet is drawn from the palette image, so it shows the colours as saved rather than the
    // smoothed ones. The sheet is only made when a second path is given.
    if (argc == 3 && !DrawSheet(indexed.convertToFormat(QImage::Format_RGB32)).save(QString::fromLocal8Bit(argv[2]))) {
        std::fprintf(stderr, "tarnwick_symbol_strip: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
