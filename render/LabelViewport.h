// What label placement and label drawing ask of the viewport they lay labels
// out for: the series and its segments, the detail level, the options and the
// rules of which user features are shown. The viewports implement it.
#pragma once

class CQuillonOptions;
class CSourceMap;
class CUserFeature;

namespace tarnwick {

class ILabelViewport {
public:
    virtual ~ILabelViewport() = default;

    // 0 (least detail) .. 4 (most).
    virtual int GetDetailLevel() const = 0;
    // The series drawn; its segment geometry names the tiles labels are kept by.
    virtual CSourceMap* GetSourceMap() const = 0;
    // Null before the owner has set them.
    virtual const CQuillonOptions* GetOptions() const = 0;
    virtual bool AreUserFeaturesShown() const = 0;
    virtual bool IsFeatureVisible(const CUserFeature* feature) const = 0;
    // Drawing a printed page, or a print preview on screen: only then is text
    // of five pixels or less drawn.
    virtual bool IsPrinting() const = 0;
    virtual bool IsPreview() const = 0;
};

} // namespace tarnwick
