/*
 * Hosts a CGraph that the window owns and shows it as a widget; host calls are made only when the
 * IGraphHost pointer is non-null. Each paint draws the graph into the widget's rect, refreshing
 * the layout that hit tests use. Mouse moves show the track's tooltip near a curve. A context menu
 * records the click point in m_ptLast, and Go to, New point feature and Split act on the curve
 * point nearest to it. Split emits FeatureChanged; OnFeatureChanged rebuilds the matching series
 * from the reloaded track. Render draws the graph off screen at the widget's size for the
 * clipboard and JPEG saving.
 */
#include "tools/graphs/GraphWnd.h"

#include "foundation/QuillonOptions.h"
#include "geodata/features/UserFeature.h"
#include "geodata/features/UserFeatureTypes.h"
#include "platform/FileChooser.h"
#include "platform/MessageBox.h"
#include "tools/graphs/GraphHost.h"

#include <QAction>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QImageWriter>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QSaveFile>

using namespace tarnwick;

namespace {

constexpr int kTooltipId = 1;
constexpr int kJpegQuality = 50;
constexpr const char* kJpegFilter = "JPEG files (*.jpg)";

} // namespace

CGraphWnd::CGraphWnd(std::unique_ptr<CGraph> graph, IGraphHost* host, QWidget* parent)
    : QWidget(parent), m_pGraph(std::move(graph)), m_pHost(host)
{
    // Mouse tracking delivers move events without a button held, which the tooltip needs. Opaque
    // painting suits this widget because Draw fills its whole rect white.
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_menuRunner = [](QMenu& menu, QPoint global) {
        QAction* chosen = menu.exec(global);
        // A dismissed menu gives 0, which RunCommand ignores.
        return chosen ? chosen->data().toInt() : 0;
    };
}

CGraphWnd::~CGraphWnd() = default;

void CGraphWnd::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    m_pGraph->Draw(painter, rect());
}

QImage CGraphWnd::Render() const
{
    QImage image(size(), QImage::Format_RGB888);
    image.fill(Qt::white);
    QPainter painter(&image);
    // Draw measures the y labels with the painter's font before setting its own, so the image gets
    // the widget's font. The layout Draw leaves also matches the widget's, since both start at (0,
    // 0).
    painter.setFont(font());
    m_pGraph->Draw(painter, QRect(QPoint(0, 0), size()));
    return image;
}

bool CGraphWnd::NearestPoint(CSeries** series, CGeoPoint* point) const
{
    return m_pGraph->GetNearestPointInfo(m_ptLast.x(), m_ptLast.y(), series, point);
}

void CGraphWnd::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_Tooltip.IsCreated())
        m_Tooltip.Create(this, kTooltipId);
    const QPoint at = event->position().toPoint();
    CSeries* series = nullptr;
    CGeoPoint point;
    CUserFeature* feature = nullptr;
    // The feature comes back with a reference that is released once its tooltip text has been
    // taken.
    if (m_pHost && m_pGraph->GetNearestPointInfo(at.x(), at.y(), &series, &point))
        feature = m_pHost->LoadGraphFeature(uint32_t(series->m_nKey));
    if (!feature) {
        m_Tooltip.Hide();
        return;
    }
    const CStringX text = m_pHost->GetGraphTooltip(feature, point);
    feature->Release();
    // Empty text leaves any tooltip already shown as it is.
    if (text.empty())
        return;
    m_Tooltip.SetText(text);
    m_Tooltip.SetMaximumSize(width() / 2, height() / 2);
    m_Tooltip.SetTextFont(m_pHost->GetGraphTooltipFont());
    m_Tooltip.ShowAt(at.x(), at.y() + 10);
}

void CGraphWnd::contextMenuEvent(QContextMenuEvent* event)
{
    OnContextMenu(event->pos(), event->globalPos());
}

