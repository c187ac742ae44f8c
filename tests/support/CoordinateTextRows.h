// The coordinate texts that the parsing tests check and the parsing benchmark
// times: every notation in every system, with the positions PROJ gives for
// them, the reference point short references are completed around, and the
// "Sheets" table some of them name.
#pragma once

#include "geodata/coords/Projections.h"
#include "geodata/geometry/GeoPoint.h"
#include "support/TableFileWriter.h"

#include <ostream>

constexpr double kNoGridExpected = 1000;

struct CoordinateTextRow {
    const char* name;
    int system;
    const char* first;
    const char* second;
    double latitude; // NZGD2000 degrees
    double longitude;
    double east = kNoGridExpected; // the grid coordinates, for grid results
    double north = kNoGridExpected;
};

// A failing row is named in the test's output.
inline std::ostream& operator<<(std::ostream& out, const CoordinateTextRow& row)
{
    return out << row.name;
}

// Expected positions: degrees typed on NZGD2000 or WGS84 are the position
// itself; every other one comes from PROJ 9.1.1's cs2cs (commands beside the
// rows; EPSG:2193 and EPSG:3793 take northing first, EPSG:4167 gives latitude first).
inline const CoordinateTextRow kCoordinateTextRows[] = {
    // Decimal degrees with signs, letters and words, in either field order.
    {"SignedDegrees", csWGS84, "174.5", "-41.25", -41.25, 174.5},
    {"LettersBefore", csWGS84, "E174.5", "S41.25", -41.25, 174.5},
    {"LettersFieldsExchanged", csWGS84, "S41.25", "E174.5", -41.25, 174.5},
    {"MinusFirstFieldsExchanged", csWGS84, "-41.25", "174.5", -41.25, 174.5},
    {"WordsBefore", csWGS84, "East 174.5", "South 41.25", -41.25, 174.5},
    {"NorthAndWest", csWGS84, "W159.8", "N21.2", 21.2, -159.8},
    {"PlusSigns", csWGS84, "+174.5", "+41.25", 41.25, 174.5},
    {"LowerCaseAndStrayBlanks", csNZGD2000, "   e 174.5  ", "\ts41.25  ", -41.25, 174.5},
    // Degrees and minutes, degrees, minutes and seconds, with and without signs.
    {"DegreesMinutes", csNZGD2000, "E174 30", "S41 15", -41.25, 174.5},
    {"DegreesMinutesSigns", csNZGD2000, "E174\xC2\xB0" "30.5'", "S41\xC2\xB0" "15.25'", -(41 + 15.25 / 60),
     174 + 30.5 / 60},
    {"DegreesMinutesSeconds", csWGS84, "E174 30 15", "S41 15 30", -(41 + 15.0 / 60 + 30.0 / 3600),
     174 + 30.0 / 60 + 15.0 / 3600},
    {"DegreesMinutesSecondsMarks", csWGS84, "S41\xC2\xB0" "15'30\"", "E174\xC2\xB0" "30'15\"",
     -(41 + 15.0 / 60 + 30.0 / 3600), 174 + 30.0 / 60 + 15.0 / 3600},
    {"SingleByteDegreeSign", csWGS84, "E174\xB0" "30", "S41\xB0" "15", -41.25, 174.5},
    {"OneFieldDegreesMinutes", csNZGD2000, "S41 25 E174 5", "", -(41 + 25.0 / 60), 174 + 5.0 / 60},
    {"CommasSeparate", csNZGD2000, "-41,25", "174,5", -(41 + 25.0 / 60), 174 + 5.0 / 60},
    // echo "-41.25 174.5" | cs2cs -f "%.9f" EPSG:4272 EPSG:4167
    {"NZGD49Degrees", csNZGD49, "E174.5", "S41.25", -41.248272124, 174.500188762},
    {"NZGD49DegreesInNZMG", csNZMG, "174.5", "-41.25", -41.248272124, 174.500188762},
    // Full grid coordinates, either order, with letters.
    // echo "5461243 1600000" | cs2cs -f "%.9f" EPSG:2193 EPSG:4167
    {"NZTM", csNZTM, "1600000", "5461243", -40.999999443, 173.0, 1600000, 5461243},
    {"NZTMFieldsExchanged", csNZTM, "5461243", "1600000", -40.999999443, 173.0, 1600000, 5461243},
    {"NZTMLetters", csNZTM, "E1600000", "N5461243", -40.999999443, 173.0, 1600000, 5461243},
    {"NZTMGridReferenceText", csNZTM, "NZTM E1600000 N5461243", "", -40.999999443, 173.0, 1600000, 5461243},
    // echo "2660000 5990000" | cs2cs -f "%.9f" EPSG:27200 EPSG:4167
    {"NZMG", csNZMG, "2660000", "5990000", -41.282928083, 174.790940434, 2660000, 5990000},
    {"NZMGFieldsExchanged", csNZMG, "5990000", "2660000", -41.282928083, 174.790940434, 2660000, 5990000},
    // echo "416966 7655507" | cs2cs -f "%.9f" +proj=utm +zone=4 +south +ellps=GRS80 +to +proj=longlat +ellps=GRS80
    {"UTM4", csUTM4, "416966", "7655507", -21.200008260, -159.800002011, 416966, 7655507},
    {"UTM4FieldsExchanged", csUTM4, "N7655507", "E416966", -21.200008260, -159.800002011, 416966, 7655507},
    // echo "5126178 3500000" | cs2cs -f "%.9f" EPSG:3793 EPSG:4167
    {"CITM", csCITM, "3500000", "5126178", -43.999996674, -176.5, 3500000, 5126178},
    // Short references around the reference point (NZTM E1612345 N5478901).
    // echo "5445600 1612300" | cs2cs -f "%.9f" EPSG:2193 EPSG:4167
    {"ShortReference100", csNZTM, "123", "456", -41.140820365, 173.146564158, 1612300, 5445600},
    {"ShortReference100OneField", csNZTM, "123456", "", -41.140820365, 173.146564158, 1612300, 5445600},
    {"ShortReference100Exchanged", csNZTM, "", "123 456", -41.140820365, 173.146564158, 1612300, 5445600},
    // echo "5445670 1612340" | cs2cs -f "%.9f" EPSG:2193 EPSG:4167
    {"ShortReference10", csNZTM, "1234", "4567", -41.140189198, 173.147039380, 1612340, 5445670},
    {"ShortReference10OneField", csNZTM, "12344567", "", -41.140189198, 173.147039380, 1612340, 5445670},
    // A sheet name moves the reference to the sheet's centre (E1752000 N5442000).
    // echo "5445600 1712300" | cs2cs -f "%.9f" EPSG:2193 EPSG:4167
    {"SheetAndShortReference", csNZTM, "BQ31 123", "456", -41.133143140, 174.337970248, 1712300, 5445600},
    {"SheetLowerCaseOneField", csNZTM, "bq31 123456", "", -41.133143140, 174.337970248, 1712300, 5445600},
    {"SheetAfterManyWords", csNZTM, "XA XB XC XD XF XG XH XI XJ XK BQ31", "123 456", -41.133143140, 174.337970248,
     1712300, 5445600},
};

// Short references are completed around NZTM E1612345 N5478901.
inline CGeoPoint CoordinateTextReference()
{
    CGeoPoint reference;
    reference.SetFromGrid(1612345, 5478901, 0, 0, csNZTM);
    return reference;
}

// "Sheets": bounds first, then the names; a later row of the same name is never found.
inline TableFileWriter CoordinateTextSheets()
{
    TableFileWriter file({{6, "fX0"}, {6, "fY0"}, {6, "fX1"}, {6, "fY1"}, {1, "sSeries"}, {1, "sSheet"}});
    file.Double(1500000).Double(5500000).Double(1524000).Double(5536000).Text("NZTopo50").Text("BP33");
    file.Double(1740000).Double(5424000).Double(1764000).Double(5460000).Text("NZTopo50").Text("BQ31");
    file.Double(1000000).Double(5000000).Double(1024000).Double(5036000).Text("Other").Text("bq31");
    return file;
}
