// Shared set-up of the label tests: a viewport with a series of 2 km segments
// near Wellington, letters of a fixed width, and user features at NZTM ground
// positions.
#pragma once

#include "foundation/DatabaseObjectCollection.h"
#include "foundation/QuillonOptions.h"
#include "geodata/coords/Projections.h"
#include "geodata/features/UserFeature.h"
#include "geodata/series/SourceMap.h"
#include "geodata/vector/DigitalMapFeature.h"
#include "render/LabelViewport.h"
#include "render/ProjectedPath.h"
#include "render/TextMeasurer.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace label_test {

// The north-west corner of segment (0, 0); segments are 2 km square.
constexpr int kOriginNorth = 5500000;
constexpr int kOriginEast = 1700000;
constexpr int kSegment = 2000;

// A view of 8 × 6 km whose north-west corner is 2 km south-east of the origin.
constexpr CMapRect kView{kOriginEast + 2000, kOriginNorth - 2000, kOriginEast + 10000, kOriginNorth - 8000, 0};

class FakeLabelViewport : public tarnwick::ILabelViewport {
public:
    FakeLabelViewport()
    {
        series.iSegmentPixelWidth = 400;
        series.iSegmentPixelHeight = 400;
        series.iSegmentGroundWidth = kSegment;
        series.iSegmentGroundHeight = kSegment;
        series.fScaleFactor = 1.0;
        series.fScale = 50000;
        series.iNorthOrigin = kOriginNorth;
        series.iEastOrigin = kOriginEast;
        series.bPacked = true;
        options.FeatureFontName = "DejaVu Sans";
    }

    int GetDetailLevel() const override { return detailLevel; }
    CSourceMap* GetSourceMap() const override { return &series; }
    const CQuillonOptions* GetOptions() const override { return &options; }
    bool AreUserFeaturesShown() const override { return shown; }
    bool IsFeatureVisible(const CUserFeature* feature) const override
    {
        return showHidden || !feature->GetHideOnScreen();
    }
    bool IsPrinting() const override { return printing; }
    bool IsPreview() const override { return false; }

    mutable CSourceMap series;
    CQuillonOptions options;
    int detailLevel = 2;
    bool shown = true;
    bool showHidden = false;
    bool printing = false;
};

// Every character (not byte) is 0.6 em wide.
class FixedWidthMeasurer : public tarnwick::ITextMeasurer {
public:
    double MeasureWidth(std::string_view text, const CStringX&, bool, bool, double emSize) const override
    {
        int characters = 0;
        for (unsigned char ch : text)
            characters += (ch & 0xC0) != 0x80 ? 1 : 0;
        return characters * emSize * 6 / 10;
    }
};

inline CGeoPoint Ground(int north, int east)
{
    CGeoPoint point;
    EXPECT_TRUE(point.SetFromGrid(east, north, 0, 0, csNZTM));
    return point;
}

// A point feature of the type at the position, with its name and layout.
inline std::unique_ptr<CUserFeature> PointFeature(uint32_t id, const std::string& name, int north, int east,
                                                  int layout = 0, int type = uftPlace)
{
    auto feature = std::make_unique<CUserFeature>();
    feature->SetId(id);
    feature->SetName(name);
    feature->SetType(type);
    feature->SetRoot(Ground(north, east));
    feature->SetLayout(layout);
    EXPECT_TRUE(feature->SetGridKind(csNZTM));
    return feature;
}

// A track through the ground points (north, east); the root is the first.
inline std::unique_ptr<CUserFeature> Track(uint32_t id, const std::string& name,
                                           const std::vector<CGroundPoint>& points, int type = uftTrack)
{
    auto feature = std::make_unique<CUserFeature>();
    feature->SetId(id);
    feature->SetName(name);
    feature->SetType(type);
    CGeoPath path(csNZTM);
    for (const CGroundPoint& point : points)
        path.GetPoints().push_back(Ground(point.north, point.east));
    feature->SetPath(path);
    feature->SetRoot(path.GetAt(0));
    EXPECT_TRUE(feature->SetGridKind(csNZTM));
    return feature;
}

// A collection holding the features themselves (no database behind it).
inline std::unique_ptr<CDatabaseObjectCollection> Collection(std::vector<std::unique_ptr<CUserFeature>> features)
{
    auto collection = std::make_unique<CDatabaseObjectCollection>(&CUserFeature::ClassInfo, nullptr);
    for (auto& feature : features)
        collection->Add(feature.release());
    return collection;
}

inline CUserFeature& FeatureAt(CDatabaseObjectCollection& collection, int i)
{
    return *static_cast<CUserFeature*>(collection.GetAt(i));
}

// A layout over the fake viewport, viewing kView, with fixed-width letters.
struct Layout {
    FakeLabelViewport viewport;
    FixedWidthMeasurer measurer;
    CProjectedPath path{&viewport};

    Layout()
    {
        path.SetTextMeasurer(&measurer);
        path.SetViewRect(&kView);
    }
};

// The user-feature labels of the layout with the feature's id, one per box
// (a box reaching into several tiles is listed in each).
inline std::vector<const CMapLabel*> UserLabels(const CProjectedPath& path, uint32_t id)
{
    std::vector<const CMapLabel*> labels;
    for (const auto& entry : path.GetLabelMap())
        for (const auto& label : entry.second->GetLabels())
            if (label->IsUserLabel() && label->GetUserFeatureId() == id)
                labels.push_back(label.get());
    return labels;
}

// A vector label feature: code, identifier, name and the box of part 0 as
// (x, y) corner pairs; attributes as (key, value, text or null).
struct Attribute {
    int16_t key;
    float value;
    const char* text;
};

inline std::unique_ptr<CDigitalMapFeature> VectorLabelFeature(uint16_t code, int32_t id, const std::string& name,
                                                              const std::vector<CDigitalMapPoint>& box,
                                                              const std::vector<Attribute>& attributes = {})
{
    auto feature = std::make_unique<CDigitalMapFeature>();
    feature->m_nCode = code;
    feature->m_nId = id;
    CDigitalMapAttribute nameAttribute;
    nameAttribute.nKey = 1123;
    nameAttribute.pszText = name;
    feature->m_pAttributes.push_back(nameAttribute);
    for (const Attribute& a : attributes) {
        CDigitalMapAttribute attribute;
        attribute.nKey = a.key;
        attribute.fValue = a.value;
        if (a.text)
            attribute.pszText = std::string(a.text);
        feature->m_pAttributes.push_back(attribute);
    }
    CDigitalMapPart part(static_cast<int32_t>(box.size()));
    for (size_t i = 0; i < box.size(); ++i)
        part.MutablePoints()[i] = box[i];
    part.RecomputeBounds();
    feature->m_pParts.push_back(std::move(part));
    return feature;
}

// The axis-aligned box (left, top, right, bottom) as part-0 corners.
inline std::vector<CDigitalMapPoint> Box(int left, int top, int right, int bottom)
{
    return {{left, top}, {right, top}, {right, bottom}, {left, bottom}};
}

inline std::vector<int> Corners(const CRotatedRect& rect)
{
    std::vector<int> corners;
    for (int i = 0; i < 4; ++i) {
        corners.push_back(rect.GetX(i));
        corners.push_back(rect.GetY(i));
    }
    return corners;
}

} // namespace label_test
