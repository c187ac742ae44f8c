/*
 * Writes segment files into a folder series. Each segment's row offset becomes a six-digit folder
 * under the series folder, and its column offset plus the writer's extension becomes the file
 * name. AddAll passes each fixture to Add in turn.
 */
#include "support/SeriesFolderWriter.h"

#include <cctype>
#include <cstdio>
#include <fstream>
#include <stdexcept>

SeriesFolderWriter::SeriesFolderWriter(std::filesystem::path seriesFolder, std::string extension, bool upperCase)
    : m_folder(std::move(seriesFolder)), m_extension(std::move(extension))
{
    if (upperCase)
        for (char& ch : m_extension)
            ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
}

// Offset 800 gives "000800". Offsets of more than six digits are written in full, since the
// 16-byte buffer holds any int.
std::string SeriesFolderWriter::OffsetText(int offset)
{
    char text[16];
    std::snprintf(text, sizeof text, "%06d", offset);
    return text;
}

std::string SeriesFolderWriter::Add(int row, int column, const std::string& bytes) const
{
    const std::filesystem::path folder = m_folder / OffsetText(row);
    // Creates the row folder and any missing parents, and does nothing when they exist, so
    // segments of one row can be added in any order.
    std::filesystem::create_directories(folder);
    const std::filesystem::path path = folder / (OffsetText(column) + m_extension);
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // A failed open also lands here, since writing to a stream that never opened fails.
    if (!out)
        throw std::runtime_error("cannot write " + path.string());
    return path.string();
}

void SeriesFolderWriter::AddAll(const std::vector<SegmentFixture>& segments) const
{
    for (const SegmentFixture& segment : segments)
        Add(segment.row, segment.column, segment.bytes);
}
