/*
 * Keeps the country picture twice: the original, and a copy stretched to the window's size as
 * RGB32, which paint events copy area by area. The marker rectangle comes from the last NZMG place
 * through SearchLocator. A resize rescales the picture and recomputes the marker, so both follow
 * the window. The red dot is drawn once into a cached image padded by the pen's reach and reused
 * until a move changes its size. Clicks are turned back into NZMG north and east and sent out
 * through positionChosen.
 */
#include "app/windows/OverviewDialog.h"

#include "foundation/WinAppX.h"
#include "tools/search/SearchLocator.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

#include <cmath>

using tarnwick::SearchLocator;

namespace {

// The window's first size: the picture's box at about 1:5,000,000.
constexpr int kOverviewFirstWidth = 208;
constexpr int kFirstHeight = 300;

} // namespace

COverviewDialog::COverviewDialog(QWidget* parent) : CDialogFX(kTemplateId, parent)
{
    setWindowTitle(QStringLiteral("Overview"));
    setAttribute(Qt::WA_DeleteOnClose);
    // Qt does not erase the background first. paintEvent covers the whole exposed area itself,
    // with the scaled picture or with white.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setSizeGripEnabled(true);
    resize(kOverviewFirstWidth, kFirstHeight);
}

COverviewDialog::~COverviewDialog() = default;

bool COverviewDialog::OnInitDialog()
{
    if (CWinAppX* app = CWinAppX::GetApp())
        app->RestoreDialogPosition(kPositionRecord, this);
    return CDialogFX::OnInitDialog();
}

void COverviewDialog::SaveSettings()
{
    if (CWinAppX* app = CWinAppX::GetApp())
        app->SaveDialogPosition(kPositionRecord, this);
}

void COverviewDialog::SetMap(const QImage& picture)
{
    m_map = picture;
    m_scaled = QImage();
    // While the window has no area, nothing is scaled. m_scaled stays null and the window paints
    // white.
    if (!m_map.isNull() && width() > 0 && height() > 0)
        m_scaled = m_map.scaled(size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                       .convertToFormat(QImage::Format_RGB32);
    update();
}

std::optional<QRect> COverviewDialog::MarkerFor(int north, int east) const
{
    const QPoint at = SearchLocator::PixelOf(east, north, size());
    const int r = SearchLocator::DotRadius(this);
    return QRect(QPoint(at.x() - r, at.y() - r), QPoint(at.x() + r, at.y() + r));
}

void COverviewDialog::ShowPosition(int north, int east)
{
    const int margin = kRepaintMargin;
    // The old rectangle, widened by the margin, is repainted from the map so the previous dot
    // disappears.
    if (m_marker)
        update(m_marker->adjusted(-margin, -margin, margin, margin));
    m_place = std::make_pair(north, east);
    m_marker = MarkerFor(north, east);
    // The cached dot is dropped only when its size no longer matches the new marker. A move of the
    // same size reuses it.
    if (!m_markerPicture.isNull() && m_markerPicture.size() != m_marker->size() + QSize(2 * kPenReach, 2 * kPenReach))
        m_markerPicture = QImage();
    update(m_marker->adjusted(-margin, -margin, margin, margin));
}

std::pair<int, int> COverviewDialog::PlaceAt(QPoint point) const
{
    // x runs west to east and y runs north to south, so y is subtracted from kNorth. A click at
    // half the width and half the height gives kWest + kWidth / 2 east and kNorth - kHeight / 2
    // north, truncated to whole numbers.
    const double east = static_cast<double>(point.x()) / width() * SearchLocator::kWidth + SearchLocator::kWest;
    const double north = SearchLocator::kNorth - static_cast<double>(point.y()) / height() * SearchLocator::kHeight;
    return {static_cast<int>(north), static_cast<int>(east)};
}

void COverviewDialog::resizeEvent(QResizeEvent* event)
{
    CDialogFX::resizeEvent(event);
    // Rescales the stored original to the new size. SetMap assigns m_map to itself before scaling,
    // so passing it here works.
    SetMap(m_map);
    // The marker depends on the window size. Before the first ShowPosition there is no place, so
    // there is no marker to recompute.
    if (m_place)
        m_marker = MarkerFor(m_place->first, m_place->second);
}

void COverviewDialog::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    const QRect area = event->rect();
    if (m_scaled.isNull())
        painter.fillRect(area, Qt::white);
    else
        painter.drawImage(area.topLeft(), m_scaled, area);
    // The dot is drawn only when its padded rectangle meets the exposed area. Partial repaints
    // elsewhere skip it.
    if (m_marker && m_marker->adjusted(-kPenReach, -kPenReach, kPenReach, kPenReach).intersects(area)) {
        if (m_markerPicture.isNull())
            m_markerPicture = DrawMarker(m_marker->size());
        // The cached image has kPenReach of padding on each side, so it is placed that far up and
        // left of the marker's corner.
        painter.drawImage(m_marker->topLeft() - QPoint(kPenReach, kPenReach), m_markerPicture);
    }
}

QImage COverviewDialog::DrawMarker(QSize size)
{
    // Drawn once and copied at every move: a red ellipse with a red pen 2 pixels wide.
    QImage picture(size + QSize(2 * kPenReach, 2 * kPenReach), QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(255, 0, 0), 2));
    painter.setBrush(QColor(255, 0, 0));
    painter.drawEllipse(QRect(QPoint(kPenReach, kPenReach), size));
    return picture;
}

void COverviewDialog::mousePressEvent(QMouseEvent* event)
{
    // Other buttons, and any click while the window has no area (which would divide by zero in
    // PlaceAt), go to the base class.
    if (event->button() != Qt::LeftButton || width() <= 0 || height() <= 0) {
        CDialogFX::mousePressEvent(event);
        return;
    }
    const auto [north, east] = PlaceAt(event->position().toPoint());
    emit positionChosen(north, east);
}
