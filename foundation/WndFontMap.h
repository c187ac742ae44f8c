// CWndFontMap: the fonts the program gave its windows (the main window's
// interface font, copied into dialogs), each remembered with the logical font
// it was made from, so it can be stored and handed on.
#pragma once

#include "foundation/LogFont.h"

#include <QFont>
#include <QObject>
#include <memory>
#include <optional>
#include <unordered_map>

class QWidget;

class CWndFontMap {
public:
    CWndFontMap() = default;
    ~CWndFontMap();
    CWndFontMap(const CWndFontMap&) = delete;
    CWndFontMap& operator=(const CWndFontMap&) = delete;

    // Gives the window and every window inside it the font and remembers it for
    // each; with no font, forgets them and lets them take their parent's font.
    void Apply(QWidget* window, const LogFont* font);
    const QFont* Find(const QWidget* window) const;
    const LogFont* FindLogFont(const QWidget* window) const;
    // The font the last Apply used (none when it forgot the fonts).
    const LogFont* GetPending() const { return m_pending ? &*m_pending : nullptr; }
    void RemoveAll();
    int GetCount() const { return static_cast<int>(m_fonts.size()); }

private:
    struct Entry {
        LogFont logFont;
        QFont font;
    };
    void ApplyOne(QWidget* window);

    std::unordered_map<const QWidget*, Entry> m_fonts;
    std::optional<LogFont> m_pending;
    // Owns the connections that drop a window's entry when the window goes.
    std::unique_ptr<QObject> m_watcher = std::make_unique<QObject>();
};

namespace tarnwick {
// Pixel sizes beyond this are damage, not fonts: a font is made no larger.
inline constexpr int kLargestFontPixels = 4096;
// The Qt font for a logical font: a negative height is the character height in
// pixels, a positive one the cell height; a zero height or weight keeps the default.
QFont FontFromLogFont(const LogFont& font);
// The logical font of a Qt font chosen by the user: the character height in
// pixels as a negative height (from the point size at the given resolution when
// the font has no pixel size), weight, style and face name (cut to 31 bytes).
LogFont LogFontFromFont(const QFont& font, int logicalDpiY);
// The pixel (character) size at which the font's cell, its ascent and descent
// together, is the given height.
int PixelSizeForCellHeight(const QFont& font, int cellHeight);
} // namespace tarnwick
