/*
 * Keeps the mapped file and reads it one line at a time for the import readers. Open skips a UTF-8
 * byte-order mark, picks the encoding once for the rest of the file, then reads the header and the
 * first value line through ReadInto. ReadInto takes text from ReadText, converts Windows-1252 to
 * UTF-8 when needed and hands it to the subclass's SplitLine. ReadText joins lines while a
 * comma-separated quoted field stays open.
 */
#include "gps/text/SeparatedTextFile.h"

#include "foundation/FileMapper.h"
#include "foundation/Latin1Text.h"
#include "foundation/Utilities.h"
#include "gps/text/CsvQuoteState.h"

#include <string_view>

namespace tarnwick {
namespace {

constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";

std::string_view RemainingBytes(const CFileMapper& file)
{
    const auto* start = reinterpret_cast<const char*>(file.GetCurrentPointer());
    // A file that was not mapped gives no pointer and so no bytes, which the later checks read as
    // an empty file.
    return start ? std::string_view(start, static_cast<size_t>(file.GetSize() - file.GetPosition()))
                 : std::string_view();
}

} // namespace

SeparatedTextFile::SeparatedTextFile() = default;

SeparatedTextFile::~SeparatedTextFile() = default;

bool SeparatedTextFile::Open(const CStringX& path)
{
    CStringX name;
    SplitFilePath(path, m_strFolder, name);
    m_strPath = path;
    m_bEmpty = CFileMapper::IsEmptyFile(path);
    m_pFile = std::make_unique<CFileMapper>(path, m_bEmpty ? CFileMapper::Unreadable::Quiet
                                                           : CFileMapper::Unreadable::Report);
    m_ColumnNames.RemoveAll();
    m_Values.RemoveAll();
    if (RemainingBytes(*m_pFile).substr(0, kUtf8ByteOrderMark.size()) == kUtf8ByteOrderMark)
        m_pFile->Skip(static_cast<int32_t>(kUtf8ByteOrderMark.size()));
    // One invalid sequence anywhere after the mark makes the whole file read as Windows-1252.
    m_bWindows1252 = !IsValidUtf8(RemainingBytes(*m_pFile));
    m_bHasLine = ReadInto(m_ColumnNames) && ReadInto(m_Values);
    return m_bHasLine;
}

bool SeparatedTextFile::ReadLine()
{
    m_bHasLine = m_pFile && ReadInto(m_Values);
    return m_bHasLine;
}

bool SeparatedTextFile::IsMapped() const
{
    return m_pFile && m_pFile->IsOpen();
}

int64_t SeparatedTextFile::CountLinesLeft()
{
    int64_t lines = 0;
    std::string text;
    while (m_pFile && ReadText(text)) {
        if (!text.empty())
            ++lines;
        text.clear();
    }
    return lines;
}

CStringX SeparatedTextFile::GetValue(int index) const
{
    return index >= 0 && index < m_Values.GetCount() ? m_Values[static_cast<size_t>(index)] : CStringX();
}

bool SeparatedTextFile::ReadInto(CStringXVector& fields)
{
    std::string text;
    if (!ReadText(text))
        return false;
    fields.RemoveAll();
    // An empty line leaves the fields cleared and stops the reading, as the end of the file does.
    if (text.empty())
        return false;
    if (m_bWindows1252)
        text = Windows1252ToUtf8(text);
    SplitLine(text, fields);
    return true;
}

bool SeparatedTextFile::ReadText(std::string& text)
{
    CFileMapper& file = *m_pFile;
    if (file.GetPosition() >= file.GetSize())
        return false;
    CsvQuoteState quotes;
    for (;;) {
        const std::string_view before = RemainingBytes(file);
        const bool csv = ReadsCsvRecords();
        const CStringX line = csv ? file.ReadLineAtAnyEnd() : file.ReadLine();
        text += line;
        if (!csv)
            return true;
        quotes.Feed(line);
        // The line end as the file has it (CR LF, CR or LF) stays in the field.
        const std::string_view end = before.substr(line.size(), before.size() - RemainingBytes(file).size() - line.size());
        // An open quote at the end of the file, or an end that starts with a NUL byte, ends the
        // record as it stands.
        if (!quotes.IsInQuotes() || end.empty() || end.front() == '\0')
            return true;
        text += end;
        // Inside quotes, CR and LF leave the state Quoted, so the record goes on to the next line.
        quotes.Feed(end);
    }
}

} // namespace tarnwick
