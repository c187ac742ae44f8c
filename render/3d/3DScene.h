// C3DScene: one camera position of the 3D view (its matrices and angles)
// with the terrain segments the camera sees and their ground bounds. Built
// completely, on a worker thread when animating, then swapped in for drawing.
// World axes: x east, y altitude, z north, metres; row-vector matrices.
// A scene holds references to terrain segments of the viewport that built
// it: it goes before that viewport does.
#pragma once

#include "geodata/geometry/Geometry.h"
#include "geodata/geometry/MapRect.h"
#include "geodata/geometry/Math3D.h"

#include <cstdint>
#include <memory>
#include <unordered_set>
#include <vector>

class C3DSegmentData;
class CDatabaseObjectCollection;
class CObjectManager;

namespace tarnwick {
class TerrainLoader;
}

class C3DScene {
public:
    // The vertical field of view: 30°, as a float.
    static constexpr float kFieldOfView = 3.14159265358979f / 6.0f;

    explicit C3DScene(CObjectManager* document);
    // Gives back the reference of every segment.
    virtual ~C3DScene();
    C3DScene(const C3DScene&) = delete;
    C3DScene& operator=(const C3DScene&) = delete;

    // target (northing, easting) at targetAltitude; the eye lies along the
    // eye vector, clearance × scaleFactor metres above the target's altitude.
    // Sets the view and camera matrices, heading, pitch, view distance and
    // projection (near = min(distance / 3, 3000), far = 5 × distance).
    void SetCamera(CGroundPoint target, int targetAltitude, int clearance, double scaleFactor,
                   const tarnwick::Vector3& eyeVector, float aspect);
    void SetProjection(float fieldOfView, float aspect, float zNear, float zFar);

    // Appends the segment (whose reference the caller took for the scene);
    // a segment within 3 × the view distance of the target widens the bounds.
    void AddSegment(C3DSegmentData* segment);
    // The last added segment holding the point; null for none.
    C3DSegmentData* FindSegment(CGroundPoint point) const;
    // Starts a new drawing pass and asks every segment, last first, to load
    // (for screen: textures and meshes; otherwise images).
    void PrepareSegments(bool forScreen);
    // The next segment of this pass that is loaded and idle, last added
    // first; waits for loads to end (1000 ms at a time) while none is; null
    // once every segment was handed out. On the UI thread the wait serves the
    // calls loaders make to it.
    C3DSegmentData* GetNextReadySegment();
    void ResetDrawn();
    // Gives back every segment's reference and empties the list.
    void ReleaseSegments();
    // The user features visible in the segments' overlay viewports, in a new
    // collection of the document.
    std::unique_ptr<CDatabaseObjectCollection> GetFeatures() const;

    // Broadcasts to every segment, last first.
    void SetShowHidden(bool show);
    void SetShowUserFeatures(bool show);
    // Every segment draws again at the level.
    void SetDetailLevel(int level);
    // The segments meeting the rectangle reload their user features and draw again.
    void RefreshFeatureArea(const CMapRect& area);
    void RefreshAll();

    // The index of the segment whose rectangle has the same left and top; -1 for none.
    int FindSegmentIndex(const CMapRect& rect) const;
    // No segment's load is queued or running.
    bool IsNothingLoading() const;
    // Gives back the segment's reference and takes it out of the list.
    void RemoveSegment(int index);

    // ---- Camera ----
    const tarnwick::Matrix4& GetProjection() const { return m_projection; }
    const tarnwick::Matrix4& GetInverseProjection() const { return m_inverseProjection; }
    const tarnwick::Matrix4& GetViewProjection() const { return m_viewProjection; }
    const tarnwick::Matrix4& GetInverseViewProjection() const { return m_inverseViewProjection; }
    const tarnwick::Matrix4& GetView() const { return m_view; }
    // Camera to world: rows right, up, viewing direction and the eye.
    const tarnwick::Matrix4& GetCamera() const { return m_camera; }
    float GetFieldOfView() const { return m_fieldOfView; }
    float GetAspect() const { return m_aspect; }
    float GetNear() const { return m_near; }
    float GetFar() const { return m_far; }
    float GetPitch() const { return m_pitch; }
    float GetHeading() const { return m_heading; }
    CGroundPoint GetTarget() const { return m_target; }
    int GetTargetAltitude() const { return m_targetAltitude; }
    int GetClearance() const { return m_clearance; }
    double GetEyeHeight() const { return m_eyeHeight; }
    const tarnwick::Vector3& GetEyeVector() const { return m_eyeVector; }
    int GetViewDistance() const { return m_viewDistance; }
    tarnwick::Vector3 GetEye() const { return m_camera.Row(3); }

    CGroundPoint GetFocusPoint() const { return m_focusPoint; }
    bool HasFocus() const { return m_hasFocus; }
    void SetFocusPoint(CGroundPoint point);
    // An easting of 0 means no marker.
    CGroundPoint GetMarkerPoint() const { return m_markerPoint; }
    void SetMarkerPoint(CGroundPoint point) { m_markerPoint = point; }
    int GetFrameDuration() const { return m_frameDuration; }
    void SetFrameDuration(int milliseconds) { m_frameDuration = milliseconds; }

    // ---- Segments ----
    const std::vector<C3DSegmentData*>& GetSegments() const { return m_segments; }
    const CMapRect& GetBounds() const { return m_bounds; }
    CObjectManager* GetDocument() const { return m_document; }
    // Where the segments' loads go; the signal GetNextReadySegment waits on.
    void SetLoader(tarnwick::TerrainLoader* loader) { m_loader = loader; }

private:
    tarnwick::Matrix4 m_projection;
    tarnwick::Matrix4 m_inverseProjection;
    tarnwick::Matrix4 m_viewProjection;
    tarnwick::Matrix4 m_inverseViewProjection;
    float m_fieldOfView = 0.0f;
    float m_aspect = 0.0f;
    float m_near = 0.0f;
    float m_far = 0.0f;
    tarnwick::Matrix4 m_view;
    tarnwick::Matrix4 m_camera;
    float m_pitch = 0.0f;
    float m_heading = 0.0f;
    CGroundPoint m_target;
    CGroundPoint m_focusPoint;
    CGroundPoint m_markerPoint;
    bool m_hasFocus = false;
    int32_t m_viewDistance = 0;
    int16_t m_targetAltitude = 0;
    int16_t m_clearance = 0;
    double m_eyeHeight = 0.0;
    tarnwick::Vector3 m_eyeVector;
    std::vector<C3DSegmentData*> m_segments;
    std::vector<C3DSegmentData*> m_drawn;
    // The same segments, for asking whether one was handed out.
    std::unordered_set<const C3DSegmentData*> m_drawnSet;
    CObjectManager* m_document = nullptr;
    int32_t m_frameDuration = 0;
    CMapRect m_bounds;
    bool m_hasBounds = false;
    tarnwick::TerrainLoader* m_loader = nullptr;
};
