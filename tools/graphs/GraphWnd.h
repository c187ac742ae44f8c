// CGraphWnd: the window of one graph in the track profiles: it paints the
// graph, shows the track's tooltip beside a curve, offers Go to, New point
// feature and Split at a point of a curve, and copies or saves the picture.
#pragma once

#include "foundation/PopupWnd.h"
#include "tools/graphs/Graph.h"

#include <QImage>
#include <QWidget>
#include <functional>
#include <memory>

class IGraphHost;
class QMenu;

class CGraphWnd : public QWidget {
    Q_OBJECT
public:
    enum Command : int { kGoToCommand = 189, kNewPointFeatureCommand = 190, kSplitCommand = 105 };
    // Shows the menu at the screen point and returns the command chosen, 0 for none.
    using MenuRunner = std::function<int(QMenu& menu, QPoint globalPoint)>;

    // The window owns the graph.
    CGraphWnd(std::unique_ptr<CGraph> graph, IGraphHost* host, QWidget* parent = nullptr);
    ~CGraphWnd() override;

    CGraph& GetGraph() { return *m_pGraph; }
    CPopupWnd& GetTooltip() { return m_Tooltip; }
    QPoint GetLastPoint() const { return m_ptLast; }
    // Replaces how the pop-up menu runs (tests choose a command).
    void SetMenuRunner(MenuRunner runner) { m_menuRunner = std::move(runner); }

    // The menu at a client point: false when no curve is near enough.
    bool OnContextMenu(QPoint client, QPoint global);
    void OnGoTo();
    void OnNewPointFeature();
    void OnSplit();
    // The track of the feature has changed: its series is built again.
    void OnFeatureChanged(uint32_t id);
    void RebuildSeries(CSeries& series);
    // The graph drawn at the client size.
    QImage Render() const;
    void CopyToClipboard();
    // Asks where, then writes the graph as a JPEG file; false on cancel or failure.
    bool SaveAsJpeg();
    // Writes the graph to the path, replacing a file there only once the new
    // one is complete; false when it cannot.
    bool WriteJpeg(const CStringX& path) const;

signals:
    // The track of the feature was changed from this window.
    void FeatureChanged(uint32_t id);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    bool NearestPoint(CSeries** series, CGeoPoint* point) const;
    void RunCommand(int command);

    std::unique_ptr<CGraph> m_pGraph;
    IGraphHost* m_pHost;
    QPoint m_ptLast;
    CPopupWnd m_Tooltip;
    MenuRunner m_menuRunner;
};
