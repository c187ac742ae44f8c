// The view's import commands: feature files, GPX files, another user-feature
// database and the file the program was started with (the activity and text
// readers are in files of their own), read into candidates
// and handed to the import selection; and the matchers that find the stored
// feature a candidate stands for.
#include "app/view/QuillonView.h"

#include "app/shell/QuillonDoc.h"
#include "app/view/ImportReading.h"
#include "app/view/UnplacedCandidates.h"
#include "app/view/ViewImportHost.h"
#include "editing/FullImportDialog.h"
#include "editing/ImportIdentity.h"
#include "editing/PointNearness.h"
#include "editing/WaypointValues.h"
#include "foundation/ByteStream.h"
#include "foundation/DatabaseManager.h"
#include "foundation/DatabaseObjectCollection.h"
#include "foundation/DebugLog.h"
#include "foundation/FileMapper.h"
#include "foundation/QuietXmlParser.h"
#include "foundation/Utilities.h"
#include "foundation/XmlObjectCollection.h"
#include "foundation/XmlObjectDocument.h"
#include "foundation/XmlObjectDocumentParser.h"
#include "geodata/features/UserFeature.h"
#include "geodata/tables/TextColumnIndex.h"
#include "gps/GPS.h"
#include "gps/GPXFileParser.h"
#include "gps/QuillonDevice.h"
#include "gps/devices/DriveRootJoin.h"
#include "platform/FileChooser.h"
#include "platform/MessageBox.h"
#include "render/BaseQuillonViewPort.h"

#include <algorithm>
#include <functional>
#include <new>
#include <optional>
#include <set>
#include <stdexcept>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

using namespace tarnwick;

namespace {

constexpr int kImportFromFileCommand = 31845;
constexpr int kImportFromDatabaseCommand = 31843;
constexpr int kImportQuillonProCommand = 31831;
constexpr const char* kFeatureTable = "UserFeatures";

// Within 50 m, by the short name; a little more by the name.
constexpr double kShortNameReach = 2500.0;
constexpr double kNameReach = 2550.0;
// The spacing a unit's tracks are thinned at, when the options ask for it.
constexpr double kUnitThinningSpacing = 20;

bool EndsWithNoCase(const CStringX& text, std::string_view end)
{
    return text.size() >= end.size() && EqualsNoCase(std::string_view(text).substr(text.size() - end.size()), end);
}

bool IsTrackType(int type)
{
    return type == uftTrack || type == uftRoute;
}

// A matcher's caller may leave the test out: then every feature found passes.
bool Passes(const StoredFeatureTest& test, const CUserFeature& stored)
{
    return !test || test(stored);
}

// A stored point (no track, route or navigation route) within the reach of
// the search pass.
bool IsPointWithinReach(const CUserFeature& stored, const CGeoPoint& root, int pass)
{
    const double reach = pass == 0 ? kShortNameReach : kNameReach;
    return UserFeatureKind(stored.GetType()) == 0 && stored.RootRef().SquaredChordTo(root) < reach;
}

// A database has no mark for a point without a position: an earlier import
// stored such points, and a route's waypoints without one, at 0° 0°.
void MarkUnplacedAtZero(CUserFeature& feature)
{
    const CGeoPoint& root = feature.RootRef();
    if (feature.GetKind() == 0 && root.latitude == 0 && root.longitude == 0)
        feature.SetRootUnplaced(true);
}

// A unit's folder joined to its drive root; none, logged, when it leads off the unit.
std::optional<std::string> JoinUnitFolder(const CGPS& unit, const CStringX& folder)
{
    std::optional<std::string> joined = JoinDriveRoot(unit.DriveRoot, folder);
    if (!joined)
        DebugLog("Import from " + unit.DriveRoot + ": folder " + folder + " refused, it leads off the unit");
    return joined;
}

// The files of a unit's folder (relative to its drive root) that match the
// pattern, without sub-folders; none when the folder is not set or leads off the unit.
std::vector<CStringX> UnitFolderFiles(const CGPS& unit, const CStringX& folder, const char* pattern)
{
    std::vector<CStringX> paths;
    const std::optional<std::string> joined = folder.empty() ? std::nullopt : JoinUnitFolder(unit, folder);
    if (!joined)
        return paths;
    CStringX path(*joined);
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    CFileList files;
    ScanUnitFolder(unit.DriveRoot, path, pattern, false, files);
    for (const CFileListEntry& file : files)
        paths.push_back(file.first);
    return paths;
}

// A unit's long tracks keep the points that thinning at 20 m keeps, when it
// keeps fewer than nine in ten; the path keeps its grid kind.
void ThinUnitTracks(CDatabaseObjectCollection& candidates)
{
    for (int position = 0; position < candidates.GetCount(); ++position) {
        auto* feature = dynamic_cast<CUserFeature*>(candidates.GetAt(position));
        if (!feature || !IsTrackType(feature->GetType()) || !feature->PathRef().IsWorthThinning())
            continue;
        const std::unique_ptr<CGeoPath> thinned = feature->PathRef().Thin(kUnitThinningSpacing);
        if (thinned)
            feature->SetPath(*thinned);
    }
}

} // namespace

