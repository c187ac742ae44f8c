// The view's imports of activity files: Garmin Training Center (TCX) and FIT
// files, each track named by the local time of its first point.
#include "app/view/QuillonView.h"

#include "app/view/ImportReading.h"
#include "foundation/DatabaseObjectCollection.h"
#include "foundation/FileMapper.h"
#include "foundation/XmlObjectDocument.h"
#include "geodata/features/UserFeature.h"
#include "gps/ActivityName.h"
#include "gps/TCXFileParser.h"
#include "gps/fit/FitFileParser.h"

#include <stdexcept>

using namespace tarnwick;

// ReadImportFile runs the TCX parse as a callback and returns whether it completed; that flag goes
// straight to OfferFileCandidates as whether the file was read, so a failed parse still reaches
// the offer step.
void CQuillonView::ImportTcxFile(const CStringX& path)
{
    std::unique_ptr<CDatabaseObjectCollection> candidates = NewImportCandidates();
    const bool read = ReadImportFile(path, [&] { ParseTcxFile(path, *candidates, false); });
    OfferFileCandidates(path, *candidates, read);
}

// dedup is handed on unchanged to AppendDocumentFeatures; the menu import passes false.
void CQuillonView::ParseTcxFile(const CStringX& path, CDatabaseObjectCollection& candidates, bool dedup)
{
    ImportWaitCursor wait(m_BackBuffer);
    CFileMapper file(path, CFileMapper::Unreadable::Quiet);
    const std::string_view text = ImportFileText(file);
    CXmlObjectDocument document;
    CTCXFileParser parser(&document);
    parser.Parse(text.data(), text.size());
    // The parser's course count is added to m_LeftOut.courses, the tally shared with the other
    // readers.
    m_LeftOut.courses += parser.GetCourseCount();
    // Each appended feature gets its first point as root and a name from that point's time; a
    // feature with an empty path keeps its name, but every feature still gets its short name set.
    const auto nameByFirstPoint = [this](CUserFeature& feature) {
        const CGeoPath& path = feature.GetPath();
        if (!path.IsEmpty()) {
            feature.SetRoot(path.GetAt(0));
            feature.SetName(ActivityName(path.GetAt(0).time));
        }
        SetActivityShortName(feature, m_Options);
    };
    // A Trackpoint without a Position is a row of no coordinates.
    AppendDocumentFeatures(document, CUserFeature::BlankPointRow::NoPosition, candidates, dedup, nameByFirstPoint);
}

void CQuillonView::ImportFitFile(const CStringX& path)
{
    std::unique_ptr<CDatabaseObjectCollection> candidates = NewImportCandidates();
    const bool read = ParseFitFile(path, *candidates);
    OfferFileCandidates(path, *candidates, read);
}

bool CQuillonView::ParseFitFile(const CStringX& path, CDatabaseObjectCollection& candidates)
{
    ImportWaitCursor wait(m_BackBuffer);
    CFitFileParser parser;
    // Parse returns an error text that is empty on success; the left-out counts are added before
    // the check, so they are counted even when the import fails.
    const std::string error = parser.Parse(path, candidates, m_Options);
    m_LeftOut.unplacedPoints += parser.GetLeftOutPointCount();
    m_LeftOut.savedLocations += parser.GetLocationCount();
    if (!error.empty())
        ReportFailedImport(path, error);
    return error.empty();
}
