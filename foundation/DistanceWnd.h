// CDistanceWnd: the framed text at the top of the map that shows the length
// measured or drawn, a leg and its bearing, or the speed of a live track.
#pragma once

#include "foundation/StringX.h"

#include <QColor>
#include <QFont>
#include <QRect>
#include <QWidget>

#include <optional>

class CDistanceWnd : public QWidget {
    Q_OBJECT
public:
    // The frame's width, and what the text's rectangle grows by on each axis.
    static constexpr int kFrame = 4;
    static constexpr int kPadding = 8;

    CDistanceWnd();
    ~CDistanceWnd() override;

    // Makes it a hidden child of the parent with the id as its name.
    bool Create(QWidget* parent, int id);
    bool IsCreated() const { return parentWidget() != nullptr; }

    void SetText(const CStringX& text) { m_text = text; }
    const CStringX& GetText() const { return m_text; }
    // No font: the widget's own.
    void SetTextFont(const QFont* font);
    void SetBackgroundColour(QColor colour) { m_background = colour; }
    void SetFrameColour(QColor colour) { m_frame = colour; }

    // Sizes it to the text, centres it at the top of the parent and shows it,
    // also when the owner hid it for a moment.
    void ShowText();
    // Hides it and clears its shown flag.
    void Hide();
    bool IsShown() const { return m_shown; }
    QRect GetLastRect() const { return m_lastRect; }
    // Where ShowText puts it.
    QRect PlaceForText() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QFont TextFont() const;

    CStringX m_text;
    QColor m_background{255, 255, 255};
    QColor m_frame{0, 0, 255};
    std::optional<QFont> m_font;
    bool m_shown = false;
    QRect m_lastRect;
};