void CQuillonView::RegisterImportCommands()
{
    OnCommand(kImportFromFileCommand, [this] { OnImportFromFile(); });
    OnUpdateCommand(kImportFromFileCommand, [this](CommandUpdate& update) { update.Enable(IsFree()); });
    OnCommand(kImportFromDatabaseCommand, [this] { OnImportFromDatabase(); });
    OnUpdateCommand(kImportFromDatabaseCommand, [this](CommandUpdate& update) { update.Enable(IsFree()); });
    OnCommand(kImportQuillonProCommand, [this] { OnImportQuillonProFile(); });
    OnUpdateCommand(kImportQuillonProCommand, [this](CommandUpdate& update) { update.Enable(IsFree()); });
}

// ---- Commands ----

void CQuillonView::OnImportFromFile()
{
    const CStringX extension = m_strImportExtension.IsEmpty() ? CStringX("gpx") : m_strImportExtension;
    const std::string feature = "Tarnwick user feature files (*.xmlf)";
    const std::string gpx = "GPX files (*.gpx)";
    const std::vector<std::string> others = {"Garmin training files (*.tcx)", "CSV files (*.csv)",
                                             "Garmin fitness files (*.fit)"};
    OpenFileRequest request;
    request.title = "Open import file";
    request.folder = m_strImportDirectory;
    request.filters = EqualsNoCase(extension, "GPX") ? std::vector<std::string>{gpx, feature}
                                                     : std::vector<std::string>{feature, gpx};
    request.filters.insert(request.filters.end(), others.begin(), others.end());
    if (const std::optional<std::string> path = ChooseOpenFile(this, request))
        ImportFile(CStringX(*path));
}

void CQuillonView::ImportFile(const CStringX& path)
{
    CStringX folder;
    CStringX name;
    SplitFilePath(path, folder, name);
    m_strImportDirectory = folder;
    if (EndsWithNoCase(path, ".xmlf"))
        ImportXmlfFile(path);
    else if (EndsWithNoCase(path, ".gpx"))
        ImportGpxFile(path, false);
    else if (EndsWithNoCase(path, ".tcx"))
        ImportTcxFile(path);
    else if (EndsWithNoCase(path, ".fit"))
        ImportFitFile(path);
    else if (EndsWithNoCase(path, ".csv"))
        ImportCsvFile(path);
    else
        ShowMessageBox("Invalid import file type", "Error", MessageButtons::Ok, MessageIcon::Error);
}

void CQuillonView::OnImportDocumentFile()
{
    if (!m_pDocument)
        return;
    const CStringX path = m_pDocument->GetPathName();
    m_pDocument->SetPathName(CStringX());
    if (path.IsEmpty())
        return;
    // The import menu waits for the database; a file given at start-up cannot
    // wait, so the user hears now why it is not imported.
    if (!HasUserFeatureDatabase()) {
        ShowMessageBox(path + " cannot be imported: the user features database is not open.", "Error",
                       MessageButtons::Ok, MessageIcon::Error);
        return;
    }
    const CStringX extension = GetFileExtension(path);
    if (EqualsNoCase(extension, "xmlf"))
        ImportXmlfFile(path);
    else if (EqualsNoCase(extension, "gpx"))
        ImportGpxFile(path, false);
}

void CQuillonView::OnImportFromDatabase()
{
    OpenFileRequest request;
    request.title = "Open import database";
    request.folder = m_strImportDirectory;
    request.filters = {"Database files (*.mdb)", "All Files (*)"};
    request.defaultSuffix = "mdb";
    const std::optional<std::string> path = ChooseOpenFile(this, request);
    if (!path)
        return;
    CStringX folder;
    CStringX name;
    SplitFilePath(CStringX(*path), folder, name);
    m_strImportDirectory = folder;
    ImportFromDatabase(CStringX(*path));
}

