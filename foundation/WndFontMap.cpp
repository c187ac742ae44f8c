/*
 * Converts between the stored logical-font record and Qt fonts, and keeps a map from widgets to
 * the font each was given. Apply takes the font as pending and passes it to the window and each of
 * its children through ApplyOne. ApplyOne replaces or drops a widget's entry and, the first time
 * it stores one, watches that widget's destruction so the entry leaves the map with it. RemoveAll
 * clears the entries and replaces the watcher object, which drops those connections.
 */
#include "foundation/WndFontMap.h"

#include "foundation/StringX.h"

#include <QFontMetricsF>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace tarnwick {

QFont FontFromLogFont(const LogFont& logFont)
{
    QFont font;
    size_t faceLength = strnlen(logFont.faceName, sizeof logFont.faceName);
    if (faceLength > 0)
        font.setFamily(QString::fromUtf8(logFont.faceName, static_cast<qsizetype>(faceLength)));
    if (logFont.weight > 0)
        font.setWeight(static_cast<QFont::Weight>(std::clamp(logFont.weight, 1, 1000)));
    font.setItalic(logFont.italic != 0);
    font.setUnderline(logFont.underline != 0);
    font.setStrikeOut(logFont.strikeOut != 0);
    if (logFont.height != 0) {
        int height = static_cast<int>(
            std::min<int64_t>(std::llabs(static_cast<int64_t>(logFont.height)), kLargestFontPixels));
        // A positive height is a cell height (ascent plus descent) and is converted to a pixel
        // size; a negative one is the pixel size itself. Both are capped at kLargestFontPixels.
        font.setPixelSize(logFont.height > 0 ? PixelSizeForCellHeight(font, height) : height);
    }
    return font;
}

LogFont LogFontFromFont(const QFont& font, int logicalDpiY)
{
    LogFont logFont;
    int pixels = font.pixelSize();
    if (pixels <= 0 && font.pointSizeF() > 0)
        pixels = static_cast<int>(std::lround(font.pointSizeF() * logicalDpiY / 72.0));
    // Stored negative, so that FontFromLogFont reads it back as a pixel size; a font with neither
    // a pixel size nor a point size stores -1.
    logFont.height = -std::max(pixels, 1);
    logFont.weight = std::clamp(static_cast<int>(font.weight()), 1, 1000);
    logFont.italic = font.italic() ? 1 : 0;
    logFont.underline = font.underline() ? 1 : 0;
    logFont.strikeOut = font.strikeOut() ? 1 : 0;
    std::string face = font.family().toStdString();
    // Cut at a whole UTF-8 character, and at most one byte short of the field.
    size_t length = Utf8PrefixLength(face, sizeof logFont.faceName - 1);
    std::memcpy(logFont.faceName, face.data(), length);
    return logFont;
}

int PixelSizeForCellHeight(const QFont& font, int cellHeight)
{
    // Measured on a large size, where the rounding of the font's metrics is negligible.
    constexpr int kProbe = 1000;
    QFont probe(font);
    probe.setPixelSize(kProbe);
    QFontMetricsF metrics(probe);
    double cell = metrics.ascent() + metrics.descent();
    if (cellHeight <= 0 || cell <= 0)
        return cellHeight;
    // Example: if ascent plus descent at the probe size is 1200, a cell height of 12 gives
    // round(12 * 1000 / 1200) = 10 pixels.
    return std::max(1, static_cast<int>(std::lround(cellHeight * kProbe / cell)));
}

} // namespace tarnwick

CWndFontMap::~CWndFontMap()
{
    RemoveAll();
}

void CWndFontMap::Apply(QWidget* window, const LogFont* font)
{
    if (!window)
        return;
    if (font)
        m_pending = *font;
    else
        m_pending.reset();
    ApplyOne(window);
    for (QWidget* child : window->findChildren<QWidget*>())
        ApplyOne(child);
}

void CWndFontMap::ApplyOne(QWidget* window)
{
    auto found = m_fonts.find(window);
    bool known = found != m_fonts.end();
    // The old entry goes first, so a pending font replaces it and no pending font removes it. A
    // widget that had no entry and gets no font is left untouched.
    if (known)
        m_fonts.erase(found);
    if (!m_pending) {
        if (known)
            window->setFont(QFont());
        return;
    }
    Entry entry{*m_pending, tarnwick::FontFromLogFont(*m_pending)};
    window->setFont(entry.font);
    // Only a widget new to the map gets a destroyed connection; a known widget keeps the one it
    // got before, so connections never double.
    if (!known)
        QObject::connect(window, &QObject::destroyed, m_watcher.get(),
                         [this, window] { m_fonts.erase(window); });
    m_fonts.emplace(window, std::move(entry));
}

const QFont* CWndFontMap::Find(const QWidget* window) const
{
    auto found = m_fonts.find(window);
    return found == m_fonts.end() ? nullptr : &found->second.font;
}

const LogFont* CWndFontMap::FindLogFont(const QWidget* window) const
{
    auto found = m_fonts.find(window);
    return found == m_fonts.end() ? nullptr : &found->second.logFont;
}

void CWndFontMap::RemoveAll()
{
    m_fonts.clear();
    m_pending.reset();
    // Drops the destroyed-window connections with the entries they guard.
    m_watcher = std::make_unique<QObject>();
}
