// CTrackProfileTabCtrl: the tabs of the track profiles, one graph window per
// tab; a change to a track reaches every graph of it.
#pragma once

#include "foundation/StringX.h"

#include <QTabWidget>
#include <cstdint>
#include <memory>

class CGraph;
class CGraphWnd;
class IGraphHost;

class CTrackProfileTabCtrl : public QTabWidget {
    Q_OBJECT
public:
    explicit CTrackProfileTabCtrl(QWidget* parent = nullptr);
    ~CTrackProfileTabCtrl() override;

    // Appends a tab with a window on the graph (which the window then owns) and shows it.
    CGraphWnd* AddGraph(const CStringX& text, std::unique_ptr<CGraph> graph, IGraphHost* host);
    void ShowGraph(int index);
    CGraphWnd* GetGraphWnd(int index) const;
    // The track of the feature has changed: every graph rebuilds its series of it.
    void OnFeatureChanged(uint32_t id);
    void CopyCurrentGraph();
    void SaveCurrentGraph();
};