// ---- Readers ----

void CQuillonView::ImportXmlfFile(const CStringX& path)
{
    std::unique_ptr<CDatabaseObjectCollection> candidates = NewImportCandidates();
    const bool read = ReadImportFile(path, [&] {
        ImportWaitCursor wait(m_BackBuffer);
        CFileMapper file(path, CFileMapper::Unreadable::Quiet);
        const std::string_view text = ImportFileText(file);
        CXmlObjectDocument document;
        document.SetRootName("Quillon");
        CXmlObjectDocumentParser parser(&document);
        if (!parser.ParseBufferQuietly(text.data(), text.size()))
            throw std::invalid_argument("The file cannot be read.");
        AppendDocumentFeatures(document, CUserFeature::BlankPointRow::NoPosition, *candidates, false,
                               [](CUserFeature&) {});
    });
    // A feature file that could not be read offers nothing: its rows come only once it has been read whole.
    OfferFileCandidates(path, *candidates, read);
}

void CQuillonView::ImportGpxFile(const CStringX& path, bool descriptionFlag)
{
    std::unique_ptr<CDatabaseObjectCollection> candidates = NewImportCandidates();
    const bool read = ReadImportFile(path, [&] { ParseGpxFile(path, descriptionFlag, *candidates, false); });
    OfferFileCandidates(path, *candidates, read);
}

void CQuillonView::ParseGpxFile(const CStringX& path, bool descriptionFlag, CDatabaseObjectCollection& candidates,
                                bool dedup)
{
    CFileMapper file(path, CFileMapper::Unreadable::Quiet);
    const std::string_view text = ImportFileText(file);
    ParseGpxBuffer(text.data(), text.size(), descriptionFlag, candidates, dedup);
}

void CQuillonView::ParseGpxBuffer(const char* text, size_t length, bool descriptionFlag,
                                  CDatabaseObjectCollection& candidates, bool dedup)
{
    ImportWaitCursor wait(m_BackBuffer);
    CXmlObjectDocument document;
    CGPXFileParser parser(&document);
    parser.SetDescriptionFlag(descriptionFlag);
    parser.Parse(text, length);
    m_LeftOut.unplacedPoints += parser.GetLeftOutPointCount();
    const auto nameByShortName = [](CUserFeature& feature) {
        if (feature.GetName().IsEmpty())
            feature.SetName(feature.GetShortName());
    };
    // The reader leaves out the points without a position itself: a row of no coordinates is at 0° 0°.
    AppendDocumentFeatures(document, CUserFeature::BlankPointRow::ZeroZero, candidates, dedup, nameByShortName);
}

bool CQuillonView::IsDuplicateFeature(CDatabaseObjectCollection& collection, const CUserFeature& feature)
{
    for (int position = 0; position < collection.GetCount(); ++position) {
        auto* other = dynamic_cast<CUserFeature*>(collection.GetAt(position));
        if (other && other->IsSame(feature))
            return true;
    }
    return false;
}

void CQuillonView::ImportFromDatabase(const CStringX& path)
{
    std::unique_ptr<CDatabaseObjectCollection> candidates = NewImportCandidates();
    try {
        // Read-only: the other file keeps its bytes and its time.
        CDatabaseManager manager(path, CDatabaseManager::Mode::ReadOnly);
        manager.RegisterTable(kFeatureTable, &CUserFeature::ClassInfo);
        if (manager.Open() == CDatabaseManager::OpenFailed)
            throw std::runtime_error(manager.GetLastError());
        if (!manager.LoadAllIds(candidates.get()))
            throw std::runtime_error(manager.GetLastError());
        manager.LoadRange(candidates.get(), 0, -1);
        for (int position = 0; position < candidates->GetCount(); ++position) {
            auto* feature = dynamic_cast<CUserFeature*>(candidates->GetAt(position));
            if (!feature)
                continue;
            // A route's waypoints are features of that file: they come along
            // as points of their own, known by name and place, not by id.
            if (CDatabaseObjectCollection* children = feature->FindChildren()) {
                manager.LoadRange(children, 0, -1);
                for (int index = 0; index < children->GetCount(); ++index)
                    if (auto* child = dynamic_cast<CUserFeature*>(children->GetAt(index))) {
                        child->SetId(0);
                        child->SetManager(nullptr);
                        MarkUnplacedAtZero(*child);
                    }
                children->SetManager(nullptr);
            }
            feature->SetId(0);
            feature->SetManager(nullptr);
            MarkUnplacedAtZero(*feature);
        }
        candidates->RemoveUnresolved();
    } catch (const std::exception&) {
        ShowMessageBox("Could not import from this database", "Error");
        return;
    }
    OfferFileCandidates(path, *candidates, true);
}

