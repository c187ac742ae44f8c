/*
 * A tab widget that holds one CGraphWnd per tab. AddGraph creates a window, which takes ownership
 * of the graph, connects its FeatureChanged signal back to OnFeatureChanged, and then appends and
 * selects the new tab. A change reported by any window is passed on to the windows in every tab.
 * Copy and Save act only on the current tab's window and do nothing when there is none.
 */
#include "tools/graphs/TrackProfileTabCtrl.h"

#include "tools/graphs/GraphWnd.h"

CTrackProfileTabCtrl::CTrackProfileTabCtrl(QWidget* parent) : QTabWidget(parent) {}

CTrackProfileTabCtrl::~CTrackProfileTabCtrl() = default;

CGraphWnd* CTrackProfileTabCtrl::AddGraph(const CStringX& text, std::unique_ptr<CGraph> graph, IGraphHost* host)
{
    auto* window = new CGraphWnd(std::move(graph), host, this);
    connect(window, &CGraphWnd::FeatureChanged, this, &CTrackProfileTabCtrl::OnFeatureChanged);
    const int index = addTab(window, QString::fromStdString(text));
    ShowGraph(index);
    return window;
}

void CTrackProfileTabCtrl::ShowGraph(int index)
{
    setCurrentIndex(index);
}

CGraphWnd* CTrackProfileTabCtrl::GetGraphWnd(int index) const
{
    // Gives null when the index has no page or the page is not a CGraphWnd, so every caller checks
    // the result.
    return qobject_cast<CGraphWnd*>(widget(index));
}

void CTrackProfileTabCtrl::OnFeatureChanged(uint32_t id)
{
    for (int index = 0; index < count(); ++index)
        if (CGraphWnd* window = GetGraphWnd(index))
            window->OnFeatureChanged(id);
}

void CTrackProfileTabCtrl::CopyCurrentGraph()
{
    if (CGraphWnd* window = GetGraphWnd(currentIndex()))
        window->CopyToClipboard();
}

void CTrackProfileTabCtrl::SaveCurrentGraph()
{
    if (CGraphWnd* window = GetGraphWnd(currentIndex()))
        window->SaveAsJpeg();
}
