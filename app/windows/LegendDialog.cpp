/*
 * Draws the legend series into a back buffer through its own viewport and copies the buffer to the
 * window on paint. FitToWindow derives everything from the width. It sets the height to
 * kHeightTenths tenths of the width, narrowing the window if the screen is too short, and scales
 * the viewport so one segment fills the width. It then resizes the buffer and saves the placement.
 * During a size or move drag, paint shows white; the settle signal refits once.
 */
#include "app/windows/LegendDialog.h"

#include "foundation/WinAppX.h"
#include "geodata/series/SourceMap.h"
#include "platform/SizeMoveWatch.h"
#include "platform/WindowFrame.h"
#include "render/QuillonViewPort.h"

#include <QPaintEvent>
#include <QPainter>
#include <QScreen>

namespace {

constexpr int kFirstWidth = 200;

} // namespace

CLegendDialog::CLegendDialog(QWidget* parent) : CDialogFX(kTemplateId, parent)
{
    setWindowTitle(QStringLiteral("Legend"));
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setSizeGripEnabled(true);
    resize(kFirstWidth, kFirstWidth * kHeightTenths / 10);
    // Buffer changes ask for a repaint only outside paintEvent, where Redraw is already feeding
    // the paint in progress and would otherwise queue another.
    m_buffer.SetChangeHandler([this](const QRegion& region) {
        if (!m_bPainting)
            update(region);
    });
    m_watch = new tarnwick::SizeMoveWatch(this, this);
    connect(m_watch, &tarnwick::SizeMoveWatch::started, this, &CLegendDialog::OnSizeMoveStarted);
    connect(m_watch, &tarnwick::SizeMoveWatch::settled, this, &CLegendDialog::OnSizeMoveSettled);
    // The placement comes back as soon as the window exists, stored or not.
    if (CWinAppX* app = CWinAppX::GetApp())
        app->RestoreWindowPlacement(kPlacementRecord, this, false, false);
}

CLegendDialog::~CLegendDialog()
{
    // The handler captures this, so it is cleared before the members are destroyed.
    m_buffer.SetChangeHandler({});
    // The viewport goes before the series it draws.
    m_pViewPort.reset();
}

bool CLegendDialog::OnInitDialog()
{
    if (!m_strTitle.IsEmpty())
        setWindowTitle(QString::fromStdString(m_strTitle));
    return CDialogFX::OnInitDialog();
}

void CLegendDialog::SetTitle(const CStringX& title)
{
    m_strTitle = title;
    if (!title.IsEmpty())
        setWindowTitle(QString::fromStdString(title));
}

void CLegendDialog::SaveSettings()
{
    if (CWinAppX* app = CWinAppX::GetApp())
        app->SaveWindowPlacement(kPlacementRecord, this, false);
}

void CLegendDialog::SetLegendMap(std::unique_ptr<CSourceMap> series)
{
    // The old viewport goes first because it was given the old series' address.
    m_pViewPort.reset();
    m_pSeries = std::move(series);
    if (!m_pSeries)
        return;
    m_pViewPort = std::make_unique<CQuillonViewPort>(m_pSeries.get(), &m_buffer);
    m_pViewPort->SetOptions(&m_Options);
    const CGroundPoint origin = m_pSeries->GetOrigin();
    m_pViewPort->SetTopLeft(origin.north, origin.east);
    FitToWindow();
}

void CLegendDialog::FitToWindow()
{
    int w = width();
    // A legend taller than the screen could not be seen, nor its lower edge
    // reached: it is made narrower instead.
    if (const QScreen* shown = screen()) {
        const QMargins frame = tarnwick::FrameMargins(this);
        const int tallest = shown->availableGeometry().height() - frame.top() - frame.bottom();
        // Example: width 600 with 900 pixels available inside the frame gives 1080 > 900, so w
        // becomes 900 * 10 / 18 = 500 and h is 900.
        if (tallest > 0 && w * kHeightTenths / 10 > tallest)
            w = tallest * 10 / kHeightTenths;
    }
    const int h = w * kHeightTenths / 10;
    if (size() != QSize(w, h))
        resize(w, h);
    if (m_pViewPort && m_pSeries) {
        // One segment of the legend fills the width.
        const auto [groundWidth, groundHeight] = m_pSeries->GetSegmentGroundSize();
        // A series without a segment size leaves the viewport's scales as they were.
        if (groundWidth > 0 && groundHeight > 0)
            m_pViewPort->SetScales(static_cast<double>(w) / groundWidth, static_cast<double>(w) / groundHeight);
        m_pViewPort->SetViewRect(QRect(0, 0, w, h));
        const CGroundPoint origin = m_pSeries->GetOrigin();
        m_pViewPort->SetTopLeft(origin.north, origin.east);
    }
    m_buffer.Resize(QSize(w, h));
    update();
    SaveSettings();
}

void CLegendDialog::OnSizeMoveStarted()
{
    m_bSizing = true;
}

void CLegendDialog::OnSizeMoveSettled()
{
    m_bSizing = false;
    FitToWindow();
}

void CLegendDialog::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    const QRect area = event->rect();
    // White is shown while sizing, with no viewport, or while the buffer's size differs from the
    // window's, so no mismatched image is copied.
    if (!m_pViewPort || m_bSizing || m_buffer.GetImage().size() != size()) {
        painter.fillRect(area, Qt::white);
        return;
    }
    m_bPainting = true;
    m_buffer.Redraw(*m_pViewPort);
    m_bPainting = false;
    painter.drawImage(area.topLeft(), m_buffer.GetImage(), area);
}