// ---- Units read as files ----

void CQuillonView::ImportFromMassStorage(CGPS& unit)
{
    std::unique_ptr<CDatabaseObjectCollection> candidates = NewImportCandidates();
    bool allRead = true;
    for (const CStringX& entry : unit.OutputFromUnitPaths) {
        const std::optional<std::string> joined = JoinUnitFolder(unit, entry);
        if (!joined)
            continue;
        const CStringX path(*joined);
        CStringX folder;
        CStringX name;
        if (!path.empty() && path.back() == '/')
            folder = path.substr(0, path.size() - 1);
        else
            SplitFilePath(path, folder, name);
        CFileList files;
        ScanUnitFolder(unit.DriveRoot, folder, "*.gpx", true, files);
        // The same file twice (a copy in a sub-folder) gives its features once: dedup is on.
        for (const CFileListEntry& file : files)
            if (!EqualsNoCase(file.first, path))
                allRead &= ReadImportFile(file.first,
                                          [&] { ParseGpxFile(file.first, unit.CmtBug, *candidates, true); });
    }
    // The unit's fitness history and its FIT activities, each folder without sub-folders.
    for (const CStringX& file : UnitFolderFiles(unit, unit.FitnessHistoryPath, "*.tcx"))
        allRead &= ReadImportFile(file, [&] { ParseTcxFile(file, *candidates, true); });
    for (const CStringX& file : UnitFolderFiles(unit, unit.FitType4Path, "*.fit"))
        allRead &= ParseFitFile(file, *candidates);
    if (m_pViewPort)
        m_pViewPort->ProjectFeatures(candidates.get());
    if (m_Options.AutoRemoveExcessPoints)
        ThinUnitTracks(*candidates);
    OfferReadCandidates(*candidates, allRead);
}

void CQuillonView::ImportFromDevice(CGPS& unit)
{
    CQuillonDevice* device = unit.GetDevice();
    if (!device)
        return;
    std::unique_ptr<CDatabaseObjectCollection> candidates = NewImportCandidates();
    for (int index = 0; index < device->GetImportFileCount(); ++index) {
        const std::unique_ptr<CByteStream> file = device->ReadImportFile(index);
        if (!file)
            continue;
        try {
            ParseGpxBuffer(reinterpret_cast<const char*>(file->GetData()), static_cast<size_t>(file->GetSize()),
                           unit.CmtBug, *candidates, true);
        } catch (const std::exception& error) {
            // The parser's and the reader's own failures alike, with their reason.
            std::string text = "Import failed for device import due to file corruption or incorrect format";
            if (dynamic_cast<const std::invalid_argument*>(&error) || dynamic_cast<const XmlSyntaxError*>(&error))
                text += std::string("\n") + error.what();
            ShowMessageBox(text, "");
            m_LeftOut = {};
            return;
        }
    }
    OfferReadCandidates(*candidates, true);
}

// ---- The hand-off ----

void CQuillonView::OfferReadCandidates(CDatabaseObjectCollection& candidates, bool read)
{
    m_LeftOut.unplacedPoints += LeaveOutUnplaced(candidates);
    // A failure that gave nothing else has been said already.
    if (!read && candidates.GetCount() == 0 && m_LeftOut.IsEmpty())
        return;
    OpenImportSelection(candidates);
}

void CQuillonView::OfferFileCandidates(const CStringX& path, CDatabaseObjectCollection& candidates, bool read)
{
    m_LeftOut.unplacedPoints += LeaveOutUnplaced(candidates);
    if (candidates.GetCount() > 0) {
        OpenImportSelection(candidates);
        return;
    }
    // A failure has been said already; a file read whole says it had nothing.
    const ImportLeftOut leftOut = std::exchange(m_LeftOut, {});
    if (read)
        ReportNothingToMap(path, leftOut);
}

