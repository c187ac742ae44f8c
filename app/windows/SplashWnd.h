// CSplashWnd: the picture shown at start-up (the program's icon, name and
// version, drawn by our own code), closing itself after a time.
#pragma once

#include <QImage>
#include <QSplashScreen>

class CSplashWnd : public QSplashScreen {
    Q_OBJECT
public:
    // The picture's size at scale 1 in pixels.
    static constexpr int kWidth = 360;
    static constexpr int kHeight = 200;
    // Above this many dots per inch the picture is drawn twice as large.
    static constexpr int kLargeDpi = 120;

    // Shows the picture for the milliseconds, centred on the primary screen
    // and above other windows; it deletes itself when it closes. Null when no
    // widget application runs.
    static CSplashWnd* Create(int scale, int milliseconds);
    // The scale for the screen's logical dots per inch: 2 above 120, else 1.
    static int ScaleForDpi(int dpi);
    // The picture at a scale (1 or 2).
    static QImage DrawPicture(int scale);

    int GetScale() const { return m_scale; }

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    CSplashWnd(const QPixmap& picture, int scale);

    int m_scale;
};