bool CGraphWnd::OnContextMenu(QPoint client, QPoint global)
{
    if (m_Tooltip.IsShown())
        m_Tooltip.Hide();
    // The point is kept even when no curve is near, before that is checked.
    m_ptLast = client;
    if (!m_pGraph->FindNearestPoint(client.x(), client.y()))
        return false;
    QMenu menu(this);
    auto add = [&menu](const char* text, int command, bool enabled) {
        QAction* action = menu.addAction(QString::fromLatin1(text));
        action->setData(command);
        action->setEnabled(enabled);
    };
    // A new point and a split change features, which the 3D loaders drape
    // on their threads while a flight plays: they wait for its end.
    const bool changing = !m_pHost || !m_pHost->Is3DBusy();
    add("Go to", kGoToCommand, true);
    add("New point feature", kNewPointFeatureCommand, changing);
    add("Split", kSplitCommand, changing);
    RunCommand(m_menuRunner(menu, global));
    return true;
}

void CGraphWnd::RunCommand(int command)
{
    switch (command) {
    case kGoToCommand:
        OnGoTo();
        break;
    case kNewPointFeatureCommand:
        OnNewPointFeature();
        break;
    case kSplitCommand:
        OnSplit();
        break;
    default:
        break;
    }
}

void CGraphWnd::OnGoTo()
{
    CGeoPoint point;
    if (m_pHost && NearestPoint(nullptr, &point))
        m_pHost->GoToGraphPoint(point);
}

void CGraphWnd::OnNewPointFeature()
{
    CGeoPoint point;
    if (!m_pHost || !NearestPoint(nullptr, &point))
        return;
    m_pHost->GoToGraphPoint(point);
    m_pHost->NewPointFeatureAt(point);
}

void CGraphWnd::OnSplit()
{
    CSeries* series = nullptr;
    CGeoPoint point;
    if (!m_pHost || !NearestPoint(&series, &point))
        return;
    // The id is taken before the split so that FeatureChanged can name the feature after its
    // reference is released.
    const uint32_t id = uint32_t(series->m_nKey);
    CUserFeature* feature = m_pHost->LoadGraphFeature(id);
    if (!feature)
        return;
    m_pHost->SplitTrackAt(feature, point);
    feature->Release();
    emit FeatureChanged(id);
}

void CGraphWnd::OnFeatureChanged(uint32_t id)
{
    if (CSeries* series = m_pGraph->FindSeries(int32_t(id)))
        RebuildSeries(*series);
}

void CGraphWnd::RebuildSeries(CSeries& series)
{
    CUserFeature* feature = m_pHost ? m_pHost->LoadGraphFeature(uint32_t(series.m_nKey)) : nullptr;
    if (!feature)
        return;
    // The points are cleared only once the feature has loaded, so a feature that is gone keeps its
    // old curve. BuildSeries appends, which is why the clear is needed.
    series.m_Points.clear();
    if (feature->GetType() == uftNavigationRoute)
        feature->RebuildNavRoutePath();
    CGraph::BuildSeries(feature->GetPath(), series, series.m_nType, m_pHost->GetGraphOptions());
    feature->Release();
    update();
}

void CGraphWnd::CopyToClipboard()
{
    if (QClipboard* clipboard = QGuiApplication::clipboard())
        clipboard->setImage(Render());
}

bool CGraphWnd::SaveAsJpeg()
{
    SaveFileRequest request;
    request.folder = m_pHost ? m_pHost->GetGraphJpegFolder() : CStringX();
    request.filters = {kJpegFilter};
    request.defaultSuffix = "jpg";
    const std::optional<std::string> path = ChooseSaveFile(this, request);
    if (!path)
        return false;
    if (WriteJpeg(*path))
        return true;
    // Shown for a failure to open, encode or commit the file.
    ShowMessageBox("Could not create file", "Error", MessageButtons::Ok, MessageIcon::Error);
    return false;
}

bool CGraphWnd::WriteJpeg(const CStringX& path) const
{
    // The old file stays until the new one is complete.
    QSaveFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QImageWriter writer(&file, "jpeg");
    writer.setQuality(kJpegQuality);
    if (!writer.write(Render())) {
        // Cancelling discards the partly written data and leaves any existing file untouched.
        file.cancelWriting();
        return false;
    }
    return file.commit();
}
