// The symbol strip as committed (resources/GarminSymbols.png) and as the
// program reads it from its resources: size, colours, and one inked picture
// for every symbol, reached from its code and leading back to it.
#include "editing/GarminSymbolStrip.h"
#include "geodata/features/GarminSymbols.h"

#include <QImage>
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <vector>

namespace garmin_symbol_strip_test {

namespace {

// One picture per icon index from 0 through kCustomSymbolIcon; the last one is shared by the
// custom symbols.
constexpr int kPictures = kCustomSymbolIcon + 1;

QImage CommittedStrip()
{
    // Reads the PNG from the source tree, not from the resources, so the file can be checked
    // against what the program loads.
    return QImage(QStringLiteral(TARNWICK_SOURCE_DIR "/resources/GarminSymbols.png"));
}

QImage Picture(const QImage& strip, int icon)
{
    // Icon n is the square starting at x = n * kSymbolPictureSize on the strip's single row.
    return strip.copy(icon * tarnwick::kSymbolPictureSize, 0, tarnwick::kSymbolPictureSize,
                      tarnwick::kSymbolPictureSize);
}

int InkedPixels(const QImage& picture)
{
    // Counts every pixel that is not pure white.
    int inked = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            inked += picture.pixel(x, y) != qRgb(255, 255, 255);
    return inked;
}

TEST(GarminSymbolStrip, Is222PicturesOf16By16InAtMost16ColoursOnWhite)
{
    const QImage file = CommittedStrip();
    ASSERT_FALSE(file.isNull());
    EXPECT_EQ(file.size(), QSize(3552, 16));
    // 3552 equals kPictures * 16, one 16-pixel column per picture.
    EXPECT_EQ(file.width(), kPictures * 16);
    std::set<QRgb> colours;
    for (int y = 0; y < file.height(); ++y)
        for (int x = 0; x < file.width(); ++x)
            colours.insert(file.pixel(x, y));
    EXPECT_LE(colours.size(), 16u);
    EXPECT_TRUE(colours.count(qRgb(255, 255, 255)));
    // The palette size only applies to indexed or mono files; other formats are checked by the
    // distinct-colour count above.
    if (file.format() == QImage::Format_Indexed8 || file.format() == QImage::Format_Mono)
        EXPECT_LE(file.colorCount(), 16);
}

TEST(GarminSymbolStrip, TheProgramReadsTheCommittedStrip)
{
    const QImage& strip = tarnwick::GarminSymbolStrip();
    // The file is converted to RGB32 before being compared with the program's strip.
    const QImage file = CommittedStrip().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(strip.size(), file.size());
    EXPECT_EQ(strip, file);
}

TEST(GarminSymbolStrip, EveryCodeLeadsToItsRowAndAnInkedPictureAndBack)
{
    const QImage& strip = tarnwick::GarminSymbolStrip();
    // Maps each icon to the rows that use it, to check coverage and sharing once all symbols are
    // seen.
    std::map<int, std::vector<int>> rowsOfPicture;
    const auto symbols = GarminSymbols();
    for (int row = 0; row < kGarminSymbolCount; ++row) {
        const GarminSymbol& symbol = symbols[static_cast<size_t>(row)];
        SCOPED_TRACE(symbol.name);
        EXPECT_EQ(GarminSymbolIndexFromCode(symbol.code), row);
        ASSERT_GE(symbol.icon, 0);
        ASSERT_LT(symbol.icon, kPictures);
        // At least 12 non-white pixels per picture rules out a blank or almost blank square.
        EXPECT_GE(InkedPixels(Picture(strip, symbol.icon)), 12);
        rowsOfPicture[symbol.icon].push_back(row);
    }
    ASSERT_EQ(rowsOfPicture.size(), size_t(kPictures)) << "every picture of the strip is some symbol's";
    for (int icon = 0; icon < kCustomSymbolIcon; ++icon)
        EXPECT_EQ(rowsOfPicture[icon].size(), 1u) << "picture " << icon;
    const std::vector<int>& custom = rowsOfPicture[kCustomSymbolIcon];
    // The 24 custom symbols share the last picture and appear in table order as "Custom 1" to
    // "Custom 24".
    ASSERT_EQ(custom.size(), 24u);
    for (size_t i = 0; i < custom.size(); ++i)
        EXPECT_EQ(std::string(symbols[static_cast<size_t>(custom[i])].name), "Custom " + std::to_string(i + 1));
}

TEST(GarminSymbolStrip, NoTwoPicturesAreAlike)
{
    const QImage& strip = tarnwick::GarminSymbolStrip();
    std::vector<QImage> pictures;
    for (int icon = 0; icon < kPictures; ++icon)
        pictures.push_back(Picture(strip, icon));
    // Compares every pair once, with b always after a.
    for (int a = 0; a < kPictures; ++a)
        for (int b = a + 1; b < kPictures; ++b)
            EXPECT_NE(pictures[static_cast<size_t>(a)], pictures[static_cast<size_t>(b)])
                << "pictures " << a << " and " << b;
}

} // namespace

} // namespace garmin_symbol_strip_test
