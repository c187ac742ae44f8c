// The keys of track and navigation-route presentations.
#include "app/view/PresentationKeys.h"

#include "foundation/DatabaseObjectCollection.h"
#include "geodata/features/UserFeature.h"
#include "render/TrackPresentation.h"

#include <Qt>

#include <algorithm>

namespace tarnwick {

bool PresentationKeys::OnKey(int key, bool control)
{
    // Any other key is left to the caller by returning false.
    switch (key) {
    case Qt::Key_Home:
        OnHome();
        return true;
    case Qt::Key_End:
        OnEnd();
        return true;
    case Qt::Key_Left:
        OnLeft(control);
        return true;
    case Qt::Key_Right:
        OnRight(control);
        return true;
    default:
        return false;
    }
}

bool PresentationKeys::ShowPhotosOf(CUserFeature* feature, bool wanted, bool fromLast, int& key)
{
    if (!wanted || !feature || feature->GetPhotoPaths().empty())
        return false;
    // The key is set only when a viewer was shown.
    key = m_view.ShowPhotos(feature, fromLast);
    return true;
}

// ---- Tracks ----

void TrackPresentationKeys::OnHome()
{
    m_stops.First();
    m_view.CentreOn(m_stops.GetCurrentPoint(), true);
    // After Home the next Right shows the first stop's photos and Left does not.
    m_photosForward = true;
    m_photosBackward = !m_photosForward;
}

void TrackPresentationKeys::OnEnd()
{
    m_stops.Last();
    m_view.CentreOn(m_stops.GetCurrentPoint(), true);
    m_photosForward = false;
    m_photosBackward = !m_photosForward;
}

void TrackPresentationKeys::OnRight(bool control)
{
    int key = -1;
    // Leaving the viewer with Left makes the next Right show the photos again; Right or Escape
    // makes it move on.
    if (ShowPhotosOf(m_stops.GetCurrentFeature(), m_photosForward && !control, false, key)) {
        m_photosForward = key == Qt::Key_Left;
    } else {
        const int before = m_stops.GetCurrentPoint();
        const bool moved = m_stops.Next();
        if (moved) {
            const int now = m_stops.GetCurrentPoint();
            m_view.CentreOn(now, false);
            // Two stops can share a path point, and then there is nothing to fly along.
            if (now != before)
                m_view.FlyAlong(m_stops.GetPreviousPoint(), now);
        }
        // At the last stop Next fails and photos are not offered, so a further Right tries to move
        // again.
        m_photosForward = moved;
    }
    m_photosBackward = !m_photosForward;
}

void TrackPresentationKeys::OnLeft(bool control)
{
    int key = -1;
    if (ShowPhotosOf(m_stops.GetCurrentFeature(), m_photosBackward && !control, true, key)) {
        m_photosForward = key == Qt::Key_Left;
    } else if (m_stops.Prev()) {
        m_view.CentreOn(m_stops.GetCurrentPoint(), true);
        m_photosForward = false;
    } else {
        m_photosForward = true;
    }
    // Exactly one direction shows photos at any time.
    m_photosBackward = !m_photosForward;
}

// ---- Navigation routes ----

CUserFeature* RoutePresentationKeys::Waypoint()
{
    return static_cast<CUserFeature*>(m_waypoints.GetAt(m_index));
}

void RoutePresentationKeys::AfterPhotos(int key)
{
    m_photosBackward = key != Qt::Key_Left;
    m_photosForward = key == Qt::Key_Left;
}

void RoutePresentationKeys::OnHome()
{
    m_index = 0;
    m_view.CentreOn(m_index, true);
    m_photosBackward = false;
    m_photosForward = true;
}

void RoutePresentationKeys::OnEnd()
{
    // An empty waypoint list keeps the index at 0.
    m_index = std::max(0, m_waypoints.GetCount() - 1);
    m_view.CentreOn(m_index, true);
    m_photosBackward = true;
    m_photosForward = false;
}

void RoutePresentationKeys::OnLeft(bool control)
{
    int key = -1;
    if (ShowPhotosOf(Waypoint(), m_photosBackward && !control, true, key)) {
        AfterPhotos(key);
    } else if (m_index == 0) {
        m_photosBackward = false;
        m_photosForward = true;
    } else {
        --m_index;
        m_view.CentreOn(m_index, true);
        m_photosBackward = true;
        m_photosForward = false;
    }
}

void RoutePresentationKeys::OnRight(bool control)
{
    int key = -1;
    if (ShowPhotosOf(Waypoint(), m_photosForward && !control, false, key)) {
        AfterPhotos(key);
    } else if (m_index >= m_waypoints.GetCount() - 1) {
        m_photosBackward = true;
        m_photosForward = false;
    } else {
        ++m_index;
        m_view.CentreOn(m_index, false);
        // The flight always starts from the waypoint just left.
        m_view.FlyAlong(m_index - 1, m_index);
        m_photosBackward = false;
        m_photosForward = true;
    }
}

} // namespace tarnwick
