// The map view as the track-profile graphs see it.
#pragma once

#include "tools/graphs/GraphHost.h"

class CQuillonView;

namespace tarnwick {

class ViewGraphHost : public IGraphHost {
public:
    explicit ViewGraphHost(CQuillonView& view) : m_view(view) {}

    CUserFeature* LoadGraphFeature(uint32_t id) override;
    const CQuillonOptions& GetGraphOptions() const override;
    CStringX GetGraphTooltip(CUserFeature* feature, const CGeoPoint& point) override;
    const QFont* GetGraphTooltipFont() const override;
    void GoToGraphPoint(const CGeoPoint& point) override;
    bool Is3DBusy() const override;
    void NewPointFeatureAt(const CGeoPoint& point) override;
    void SplitTrackAt(CUserFeature* feature, const CGeoPoint& point) override;
    CStringX GetGraphJpegFolder() const override;

private:
    // The point in the grid of the series shown.
    CGeoPoint InSeriesGrid(const CGeoPoint& point) const;

    CQuillonView& m_view;
};

} // namespace tarnwick
