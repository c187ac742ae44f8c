/*
 * Reads and writes the options as a single parameter block, with one visitor list fixing the keys
 * and their order for both directions. Writer and Reader pick the typed put or get for each field,
 * so saving and loading cannot drift apart. Load first overwrites every stored field from the
 * block and then corrects the values: an unknown protocol, name lengths below 1 and out-of-range
 * numbers or choices go back to the defaults or are clamped. Save writes the fields as they stand,
 * with no corrections.
 */
#include "foundation/QuillonOptions.h"

#include "foundation/ParameterStreamer.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace {

// Every stored option in the record's key order, so that saving and loading
// walk one list.
template <typename Options, typename Visitor>
void VisitStoredOptions(Options& o, Visitor&& visit)
{
    // The key string is what the record holds, so renaming one drops the stored value on the next
    // load, where the missing key reads as 0, false or empty.
    visit("FeatureFontColor", o.FeatureFontColor);
    visit("TrackColor", o.TrackColor);
    visit("RouteColor", o.RouteColor);
    visit("PointColor", o.PointColor);
    visit("CapturePointerColor", o.CapturePointerColor);
    visit("FeatureFontHeight", o.FeatureFontHeight);
    visit("DubiousSpacing", o.DubiousSpacing);
    visit("MaxPointName", o.MaxPointName);
    visit("MaxTrackName", o.MaxTrackName);
    visit("MaxRouteName", o.MaxRouteName);
    visit("TrackConvertMaxPoints", o.TrackConvertMaxPoints);
    visit("TrackConvertTargetDeviation", o.TrackConvertTargetDeviation);
    visit("AgeMargin", o.AgeMargin);
    visit("FeatureFontName", o.FeatureFontName);
    visit("FeatureFontStyle", o.FeatureFontStyle);
    visit("ShowUserFeaturesOnScreen", o.ShowUserFeaturesOnScreen);
    visit("ShowUserFeaturesOnPrintout", o.ShowUserFeaturesOnPrintout);
    visit("ShowDescriptionOnPopups", o.ShowDescriptionOnPopups);
    visit("MapPath", o.MapPath);
    visit("SecondaryMapPath", o.SecondaryMapPath);
    visit("DatabasePath", o.DatabasePath);
    visit("GPSComPortSettings", o.GPSComPortSettings);
    visit("GPS", o.GPS);
    visit("GPSExtendedCharSet", o.GPSExtendedCharSet);
    visit("AutoRemoveExcessPoints", o.AutoRemoveExcessPoints);
    visit("GPSComPort", o.GPSComPort);
    visit("TicksOnPrintout", o.TicksOnPrintout);
    visit("ShowDubiousSpacing", o.ShowDubiousSpacing);
    visit("DontAlignPrintoutOnGrid", o.DontAlignPrintoutOnGrid);
    visit("DontShowGettingStartedDialog", o.DontShowGettingStartedDialog);
    visit("GPSColor", o.GPSColor);
    visit("AddGrid", o.AddGrid);
    visit("AddOverlay", o.AddOverlay);
    visit("ScaleMethod", o.ScaleMethod);
    visit("UserScale", o.UserScale);
    visit("Gamma", o.Gamma);
    visit("FlyPitchAngle", o.FlyPitchAngle);
    visit("FlyClearance", o.FlyClearance);
    visit("FlySpeed", o.FlySpeed);
    visit("AltitudeUnits", o.AltitudeUnits);
    visit("DistanceUnits", o.DistanceUnits);
    visit("RestoreStateAfterFly", o.RestoreStateAfterFly);
    visit("LineStyle", o.LineStyle);
    visit("LatLonFormat", o.LatLonFormat);
}

struct Writer {
    CParameterStreamer& block;
    // The int32 is stored as its uint32 bit pattern and Reader casts it back, so kPortAutomatic
    // (-2) is stored as 4294967294 and loads as -2.
    void operator()(const char* key, const int32_t& value) { block.PutUInt(key, static_cast<uint32_t>(value)); }
    void operator()(const char* key, const bool& value) { block.PutBool(key, value); }
    void operator()(const char* key, const double& value) { block.PutDouble(key, value); }
    void operator()(const char* key, const CStringX& value) { block.PutString(key, value); }
};

struct Reader {
    const CParameterStreamer& block;
    void operator()(const char* key, int32_t& value) { value = static_cast<int32_t>(block.GetUInt(key)); }
    void operator()(const char* key, bool& value) { value = block.GetBool(key); }
    void operator()(const char* key, double& value) { value = block.GetDouble(key); }
    void operator()(const char* key, CStringX& value) { value = block.GetString(key); }
};

