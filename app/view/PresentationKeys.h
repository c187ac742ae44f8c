// What the keys of a presentation do: Home, End, Left and Right move between
// the stops of a track or a navigation route, or first show the photos of
// the stop reached. Ctrl moves on without photos.
#pragma once

#include <memory>

class CDatabaseObjectCollection;
class CTrackPresentation;
class CUserFeature;

namespace tarnwick {

// What a presentation asks of the view.
class IPresentationView {
public:
    virtual ~IPresentationView() = default;
    // Shows the feature's photos from the first (or the last) until the
    // viewer is left: the key it was left with (Qt::Key_Escape, Qt::Key_Left,
    // Qt::Key_Right) or -1.
    virtual int ShowPhotos(CUserFeature* feature, bool fromLast) = 0;
    // Centres the map on the path point; in 3D also looks at it.
    virtual void CentreOn(int pointIndex, bool lookIn3D) = 0;
    // In 3D, flies along the path between the points.
    virtual void FlyAlong(int from, int to) = 0;
};

// The state both kinds share: whether the next Right (or Left) shows the
// current stop's photos before moving on.
class PresentationKeys {
public:
    explicit PresentationKeys(IPresentationView& view) : m_view(view) {}
    virtual ~PresentationKeys() = default;
    PresentationKeys(const PresentationKeys&) = delete;
    PresentationKeys& operator=(const PresentationKeys&) = delete;

    // A key (Qt::Key_Home, Key_End, Key_Left, Key_Right); false for others.
    bool OnKey(int key, bool control);
    bool PhotosForward() const { return m_photosForward; }
    bool PhotosBackward() const { return m_photosBackward; }

protected:
    virtual void OnHome() = 0;
    virtual void OnEnd() = 0;
    virtual void OnLeft(bool control) = 0;
    virtual void OnRight(bool control) = 0;
    // The key that closed a photo viewer, or no viewer (-1 and false) when
    // the feature has no photos or photos are not wanted.
    bool ShowPhotosOf(CUserFeature* feature, bool wanted, bool fromLast, int& key);

    IPresentationView& m_view;
    bool m_photosForward = true;
    bool m_photosBackward = false;
};

// A track's stops (the presentation points near it), through its cursor.
class TrackPresentationKeys : public PresentationKeys {
public:
    TrackPresentationKeys(IPresentationView& view, CTrackPresentation& stops) : PresentationKeys(view), m_stops(stops)
    {
    }

protected:
    void OnHome() override;
    void OnEnd() override;
    void OnLeft(bool control) override;
    void OnRight(bool control) override;

private:
    CTrackPresentation& m_stops;
};

// A navigation route's stops: its waypoints, in order.
class RoutePresentationKeys : public PresentationKeys {
public:
    RoutePresentationKeys(IPresentationView& view, CDatabaseObjectCollection& waypoints)
        : PresentationKeys(view), m_waypoints(waypoints)
    {
    }
    int GetIndex() const { return m_index; }

protected:
    void OnHome() override;
    void OnEnd() override;
    void OnLeft(bool control) override;
    void OnRight(bool control) override;

private:
    CUserFeature* Waypoint();
    // After a photo viewer: Left goes on backwards, anything else forwards.
    void AfterPhotos(int key);

    CDatabaseObjectCollection& m_waypoints;
    int m_index = 0;
};

} // namespace tarnwick
