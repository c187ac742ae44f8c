// CQuillonOptions: the user's program options (folders, GPS link, defaults
// for new user features, display and printout switches, units, fly-through
// settings), kept as the record "Options" of the application-state store.
#pragma once

#include "foundation/ByteStream.h"
#include "foundation/StringX.h"

#include <cstdint>
#include <limits>

class CQuillonOptions {
public:
    CQuillonOptions();
    virtual ~CQuillonOptions() = default;

    // Reads a parameter block at the stream's position. A key missing from the
    // block gives 0, false or empty before the corrections of a load apply;
    // they bring every number the options dialog edits into what it accepts,
    // and every choice into its list, so that a value stored by an earlier
    // version is never shown there blank or only to be refused, nor given to
    // a new feature or a display that has no such choice.
    void Load(CByteStream& stream);
    // Writes every stored option as one parameter block at the stream's position.
    void Save(CByteStream& stream) const;

    CStringX GetFeatureFontName() const { return FeatureFontName; }
    CStringX GetGPSProtocol() const { return GPS; }
    CStringX GetGPSPortSettings() const { return GPSComPortSettings; }
    CStringX GetMapPath() const { return MapPath; }
    CStringX GetSecondaryMapPath() const { return SecondaryMapPath; }
    void SetMapPath(const CStringX& path) { MapPath = path; }

    // The range of Gamma that keeps the exponent 100 / (Gamma + 100) finite and positive.
    static constexpr int32_t kMinGamma = -99;
    static constexpr int32_t kMaxGamma = 10000;

    // The values a number typed into the options dialog may take, both ends
    // included. Where new features take the option, their own dialogs hold
    // their fields to the same range.
    struct Range {
        int32_t minimum;
        int32_t maximum;
        constexpr bool Contains(int32_t value) const { return value >= minimum && value <= maximum; }
        constexpr int32_t Clamp(int32_t value) const
        {
            return value < minimum ? minimum : value > maximum ? maximum : value;
        }
    };
    static constexpr Range kFeatureFontHeightRange{30, 500};
    static constexpr Range kDubiousSpacingRange{0, 65535};
    static constexpr Range kTrackConvertMaxPointsRange{2, 1000};
    // The conversion takes any unsigned deviation; the field is signed.
    static constexpr Range kTrackConvertTargetDeviationRange{0, std::numeric_limits<int32_t>::max()};
    static constexpr Range kFlyPitchAngleRange{25, 90};
    static constexpr Range kFlyClearanceRange{700, 10000};
    static constexpr Range kFlySpeedRange{100, 10000};

    // The entries of the lists the options are chosen from, numbered from 0
    // as stored; a stored number outside its list loads as the default.
    static constexpr Range kLatLonFormatChoices{0, 1};     // "DDDMMmmm", "DDDddddd"
    static constexpr Range kFeatureFontStyleChoices{0, 3}; // regular, bold, italic, bold italic
    static constexpr Range kScaleMethodChoices{0, 3};      // keep, match, UserScale, remembered
    static constexpr Range kUserScaleChoices{0, 7};        // 33 % .. 400 %
    static constexpr Range kDistanceUnitsChoices{0, 2};
    static constexpr Range kAltitudeUnitsChoices{0, 1};
    static constexpr Range kLineStyleChoices{0, 7};
    static constexpr Range kGPSColorChoices{0, 16}; // the Garmin colours, "Black" to "Transparent"
    // The live GPS sources "GPS" names, compared exactly.
    static constexpr const char* kGpsProtocols[] = {"Garmin", "NMEA", "Internal"};

    // "GPSComPort" below the serial ports: a mass-storage unit or the
    // companion device only, the automatic search, USB.
    static constexpr int32_t kPortMassStorage = -3;
    static constexpr int32_t kPortAutomatic = -2;
    static constexpr int32_t kPortUsb = -1;

    CStringX GPS = "Garmin"; // one of kGpsProtocols
    CStringX FeatureFontName = "Arial";
    CStringX MapPath;
    CStringX SecondaryMapPath;
    CStringX DatabasePath;
    CStringX GPSComPortSettings = "9600,N,8,1";
    int32_t GPSComPort = kPortAutomatic;
    int32_t FeatureFontHeight = 100;
    int32_t DubiousSpacing = 80;
    int32_t MaxPointName = 30;
    int32_t MaxTrackName = 36;
    int32_t MaxRouteName = 36;
    int32_t TrackConvertMaxPoints = 50;
    int32_t TrackConvertTargetDeviation = 20;
    int32_t GPSColor = 0;
    int32_t FeatureFontStyle = 0;
    int32_t Gamma = 0;
    double AgeMargin = 0.0; // days
    int32_t ScaleMethod = 0;
    int32_t UserScale = 3;
    int32_t DistanceUnits = 0; // 0 km, 1 nautical miles, 2 miles
    int32_t AltitudeUnits = 0; // 0 metres, otherwise feet
    int32_t LatLonFormat = 0;  // 0 degrees and decimal minutes, 1 decimal degrees
    int32_t TrackColor = 0;    // colours are 0x00BBGGRR
    int32_t RouteColor = 0;
    int32_t PointColor = 0;
    int32_t FeatureFontColor = 0;
    int32_t CapturePointerColor = 0;
    bool ShowUserFeaturesOnScreen = true;
    bool ShowUserFeaturesOnPrintout = true;
    bool TicksOnPrintout = false;
    bool ShowDubiousSpacing = false;
    bool DontAlignPrintoutOnGrid = false;
    bool DontShowGettingStartedDialog = false;
    bool AddGrid = false;
    bool ShowDescriptionOnPopups = false;
    bool AddOverlay = false;
    bool GPSExtendedCharSet = false;
    bool AutoRemoveExcessPoints = true;
    int32_t FlyPitchAngle = 38;  // degrees
    int32_t FlyClearance = 2000; // metres
    int32_t FlySpeed = 200;      // metres per second
    bool RestoreStateAfterFly = false;
    int32_t LineStyle = 0;
    // Handed to the track presentation; not part of the record.
    int32_t PresentationDistance = 50;
};
