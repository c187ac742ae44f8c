/*
 * Turns gpsbabel's CSV output into values the reference test compares against. ReadCsv splits a
 * whole file into rows of fields. PointTable keys each data row by the header row's column names.
 * OleTimeOf turns a unicsv date and time into an OLE day number.
 */
#include "GpsbabelReadings.h"

#include <cstdio>
#include <ctime>
#include <fstream>
#include <iterator>

namespace tarnwick::test {

namespace fs = std::filesystem;

std::vector<std::vector<std::string>> ReadCsv(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::vector<std::vector<std::string>> rows;
    std::vector<std::string> row;
    std::string field;
    bool quoted = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char ch = text[i];
        if (quoted) {
            // Inside quotes, a doubled quote adds one quote and skips the second, while a lone
            // quote ends the quoted part, so a comma or newline between quotes stays in the field.
            if (ch == '"' && i + 1 < text.size() && text[i + 1] == '"')
                field += text[++i];
            else if (ch == '"')
                quoted = false;
            else
                field += ch;
        } else if (ch == '"') {
            quoted = true;
        } else if (ch == ',') {
            row.push_back(std::move(field));
            field.clear();
        } else if (ch == '\n') {
            row.push_back(std::move(field));
            field.clear();
            rows.push_back(std::move(row));
            row.clear();
        } else if (ch != '\r') {
            // Carriage returns outside quotes are skipped by the condition above, so CRLF rows
            // read the same as LF rows.
            field += ch;
        }
    }
    return rows;
}

PointTable::PointTable(const fs::path& path)
{
    if (!fs::exists(path))
        return;
    const auto rows = ReadCsv(path);
    for (size_t i = 1; i < rows.size(); ++i) {
        std::map<std::string, std::string> point;
        // Row 0 is the header; a data row shorter or longer than it keeps only the columns both
        // have.
        for (size_t c = 0; c < rows[0].size() && c < rows[i].size(); ++c)
            point[rows[0][c]] = rows[i][c];
        points.push_back(std::move(point));
    }
}

double OleTimeOf(const std::string& date, const std::string& time)
{
    if (date.empty())
        return 0;
    std::tm fields{};
    double seconds = 0;
    if (std::sscanf(date.c_str(), "%d/%d/%d", &fields.tm_year, &fields.tm_mon, &fields.tm_mday) != 3 ||
        std::sscanf(time.c_str(), "%d:%d:%lf", &fields.tm_hour, &fields.tm_min, &seconds) != 3)
        return -1;
    fields.tm_year -= 1900;
    fields.tm_mon -= 1;
    // Fractional seconds are added apart because tm_sec holds whole seconds; dividing by 86400
    // gives days since 1970, and OLE day 25569 is 1970-01-01 in UTC.
    return (static_cast<double>(timegm(&fields)) + seconds) / 86400.0 + 25569.0;
}

} // namespace tarnwick::test