// A stored number brought into its range: beyond an end, that end; but a
// size or count of nothing or less (0 is also what a missing key reads as)
// was never the user's choice, and takes the default.
int32_t IntoRange(int32_t value, CQuillonOptions::Range range, int32_t fallback)
{
    // With FeatureFontHeight's range 30..500 and default 100: 0 gives 100, 10 gives 30 and 600
    // gives 500. With DubiousSpacing's 0..65535, 0 is kept but -5 gives 80. With
    // TrackConvertMaxPoints' 2..1000, 1 is positive and so is clamped to 2.
    return value < range.minimum && value <= 0 ? fallback : range.Clamp(value);
}

// A stored choice outside its list takes the default: no entry lies nearer than another.
int32_t IntoList(int32_t value, CQuillonOptions::Range list, int32_t fallback)
{
    // For example, LatLonFormat 2 lies outside 0..1 and loads as 0.
    return list.Contains(value) ? value : fallback;
}

bool IsGpsProtocol(const CStringX& name)
{
    // Any name that is not one of the listed protocols makes Load put back the default protocol.
    return std::find(std::begin(CQuillonOptions::kGpsProtocols), std::end(CQuillonOptions::kGpsProtocols), name) !=
           std::end(CQuillonOptions::kGpsProtocols);
}

} // namespace

CQuillonOptions::CQuillonOptions() = default;

void CQuillonOptions::Load(CByteStream& stream)
{
    {
        CParameterStreamer block(stream, CParameterStreamer::modeRead);
        // Every stored field is overwritten, so nothing set before the load survives it.
        VisitStoredOptions(*this, Reader {block});
    }
    // Each fallback comes from a freshly constructed object, so the defaults are written only in
    // the header's member initializers.
    const CQuillonOptions defaults;
    if (!IsGpsProtocol(GPS))
        GPS = defaults.GPS;
    // Name lengths have no upper limit here; only 0 or below, which includes a missing key, is
    // replaced.
    if (MaxPointName < 1)
        MaxPointName = defaults.MaxPointName;
    if (MaxTrackName < 1)
        MaxTrackName = defaults.MaxTrackName;
    if (MaxRouteName < 1)
        MaxRouteName = defaults.MaxRouteName;
    FeatureFontHeight = IntoRange(FeatureFontHeight, kFeatureFontHeightRange, defaults.FeatureFontHeight);
    DubiousSpacing = IntoRange(DubiousSpacing, kDubiousSpacingRange, defaults.DubiousSpacing);
    TrackConvertMaxPoints =
        IntoRange(TrackConvertMaxPoints, kTrackConvertMaxPointsRange, defaults.TrackConvertMaxPoints);
    // A negative one is also what a deviation past the field's range was stored as.
    TrackConvertTargetDeviation =
        IntoRange(TrackConvertTargetDeviation, kTrackConvertTargetDeviationRange, defaults.TrackConvertTargetDeviation);
    // A code below the lowest names no port, and the dialog would refuse it.
    if (GPSComPort < kPortMassStorage)
        GPSComPort = defaults.GPSComPort;
    // Any finite age margin is kept, negative ones included; only NaN or infinity from a damaged
    // record returns to 0 days.
    if (!std::isfinite(AgeMargin))
        AgeMargin = defaults.AgeMargin;
    // The fly settings are clamped even from 0, so a missing key gives each minimum (25 degrees,
    // 700 m, 100 m/s) and not the default.
    FlyPitchAngle = kFlyPitchAngleRange.Clamp(FlyPitchAngle);
    FlyClearance = kFlyClearanceRange.Clamp(FlyClearance);
    FlySpeed = kFlySpeedRange.Clamp(FlySpeed);
    // A missing Gamma reads as 0, which lies inside -99..10000 and is kept.
    Gamma = std::clamp(Gamma, kMinGamma, kMaxGamma);
    LatLonFormat = IntoList(LatLonFormat, kLatLonFormatChoices, defaults.LatLonFormat);
    FeatureFontStyle = IntoList(FeatureFontStyle, kFeatureFontStyleChoices, defaults.FeatureFontStyle);
    ScaleMethod = IntoList(ScaleMethod, kScaleMethodChoices, defaults.ScaleMethod);
    UserScale = IntoList(UserScale, kUserScaleChoices, defaults.UserScale);
    DistanceUnits = IntoList(DistanceUnits, kDistanceUnitsChoices, defaults.DistanceUnits);
    AltitudeUnits = IntoList(AltitudeUnits, kAltitudeUnitsChoices, defaults.AltitudeUnits);
    LineStyle = IntoList(LineStyle, kLineStyleChoices, defaults.LineStyle);
    // Colours, paths, the font name and the switches are loaded without any correction.
    GPSColor = IntoList(GPSColor, kGPSColorChoices, defaults.GPSColor);
}

void CQuillonOptions::Save(CByteStream& stream) const
{
    // The block is written at the stream's current position, in the visitor's key order.
    CParameterStreamer block(stream, CParameterStreamer::modeWrite);
    VisitStoredOptions(*this, Writer {block});
}
