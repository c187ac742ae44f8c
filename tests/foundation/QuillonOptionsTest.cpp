// The program options record: defaults, load corrections, key order and
// round trips through the "Options" record.
#include "foundation/ParameterStreamer.h"
#include "foundation/QuillonOptions.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <vector>

namespace quillon_options_test {

namespace {

// The order in which Save writes the keys when every field is non-zero, as Unusual makes them.
const std::vector<std::string> kKeyOrder = {
    "FeatureFontColor", "TrackColor", "RouteColor", "PointColor", "CapturePointerColor",
    "FeatureFontHeight", "DubiousSpacing", "MaxPointName", "MaxTrackName", "MaxRouteName",
    "TrackConvertMaxPoints", "TrackConvertTargetDeviation", "AgeMargin", "FeatureFontName",
    "FeatureFontStyle", "ShowUserFeaturesOnScreen", "ShowUserFeaturesOnPrintout",
    "ShowDescriptionOnPopups", "MapPath", "SecondaryMapPath", "DatabasePath", "GPSComPortSettings",
    "GPS", "GPSExtendedCharSet", "AutoRemoveExcessPoints", "GPSComPort", "TicksOnPrintout",
    "ShowDubiousSpacing", "DontAlignPrintoutOnGrid", "DontShowGettingStartedDialog", "GPSColor",
    "AddGrid", "AddOverlay", "ScaleMethod", "UserScale", "Gamma", "FlyPitchAngle", "FlyClearance",
    "FlySpeed", "AltitudeUnits", "DistanceUnits", "RestoreStateAfterFly", "LineStyle", "LatLonFormat"};

// The names of a saved block, in stored order.
std::vector<std::string> KeysOf(const CByteStream& stream)
{
    std::vector<std::string> keys;
    // Skips the 4-byte length in front of the block, then reads NUL-terminated strings in turn and
    // keeps every other one as a name. Any bytes after the block would be read too, so the stream
    // must hold the block alone, as the copied block in the order test does.
    const char* data = reinterpret_cast<const char*>(stream.GetData()) + 4;
    const char* end = reinterpret_cast<const char*>(stream.GetData()) + stream.GetSize();
    bool isName = true;
    while (data < end) {
        std::string text(data);
        if (isName)
            keys.push_back(text);
        isName = !isName;
        // Step over the string and its NUL.
        data += text.size() + 1;
    }
    return keys;
}

// Writes the pairs as a block, with every value given as text even for numbers, then rewinds for
// Load. The braces end the writer before SetPosition(0), so anything it writes when destroyed is
// in the stream first.
CByteStream Block(const std::vector<std::pair<const char*, const char*>>& pairs)
{
    CByteStream stream;
    {
        CParameterStreamer writer(stream, CParameterStreamer::modeWrite);
        for (auto& [name, value] : pairs)
            writer.PutString(name, value);
    }
    stream.SetPosition(0);
    return stream;
}

// Every stored field set away from its default and from zero.
CQuillonOptions Unusual()
{
    // PresentationDistance is set as well; the load tests find it unchanged because it is not in
    // the record.
    CQuillonOptions o;
    o.GPS = "NMEA";
    o.FeatureFontName = "Verdana";
    o.MapPath = "/maps/primary";
    o.SecondaryMapPath = "/media/dvd/maps";
    o.DatabasePath = "/home/user/Tarnwick";
    o.GPSComPortSettings = "4800,N,8,1";
    o.GPSComPort = 3;
    o.FeatureFontHeight = 120;
    o.DubiousSpacing = 95;
    o.MaxPointName = 14;
    o.MaxTrackName = 20;
    o.MaxRouteName = 21;
    o.TrackConvertMaxPoints = 70;
    o.TrackConvertTargetDeviation = 15;
    o.GPSColor = 5;
    o.FeatureFontStyle = 2;
    // A negative gamma is saved as unsigned text and must come back as −40.
    o.Gamma = -40;
    // 2.75 is exact in binary and short in decimal, so the round trip can compare it with ==.
    o.AgeMargin = 2.75;
    o.ScaleMethod = 3;
    o.UserScale = 6;
    o.DistanceUnits = 2;
    o.AltitudeUnits = 1;
    o.LatLonFormat = 1;
    o.TrackColor = 0x0000FF;
    o.RouteColor = 0x00FF00;
    o.PointColor = 0xFF0000;
    o.FeatureFontColor = 0x123456;
    o.CapturePointerColor = 0x654321;
    o.ShowUserFeaturesOnScreen = true;
    o.ShowUserFeaturesOnPrintout = true;
    o.TicksOnPrintout = true;
    o.ShowDubiousSpacing = true;
    o.DontAlignPrintoutOnGrid = true;
    o.DontShowGettingStartedDialog = true;
    o.AddGrid = true;
    o.ShowDescriptionOnPopups = true;
    o.AddOverlay = true;
    o.GPSExtendedCharSet = true;
    o.AutoRemoveExcessPoints = true;
    o.FlyPitchAngle = 45;
    o.FlyClearance = 1500;
    o.FlySpeed = 300;
    o.RestoreStateAfterFly = true;
    o.LineStyle = 4;
    o.PresentationDistance = 75;
    return o;
}

} // namespace

// A new object's defaults. The port of −2 is the value the port test finds written as 4294967294.
TEST(QuillonOptions, ConstructorDefaults)
{
    CQuillonOptions o;
    EXPECT_EQ(o.GetGPSProtocol(), "Garmin");
    EXPECT_EQ(o.GetFeatureFontName(), "Arial");
    EXPECT_EQ(o.GetGPSPortSettings(), "9600,N,8,1");
    EXPECT_EQ(o.GetMapPath(), "");
    EXPECT_EQ(o.GPSComPort, -2);
    EXPECT_EQ(o.FeatureFontHeight, 100);
    EXPECT_EQ(o.DubiousSpacing, 80);
    EXPECT_EQ(o.UserScale, 3);
    EXPECT_EQ(o.FlyPitchAngle, 38);
    EXPECT_EQ(o.FlyClearance, 2000);
    EXPECT_EQ(o.FlySpeed, 200);
    EXPECT_TRUE(o.ShowUserFeaturesOnScreen);
    EXPECT_TRUE(o.AutoRemoveExcessPoints);
    EXPECT_EQ(o.FeatureFontColor, 0);
    EXPECT_FALSE(o.ShowDescriptionOnPopups);
    EXPECT_EQ(o.PresentationDistance, 50);
}

// An empty record overwrites every stored field of Unusual with zero, and then the load rules
// correct some of them. GPS goes back to Garmin, the name lengths become 30, 36 and 36, the fly
// values rise to 25, 700 and 100, and the height and point count become 100 and 50.
TEST(QuillonOptions, EmptyRecordLoadsZeroesCorrectedByTheLoadRules)
{
    CQuillonOptions o = Unusual();
    CByteStream empty = Block({});
    o.Load(empty);
    EXPECT_EQ(o.GPS, "Garmin");
    EXPECT_EQ(o.MaxPointName, 30);
    EXPECT_EQ(o.MaxTrackName, 36);
    EXPECT_EQ(o.MaxRouteName, 36);
    EXPECT_EQ(o.FlyPitchAngle, 25);
    EXPECT_EQ(o.FlyClearance, 700);
    EXPECT_EQ(o.FlySpeed, 100);
    // No height and no count are given the defaults a new installation has.
    EXPECT_EQ(o.FeatureFontHeight, 100);
    EXPECT_EQ(o.TrackConvertMaxPoints, 50);
    EXPECT_EQ(o.UserScale, 0);
    EXPECT_EQ(o.GPSComPort, 0);
    EXPECT_EQ(o.Gamma, 0);
    EXPECT_EQ(o.AgeMargin, 0.0);
    EXPECT_EQ(o.FeatureFontName, "");
    EXPECT_EQ(o.GPSComPortSettings, "");
    EXPECT_FALSE(o.ShowUserFeaturesOnScreen);
    EXPECT_FALSE(o.AutoRemoveExcessPoints);
    EXPECT_FALSE(o.ShowDescriptionOnPopups);
    EXPECT_EQ(o.FeatureFontColor, 0);
    EXPECT_EQ(o.PresentationDistance, 75); // not part of the record

    // Saved again, every field that is still non-zero is written.
    CByteStream saved;
    o.Save(saved);
    // Only the nine corrected fields are non-zero, and they come out in kKeyOrder's order.
    EXPECT_EQ(KeysOf(saved),
              (std::vector<std::string> {"FeatureFontHeight", "MaxPointName", "MaxTrackName", "MaxRouteName",
                                         "TrackConvertMaxPoints", "GPS", "FlyPitchAngle", "FlyClearance", "FlySpeed"}));
}

// Each case loads one key into a new object and reads the field through a pointer to member.
// Numbers are stored as unsigned text, so 4294967295 is −1 and 4294967196 is −100 as 32-bit ints.
TEST(QuillonOptions, LoadCorrectsStoredValues)
{
    struct Case {
        const char* key;
        const char* stored;
        int32_t CQuillonOptions::*field;
        int32_t expected;
    };
    // For example, a FlyClearance of −1 is below the 700 minimum and becomes 700, while 99999
    // stops at 10000. "garbage" for MaxRouteName gives 36, the same as an empty record. GPSComPort
    // keeps −2 and −3, but −4 becomes −2.
    const Case cases[] = {
        {"FlyPitchAngle", "120", &CQuillonOptions::FlyPitchAngle, 90},
        {"FlyPitchAngle", "24", &CQuillonOptions::FlyPitchAngle, 25},
        {"FlyPitchAngle", "60", &CQuillonOptions::FlyPitchAngle, 60},
        {"FlySpeed", "50", &CQuillonOptions::FlySpeed, 100},
        {"FlySpeed", "10001", &CQuillonOptions::FlySpeed, 10000},
        {"FlyClearance", "4294967295", &CQuillonOptions::FlyClearance, 700},
        {"FlyClearance", "99999", &CQuillonOptions::FlyClearance, 10000},
        {"MaxPointName", "4294967295", &CQuillonOptions::MaxPointName, 30},
        {"MaxTrackName", "1", &CQuillonOptions::MaxTrackName, 1},
        {"MaxRouteName", "garbage", &CQuillonOptions::MaxRouteName, 36},
        {"Gamma", "4294967196", &CQuillonOptions::Gamma, -99}, // -100 would divide by zero
        {"Gamma", "2147483647", &CQuillonOptions::Gamma, 10000},
        {"Gamma", "4294967246", &CQuillonOptions::Gamma, -50},
        {"GPSComPort", "4294967294", &CQuillonOptions::GPSComPort, -2},
        {"GPSComPort", "4294967293", &CQuillonOptions::GPSComPort, -3},
        // The numbers the options dialog edits, brought into what it accepts
        // (the ranges its prompts name): beyond an end, that end; no size
        // or count at all (negative), the default.
        {"GPSComPort", "4294967292", &CQuillonOptions::GPSComPort, -2}, // -4: no port
        {"GPSComPort", "2147483647", &CQuillonOptions::GPSComPort, 2147483647},
        {"FeatureFontHeight", "4294967196", &CQuillonOptions::FeatureFontHeight, 100}, // -100
        {"FeatureFontHeight", "29", &CQuillonOptions::FeatureFontHeight, 30},
        {"FeatureFontHeight", "501", &CQuillonOptions::FeatureFontHeight, 500},
        {"FeatureFontHeight", "250", &CQuillonOptions::FeatureFontHeight, 250},
        {"DubiousSpacing", "65536", &CQuillonOptions::DubiousSpacing, 65535},
        {"DubiousSpacing", "4294967291", &CQuillonOptions::DubiousSpacing, 80}, // -5
        {"TrackConvertMaxPoints", "1", &CQuillonOptions::TrackConvertMaxPoints, 2},
        {"TrackConvertMaxPoints", "1001", &CQuillonOptions::TrackConvertMaxPoints, 1000},
        {"TrackConvertMaxPoints", "4294967295", &CQuillonOptions::TrackConvertMaxPoints, 50},
        // 3000000000 typed into an earlier version reads back negative.
        {"TrackConvertTargetDeviation", "3000000000", &CQuillonOptions::TrackConvertTargetDeviation, 20},
        {"TrackConvertTargetDeviation", "2147483647", &CQuillonOptions::TrackConvertTargetDeviation, 2147483647},
        // Choices: a number outside its list is the default, the last of the list stays.
        {"LatLonFormat", "9", &CQuillonOptions::LatLonFormat, 0},
        {"LatLonFormat", "1", &CQuillonOptions::LatLonFormat, 1},
        {"GPSColor", "99", &CQuillonOptions::GPSColor, 0},
        {"GPSColor", "16", &CQuillonOptions::GPSColor, 16},
        {"FeatureFontStyle", "4", &CQuillonOptions::FeatureFontStyle, 0},
        {"FeatureFontStyle", "3", &CQuillonOptions::FeatureFontStyle, 3},
        {"ScaleMethod", "4294967295", &CQuillonOptions::ScaleMethod, 0},
        {"ScaleMethod", "3", &CQuillonOptions::ScaleMethod, 3},
        {"UserScale", "8", &CQuillonOptions::UserScale, 3},
        {"UserScale", "7", &CQuillonOptions::UserScale, 7},
        {"DistanceUnits", "3", &CQuillonOptions::DistanceUnits, 0},
        {"DistanceUnits", "2", &CQuillonOptions::DistanceUnits, 2},
        {"AltitudeUnits", "2", &CQuillonOptions::AltitudeUnits, 0},
        {"AltitudeUnits", "1", &CQuillonOptions::AltitudeUnits, 1},
        {"LineStyle", "8", &CQuillonOptions::LineStyle, 0},
        {"LineStyle", "7", &CQuillonOptions::LineStyle, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + "=" + c.stored);
        CByteStream stream = Block({{c.key, c.stored}});
        CQuillonOptions o;
        o.Load(stream);
        // .* reads the field this case names from the loaded object.
        EXPECT_EQ(o.*c.field, c.expected);
    }
    // A live GPS source of no name the program knows: the default.
    for (const auto& [stored, expected] : std::vector<std::pair<const char*, const char*>> {
             {"Magellan", "Garmin"}, {"nmea", "Garmin"}, {"NMEA", "NMEA"}, {"Internal", "Internal"}}) {
        SCOPED_TRACE(stored);
        CByteStream stream = Block({{"GPS", stored}});
        CQuillonOptions o;
        o.Load(stream);
        EXPECT_EQ(o.GPS, expected);
    }
    // A margin that is no number the dialog could show and take back: none.
    for (const auto& [stored, expected] : std::vector<std::pair<const char*, double>> {
             {"inf", 0.0}, {"-inf", 0.0}, {"nan", 0.0}, {"1e999", 0.0}, {"-2.5", -2.5}, {"1e300", 1e300}}) {
        SCOPED_TRACE(stored);
        CByteStream stream = Block({{"AgeMargin", stored}});
        CQuillonOptions o;
        o.Load(stream);
        EXPECT_EQ(o.AgeMargin, expected);
    }
}

// The default port −2 is written as its unsigned pattern, 2^32 − 2 = 4294967294. The 22 bytes are
// the 11 of "GPSComPort" with its NUL and the 11 of the number with its NUL. A zero port is left
// out and reads back as 0, not as the constructor's −2.
TEST(QuillonOptions, PortsAreWrittenAsUnsignedAndZeroIsLeftOut)
{
    CQuillonOptions o;
    CByteStream stream;
    o.Save(stream);
    std::string bytes(reinterpret_cast<const char*>(stream.GetData()), static_cast<size_t>(stream.GetSize()));
    EXPECT_NE(bytes.find(std::string("GPSComPort\0" "4294967294\0", 22)), std::string::npos);

    o.GPSComPort = 0;
    CByteStream zero;
    o.Save(zero);
    std::vector<std::string> keys = KeysOf(zero);
    EXPECT_EQ(std::count(keys.begin(), keys.end(), "GPSComPort"), 0);
    zero.SetPosition(0);
    CQuillonOptions loaded;
    loaded.Load(zero);
    EXPECT_EQ(loaded.GPSComPort, 0);
}

// The record sits between 6 bytes of "prefix" and 5 of "after", so the test sees whether Save and
// Load both stay within it.
TEST(QuillonOptions, SaveWritesEveryKeyInOrderAndLoadRestoresIt)
{
    CQuillonOptions original = Unusual();
    CByteStream stream;
    stream.WriteText("prefix");
    original.Save(stream);
    stream.WriteText("after");

    CByteStream block;
    // The block runs from byte 6 to 5 bytes before the end, which makes it 6 + 5 = 11 bytes
    // shorter than the stream.
    block.Write(stream.GetData() + 6, stream.GetSize() - 11);
    EXPECT_EQ(KeysOf(block), kKeyOrder);

    stream.SetPosition(6);
    CQuillonOptions loaded;
    loaded.Load(stream);
    // Load stops at the end of the block and leaves the 5 bytes of "after" unread.
    EXPECT_EQ(stream.GetSize() - stream.GetPosition(), 5);

    CByteStream again;
    loaded.Save(again);
    // Saving the loaded object reproduces the block byte for byte.
    EXPECT_TRUE(again.Equals(block));
    EXPECT_EQ(loaded.GPS, "NMEA");
    EXPECT_EQ(loaded.DatabasePath, "/home/user/Tarnwick");
    EXPECT_EQ(loaded.AgeMargin, 2.75);
    EXPECT_EQ(loaded.Gamma, -40);
    EXPECT_EQ(loaded.FeatureFontColor, 0x123456);
    EXPECT_TRUE(loaded.ShowDescriptionOnPopups);
    EXPECT_TRUE(loaded.RestoreStateAfterFly);
    EXPECT_EQ(loaded.LatLonFormat, 1);
    // PresentationDistance is not in the record, so it keeps the constructor's 50, not Unusual's
    // 75.
    EXPECT_EQ(loaded.PresentationDistance, 50);
}

// A record cut short loads as an empty one. GPS and FlySpeed take their corrected values,
// everything else is zero, and none of Unusual's values survive.
TEST(QuillonOptions, TruncatedRecordLoadsAsEmpty)
{
    CQuillonOptions original = Unusual();
    CByteStream stream;
    original.Save(stream);
    // Only the last 3 bytes go; the length word at the front still counts them.
    stream.SetSize(stream.GetSize() - 3);
    stream.SetPosition(0);
    CQuillonOptions loaded;
    loaded.Load(stream);
    EXPECT_EQ(loaded.GPS, "Garmin");
    EXPECT_EQ(loaded.FlySpeed, 100);
    EXPECT_EQ(loaded.MapPath, "");
    EXPECT_EQ(loaded.TrackColor, 0);
}

} // namespace quillon_options_test
