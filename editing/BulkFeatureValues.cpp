/*
 * Sums up a set of features as one set of shared values for a bulk edit, and writes the chosen
 * changes back into each feature. CollectCommonValues takes its start values from the first
 * CUserFeature it finds, skipping any other objects. For each later feature, it replaces a field
 * that differs with that field's "mixed" marker: kDontChangeValue, kDontChangeText, kFlagMixed, or
 * an empty fly text. It also notes whether all the features are tracks or all are points, and
 * whether any short name differs from its automatic form. ApplyBulkChanges writes a field only
 * when its change is not the marker; alpha, GPS colour and type are written only when in range.
 */
#include "editing/BulkFeatureValues.h"

#include "foundation/DatabaseObjectCollection.h"
#include "foundation/QuillonOptions.h"
#include "geodata/features/UserFeature.h"
#include "geodata/features/UserFeatureTypes.h"

#include <string>

namespace tarnwick {
namespace {

void Share(int32_t& common, int32_t value)
{
    // For example, track colours 5, 5 and 7 give 5, then 5, then kDontChangeValue.
    if (common != value)
        common = kDontChangeValue;
}

void ShareFlag(int& common, bool value)
{
    // Once the value is kFlagMixed it never equals on or off again, so it stays mixed.
    if (common != (value ? kFlagOn : kFlagOff))
        common = kFlagMixed;
}

void ShareText(CStringX& common, const CStringX& value)
{
    if (common != value)
        common = kDontChangeText;
}

// A fly text stays while its value (empty counting as 0) is the feature's.
void ShareFlyText(CStringX& common, int32_t value)
{
    // For example, "15" against 20 is cleared. An empty text stands for both 0 and mixed, so a
    // later feature with 0 keeps it empty.
    if ((common.empty() ? 0 : common.ToInt()) != value)
        common.clear();
}

CStringX FlyText(int32_t value)
{
    // 0 becomes an empty text and 30 becomes "30".
    return value == 0 ? CStringX() : CStringX(std::to_string(value));
}

void SetFirst(BulkCommonValues& common, const CUserFeature& feature)
{
    common.trackColour = feature.GetTrackColor();
    common.textColour = feature.GetFontColor();
    common.group1 = feature.GetGroup1();
    common.group2 = feature.GetGroup2();
    common.dontShowName = feature.GetDontShowName() ? kFlagOn : kFlagOff;
    common.hideOnScreen = feature.GetHideOnScreen() ? kFlagOn : kFlagOff;
    common.hideOnPrintout = feature.GetHideOnPrintout() ? kFlagOn : kFlagOff;
    common.presentPoint = feature.GetPresentPoint() ? kFlagOn : kFlagOff;
    common.fontSize = feature.GetFontSize();
    common.type = feature.GetType();
    common.symbol = feature.GetSymbol();
    common.gpsColour = feature.GetGpsColor();
    common.gpsProximity = feature.GetGpsProximity();
    common.alpha = feature.GetAlpha();
    common.lineStyle = feature.GetLineStyle();
    common.pitchText = FlyText(feature.GetFlyPitchAngle());
    common.speedText = FlyText(feature.GetFlySpeed());
    common.clearanceText = FlyText(feature.GetFlyClearance());
}

void ShareWith(BulkCommonValues& common, const CUserFeature& feature)
{
    Share(common.trackColour, feature.GetTrackColor());
    Share(common.textColour, feature.GetFontColor());
    ShareText(common.group1, feature.GetGroup1());
    ShareText(common.group2, feature.GetGroup2());
    ShareFlag(common.dontShowName, feature.GetDontShowName());
    ShareFlag(common.hideOnScreen, feature.GetHideOnScreen());
    ShareFlag(common.hideOnPrintout, feature.GetHideOnPrintout());
    ShareFlag(common.presentPoint, feature.GetPresentPoint());
    Share(common.fontSize, feature.GetFontSize());
    Share(common.type, feature.GetType());
    Share(common.symbol, feature.GetSymbol());
    Share(common.gpsColour, feature.GetGpsColor());
    Share(common.gpsProximity, feature.GetGpsProximity());
    Share(common.alpha, feature.GetAlpha());
    Share(common.lineStyle, feature.GetLineStyle());
    ShareFlyText(common.pitchText, feature.GetFlyPitchAngle());
    ShareFlyText(common.speedText, feature.GetFlySpeed());
    ShareFlyText(common.clearanceText, feature.GetFlyClearance());
}

void ApplyFlag(int state, void (CUserFeature::*set)(bool), CUserFeature& feature)
{
    // kFlagMixed, or any state other than on or off, leaves the feature's flag as it is.
    if (state == kFlagOff || state == kFlagOn)
        (feature.*set)(state == kFlagOn);
}

void ApplyValue(int32_t value, void (CUserFeature::*set)(int32_t), CUserFeature& feature)
{
    if (value != kDontChangeValue)
        (feature.*set)(value);
}

} // namespace

int BulkGpsNameLimit(int type, const CQuillonOptions& options)
{
    // Kind 1 takes the track limit, kind 2 the route limit, and every other kind the point limit.
    switch (UserFeatureKind(type)) {
    case 1:
        return options.MaxTrackName;
    case 2:
        return options.MaxRouteName;
    default:
        return options.MaxPointName;
    }
}

BulkCommonValues CollectCommonValues(CDatabaseObjectCollection& features, const CQuillonOptions& options)
{
    BulkCommonValues common;
    bool first = true;
    for (int i = 0; i < features.GetCount(); ++i) {
        const auto* feature = dynamic_cast<const CUserFeature*>(features.GetAt(i));
        if (!feature)
            continue;
        if (first)
            SetFirst(common, *feature);
        else
            ShareWith(common, *feature);
        first = false;
        const int kind = feature->GetKind();
        // A single feature that is not a track makes this false for good; allPoints works the same
        // way for kind 0.
        common.allTracks = common.allTracks && kind == 1;
        common.allPoints = common.allPoints && kind == 0;
        const CStringX automatic = CUserFeature::MakeGpsName(
            feature->GetName(), BulkGpsNameLimit(feature->GetType(), options), options.GPSExtendedCharSet);
        // One feature whose short name was not built automatically is enough to mark the whole set
        // as mixed.
        if (automatic != feature->GetShortName())
            common.remakeShortName = kFlagMixed;
    }
    return common;
}

void ApplyBulkChanges(CUserFeature& feature, const BulkChanges& changes, const CQuillonOptions& options)
{
    // The fly values are written only to features of a kind other than 0.
    if (feature.GetKind() != 0) {
        ApplyValue(changes.clearance, &CUserFeature::SetFlyClearance, feature);
        ApplyValue(changes.pitch, &CUserFeature::SetFlyPitchAngle, feature);
        ApplyValue(changes.speed, &CUserFeature::SetFlySpeed, feature);
    }
    if (changes.group1 != kDontChangeText)
        feature.SetGroup1(changes.group1);
    if (changes.group2 != kDontChangeText)
        feature.SetGroup2(changes.group2);
    ApplyFlag(changes.dontShowName, &CUserFeature::SetDontShowName, feature);
    ApplyFlag(changes.hideOnPrintout, &CUserFeature::SetHideOnPrintout, feature);
    ApplyFlag(changes.hideOnScreen, &CUserFeature::SetHideOnScreen, feature);
    ApplyFlag(changes.presentPoint, &CUserFeature::SetPresentPoint, feature);
    ApplyValue(changes.trackColour, &CUserFeature::SetTrackColor, feature);
    ApplyValue(changes.textColour, &CUserFeature::SetFontColor, feature);
    ApplyValue(changes.fontSize, &CUserFeature::SetFontSize, feature);
    ApplyValue(changes.gpsProximity, &CUserFeature::SetGpsProximity, feature);
    // An alpha outside 0..255 means no change.
    if (changes.alpha >= 0 && changes.alpha <= 255)
        feature.SetAlpha(changes.alpha);
    if (changes.gpsColour >= 0)
        feature.SetGpsColor(changes.gpsColour);
    ApplyValue(changes.symbol, &CUserFeature::SetSymbol, feature);
    if (changes.type >= 0)
        feature.SetType(changes.type);
    if (changes.clearDescriptions)
        feature.SetDescription(CStringX());
    // The type is set before this line, so a new type's limit applies to the rebuilt short name.
    if (changes.remakeShortNames)
        feature.SetShortName(CUserFeature::MakeGpsName(feature.GetName(), BulkGpsNameLimit(feature.GetType(), options),
                                                       options.GPSExtendedCharSet));
    ApplyValue(changes.lineStyle, &CUserFeature::SetLineStyle, feature);
}

} // namespace tarnwick
