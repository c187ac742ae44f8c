// The comma-separated export of user features: a points file with one line
// per feature and a tracks file with one line per path point, each with the
// coordinate columns the current series names. UTF-8 without a byte-order
// mark, lines ended by CR LF, numbers in the C notation whatever the locale.
#pragma once

#include "foundation/StringX.h"

#include <string>
#include <vector>

class CDatabaseObjectCollection;
class CGeoPoint;
class CSourceMap;
class CUserFeature;

namespace tarnwick {

// One pair of coordinate columns: a projection's easting and northing or a
// datum's latitude and longitude.
struct CsvCoordinateColumn {
    CStringX name;
    int system = 0;
    bool datum = false;
};

class FeatureCsvWriter {
public:
    // The series' Projection, Projection2, Datum1 and Datum2, those not empty;
    // latLonFormat is the options' notation of latitudes and longitudes.
    FeatureCsvWriter(const CSourceMap* series, int latLonFormat);

    // The header lines, CR LF included.
    std::string PointsHeader() const;
    std::string TracksHeader() const;
    // The feature's line in the points file.
    std::string PointLine(const CUserFeature& feature) const;
    // The lines of a track's or route's path points, or of a navigation
    // route's points (each one, with empty grid cells where the grid cannot
    // hold it); none for a point.
    std::string TrackLines(CUserFeature& feature) const;

    // Writes the file (replacing an earlier one only after a complete write);
    // false with the errno in error when it could not. Entries that cannot be
    // had are skipped; those loaded here are let go after their lines.
    bool WritePointsFile(CDatabaseObjectCollection& collection, const std::string& path, int& error) const;
    bool WriteTracksFile(CDatabaseObjectCollection& collection, const std::string& path, int& error) const;

    const std::vector<CsvCoordinateColumn>& GetColumns() const { return m_columns; }

private:
    std::string CoordinateHeadings() const;
    std::string Coordinates(const CGeoPoint& point) const;
    bool WriteFile(CDatabaseObjectCollection& collection, const std::string& path, const std::string& header,
                   bool tracks, int& error) const;

    std::vector<CsvCoordinateColumn> m_columns;
    int m_latLonFormat = 0;
};

// A field quoted (CStringX::Quote) when it holds a comma, a double quote or a
// line break, else as it is.
std::string CsvFieldQuotedWhenNeeded(const std::string& text);
// Whether a user feature's type has a path the tracks file lists: tracks,
// routes and navigation routes.
bool HasCsvTrack(int type);

} // namespace tarnwick
