// What the view's file readers of the import share: the candidates'
// collection, the report of a file that failed, the back buffer's wait
// cursor, and the turning of a reader's document rows into candidates.
#pragma once

#include "foundation/StringX.h"
#include "geodata/features/UserFeature.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

class CDatabaseObjectCollection;
class CFileMapper;
class CXmlObjectDocument;

namespace tarnwick {

class BackBufferWindow;
struct ImportLeftOut;

// An empty collection of user features without a manager.
std::unique_ptr<CDatabaseObjectCollection> NewImportCandidates();

// "Import failed for file <path> due to file corruption or incorrect format",
// with the reader's reason, when it gives one, on a line of its own.
void ReportFailedImport(const CStringX& path, const std::string& reason);
// The reason given for a file of no bytes, whatever its kind.
inline constexpr const char* kEmptyFileReason = "the file is empty";
// A file read whole that gave nothing to map: said once, with what was left
// out and why; a file holding only what is not read says so.
void ReportNothingToMap(const CStringX& path, const ImportLeftOut& leftOut);
// The bytes of a mapped import file; std::invalid_argument when the mapper
// holds none: the file is empty, or missing, locked by its writer or not a file.
std::string_view ImportFileText(const CFileMapper& file);
// Runs a file's reading; false, after the report, when it threw.
bool ReadImportFile(const CStringX& path, const std::function<void()>& read);

// Appends a feature for every row of the document's collections, read with
// the reader's meaning of a point row without coordinates and finished by the
// caller's function; with dedup, one equal to a candidate already there
// (names, description and record) is dropped.
void AppendDocumentFeatures(const CXmlObjectDocument& document, CUserFeature::BlankPointRow blank,
                            CDatabaseObjectCollection& candidates, bool dedup,
                            const std::function<void(CUserFeature&)>& finish);

// The back buffer's wait cursor for the life of a reading.
class ImportWaitCursor {
public:
    explicit ImportWaitCursor(BackBufferWindow& window);
    ~ImportWaitCursor();
    ImportWaitCursor(const ImportWaitCursor&) = delete;
    ImportWaitCursor& operator=(const ImportWaitCursor&) = delete;

private:
    BackBufferWindow& m_window;
};

} // namespace tarnwick
