// The distance display: sized to its one line of text, at the top centre of its parent.
#include "foundation/DistanceWnd.h"

#include "foundation/QtText.h"

#include <QPainter>

CDistanceWnd::CDistanceWnd() : QWidget(nullptr)
{
    // paintEvent fills every pixel, so Qt need not clear the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Mouse events pass through to the map beneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

CDistanceWnd::~CDistanceWnd() = default;

bool CDistanceWnd::Create(QWidget* parent, int id)
{
    if (!parent)
        return false;
    setParent(parent);
    setObjectName(QStringLiteral("Distance%1").arg(id));
    // An empty rectangle, hidden, until ShowText sizes it.
    setGeometry(QRect());
    hide();
    return true;
}

void CDistanceWnd::SetTextFont(const QFont* font)
{
    if (font)
        m_font = *font;
    else
        m_font.reset();
}

QFont CDistanceWnd::TextFont() const
{
    return m_font ? *m_font : font();
}

QRect CDistanceWnd::PlaceForText() const
{
    const QFontMetrics metrics(TextFont());
    const QRect measured = metrics.boundingRect(QRect(0, 0, 1 << 20, 1 << 20), Qt::AlignLeft | Qt::AlignTop,
                                                tarnwick::ToQString(m_text));
    // kPadding equals kFrame on both sides, so the inner area matches the text: 100 by 14 pixels
    // give 108 by 22, and a parent 500 wide puts it at x = 250 - 54 = 196.
    const QSize size(measured.width() + kPadding, measured.height() + kPadding);
    const int parentWidth = parentWidget() ? parentWidget()->width() : size.width();
    return QRect(QPoint(parentWidth / 2 - size.width() / 2, 0), size);
}

void CDistanceWnd::ShowText()
{
    const QRect rect = PlaceForText();
    // The geometry is reset only on a first showing or when the text's size or the parent's width
    // moved it; update still repaints a new text of the same size.
    if (!m_shown || rect != m_lastRect) {
        setGeometry(rect);
        m_lastRect = rect;
        m_shown = true;
    }
    raise();
    show();
    update();
}

void CDistanceWnd::Hide()
{
    hide();
    m_shown = false;
}

void CDistanceWnd::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), m_frame);
    const QRect inner = rect().adjusted(kFrame, kFrame, -kFrame, -kFrame);
    painter.fillRect(inner, m_background);
    painter.setFont(TextFont());
    painter.setPen(Qt::black);
    painter.drawText(inner, Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, tarnwick::ToQString(m_text));
}
