#include "render/CreateMapLabels.h"

#include "geodata/geometry/RotatedRect.h"
#include "geodata/vector/DigitalMapFeature.h"
#include "geodata/vector/TextBlock.h"
#include "render/MapLabelList.h"

#include <algorithm>
#include <memory>

namespace tarnwick {

namespace {

constexpr int32_t Colour(int red, int green, int blue)
{
    return red | (green << 8) | (blue << 16);
}

struct StyleRow {
    int32_t colour;
    bool italic;
    bool halo;      // the first seven rows draw a halo
    bool dataAlpha; // transparency from the data at every level, else only at levels 0 and 1 (first three rows)
    int codes[5];   // by detail level; 0 for none
};

constexpr StyleRow kRows[] = {
    {Colour(0x00, 0x00, 0x00), false, true, false, {5401, 5301, 5001, 5101, 5201}},
    {Colour(0x00, 0x00, 0x00), true, true, false, {5402, 5302, 5002, 5102, 5202}},
    {Colour(0x14, 0x50, 0x82), true, true, false, {5403, 5303, 5003, 5103, 5203}},
    {Colour(0x14, 0x50, 0x82), false, true, false, {5405, 5305, 5005, 5105, 5205}},
    {Colour(0xFF, 0x00, 0x00), false, true, false, {5408, 5308, 5008, 5108, 5208}},
    {Colour(0x64, 0x28, 0x08), false, true, false, {5414, 5314, 5014, 5114, 5214}},
    {Colour(0x00, 0x40, 0x00), false, true, false, {0, 5320, 5020, 5120, 5220}},
    {Colour(0x60, 0x60, 0x60), false, false, true, {4103, 4003, 4002, 4001, 4000}},
    {Colour(0x60, 0x60, 0x60), true, false, true, {4107, 4007, 4006, 4005, 4004}},
    {Colour(0x14, 0x50, 0x82), true, false, true, {4112, 4012, 4011, 4010, 4009}},
    {Colour(0x40, 0x20, 0x20), false, false, true, {4116, 4016, 4015, 4014, 4013}},
};

constexpr int kHaloByLevel[5] = {10, 10, 5, 2, 1};

} // namespace

std::optional<VectorLabelStyle> FindVectorLabelStyle(int code, int detailLevel)
{
    if (detailLevel < 0 || detailLevel > 4 || code == 0)
        return std::nullopt;
    for (size_t row = 0; row < std::size(kRows); ++row) {
        const StyleRow& style = kRows[row];
        if (style.codes[detailLevel] != code)
            continue;
        VectorLabelStyle result;
        result.colour = style.colour;
        result.italic = style.italic;
        result.halo = style.halo ? kHaloByLevel[detailLevel] : 0;
        result.fromData = style.dataAlpha || (row < 3 && detailLevel <= 1);
        return result;
    }
    return std::nullopt;
}

} // namespace tarnwick

void CreateMapLabels(CMapLabelList& list, const CStringX& sourceKey, const CDigitalMapFeature& feature,
                     int detailLevel)
{
    const char* name = feature.GetName();
    if (!name || feature.m_pParts.empty() || feature.m_pParts[0].GetCount() < 4)
        return;
    const std::optional<tarnwick::VectorLabelStyle> style = tarnwick::FindVectorLabelStyle(feature.m_nCode, detailLevel);
    if (!style || list.GetIds().Contains(feature.m_nId))
        return;
    const CDigitalMapPart& box = feature.m_pParts[0];
    const int corners[8] = {box[0].x, box[0].y, box[1].x, box[1].y, box[2].x, box[2].y, box[3].x, box[3].y};
    CRotatedRect rect;
    rect.SetFromCorners(corners);

    int alpha = 255;
    if (style->fromData)
        alpha = static_cast<int>(
            std::clamp<int64_t>(255 - int64_t{tarnwick::TruncateToInt(feature.GetNumber(4005))}, 0, 255));
    auto label = std::make_unique<CMapLabel>(name, tarnwick::kVectorLabelFamily, rect, style->colour, alpha, false,
                                             style->italic, style->halo, sourceKey);
    label->SetTag(feature.m_nId);
    const char* align = feature.GetText(4007);
    if (align && tarnwick::EqualsNoCase(align, "L"))
        label->SetAlign(1);
    else if (align && tarnwick::EqualsNoCase(align, "R"))
        label->SetAlign(2);
    list.Add(std::move(label));
    if (feature.m_nId != 0)
        list.GetIds().Add(feature.m_nId);
}
