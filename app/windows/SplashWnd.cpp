/*
 * Draws the start-up picture in code at scale 1 or 2. It shows the picture above other windows,
 * centred on the primary screen, and a single-shot timer closes it, after which it deletes itself.
 * Mouse presses are swallowed so the picture stays for its whole time.
 */
#include "app/windows/SplashWnd.h"

#include "app/shell/AppIcon.h"

#include <QApplication>
#include <QCoreApplication>
#include <QPainter>
#include <QScreen>
#include <QTimer>

namespace {

constexpr int kIconSide = 96;
constexpr int kMargin = 24;

} // namespace

CSplashWnd::CSplashWnd(const QPixmap& picture, int scale)
    : QSplashScreen(picture, Qt::WindowStaysOnTopHint), m_scale(scale)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("Splash"));
}

int CSplashWnd::ScaleForDpi(int dpi)
{
    // 144 dpi gives 2. Exactly 120 gives 1, since the test is strictly greater.
    return dpi > kLargeDpi ? 2 : 1;
}

QImage CSplashWnd::DrawPicture(int scale)
{
    // Any scale above 1 becomes 2 and any other becomes 1: a 3 is drawn at 2, and 0 or a negative
    // number at 1.
    scale = scale > 1 ? 2 : 1;
    QImage image(kWidth * scale, kHeight * scale, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // Everything after this is drawn in scale-1 coordinates, so positions and sizes are doubled on
    // a scale-2 image.
    painter.scale(scale, scale);
    QLinearGradient sky(0, 0, 0, kHeight);
    sky.setColorAt(0, QColor(0xF4, 0xF8, 0xFC));
    sky.setColorAt(1, QColor(0xD6, 0xE6, 0xF4));
    painter.fillRect(QRect(0, 0, kWidth, kHeight), sky);
    painter.setPen(QPen(QColor(0x1C, 0x4F, 0x8C), 2));
    painter.drawRect(QRectF(1, 1, kWidth - 2, kHeight - 2));

    // The icon is centred vertically, (200 - 96) / 2 = 52 from the top and 24 from the left.
    const QRect icon(kMargin, (kHeight - kIconSide) / 2, kIconSide, kIconSide);
    // The icon is rendered at its final pixel size (192 at scale 2) and drawn into a 96-unit
    // square, so it is not stretched.
    painter.drawImage(icon, tarnwick::DrawAppIcon(kIconSide * scale));

    // The icon's right() is 24 + 96 - 1 = 119, so the text starts at 143 and is 360 - 119 - 48 =
    // 193 wide, from 24 to 176 down.
    const QRect text(icon.right() + kMargin, kMargin, kWidth - icon.right() - 2 * kMargin, kHeight - 2 * kMargin);
    QFont name(QStringLiteral("DejaVu Sans"));
    name.setPixelSize(34);
    name.setBold(true);
    painter.setFont(name);
    painter.setPen(QColor(0x1C, 0x4F, 0x8C));
    painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Tarnwick"));
    QFont version(QStringLiteral("DejaVu Sans"));
    version.setPixelSize(13);
    painter.setFont(version);
    painter.setPen(QColor(0x30, 0x30, 0x30));
    // The same area with its top moved down by 56, so this line's vertical centre is 28 below the
    // name's.
    painter.drawText(text.adjusted(0, 56, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                     QStringLiteral("Version ") + QCoreApplication::applicationVersion());
    return image;
}

CSplashWnd* CSplashWnd::Create(int scale, int milliseconds)
{
    // Without a QApplication no widget can be made, so no splash is shown.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return nullptr;
    QPixmap picture = QPixmap::fromImage(DrawPicture(scale));
    auto* splash = new CSplashWnd(picture, scale);
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame(QPoint(), picture.size());
        frame.moveCenter(screen->geometry().center());
        splash->move(frame.topLeft());
    }
    splash->show();
    // The timer is bound to the splash, so it does not fire after the splash is gone. Closing
    // deletes the splash through WA_DeleteOnClose.
    QTimer::singleShot(milliseconds, splash, &QWidget::close);
    return splash;
}

void CSplashWnd::mousePressEvent(QMouseEvent*)
{
    // A click does not end it early: it goes with its time, as designed.
}