void CQuillonView::OpenImportSelection(CDatabaseObjectCollection& candidates)
{
    if (m_pViewPort)
        m_pViewPort->ProjectFeatures(&candidates);
    ViewImportHost host(*this);
    CFullImportDialog dialog(this);
    dialog.SetHost(&host);
    dialog.SetUserFeaturesTable(&m_UserFeaturesTable);
    dialog.SetCandidates(&candidates);
    dialog.SetLeftOut(std::exchange(m_LeftOut, {}));
    dialog.exec();
}

// ---- Matchers ----

template <typename Visit>
void CQuillonView::ForEachRowByName(const CStringX& shortName, const CStringX& name, Visit visit)
{
    if (!m_pShortNameIndex) {
        m_pShortNameIndex = std::make_unique<TextColumnIndex>(m_UserFeaturesTable, "Short name");
        m_pNameIndex = std::make_unique<TextColumnIndex>(m_UserFeaturesTable, "Name");
    }
    for (int pass = 0; pass < 2; ++pass) {
        TextColumnIndex& index = pass == 0 ? *m_pShortNameIndex : *m_pNameIndex;
        // The rows are copied: loading a feature may not change the table, but nothing promises it.
        const std::vector<int> rows = index.Find(pass == 0 ? shortName : name);
        for (int row : rows)
            if (visit(row, pass))
                return;
    }
}

CUserFeature* CQuillonView::LoadFeatureOfRow(int row)
{
    const int idColumn = m_UserFeaturesTable.GetColumnIndex("Id");
    return idColumn < 0 ? nullptr : LoadFeature(static_cast<uint32_t>(m_UserFeaturesTable.GetInt(row, idColumn)));
}

// A stored feature with a short name is looked for by the candidate's short
// name, one without by the candidate's name.
template <typename Visit> void CQuillonView::ForEachRowNaming(const CUserFeature& candidate, Visit visit)
{
    const CStringX shortName = OwnShortName(candidate);
    const CStringX name = KnownName(candidate);
    ForEachRowByName(shortName.IsEmpty() ? name : shortName, name, visit);
}

template <typename Fits>
std::vector<std::pair<CUserFeature*, int>> CQuillonView::FindAllByName(const CUserFeature& candidate, bool nearOnly,
                                                                       Fits fits)
{
    std::vector<std::pair<CUserFeature*, int>> found;
    const int idColumn = m_UserFeaturesTable.GetColumnIndex("Id");
    const int eastColumn = m_UserFeaturesTable.GetColumnIndex("East");
    const int northColumn = m_UserFeaturesTable.GetColumnIndex("North");
    if (idColumn < 0 || (nearOnly && (eastColumn < 0 || northColumn < 0)))
        return found;
    const CGeoPoint place = candidate.GetRoot();
    std::set<uint32_t> seen;
    ForEachRowNaming(candidate, [&](int row, int pass) {
        // A row of both names is found by each: it is looked at once.
        if (!seen.insert(static_cast<uint32_t>(m_UserFeaturesTable.GetInt(row, idColumn))).second)
            return false;
        if (nearOnly) {
            const CGeoPoint cell(m_UserFeaturesTable.GetInt(row, northColumn),
                                 m_UserFeaturesTable.GetInt(row, eastColumn), 0, 0);
            if (cell.SquaredChordTo(place) >= kNameReach)
                return false;
        }
        CUserFeature* stored = LoadFeatureOfRow(row);
        if (!stored)
            return false;
        if (fits(*stored, pass))
            found.emplace_back(stored, pass);
        else
            stored->Release();
        return false;
    });
    return found;
}

// Points of one name may lie 40 m apart, each within the reach of the
// others: the first in table order (which a restart changes) could be any of
// them, so the one meant is the nearest, one found by its short name before
// any found by its name. Several may lie at one place (a hut as a waypoint
// file gave it, and again with the height a route's point brought): of
// those, the one holding the candidate's values is meant; where none holds
// them, none is: which of them the file is cannot be told, and a replacement
// would take the values of one away. A row whose place is beyond every
// reach is passed over without loading its feature.
template <typename Fits>
CUserFeature* CQuillonView::FindNearestPointByName(const CUserFeature& candidate, Fits fits,
                                                   const StoredFeatureTest& accept)
{
    struct Found {
        CUserFeature* point;
        int pass;
        PointNearness nearness;
    };
    std::vector<Found> found;
    for (const auto& [point, pass] : FindAllByName(candidate, true, fits))
        found.push_back({point, pass, NearnessOf(*point, candidate)});
    const auto atItsPlace = std::count_if(found.begin(), found.end(),
                                          [](const Found& point) { return !point.nearness.elsewhere; });
    const Found* meant = nullptr;
    for (int pass = 0; pass < 2 && !meant; ++pass)
        for (const Found& point : found)
            if (point.pass == pass && (atItsPlace < 2 || point.nearness.HoldsItsValues()) &&
                (!meant || point.nearness < meant->nearness) && Passes(accept, *point.point))
                meant = &point;
    for (const Found& point : found)
        if (&point != meant)
            point.point->Release();
    return meant ? meant->point : nullptr;
}

