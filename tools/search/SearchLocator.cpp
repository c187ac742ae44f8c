// The locator: picture, etched frame and the dot of the chosen place.
#include "tools/search/SearchLocator.h"

#include "foundation/Utilities.h"
#include "geodata/coords/Projections.h"
#include "geodata/geometry/GeoPoint.h"

#include <qdrawutil.h>
#include <QPainter>
#include <QStyle>

namespace tarnwick {

SearchLocator::SearchLocator(QWidget* parent) : QWidget(parent)
{
    // paintEvent covers every pixel with the picture or the window colour, so Qt need not clear
    // the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void SearchLocator::SetMap(const QImage& picture)
{
    // The stretch uses the size at this call, so a later resize does not rescale; with no picture
    // or no size, paintEvent fills with the window colour instead.
    if (picture.isNull() || width() <= 0 || height() <= 0) {
        m_map = QImage();
    } else {
        m_map = picture.scaled(size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                    .convertToFormat(QImage::Format_RGB32);
    }
    update();
}

QPoint SearchLocator::PixelOf(double nzmgEast, double nzmgNorth, QSize size)
{
    // Worked numbers: east 2500000 gives (2500000 − 1980000) / 1040000 = 0.5 of the width, and
    // north 6050000 gives (6800000 − 6050000) / 1500000 = 0.5 of the height, so a 200 by 300
    // widget puts the dot at (100, 150); y grows southward.
    double x = (nzmgEast - kWest) / kWidth * size.width();
    double y = (kNorth - nzmgNorth) / kHeight * size.height();
    return QPoint(static_cast<int>(x), static_cast<int>(y));
}

int SearchLocator::DotRadius() const
{
    return DotRadius(this);
}

int SearchLocator::DotRadius(const QWidget* widget)
{
    // E.g. a large icon size of 32 gives radius 4, and SetPlace's inclusive rectangle spans 9
    // pixels.
    return widget->style()->pixelMetric(QStyle::PM_LargeIconSize, nullptr, widget) / 8;
}

void SearchLocator::SetPlace(int north, int east, int gridKind)
{
    CGeoPoint place;
    // The place is first read in the map's grid and then converted to NZMG; if either step fails,
    // the old dot is cleared.
    if (!place.SetFromGrid(east, north, 0, 0.0, gridKind) || !place.EnsureGrid(csNZMG)) {
        MoveDot(std::nullopt);
        return;
    }
    QPoint centre = PixelOf(place.east, place.north, size());
    int r = DotRadius();
    MoveDot(QRect(QPoint(centre.x() - r, centre.y() - r), QPoint(centre.x() + r, centre.y() + r)));
}

void SearchLocator::ClearDot()
{
    MoveDot(std::nullopt);
}

void SearchLocator::MoveDot(std::optional<QRect> dot)
{
    // The pen reaches a pixel beyond the rectangle on each side.
    if (m_dot)
        update(m_dot->adjusted(-2, -2, 2, 2));
    m_dot = dot;
    if (m_dot) {
        update(m_dot->adjusted(-2, -2, 2, 2));
        repaint(m_dot->adjusted(-2, -2, 2, 2));
    }
}

void SearchLocator::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (!m_map.isNull())
        painter.drawImage(0, 0, m_map);
    else
        painter.fillRect(rect(), palette().window());
    // The frame is drawn over the picture and the dot last, so the dot stays visible on the frame.
    qDrawShadeRect(&painter, rect(), palette(), true, 1, 0);
    if (m_dot) {
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(QColor(255, 0, 0), 2));
        painter.setBrush(QColor(255, 0, 0));
        painter.drawEllipse(*m_dot);
    }
}

QImage LoadLocatorMap()
{
    // A missing file yields a null image, which SetMap treats as no map.
    return QImage(QString::fromStdString(GetProgramFolder() + "/" + SearchLocator::kFileName));
}

} // namespace tarnwick
