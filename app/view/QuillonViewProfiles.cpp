// The view's "Track profiles": the graphs of altitude, distance and speed of
// tracks and routes, put into the track-profile window.
#include "app/view/QuillonView.h"

#include "app/view/TrackProfiles.h"
#include "app/view/ViewGraphHost.h"
#include "foundation/CommandUpdate.h"
#include "geodata/features/UserFeature.h"
#include "geodata/features/UserFeatureTypes.h"
#include "geodata/geometry/GeoPath.h"
#include "tools/graphs/Graph.h"
#include "tools/graphs/TrackProfileDialog.h"
#include "tools/graphs/TrackProfileTabCtrl.h"

#include <QGuiApplication>
#include <QScreen>
#include <algorithm>
#include <memory>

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

// One graph of a kind, its tab and the series its features give it.
struct ProfileKind {
    const char* tab;
    const char* title;
    bool byTime;
    const char* yTitle;
    int seriesType;
};

// The graphs in the order of their tabs; the first is made for every track,
// the others for tracks whose times run in one direction.
constexpr ProfileKind kProfileKinds[] = {
    {"Altitude-Distance", "Altitude vs Distance", false, "Altitude", kAltitudeByDistance},
    {"Altitude-Time", "Altitude vs Time", true, "Altitude", kAltitudeByTime},
    {"Distance-Time", "Distance vs Time", true, "Distance", kDistanceByTime},
    {"Speed-Time", "Horizontal speed vs Time", true, "Horizontal speed", kSpeedByTime},
    {"Speed-Distance", "Horizontal speed vs Distance", false, "Horizontal speed", kSpeedByDistance},
};

// A feature's points thinned once for all its graphs: as they are, and
// sorted by time for the timed graphs (none when its times are not in order).
struct ThinnedProfile {
    std::unique_ptr<CGeoPath> points;
    std::unique_ptr<CGeoPath> sortedPoints;
    const CGeoPath* byTime = nullptr;
};

ThinnedProfile ThinForProfiles(const CGeoPath& path)
{
    ThinnedProfile thinned;
    thinned.points = path.Thin(CGraph::kSeriesSpacing);
    const int order = path.GetTimeOrder();
    if (order == 3) {
        // Times that never fall are already sorted (the sort is stable).
        thinned.byTime = thinned.points.get();
    } else if (order == 4) {
        CGeoPath sorted = path;
        sorted.SortByTime();
        thinned.sortedPoints = sorted.Thin(CGraph::kSeriesSpacing);
        thinned.byTime = thinned.sortedPoints.get();
    }
    return thinned;
}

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
        // The ranges widen from the extremes so far: a track's own lowest
        // altitude or speed counts even when it is above 0.
        path.GetAltitudeRange(&extent.lowestAltitude, &extent.highestAltitude);
        if (path.IsTimeOrdered()) {
            path.GetSpeedRange(&extent.lowestSpeed, &extent.highestSpeed);
            extent.highestSpeed = std::min(kMaxAxisSpeed, extent.highestSpeed);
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
    std::unique_ptr<CGraph> graphs[std::size(kProfileKinds)];
    for (CUserFeature* feature : paths) {
        const ThinnedProfile thinned = ThinForProfiles(feature->GetPath());
        const CStringX name = feature->GetName() + "\n" + feature->GetLengthAreaText(m_Options);
        for (size_t kind = 0; kind < std::size(kProfileKinds); ++kind) {
            const ProfileKind& k = kProfileKinds[kind];
            const bool everyTrack = k.seriesType == kAltitudeByDistance;
            if (!everyTrack && !thinned.byTime)
                continue;
            if (!graphs[kind]) {
                const bool speedAxis = k.seriesType == kSpeedByDistance || k.seriesType == kSpeedByTime;
                graphs[kind] = makeGraph(k.title, k.byTime, k.yTitle,
                                         speedAxis ? speed : (k.seriesType == kDistanceByTime ? distance : altitude));
            }
            CSeries* series = graphs[kind]->AddSeries(name, feature->GetTrackColor(), int32_t(feature->GetId()));
            CGraph::BuildSeriesFromThinned(everyTrack ? *thinned.points : *thinned.byTime, *series, k.seriesType,
                                           m_Options);
        }
    }
    CTrackProfileTabCtrl& tabs = dialog->GetTabCtrl();
    for (size_t kind = 0; kind < std::size(kProfileKinds); ++kind)
        if (graphs[kind])
            tabs.AddGraph(kProfileKinds[kind].tab, std::move(graphs[kind]), m_pGraphHost.get());
    dialog->ShowGraph(0);
    dialog->show();
    return dialog;
}
