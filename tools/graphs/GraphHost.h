// IGraphHost: what a graph window asks of the map view behind it: features
// by id, their tooltips, the options, whether a 3D flight plays, and going
// to, marking or splitting a track at a point of a curve.
#pragma once

#include "foundation/StringX.h"

#include <cstdint>

class CGeoPoint;
class CQuillonOptions;
class CUserFeature;
class QFont;

class IGraphHost {
public:
    virtual ~IGraphHost() = default;
    // The stored feature with a reference the caller releases; null when gone.
    virtual CUserFeature* LoadGraphFeature(uint32_t id) = 0;
    virtual const CQuillonOptions& GetGraphOptions() const = 0;
    // The feature's tooltip for a point of its track.
    virtual CStringX GetGraphTooltip(CUserFeature* feature, const CGeoPoint& point) = 0;
    // The main window's font for the tooltip; null for the widget's own.
    virtual const QFont* GetGraphTooltipFont() const = 0;
    virtual void GoToGraphPoint(const CGeoPoint& point) = 0;
    // A 3D flight or its queued frames are under way: the loaders drape the
    // features on their threads meanwhile.
    virtual bool Is3DBusy() const = 0;
    virtual void NewPointFeatureAt(const CGeoPoint& point) = 0;
    virtual void SplitTrackAt(CUserFeature* feature, const CGeoPoint& point) = 0;
    // Where saved graph pictures go first.
    virtual CStringX GetGraphJpegFolder() const = 0;
};
