/*
 * Maps user-feature type, label layout and line style codes to their display names and back, using
 * each code as the index into a fixed name table. Name lookups compare exactly and take the first
 * match. Each lookup has its own fallback: an unknown type becomes Place, an unknown layout 0, and
 * an unknown line style -1, which is left to the caller. The Fill functions rebuild a
 * name-and-code list from a chosen subset of types for the property dialogs.
 */
#include "geodata/features/UserFeatureTypes.h"

#include <span>

namespace {

// Each index equals its enum value, so reordering these names changes which type each written name
// reads back as.
constexpr const char* kTypeNames[kUserFeatureTypeCount] = {
    "Unassigned", "Hut",         "Camp site", "Bivvy rock", "Track",            "Route",
    "Place",      "River crossing", "Bridge", "Information", "Navigation route", "Geocache",
};

constexpr const char* kLayoutNames[kLabelLayoutCount] = {
    "Right level", "Right up", "Right down", "Centre up", "Centre down", "Left level", "Left up", "Left down",
};

constexpr const char* kLineStyleNames[kLineStyleCount] = {
    "Normal",        "Thin",        "Thick",        "Extra thick",
    "Normal dashed", "Thin dashed", "Thick dashed", "Extra thick dashed",
};

int IndexOf(std::span<const char* const> names, std::string_view name)
{
    for (size_t i = 0; i < names.size(); ++i)
        if (name == names[i])
            return static_cast<int>(i);
    return -1;
}

const char* NameAt(std::span<const char* const> names, int index)
{
    // Out-of-range codes, negatives included, give an empty text instead of reading past the
    // table.
    return index >= 0 && static_cast<size_t>(index) < names.size() ? names[static_cast<size_t>(index)] : "";
}

void Fill(CNameCodeVector& list, std::initializer_list<int> types)
{
    list.clear();
    for (int type : types)
        list.Add(kTypeNames[type], type);
}

} // namespace

int UserFeatureKind(int type)
{
    if (type == uftTrack || type == uftRoute)
        return 1;
    return type == uftNavigationRoute ? 2 : 0;
}

int IsPathTypeName(std::string_view name)
{
    if (name == "Track" || name == "Route")
        return 1;
    return name == "Navigation route" ? 2 : 0;
}

const char* UserFeatureTypeName(int type)
{
    return NameAt(kTypeNames, type);
}

int UserFeatureTypeFromName(std::string_view name)
{
    int type = IndexOf(kTypeNames, name);
    return type < 0 ? uftPlace : type;
}

const char* LabelLayoutName(int layout)
{
    return NameAt(kLayoutNames, layout);
}

int LabelLayoutFromName(std::string_view name)
{
    int layout = IndexOf(kLayoutNames, name);
    return layout < 0 ? 0 : layout;
}

const char* LineStyleName(int style)
{
    return NameAt(kLineStyleNames, style);
}

int LineStyleFromName(std::string_view name)
{
    return IndexOf(kLineStyleNames, name);
}

void FillTrackTypeList(CNameCodeVector& list)
{
    Fill(list, {uftTrack, uftRoute});
}

void FillPointTypeList(CNameCodeVector& list)
{
    Fill(list, {uftHut, uftCampSite, uftBivvyRock, uftPlace, uftRiverCrossing, uftBridge, uftInformation,
                uftGeocache});
}

void FillNavRouteTypeList(CNameCodeVector& list)
{
    Fill(list, {uftNavigationRoute});
}