// Routes or tracks of one name through the same places (one the user kept
// apart from another with No, one edited in a planner beside the first):
// the one meant is the only one, or the one the file is, whose replacement
// by it would change nothing. Where several run there and the file is none
// of them, none is: which one the user means cannot be told, and a
// replacement would take the values of one away.
template <typename Fits>
CUserFeature* CQuillonView::FindRunByName(const CUserFeature& candidate, Fits fits, const StoredFeatureTest& accept)
{
    const std::vector<std::pair<CUserFeature*, int>> found = FindAllByName(
        candidate, false,
        [&](const CUserFeature& stored, int) { return fits(stored) && RunsThroughSamePlaces(stored, candidate); });
    CUserFeature* meant = nullptr;
    for (const auto& entry : found) {
        CUserFeature* run = entry.first;
        if (!meant && (found.size() == 1 || HoldsEverythingItBrings(*run, candidate)) && Passes(accept, *run))
            meant = run;
        else
            run->Release();
    }
    return meant;
}

// A point without a name says nothing of which point it is but where it is:
// it is a stored point of its type without a name at the same place, as
// when a file is imported again over the features it was written from. A
// point known only by its short name is known by that, as it is stored.
CUserFeature* CQuillonView::FindExistingPoint(const CUserFeature& candidate, const StoredFeatureTest& accept)
{
    const CGeoPoint root = candidate.GetRoot();
    if (KnownName(candidate).IsEmpty()) {
        return FindNearestPointByName(
            candidate,
            [&](const CUserFeature& stored, int) {
                return UserFeatureKind(stored.GetType()) == 0 && stored.GetType() == candidate.GetType() &&
                       BearsName(stored, candidate, NameRule::Feature) && IsSamePlace(stored.RootRef(), root);
            },
            accept);
    }
    return FindNearestPointByName(
        candidate,
        [&](const CUserFeature& stored, int pass) {
            return IsPointWithinReach(stored, root, pass) && BearsName(stored, candidate, NameRule::Feature);
        },
        accept);
}

// A route's waypoint names a stored point only where that point is, and only
// by the name the waypoint bears (a GPX route point by the waypoint's
// <name>, however long or short that point's name): a point of that name
// elsewhere, even a few metres off, is another place. Nor does it name a
// point that lacks or holds otherwise a height, a symbol or a comment it
// brings: that waypoint is a point of its own, with its values.
CUserFeature* CQuillonView::FindExistingRoutePoint(const CUserFeature& waypoint, const StoredFeatureTest& accept)
{
    if (waypoint.GetName().IsEmpty())
        return nullptr;
    const CGeoPoint root = waypoint.GetRoot();
    return FindNearestPointByName(
        waypoint,
        [&](const CUserFeature& stored, int) {
            return UserFeatureKind(stored.GetType()) == 0 && IsSamePlace(stored.RootRef(), root) &&
                   BearsName(stored, waypoint, NameRule::RoutePoint) && BringsNothingNew(stored, waypoint);
        },
        accept);
}

// A route is the stored route of its name only where it runs: a route of
// that name elsewhere, or a nameless route through other places, is another.
CUserFeature* CQuillonView::FindExistingNavRoute(const CUserFeature& candidate, const StoredFeatureTest& accept)
{
    return FindRunByName(
        candidate,
        [&](const CUserFeature& stored) {
            return stored.GetType() == uftNavigationRoute && BearsName(stored, candidate, NameRule::Route);
        },
        accept);
}

CUserFeature* CQuillonView::FindExistingTrack(const CUserFeature& candidate, const StoredFeatureTest& accept)
{
    return FindRunByName(
        candidate,
        [&](const CUserFeature& stored) {
            return IsTrackType(stored.GetType()) && BearsName(stored, candidate, NameRule::Route);
        },
        accept);
}
