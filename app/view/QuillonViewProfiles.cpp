// The view's "Track profiles": the graphs of altitude, distance and speed of
// tracks and routes, put into the track-profile window.
#include "app/view/QuillonView.h"

#include "app/view/TrackProfiles.h"
#include "app/view/ViewGraphHost.h"
#include "foundation/CommandUpdate.h"
#include "geodata/features/UserFeature.h"
#include "geodata/features/UserFeatureTypes.h"
#include "tools/graphs/Graph.h"
#include "tools/graphs/TrackProfileDialog.h"
#include "tools/graphs/TrackProfileTabCtrl.h"

#include <QGuiApplication>
#include <QScreen>
#include <algorithm>

using namespace tarnwick;

namespace {

constexpr int kTrackProfilesCommand = 187;
// The highest speed an axis is made for (km/h): faster ones are glitches.
constexpr double kMaxAxisSpeed = 1000;

int ScreenDotsPerInchY()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? static_cast<int>(screen->logicalDotsPerInchY()) : 96;
}

// What the axes of all the graphs are made for.
struct ProfileExtent {
    int lowestAltitude = 999999999;
    int highestAltitude = 0;
    double lowestSpeed = 9999999;
    double highestSpeed = 0;
    double longestLength = 0;
    double longestSpan = 0;
};

// One graph of a kind and the series its features give it.
struct ProfileKind {
    const char* title;
    bool byTime;
    const char* yTitle;
    int seriesType;
};

// The graphs of timed tracks, in the order they are made.
constexpr ProfileKind kTimedKinds[] = {
    {"Horizontal speed vs Distance", false, "Horizontal speed", kSpeedByDistance},
    {"Distance vs Time", true, "Distance", kDistanceByTime},
    {"Horizontal speed vs Time", true, "Horizontal speed", kSpeedByTime},
    {"Altitude vs Time", true, "Altitude", kAltitudeByTime},
};

} // namespace

void CQuillonView::RegisterProfileCommands()
{
    OnCommand(kTrackProfilesCommand, [this] { OnTrackProfiles(); });
    OnUpdateCommand(kTrackProfilesCommand, [this](CommandUpdate& update) {
        update.Enable(IsMapReady() && m_pContextFeature && m_pContextFeature->IsTrackOrRoute());
    });
}

void CQuillonView::OnTrackProfiles()
{
    if (m_pContextFeature && m_pContextFeature->IsTrackOrRoute())
        ShowTrackProfiles({m_pContextFeature});
}

QWidget* CQuillonView::ShowTrackProfiles(const std::vector<CUserFeature*>& features)
{
    std::vector<CUserFeature*> paths;
    ProfileExtent extent;
    for (CUserFeature* feature : features) {
        if (!feature || !feature->IsTrackOrRoute())
            continue;
        if (feature->GetType() == uftNavigationRoute)
            feature->RebuildNavRoutePath();
        paths.push_back(feature);
        const CGeoPath& path = feature->GetPath();
        int lowest = 0;
        int highest = 0;
        if (!path.IsEmpty()) {
            path.GetAltitudeRange(&lowest, &highest);
            extent.lowestAltitude = std::min(extent.lowestAltitude, lowest);
            extent.highestAltitude = std::max(extent.highestAltitude, highest);
        }
        if (path.IsTimeOrdered()) {
            double slowest = 0;
            double fastest = 0;
            path.GetSpeedRange(&slowest, &fastest);
            extent.lowestSpeed = std::min(extent.lowestSpeed, slowest);
            extent.highestSpeed = std::min(kMaxAxisSpeed, std::max(extent.highestSpeed, fastest));
        }
        extent.longestLength = std::max(extent.longestLength, feature->GetPathLength());
        extent.longestSpan = std::max(extent.longestSpan, path.GetTimeSpan());
    }
    if (paths.empty())
        return nullptr;
    if (!m_pGraphHost)
        m_pGraphHost = std::make_unique<ViewGraphHost>(*this);

    auto* dialog = new CTrackProfileDialog(nullptr);
    m_TrackProfileWnds.erase(std::remove(m_TrackProfileWnds.begin(), m_TrackProfileWnds.end(), nullptr),
                             m_TrackProfileWnds.end());
    m_TrackProfileWnds.emplace_back(dialog);
    const int dpi = ScreenDotsPerInchY();
    const ProfileAxis altitude = AltitudeAxis(extent.lowestAltitude, extent.highestAltitude, m_Options.AltitudeUnits);
    const ProfileAxis speed = SpeedAxis(extent.lowestSpeed, extent.highestSpeed, m_Options.DistanceUnits);
    const ProfileAxis distance = DistanceAxis(extent.longestLength, m_Options.DistanceUnits);
    auto makeGraph = [&](const char* title, bool byTime, const char* yTitle, const ProfileAxis& axis) {
        std::unique_ptr<CGraph> graph = byTime ? BuildTimeProfile(extent.longestSpan, dpi)
                                               : BuildDistanceProfile(extent.longestLength, m_Options.DistanceUnits, dpi);
        graph->m_strTitle = title;
        graph->m_strYTitle = yTitle;
        SetYAxis(*graph, axis);
        return graph;
    };
    auto addSeries = [this](CGraph& graph, CUserFeature* feature, const CGeoPath& path, int type) {
        CSeries* series = graph.AddSeries(feature->GetName() + "\n" + feature->GetLengthAreaText(m_Options),
                                          feature->GetTrackColor(), int32_t(feature->GetId()));
        CGraph::BuildSeries(path, *series, type, m_Options);
    };

    std::unique_ptr<CGraph> byDistance = makeGraph("Altitude vs Distance", false, "Altitude", altitude);
    std::unique_ptr<CGraph> timed[std::size(kTimedKinds)];
    for (CUserFeature* feature : paths) {
        const CGeoPath copy = feature->GetPath();
        addSeries(*byDistance, feature, copy, kAltitudeByDistance);
        if (!copy.IsTimeOrdered())
            continue;
        CGeoPath sorted = copy;
        sorted.SortByTime();
        for (size_t kind = 0; kind < std::size(kTimedKinds); ++kind) {
            const ProfileKind& k = kTimedKinds[kind];
            if (!timed[kind]) {
                const bool speedAxis = k.seriesType == kSpeedByDistance || k.seriesType == kSpeedByTime;
                timed[kind] = makeGraph(k.title, k.byTime, k.yTitle,
                                        speedAxis ? speed : (k.seriesType == kDistanceByTime ? distance : altitude));
            }
            addSeries(*timed[kind], feature, sorted, k.seriesType);
        }
    }
    CTrackProfileTabCtrl& tabs = dialog->GetTabCtrl();
    tabs.AddGraph("Altitude vs Distance", std::move(byDistance), m_pGraphHost.get());
    for (size_t kind = 0; kind < std::size(kTimedKinds); ++kind)
        if (timed[kind])
            tabs.AddGraph(kTimedKinds[kind].title, std::move(timed[kind]), m_pGraphHost.get());
    dialog->show();
    return dialog;
}
