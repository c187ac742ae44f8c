// The description popup: measuring, placing beside the cursor and painting.
#include "foundation/PopupWnd.h"

#include "foundation/QtText.h"
#include "foundation/Utilities.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace {

// Measuring and painting use the same flags, so the measured rectangle matches the painted text.
constexpr int kTextFlags = Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop;
// A height no popup text reaches, for measuring.
constexpr int kTallest = 1 << 20;

} // namespace

CPopupWnd::CPopupWnd() : QWidget(nullptr)
{
    // paintEvent fills its whole rectangle, so Qt need not erase the background before painting.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Clicks and the wheel go to the window under it, as if it were not there.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

CPopupWnd::~CPopupWnd() = default;

// Without a parent this returns false and changes nothing. Otherwise the popup gets an empty
// geometry and stays hidden until ShowAt.
bool CPopupWnd::Create(QWidget* parent, int id)
{
    if (!parent)
        return false;
    setParent(parent);
    setObjectName(QStringLiteral("Popup%1").arg(id));
    setGeometry(QRect());
    hide();
    return true;
}

void CPopupWnd::SetMaximumSize(int width, int height)
{
    m_maxWidth = width;
    m_maxHeight = height;
}

void CPopupWnd::SetTextFont(const QFont* font)
{
    if (font)
        m_font = *font;
    else
        m_font.reset();
}

QFont CPopupWnd::TextFont() const
{
    return m_font ? *m_font : font();
}

QSize CPopupWnd::MeasureText() const
{
    const QFontMetrics metrics(TextFont());
    // The width is kept at 1 or more so wrapping always has a width to work in.
    const QRect measured = metrics.boundingRect(QRect(0, 0, std::max(m_maxWidth, 1), kTallest), kTextFlags,
                                                tarnwick::ToQString(m_text));
    int width = measured.width();
    if (m_showIcon)
        width += kIconSize;
    // The height is capped at m_maxHeight, which starts at 0; until SetMaximumSize is called, the
    // popup's height is 0.
    return QSize(width, std::min(m_maxHeight, measured.height()));
}

QRect CPopupWnd::PlaceFor(int x, int y, QSize cursorExtent) const
{
    const QSize size = MeasureText();
    // The popup starts below and to the right of the cursor's extent: at (100, 50) with a 32×32
    // cursor it begins at (132, 82).
    QRect rect(QPoint(x + cursorExtent.width(), y + cursorExtent.height()), size);
    const QWidget* parent = parentWidget();
    if (!parent)
        return rect;
    const QRect client = parent->rect();
    // right()+1 is the exclusive right edge. With a client 800 wide the edge is placed at 792, so
    // right() becomes 791. The left and top edges are not held inside, so a popup wider or taller
    // than the area can start at a negative position.
    if (rect.right() + 1 > client.width() - kRightMargin)
        rect.moveRight(client.width() - kRightMargin - 1);
    if (rect.bottom() + 1 > client.height() - kBottomMargin)
        rect.moveBottom(client.height() - kBottomMargin - 1);
    return rect;
}

void CPopupWnd::ShowAt(int x, int y)
{
    int cursorWidth = 0;
    int cursorHeight = 0;
    GetCursorExtent(cursorWidth, cursorHeight);
    const QRect rect = PlaceFor(x, y, QSize(cursorWidth, cursorHeight));
    // When the popup is shown and the place has not changed, nothing is done, not even a repaint.
    if (m_shown && rect == m_lastRect)
        return;
    if (!m_shown) {
        setGeometry(rect);
        raise();
        show();
    } else {
        // Moved where it is, shown or hidden for the moment.
        setGeometry(rect);
    }
    update();
    m_lastRect = rect;
    m_shown = true;
}

void CPopupWnd::Hide()
{
    hide();
    m_shown = false;
}

void CPopupWnd::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), m_background);
    painter.setFont(TextFont());
    painter.setPen(Qt::black);
    QRect text = rect();
    // When the icon is shown, the text starts to the right of it, and the icon is then painted
    // into the top-left square.
    if (m_showIcon)
        text.setLeft(kIconSize);
    painter.drawText(text, kTextFlags, tarnwick::ToQString(m_text));
    if (m_showIcon)
        painter.drawImage(QRect(0, 0, kIconSize, kIconSize), tarnwick::DrawPhotoMark(kIconSize));
}

namespace tarnwick {

QImage DrawPhotoMark(int side)
{
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // The mark is drawn on a 16-unit grid scaled by s, so a side of 16 gives s = 1. The pen is
    // never thinner than one pixel.
    const double s = side / 16.0;
    // The body, the finder on top and the lens.
    QPainterPath body;
    body.addRoundedRect(QRectF(1 * s, 4 * s, 14 * s, 10 * s), 2 * s, 2 * s);
    body.addRect(QRectF(5 * s, 2 * s, 6 * s, 3 * s));
    painter.setPen(QPen(QColor(40, 40, 40), std::max(1.0, s)));
    painter.setBrush(QColor(90, 90, 90));
    // simplified() merges the finder and the body into one outline, so the line where they overlap
    // is not stroked.
    painter.drawPath(body.simplified());
    painter.setBrush(QColor(150, 200, 240));
    painter.drawEllipse(QPointF(8 * s, 9 * s), 3.5 * s, 3.5 * s);
    return image;
}

} // namespace tarnwick
