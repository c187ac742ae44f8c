// SeparatedTextFile: the reading that the two import readers of text tables
// share: the first line as the column names, then one line of values at a
// time. A UTF-8 byte-order mark is skipped; a file that is not valid UTF-8 is
// read as Windows-1252.
#pragma once

#include "foundation/StringX.h"
#include "foundation/StringXVector.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

class CFileMapper;

namespace tarnwick {

class SeparatedTextFile {
public:
    SeparatedTextFile();
    virtual ~SeparatedTextFile();
    SeparatedTextFile(const SeparatedTextFile&) = delete;
    SeparatedTextFile& operator=(const SeparatedTextFile&) = delete;

    // Keeps the path's folder, maps the file and reads its first line into the
    // column names and, when that succeeded, its second into the values; true
    // only when both were read. A file that cannot be mapped reads as empty;
    // the mapper says so, unless the file is empty indeed (IsEmpty), which the
    // caller tells in its own words.
    bool Open(const CStringX& path);
    // The values hold a line of the file: the last reading of one succeeded.
    bool HasLine() const { return m_bHasLine; }
    // The next line into the values; false at the end of the file or at an
    // empty line, which ends the reading even when more lines follow.
    bool ReadLine();
    // Once the reading has ended: the lines that follow, empty ones not
    // counted, which a blank line kept from being read; the file is read to
    // its end.
    int64_t CountLinesLeft();
    // A copy of the current line's field at the index; empty when the line has none there.
    CStringX GetValue(int index) const;

    const CStringXVector& GetColumnNames() const { return m_ColumnNames; }
    const CStringXVector& GetValues() const { return m_Values; }
    // The folder of the file opened, where the next file dialog starts.
    const CStringX& GetFolder() const { return m_strFolder; }
    const CStringX& GetPath() const { return m_strPath; }
    // The file opened is a regular file of no bytes.
    bool IsEmpty() const { return m_bEmpty; }
    // The file opened could be read; one that could not has said why.
    bool IsMapped() const;

protected:
    // Replaces the fields with those of one line.
    virtual void SplitLine(std::string_view line, CStringXVector& fields) const = 0;
    // Whether lines are read as comma-separated text: a line ends at CR LF,
    // LF or a lone CR wherever it occurs, and a line that leaves a quoted
    // field open goes on over the line end (kept in the field) to the
    // field's closing quote. Otherwise lines end as CFileMapper::ReadLine
    // ends them.
    virtual bool ReadsCsvRecords() const { return false; }

private:
    bool ReadInto(CStringXVector& fields);
    // The next line of text, with the lines a quoted field spans; false at the end.
    bool ReadText(std::string& text);

    std::unique_ptr<CFileMapper> m_pFile;
    CStringXVector m_ColumnNames;
    CStringXVector m_Values;
    CStringX m_strFolder;
    CStringX m_strPath;
    bool m_bEmpty = false;
    bool m_bHasLine = false;
    bool m_bWindows1252 = false;
};

} // namespace tarnwick
