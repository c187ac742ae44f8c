// CPopupWnd: the small text window that floats over a window beside the mouse
// cursor (a feature's description over the map, a point's over a graph). Its
// owner sets the text, the limits and the font before each ShowAt.
#pragma once

#include "foundation/StringX.h"

#include <QColor>
#include <QFont>
#include <QRect>
#include <QWidget>

#include <optional>

class CPopupWnd : public QWidget {
    Q_OBJECT
public:
    // The side of the photo mark drawn at the top left.
    static constexpr int kIconSize = 16;
    // How close the popup may come to its parent's right and bottom edges.
    static constexpr int kRightMargin = 8;
    static constexpr int kBottomMargin = 4;

    CPopupWnd();
    ~CPopupWnd() override;

    // Makes it a hidden child of the parent with the id as its name.
    bool Create(QWidget* parent, int id);
    bool IsCreated() const { return parentWidget() != nullptr; }

    void SetText(const CStringX& text) { m_text = text; }
    const CStringX& GetText() const { return m_text; }
    void SetBackgroundColour(QColor colour) { m_background = colour; }
    // The limits of the text's rectangle (the text wraps within the width).
    void SetMaximumSize(int width, int height);
    // No font: the widget's own.
    void SetTextFont(const QFont* font);
    void SetShowIcon(bool show) { m_showIcon = show; }

    // Places it beside the cursor at (x, y) of the parent's client area,
    // inside that area, and shows it. Hidden by the owner without Hide (a
    // scroll hides it for a moment), it stays hidden when asked for the same
    // place again, and a move to another place keeps it hidden.
    void ShowAt(int x, int y);
    // Hides it and clears its shown flag.
    void Hide();
    bool IsShown() const { return m_shown; }
    QRect GetLastRect() const { return m_lastRect; }

    // The rectangle ShowAt takes for a point, with the cursor's extent given.
    QRect PlaceFor(int x, int y, QSize cursorExtent) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QFont TextFont() const;
    QSize MeasureText() const;

    CStringX m_text;
    QColor m_background{255, 255, 255};
    int m_maxWidth = 0;
    int m_maxHeight = 0;
    std::optional<QFont> m_font;
    bool m_showIcon = false;
    bool m_shown = false;
    QRect m_lastRect;
};

namespace tarnwick {
// The photo mark: a small camera, side × side pixels.
QImage DrawPhotoMark(int side);
} // namespace tarnwick
