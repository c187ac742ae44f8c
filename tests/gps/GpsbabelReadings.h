// gpsbabel's readings of the shared sample files, as the build writes them
// into the build tree (unicsv with utc=0, and lists of routes and tracks):
// CSV rows and points by column, and their times as OLE dates.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace tarnwick::test {

// A CSV file as rows of fields, quotes and doubled quotes undone.
std::vector<std::vector<std::string>> ReadCsv(const std::filesystem::path& path);

// unicsv rows by column name; no file means no points.
struct PointTable {
    std::vector<std::map<std::string, std::string>> points;
    explicit PointTable(const std::filesystem::path& path);
};

// "2011/07/02" and "17:47:25.200" as a UTC OLE date; 0 without a date, -1
// for a text that is no date.
double OleTimeOf(const std::string& date, const std::string& time);

} // namespace tarnwick::test
