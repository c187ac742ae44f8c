/*
 * Builds a file image in memory, each helper appending one value in the host's byte order and
 * returning the writer so calls chain. Save writes the collected bytes out in one go.
 */
#include "support/TableFileWriter.h"

#include <cstring>
#include <fstream>

TableFileWriter::TableFileWriter(const std::vector<Column>& columns)
{
    // Header layout: a 4-byte column count, then for each column a 2-byte type code and its name
    // ending in a zero byte. For example, one kText column "A" gives 4 + 2 + 2 = 8 bytes.
    Int(static_cast<int32_t>(columns.size()));
    for (const Column& column : columns) {
        Int16(static_cast<uint16_t>(column.type));
        Text(column.name);
    }
}

TableFileWriter& TableFileWriter::Raw(std::string_view bytes)
{
    m_bytes.append(bytes);
    return *this;
}

TableFileWriter& TableFileWriter::Text(std::string_view text)
{
    m_bytes.append(text);
    m_bytes.push_back('\0');
    return *this;
}

TableFileWriter& TableFileWriter::Int(int32_t value)
{
    char bytes[4];
    // Native byte order, so on a little-endian host the value 1 becomes 01 00 00 00.
    std::memcpy(bytes, &value, 4);
    return Raw(std::string_view(bytes, 4));
}

TableFileWriter& TableFileWriter::Int16(uint16_t value)
{
    char bytes[2];
    std::memcpy(bytes, &value, 2);
    return Raw(std::string_view(bytes, 2));
}

TableFileWriter& TableFileWriter::Bool(bool value)
{
    m_bytes.push_back(value ? '\1' : '\0');
    return *this;
}

TableFileWriter& TableFileWriter::Double(double value)
{
    char bytes[8];
    std::memcpy(bytes, &value, 8);
    return Raw(std::string_view(bytes, 8));
}

TableFileWriter& TableFileWriter::Blob(std::string_view bytes)
{
    // A blob is a 4-byte length followed by the bytes with no terminator, so it may hold zero
    // bytes.
    Int(static_cast<int32_t>(bytes.size()));
    return Raw(bytes);
}

bool TableFileWriter::Save(const std::string& path) const
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(m_bytes.data(), static_cast<std::streamsize>(m_bytes.size()));
    // True only when the stream is still good after the write. The trunc flag replaces any earlier
    // file at the path.
    return static_cast<bool>(out);
}
