// CSegmentFile: where the segment under a ground point is kept: its key and
// the file that holds it (the segment file, or the packed file of a packed
// series), or an empty path when there is no such file.
#pragma once

#include "foundation/StringX.h"

#include <utility>

class CSegmentFile {
public:
    CSegmentFile() = default;
    CSegmentFile(CStringX name, CStringX path) : m_name(std::move(name)), m_path(std::move(path)) {}

    const CStringX& GetName() const { return m_name; }
    const CStringX& GetPath() const { return m_path; }

private:
    CStringX m_name;
    CStringX m_path;
};
