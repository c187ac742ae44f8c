/*
 * Lets the user pick the import file through the platform's open-file dialog, and splits each line
 * between TABs with every field trimmed.
 */
#include "gps/text/ImportFile.h"

#include "platform/FileChooser.h"

#include <optional>

CImportFile::CImportFile() = default;

CImportFile::~CImportFile() = default;

bool CImportFile::OpenWithDialog(const CStringX& startFolder, QWidget* parent)
{
    tarnwick::OpenFileRequest request;
    request.title = "Open import file";
    request.folder = startFolder;
    request.filters = {"All Files (*)"};
    const std::optional<std::string> path = tarnwick::ChooseOpenFile(parent, request);
    // A cancelled dialog gives no path, so Open is not called and false comes back.
    return path && Open(CStringX(*path));
}

void CImportFile::SplitLine(std::string_view line, CStringXVector& fields) const
{
    fields.RemoveAll();
    size_t start = 0;
    while (start < line.size()) {
        size_t end = line.find('\t', start);
        // With no TAB left, the field runs to the line's end.
        if (end == std::string_view::npos)
            end = line.size();
        CStringX field(line.substr(start, end - start));
        field.Trim();
        fields.push_back(std::move(field));
        start = end + 1;
    }
}
