// The unit description and the table of supported receivers: look-ups on
// tables written into a temporary data folder, and the table the program ships.
#include "gps/GPS.h"

#include "foundation/UserException.h"
#include "foundation/XmlObject.h"
#include "foundation/XmlObjectCollection.h"
#include "foundation/XmlObjectDocument.h"
#include "support/GpsProtocolsWriter.h"
#include "support/MessageBoxRecorder.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <limits>
#include <regex>
#include <set>

namespace gps_test {

namespace {

using namespace tarnwick::test;

// Points the program folder at a folder for the life of the object.
class DataFolder {
public:
    // Saves any previous TARNWICK_DATA_DIR and points it at folder. The destructor restores the
    // old value or, when there was none, removes the variable.
    explicit DataFolder(const std::string& folder)
    {
        if (const char* old = std::getenv("TARNWICK_DATA_DIR"))
            m_old = old;
        setenv("TARNWICK_DATA_DIR", folder.c_str(), 1);
    }
    ~DataFolder()
    {
        if (m_old.empty())
            unsetenv("TARNWICK_DATA_DIR");
        else
            setenv("TARNWICK_DATA_DIR", m_old.c_str(), 1);
    }

private:
    // Empty means no previous value. A previous empty value is therefore unset on destruction
    // rather than restored.
    std::string m_old;
};

// Import tags of the first entry. D103 appears twice so the test can see that duplicates are kept
// in table order.
const std::vector<std::string> kD103Tags = {"A100", "D103", "A200", "D201", "D103", "A300", "D300"};

// The entries cover two entries with ID 73 (the first wins), one found only by its description,
// 500 with import tags alone, 501 with export tags alone, and 502 with numbers beyond int32 or not
// numeric. One ID is too long for int64, and one entry has neither an ID nor a description.
std::vector<ReceiverEntry> Table()
{
    return {
        {{{"ID", "73"}, {"Name", "GPS II Plus"}, {"MaxPointName", "6"}, {"MaxRouteName", "20"}, {"MaxTrackName", "50"},
          {"MaxTrackPoints", "768"}, {"MaxRoutePoints", "30"}, {"MaxTracks", "10"}, {"PauseBetweenTracks", "500"},
          {"ExtendedCharSet", "T"}, {"MappingGPS", "t"}, {"CmtBug", "True"}},
         kD103Tags,
         {"A100", "D103"}},
        {{{"ID", "73"}, {"Name", "Second with the same ID"}}, {"A999"}, {"A999"}},
        {{{"Description", "eTrex Legend Software Version 3.70"}, {"Name", "eTrex Legend"}, {"CmtBug", "T"}},
         {"A100", "D108"},
         {"A100", "D108"}},
        {{{"ID", "500"}, {"Name", "Import only"}, {"MaxPointName", "14"}}, {"A100", "D109"}, {}, true, false},
        {{{"ID", "501"}, {"Name", "Export only"}, {"MaxPointName", "15"}}, {}, {"A100", "D110"}, false, true},
        {{{"ID", "502"},
          {"Name", "Absurd"},
          {"MaxTrackPoints", "99999999999"},
          {"MaxRoutePoints", "-99999999999"},
          {"MaxPointName", "abc"}},
         {"A100"},
         {"A100"}},
        {{{"ID", "99999999999999999999"}, {"Name", "Huge ID"}}, {"A100"}, {"A100"}},
        {{{"Name", "No ID and no description"}}, {"A1"}, {"A1"}},
    };
}

TEST(GPS, LookupByIdThenDescription)
{
    TempFolder folder;
    ASSERT_TRUE(WriteGpsProtocols(folder.Path().string(), Table()));
    DataFolder data(folder.Path().string());

    CGPS unit;
    unit.ProductId = 73;
    ASSERT_TRUE(unit.LookupProtocols());
    EXPECT_EQ(unit.Name, "GPS II Plus"); // the first of two entries with the ID
    EXPECT_EQ(unit.MaxPointName, 6);
    EXPECT_EQ(unit.MaxRouteName, 20);
    EXPECT_EQ(unit.MaxTrackName, 50);
    EXPECT_EQ(unit.MaxTrackPoints, 768);
    EXPECT_EQ(unit.MaxRoutePoints, 30);
    EXPECT_EQ(unit.MaxTracks, 10);
    EXPECT_EQ(unit.PauseBetweenTracks, 500);
    // Only the exact text "T" turns a flag on, as the two checks below show.
    EXPECT_TRUE(unit.ExtendedCharSet);
    EXPECT_FALSE(unit.MappingGPS); // "t" is not "T"
    EXPECT_FALSE(unit.CmtBug);     // neither is "True"
    // All seven import tags come back in table order, the repeated D103 included.
    EXPECT_EQ(std::vector<CStringX>(unit.ImportProtocols.begin(), unit.ImportProtocols.end()),
              std::vector<CStringX>(kD103Tags.begin(), kD103Tags.end()));
    EXPECT_EQ(unit.ExportProtocols.GetCount(), 2);
    // HasTag ignores letter case: "d201" finds "D201".
    EXPECT_TRUE(CGPS::HasTag(unit.ImportProtocols, "d201"));
    // Looked up twice, the tags are there twice.
    ASSERT_TRUE(unit.LookupProtocols());
    // 7 tags from each lookup give 14, so a lookup appends to the lists rather than replacing
    // them.
    EXPECT_EQ(unit.ImportProtocols.GetCount(), 14);

    // An unknown id falls back to the description, in any letter case.
    CGPS legend;
    // 4711 is in no entry, so the lookup falls through to the description.
    legend.ProductId = 4711;
    legend.Description = "ETREX LEGEND software version 3.70";
    ASSERT_TRUE(legend.LookupProtocols());
    EXPECT_EQ(legend.Name, "eTrex Legend");
    EXPECT_TRUE(legend.CmtBug);
    // With only the description set, the description alone finds the same entry.
    CGPS byDescription;
    byDescription.Description = "eTrex Legend Software Version 3.70";
    EXPECT_TRUE(byDescription.LookupProtocols());
}

TEST(GPS, LookupFailures)
{
    // Counts the message boxes shown while it lives. Every lookup in this test must run without
    // one.
    MessageBoxRecorder boxes;
    TempFolder folder;
    ASSERT_TRUE(WriteGpsProtocols(folder.Path().string(), Table()));
    DataFolder data(folder.Path().string());

    // Import tags without export tags: the limits and import tags, but false.
    CGPS importOnly;
    // The limits and import tags are filled in, yet the lookup still returns false because the
    // entry has no export tags.
    importOnly.ProductId = 500;
    EXPECT_FALSE(importOnly.LookupProtocols());
    EXPECT_EQ(importOnly.MaxPointName, 14);
    EXPECT_EQ(importOnly.ImportProtocols.GetCount(), 2);
    EXPECT_EQ(importOnly.ExportProtocols.GetCount(), 0);
    // Export tags alone are not read at all.
    CGPS exportOnly;
    exportOnly.ProductId = 501;
    // The limits are still read (MaxPointName 15), but the lone export tags are not.
    EXPECT_FALSE(exportOnly.LookupProtocols());
    EXPECT_EQ(exportOnly.MaxPointName, 15);
    EXPECT_EQ(exportOnly.ImportProtocols.GetCount(), 0);
    EXPECT_EQ(exportOnly.ExportProtocols.GetCount(), 0);

    // An unknown unit changes nothing.
    CGPS unknown;
    unknown.ProductId = 12345;
    // Preset values show that a failed lookup leaves the unit untouched.
    unknown.MaxPointName = 3;
    unknown.Name = "kept";
    EXPECT_FALSE(unknown.LookupProtocols());
    EXPECT_EQ(unknown.Name, "kept");
    EXPECT_EQ(unknown.MaxPointName, 3);
    // A unit reporting neither id nor description matches nothing, not the
    // first entry without a description.
    CGPS anonymous;
    // Neither an ID nor a description is set, so the entries without a description, and the one
    // with neither, must not match.
    EXPECT_FALSE(anonymous.LookupProtocols());
    EXPECT_EQ(anonymous.Name, "");

    // Absurd numbers saturate.
    CGPS absurd;
    // "99999999999" is above the int32 range and becomes its maximum, the negative one becomes its
    // minimum, and "abc" becomes 0.
    absurd.ProductId = 502;
    ASSERT_TRUE(absurd.LookupProtocols());
    EXPECT_EQ(absurd.MaxTrackPoints, std::numeric_limits<int32_t>::max());
    EXPECT_EQ(absurd.MaxRoutePoints, std::numeric_limits<int32_t>::min());
    EXPECT_EQ(absurd.MaxPointName, 0);
    CGPS huge;
    // The table's 20-digit ID is above the int64 range, so it saturates to the int64 maximum and
    // then equals this ProductId.
    huge.ProductId = std::numeric_limits<int64_t>::max();
    ASSERT_TRUE(huge.LookupProtocols());
    EXPECT_EQ(huge.Name, "Huge ID");
    EXPECT_EQ(boxes.Count(), 0u);
}

TEST(GPS, MissingOrMalformedTables)
{
    MessageBoxRecorder boxes;
    TempFolder folder;
    DataFolder data(folder.Path().string());
    // No GPSProtocols.xml has been written yet, so the lookup returns false without a box.
    CGPS unit;
    unit.ProductId = 73;
    EXPECT_FALSE(unit.LookupProtocols()); // silently
    EXPECT_EQ(boxes.Count(), 0u);

    // The GPS element is never closed, so the file is not well-formed. The lookup shows exactly
    // one box, throws CUserException, and leaves Name empty.
    folder.Write("GPSProtocols.xml", "<GPSProtocols><GarminProtocols><GPS><ID>73</ID></GarminProtocols>");
    EXPECT_THROW(unit.LookupProtocols(), CUserException);
    EXPECT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(unit.Name, "");

    // Well-formed, but with no GarminProtocols collection, so the lookup returns false and does
    // not throw.
    folder.Write("GPSProtocols.xml", "<GPSProtocols><Other><GPS><ID>73</ID></GPS></Other></GPSProtocols>");
    EXPECT_FALSE(unit.LookupProtocols());
}

TEST(GPS, CopyFromAndFolders)
{
    // Every copied field gets its own value. The seven limits are 1 to 7, and Name and Media are
    // set only to check that they are not copied.
    CGPS source;
    source.Description = "GPS V";
    source.ProductId = 155;
    source.ImportProtocols.Add("A100");
    source.ExportProtocols.Add("A201");
    source.MaxTrackPoints = 1;
    source.MaxRoutePoints = 2;
    source.MaxPointName = 3;
    source.MaxTrackName = 4;
    source.MaxRouteName = 5;
    source.MaxTracks = 6;
    source.PauseBetweenTracks = 7;
    source.ExtendedCharSet = source.MappingGPS = source.CmtBug = true;
    source.Name = "not copied";
    source.Media = "COM 1";
    CGPS copy;
    copy.Name = "own";
    copy.Media = "USB";
    // The copy's own device must survive CopyFrom.
    copy.Device = std::make_unique<CQuillonDevice>();
    copy.CopyFrom(source);
    EXPECT_EQ(copy.Description, "GPS V");
    EXPECT_EQ(copy.ProductId, 155);
    EXPECT_EQ(copy.ImportProtocols.GetCount(), 1);
    EXPECT_EQ(copy.ExportProtocols.GetCount(), 1);
    // 1 + 2 + … + 7 = 28, so all seven limits arrived.
    EXPECT_EQ(copy.MaxTrackPoints + copy.MaxRoutePoints + copy.MaxPointName + copy.MaxTrackName + copy.MaxRouteName +
                  copy.MaxTracks + copy.PauseBetweenTracks,
              28);
    EXPECT_TRUE(copy.ExtendedCharSet && copy.MappingGPS && copy.CmtBug);
    EXPECT_EQ(copy.Name, "own");
    EXPECT_EQ(copy.Media, "USB");
    EXPECT_NE(copy.GetDevice(), nullptr);

    // The first two paths differ only in case and count once. The third is a different path, so
    // two remain.
    copy.AddOutputFromUnitPath("Garmin\\GPX\\");
    copy.AddOutputFromUnitPath("GARMIN\\gpx\\");
    copy.AddOutputFromUnitPath("Garmin\\GPX\\Current\\");
    EXPECT_EQ(copy.OutputFromUnitPaths.GetCount(), 2);
}

// The table the program ships into its data folder.
TEST(GPS, ShippedTable)
{
    // TARNWICK_SOURCE_DIR is the source tree. The shipped table is read directly as XML and,
    // below, through CGPS, and the two are cross-checked.
    const std::string resources = std::string(TARNWICK_SOURCE_DIR) + "/resources";
    CXmlObjectDocument table;
    ASSERT_TRUE(table.LoadFromFile(resources + "/GPSProtocols.xml"));
    const CXmlObjectCollection* receivers = table.FindCollection("GarminProtocols");
    ASSERT_NE(receivers, nullptr);
    ASSERT_GE(receivers->GetCount(), 5);
    // Every tag is one capital letter followed by three digits.
    const std::regex tag("[A-Z][0-9]{3}");
    std::set<int64_t> ids;
    // Lookups now read the same resources folder that was just loaded.
    DataFolder data(resources);
    for (int i = 0; i < receivers->GetCount(); ++i) {
        const CXmlObject& receiver = *receivers->GetAt(i);
        // The ID is read through the column index found by name, as an int64.
        const int64_t id = receiver.GetInt64At(receivers->FindColumn("ID"));
        SCOPED_TRACE(id);
        EXPECT_NE(id, 0);
        // insert returns false in second when the ID was already seen.
        EXPECT_TRUE(ids.insert(id).second) << "ID twice";
        EXPECT_FALSE(receiver.GetString("Name").IsEmpty());
        CGPS unit;
        unit.ProductId = id;
        // IDs are unique, so the entry found by the lookup is this one and its name must match.
        ASSERT_TRUE(unit.LookupProtocols());
        EXPECT_EQ(unit.Name, receiver.GetString("Name"));
        EXPECT_GE(unit.MaxPointName, 1);
        EXPECT_GE(unit.MaxRouteName, 1);
        EXPECT_GE(unit.MaxTrackName, 1);
        EXPECT_FALSE(unit.ImportProtocols.empty());
        EXPECT_FALSE(unit.ExportProtocols.empty());
        for (const CStringXVector* list : {&unit.ImportProtocols, &unit.ExportProtocols})
            for (const CStringX& value : *list)
                EXPECT_TRUE(std::regex_match(value, tag)) << value;
        // Units with 6-character identifiers are limited to them.
        const bool shortNames = CGPS::HasTag(unit.ImportProtocols, "D103") || CGPS::HasTag(unit.ImportProtocols, "D154");
        // D103 or D154 limits point names to 6 characters, otherwise 50. D201 limits route names
        // to 20, otherwise 50.
        EXPECT_EQ(unit.MaxPointName, shortNames ? 6 : 50);
        EXPECT_EQ(unit.MaxRouteName, CGPS::HasTag(unit.ImportProtocols, "D201") ? 20 : 50);
    }
}

} // namespace

} // namespace gps_test
