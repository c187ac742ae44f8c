/*
 * Holds one map series' description, read from a table row, and turns ground points into segment
 * offsets, keys, rectangles and files. LoadDescription must run before SetDataFolder and
 * SetSecondaryDataFolder, which build full paths from the series and overlay paths. Geometric
 * methods check HasSegmentGeometry before dividing. Segment files are found case-insensitively
 * through m_index, under the primary and then the secondary maps folder. A packed series instead
 * keeps its segments as rows of one file, which each packed read opens on demand under that file's
 * lock. CollectFeatureLines gathers one feature's lines from the surrounding segments and joins
 * them.
 */
#include "geodata/series/SourceMap.h"

#include "foundation/DebugLog.h"
#include "foundation/FloorDivide.h"
#include "foundation/StringXVector.h"
#include "foundation/Utilities.h"
#include "geodata/series/DigitalFeatureFinders.h"
#include "geodata/series/MapSegment.h"
#include "geodata/tables/MemoryTable.h"
#include "geodata/vector/DigitalMapLineList.h"

#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <unordered_map>
#include <unordered_set>

namespace {

constexpr std::string_view kPackedExtension = ".sqlite";

// Clamps a wide intermediate to the int32 range, so coordinates far outside the grid pin to the
// extremes instead of wrapping.
int32_t SaturatedInt(__int128 value)
{
    if (value > std::numeric_limits<int32_t>::max())
        return std::numeric_limits<int32_t>::max();
    if (value < std::numeric_limits<int32_t>::min())
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

// floor(floor(distance × s / size) / s) × s, with products that cannot
// overflow. Rounded down, not toward zero: a point up to a segment west or
// north of the origin lies in the segment before it, which the series does
// not have, rather than in segment 0 (whose rectangle does not hold it).
int32_t OffsetOf(int64_t distance, int64_t step, int64_t size)
{
    // Take step 400 and size 2000. Distance 2500 scales to 500, floors to one step and gives
    // offset 400. Distance -1 scales to -1 and gives offset -400.
    const __int128 scaled = tarnwick::FloorDivide<__int128>(static_cast<__int128>(distance) * step, size);
    return SaturatedInt(tarnwick::FloorDivide<__int128>(scaled, step) * step);
}

// Backslashes of Windows-style relative paths become separators.
CStringX WithSlashes(CStringX path)
{
    for (char& ch : path)
        if (ch == '\\')
            ch = '/';
    return path;
}

std::vector<std::string> SplitParts(const CStringX& path)
{
    std::vector<std::string> parts;
    size_t start = 0;
    // The <= lets a path that ends in text keep its last part. Empty runs between slashes are
    // dropped, so "a//b/" gives a and b.
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos)
            end = path.size();
        if (end > start)
            parts.emplace_back(path.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

CStringX WithoutTrailingSlash(CStringX folder)
{
    // A lone "/" is kept, so the root folder does not become empty, which would mean no folder at
    // all.
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return folder;
}

bool CanOpen(const std::string& path)
{
    // Only whether the open succeeds matters; O_NONBLOCK keeps it from waiting on a special file.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

std::optional<int> ParseDigits(std::string_view text)
{
    // At most nine digits, so std::stoi cannot overflow int.
    if (!tarnwick::AllDigits(text) || text.size() > 9)
        return std::nullopt;
    return std::stoi(std::string(text));
}

} // namespace

int ScalePercentToZoomStep(int percent)
{
    // Unlisted percentages, 100 among them, map to step 3.
    switch (percent) {
    case 2: return -5;
    case 5: return -4;
    case 10: return -3;
    case 15: return -2;
    case 20: return -1;
    case 33: return 0;
    case 50: return 1;
    case 75: return 2;
    case 150: return 4;
    case 200: return 5;
    case 300: return 6;
    case 400: return 7;
    case 600: return 8;
    case 800: return 9;
    case 1200: return 10;
    default: return 3;
    }
}

CSourceMap::CSourceMap() = default;

CSourceMap::~CSourceMap()
{
    ClosePackedDatabase();
}

void CSourceMap::LoadDescription(const CMemoryTable& table, int row)
{
    fScale = table.GetIntByName(row, "fScale");
    iDigitalFormat = table.GetIntByName(row, "iDigitalFormat");
    fScaleFactor = table.GetDoubleByName(row, "fScaleFactor");
    sSeriesName = table.GetString(row, "sSeriesName");
    sSeriesID = table.GetString(row, "sSeriesID");
    sLegend = table.GetString(row, "sLegend");
    sProjection = table.GetString(row, "sProjection");
    sCopyright = table.GetString(row, "sCopyright");
    sSeriesPath = WithSlashes(table.GetString(row, "sSeriesPath"));
    sSeriesDisplayName = table.GetString(row, "sSeriesDisplayName");
    sDatum1 = table.GetString(row, "sDatum1");
    sDatum2 = table.GetString(row, "sDatum2");
    sProjection2 = table.GetString(row, "sProjection2");
    sClass = table.GetString(row, "sClass");
    bHidden = table.GetBoolByName(row, "bHidden");
    bDigital = table.GetBoolByName(row, "bDigital");
    bSeriesHasGrid = table.GetBoolByName(row, "bSeriesHasGrid");
    b3D = table.GetBoolByName(row, "b3D");
    sOverlayPath = WithSlashes(table.GetString(row, "sOverlayPath"));
    // One grid spacing and one segment size serve both axes.
    iGridSpacingX = iGridSpacingY = table.GetIntByName(row, "iGridSpacing");
    iSegmentPixelWidth = iSegmentPixelHeight = table.GetIntByName(row, "fPixelsPerSegment");
    const double resolution = table.GetDoubleByName(row, "fResolution");
    // Ground size is rounded to the nearest whole unit: fResolution 2.5 and 400 pixels give 2.5 ×
    // 400 + 0.5 = 1000.5, so 1000.
    iSegmentGroundWidth = iSegmentGroundHeight = tarnwick::TruncateToInt(resolution * iSegmentPixelWidth + 0.5);
    iNorthOrigin = table.GetIntByName(row, "fNorthOrigin");
    iEastOrigin = table.GetIntByName(row, "fEastOrigin");

    // A series whose path ends in .sqlite, in any letter case, is packed: its segments are rows of
    // that one file rather than a folder tree.
    bPacked = sSeriesPath.size() >= kPackedExtension.size() &&
              tarnwick::EqualsNoCase(std::string_view(sSeriesPath).substr(sSeriesPath.size() - kPackedExtension.size()),
                                     kPackedExtension);
    iMinZoomStep = ScalePercentToZoomStep(table.GetIntByName(row, "iMinScale"));
    iMaxZoomStep = ScalePercentToZoomStep(table.GetIntByName(row, "iMaxScale"));
    m_seriesParts = SplitParts(sSeriesPath);
    m_overlayParts = SplitParts(sOverlayPath);
    // Drops cached folder listings, so a reloaded description looks at the disk afresh.
    m_index.Clear();
}

void CSourceMap::SetDataFolder(const CStringX& folder)
{
    m_primaryFolder = WithoutTrailingSlash(WithSlashes(folder));
    // Built from sSeriesPath and sOverlayPath as they stand, so LoadDescription must come first.
    // With no overlay path, the overlay path set earlier is left unchanged.
    sPrimaryPath = m_primaryFolder.empty() ? CStringX() : CStringX(m_primaryFolder + "/" + sSeriesPath);
    if (!sOverlayPath.empty())
        sPrimaryOverlayPath = m_primaryFolder.empty() ? CStringX() : CStringX(m_primaryFolder + "/" + sOverlayPath);
}

void CSourceMap::SetSecondaryDataFolder(const CStringX& folder)
{
    m_secondaryFolder = WithoutTrailingSlash(WithSlashes(folder));
    sSecondaryPath = m_secondaryFolder.empty() ? CStringX() : CStringX(m_secondaryFolder + "/" + sSeriesPath);
    if (!sOverlayPath.empty())
        sSecondaryOverlayPath =
            m_secondaryFolder.empty() ? CStringX() : CStringX(m_secondaryFolder + "/" + sOverlayPath);
}

int CSourceMap::GetCoordinateSystem() const
{
    // Exact, case-sensitive matches; any other projection gives 0.
    if (sProjection == "NZTM")
        return 2;
    if (sProjection == "NZMG")
        return 1;
    if (sProjection == "UTM4")
        return 3;
    if (sProjection == "CITM")
        return 4;
    return 0;
}

int64_t CSourceMap::OffsetStep() const
{
    // The spacing between consecutive offsets in a key: pixels per segment times fScaleFactor,
    // truncated.
    return tarnwick::TruncateToInt(iSegmentPixelWidth * fScaleFactor);
}

bool CSourceMap::HasSegmentGeometry() const
{
    // Checks every divisor used by the offset and rectangle arithmetic, so callers that test this
    // first never divide by zero.
    return iSegmentPixelWidth >= 1 && iSegmentPixelHeight >= 1 && iSegmentGroundWidth >= 1 &&
           iSegmentGroundHeight >= 1 && OffsetStep() >= 1;
}

bool CSourceMap::IsAvailable() const
{
    if (!HasSegmentGeometry()) {
        // exchange lets the message appear once per object, even with concurrent callers.
        if (!m_geometryLogged.exchange(true))
            DebugLog("Series " + sSeriesName + " is not available: its segment size is " +
                     CStringX(iSegmentPixelWidth) + " pixels, " + CStringX(iSegmentGroundWidth) +
                     " m, offset step " + CStringX(static_cast<long long>(OffsetStep())));
        return false;
    }
    // A packed series' path names a file, so any entry kind counts; a folder series needs a
    // folder.
    const auto kind = bPacked ? tarnwick::SeriesFolderIndex::Kind::Any : tarnwick::SeriesFolderIndex::Kind::Folder;
    // The series is available when its tree is found under either maps folder. An unset folder or
    // an empty series path cannot match.
    for (MapsFolder folder : {MapsFolder::Primary, MapsFolder::Secondary})
        if (!MapsFolderPath(folder).empty() && !m_seriesParts.empty() &&
            !m_index.Find(MapsFolderPath(folder), TreeParts(Tree::Segments), kind).empty())
            return true;
    return false;
}

std::optional<tarnwick::SegmentOffsets> CSourceMap::GetSegmentOffsets(CGroundPoint point) const
{
    if (!HasSegmentGeometry())
        return std::nullopt;
    const int64_t step = OffsetStep();
    // Rows count south from the north origin and columns count east from the east origin, hence
    // the opposite signs of the two subtractions.
    return tarnwick::SegmentOffsets{
        OffsetOf(static_cast<int64_t>(iNorthOrigin) - point.north, step, iSegmentGroundHeight),
        OffsetOf(static_cast<int64_t>(point.east) - iEastOrigin, step, iSegmentGroundWidth)};
}

CStringX CSourceMap::GetSegmentKey(CGroundPoint point) const
{
    std::optional<tarnwick::SegmentOffsets> offsets = GetSegmentOffsets(point);
    return offsets ? FormatSegmentKey(offsets->row, offsets->column) : CStringX();
}

CMapRect CSourceMap::GetSegmentRect(CGroundPoint point) const
{
    CMapRect rect;
    std::optional<tarnwick::SegmentOffsets> offsets = GetSegmentOffsets(point);
    if (!offsets)
        return rect;
    const int64_t step = OffsetStep();
    // offset / step is the whole number of segments. With step 400 and width 2000, column offset
    // 800 gives left = origin + 4000.
    const __int128 left = iEastOrigin + static_cast<__int128>(iSegmentGroundWidth) * (offsets->column / step);
    const __int128 top = iNorthOrigin - static_cast<__int128>(iSegmentGroundHeight) * (offsets->row / step);
    rect.left = SaturatedInt(left);
    rect.top = SaturatedInt(top);
    rect.right = SaturatedInt(left + iSegmentGroundWidth);
    rect.bottom = SaturatedInt(top - iSegmentGroundHeight);
    return rect;
}

// Takes the column before the row, unlike the other offset methods.
CMapRect CSourceMap::GetSegmentRectFromIndex(int columnOffset, int rowOffset) const
{
    CMapRect rect;
    if (!HasSegmentGeometry())
        return rect;
    const int64_t step = OffsetStep();
    // Multiplies before dividing, so an offset that is not a multiple of the step lands in
    // proportion. Offset 200 with step 400 and width 2000 gives left = origin + 1000.
    const __int128 left = static_cast<__int128>(columnOffset) * iSegmentGroundWidth / step + iEastOrigin;
    const __int128 top = iNorthOrigin - static_cast<__int128>(rowOffset) * iSegmentGroundHeight / step;
    rect.left = SaturatedInt(left);
    rect.top = SaturatedInt(top);
    rect.right = SaturatedInt(left + iSegmentGroundWidth);
    rect.bottom = SaturatedInt(top - iSegmentGroundHeight);
    return rect;
}

CMapRect CSourceMap::SnapRectToSegments(const CMapRect& rect) const
{
    CMapRect snapped;
    snapped.gridKind = rect.gridKind;
    if (!HasSegmentGeometry())
        return snapped;
    const double w = iSegmentGroundWidth;
    const double h = iSegmentGroundHeight;
    const double x0 = iEastOrigin;
    const double y0 = iNorthOrigin;
    auto whole = [](double value) { return static_cast<double>(tarnwick::TruncateToInt(value)); };
    // Left and top go to a segment boundary at or before them, or to the next one when within a
    // tenth of a segment of it. Right and bottom go one segment further. With origin 0 and width
    // 1000: left 950 gives 1000, left 850 gives 0, and right 1500 gives 2000.
    snapped.left = tarnwick::TruncateToInt(x0 + w * whole((rect.left - x0) / w + 0.1));
    snapped.top = tarnwick::TruncateToInt(y0 - h * whole((y0 - rect.top) / h + 0.1));
    snapped.right = tarnwick::TruncateToInt(x0 + w * whole((rect.right - x0) / w + 1.1));
    snapped.bottom = tarnwick::TruncateToInt(y0 - h * whole((y0 - rect.bottom) / h + 1.1));
    return snapped;
}

std::unique_ptr<CMapSegment> CSourceMap::NewSegment(int rowOffset, int columnOffset, double top, double left,
                                                    int pixelWidth, int pixelHeight, bool printMode, bool drawGrid,
                                                    bool drawOverlay, int detailLevel)
{
    auto segment = std::make_unique<CMapSegment>();
    segment->SetFlags(drawGrid, drawOverlay);
    segment->SetSeries(this);
    // Top lies above bottom, since northings fall going south.
    segment->SetBounds(top, left, left + iSegmentGroundWidth, top - iSegmentGroundHeight);
    segment->Init(rowOffset, columnOffset, pixelWidth, pixelHeight, printMode, detailLevel);
    return segment;
}

std::unique_ptr<CMapSegment> CSourceMap::CreateSegment(int north, int east, int pixelWidth, int pixelHeight,
                                                       bool printMode, bool drawGrid, bool drawOverlay,
                                                       int detailLevel)
{
    std::optional<tarnwick::SegmentOffsets> offsets = GetSegmentOffsets({north, east});
    if (!offsets)
        return nullptr;
    const int64_t step = OffsetStep();
    // The same corner arithmetic as GetSegmentRect, but in double, so nothing saturates.
    const double top = iNorthOrigin - static_cast<double>(iSegmentGroundHeight) * (offsets->row / step);
    const double left = iEastOrigin + static_cast<double>(iSegmentGroundWidth) * (offsets->column / step);
    return NewSegment(offsets->row, offsets->column, top, left, pixelWidth, pixelHeight, printMode, drawGrid,
                      drawOverlay, detailLevel);
}

std::unique_ptr<CMapSegment> CSourceMap::CreateSegmentFromKey(const CStringX& key, int pixelWidth, int pixelHeight,
                                                              bool printMode, bool drawGrid, bool drawOverlay,
                                                              int detailLevel)
{
    std::optional<tarnwick::SegmentOffsets> offsets = tarnwick::ParseSegmentKey(key);
    if (!offsets || !HasSegmentGeometry())
        return nullptr;
    const double step = static_cast<double>(OffsetStep());
    // The ground size is divided by the step first, in floating point, so offsets that are not
    // multiples of the step give a fractional corner. Negative offsets from a key are accepted
    // here.
    const double left = iSegmentGroundWidth / step * offsets->column + iEastOrigin;
    const double top = iNorthOrigin - iSegmentGroundHeight / step * offsets->row;
    return NewSegment(offsets->row, offsets->column, top, left, pixelWidth, pixelHeight, printMode, drawGrid,
                      drawOverlay, detailLevel);
}

bool CSourceMap::SegmentExists(int north, int east)
{
    // A packed series asks its file for the row; a folder series looks for the segment file in
    // either maps folder.
    if (bPacked) {
        CStringX key = GetSegmentKey({north, east});
        return !key.empty() && HasPackedSegment(key);
    }
    return !GetSegmentPath({north, east}).empty();
}

const CStringX& CSourceMap::MapsFolderPath(MapsFolder folder) const
{
    return folder == MapsFolder::Primary ? m_primaryFolder : m_secondaryFolder;
}

std::vector<std::string_view> CSourceMap::TreeParts(Tree tree) const
{
    const std::vector<std::string>& parts = tree == Tree::Segments ? m_seriesParts : m_overlayParts;
    return {parts.begin(), parts.end()};
}

CStringX CSourceMap::FindSegmentFile(MapsFolder folder, Tree tree, int rowOffset, int columnOffset) const
{
    // Negative offsets never resolve, and neither does an overlay when the overlay path has no
    // parts.
    if (rowOffset < 0 || columnOffset < 0 || MapsFolderPath(folder).empty() ||
        (tree == Tree::Overlay && m_overlayParts.empty()))
        return {};
    const CStringX row = tarnwick::FormatSegmentOffset(rowOffset);
    // Overlay files and digital series use .dig, raster series .jpg. The row is a folder and the
    // column the file name, for example 000400/000800.jpg.
    const CStringX file =
        tarnwick::FormatSegmentOffset(columnOffset) + (tree == Tree::Overlay || bDigital ? ".dig" : ".jpg");
    // The views in parts point into row, file and m_seriesParts or m_overlayParts, all of which
    // outlive the Find call below.
    std::vector<std::string_view> parts = TreeParts(tree);
    parts.push_back(row);
    parts.push_back(file);
    return m_index.Find(MapsFolderPath(folder), parts, tarnwick::SeriesFolderIndex::Kind::File);
}

CStringX CSourceMap::SegmentFilePath(MapsFolder folder, Tree tree, int rowOffset, int columnOffset) const
{
    const CStringX& base = MapsFolderPath(folder);
    // Builds the path as written, with no disk check and no case matching, so it may name a file
    // that does not exist.
    if (rowOffset < 0 || columnOffset < 0 || base.empty() || (tree == Tree::Overlay && sOverlayPath.empty()))
        return {};
    const CStringX& treePath = tree == Tree::Segments ? sSeriesPath : sOverlayPath;
    return base + "/" + treePath + "/" + tarnwick::FormatSegmentOffset(rowOffset) + "/" +
           tarnwick::FormatSegmentOffset(columnOffset) + (tree == Tree::Overlay || bDigital ? ".dig" : ".jpg");
}

CStringX CSourceMap::GetSegmentPath(CGroundPoint point) const
{
    std::optional<tarnwick::SegmentOffsets> offsets = GetSegmentOffsets(point);
    if (!offsets)
        return {};
    // The primary folder wins when both folders hold the segment.
    for (MapsFolder folder : {MapsFolder::Primary, MapsFolder::Secondary}) {
        CStringX path = FindSegmentFile(folder, Tree::Segments, offsets->row, offsets->column);
        if (!path.empty())
            return path;
    }
    return {};
}

CStringX CSourceMap::BuildPrimarySegmentPath(CGroundPoint point) const
{
    std::optional<tarnwick::SegmentOffsets> offsets = GetSegmentOffsets(point);
    return offsets ? SegmentFilePath(MapsFolder::Primary, Tree::Segments, offsets->row, offsets->column) : CStringX();
}

CSegmentFile CSourceMap::GetSegmentFile(CGroundPoint point)
{
    std::optional<tarnwick::SegmentOffsets> offsets = GetSegmentOffsets(point);
    if (!offsets)
        return {};
    CStringX key = FormatSegmentKey(offsets->row, offsets->column);
    if (!bPacked)
        return {key, GetSegmentPath(point)};
    // Negative offsets get a key but no path, since PackedSegmentName refuses them.
    if (offsets->row < 0 || offsets->column < 0)
        return {key, {}};
    // Uses the open database's path when there is one; otherwise the file is searched for without
    // opening it.
    CStringX path = GetPackedDatabasePath();
    return {key, path.empty() ? FindPackedFile() : path};
}

CStringX CSourceMap::FindPackedFile() const
{
    for (MapsFolder folder : {MapsFolder::Primary, MapsFolder::Secondary}) {
        // Kind::File, so a folder bearing the packed name is passed over.
        if (MapsFolderPath(folder).empty() || m_seriesParts.empty())
            continue;
        CStringX path =
            m_index.Find(MapsFolderPath(folder), TreeParts(Tree::Segments), tarnwick::SeriesFolderIndex::Kind::File);
        if (!path.empty())
            return path;
    }
    return {};
}

void CSourceMap::OpenPackedDatabase()
{
    // Opens only when not already open, under the database's lock, so concurrent readers share one
    // open.
    CSectionLock lock(m_packed.Lock());
    if (!m_packed.IsOpen())
        m_packed.Open(FindPackedFile());
}

void CSourceMap::ClosePackedDatabase()
{
    m_packed.Close();
}

CStringX CSourceMap::GetPackedDatabasePath() const
{
    return m_packed.GetPath();
}

bool CSourceMap::ReadPackedSegment(const CStringX& key, CByteStream& destination)
{
    // Keys that name no segment return false without touching the packed file.
    CStringX name = tarnwick::PackedSegmentName(key);
    if (name.empty())
        return false;
    CSectionLock lock(m_packed.Lock());
    OpenPackedDatabase();
    return m_packed.Read(name, destination);
}

bool CSourceMap::HasPackedSegment(const CStringX& key)
{
    CStringX name = tarnwick::PackedSegmentName(key);
    if (name.empty())
        return false;
    CSectionLock lock(m_packed.Lock());
    OpenPackedDatabase();
    return m_packed.Count(name) > 0;
}

CStringX CSourceMap::GetFirstPackedSegmentName()
{
    CSectionLock lock(m_packed.Lock());
    OpenPackedDatabase();
    return m_packed.FirstName();
}

std::unordered_map<std::string, std::unique_ptr<CByteStream>>
CSourceMap::ReadPackedSegments(const std::vector<CStringX>& keys)
{
    std::vector<CStringX> names;
    for (const CStringX& key : keys) {
        CStringX name = tarnwick::PackedSegmentName(key);
        if (!name.empty())
            names.push_back(name);
    }
    CSectionLock lock(m_packed.Lock());
    OpenPackedDatabase();
    // The database is opened even when no key was valid. An empty map comes back when nothing is
    // valid or the file is not open.
    if (names.empty() || !m_packed.IsOpen())
        return {};
    return m_packed.ReadMany(names);
}

void CSourceMap::PrefetchPackedSegments(const std::vector<CMapSegment*>& segments)
{
    std::vector<CStringX> keys;
    // A null segment keeps its slot with an empty key, so names[i] stays aligned with segments[i].
    for (CMapSegment* segment : segments)
        keys.push_back(segment ? segment->GetKey() : CStringX());
    std::unordered_map<std::string, std::unique_ptr<CByteStream>> blobs = ReadPackedSegments(keys);
    // A key asked for more than once gets a copy for each segment but the last.
    std::unordered_map<std::string, int> uses;
    std::vector<CStringX> names;
    for (const CStringX& key : keys) {
        names.push_back(tarnwick::PackedSegmentName(key));
        ++uses[names.back()];
    }
    for (size_t i = 0; i < segments.size(); ++i) {
        auto found = blobs.find(names[i]);
        if (found == blobs.end() || !found->second)
            continue;
        // Null segments have empty names, which ReadPackedSegments never asks for, so they are
        // skipped above before any dereference. Each earlier user of a name gets a copy, and the
        // last takes the blob itself.
        if (--uses[names[i]] > 0)
            segments[i]->SetPackedData(names[i], *found->second);
        else
            segments[i]->SetPackedData(std::move(found->second));
    }
}

CGroundPoint CSourceMap::CentreOfOffsets(int rowOffset, int columnOffset) const
{
    // GetSegmentRectFromIndex takes the column first, hence the swapped arguments.
    return GetSegmentRectFromIndex(columnOffset, rowOffset).GetCenter();
}

CGroundPoint CSourceMap::GetSampleSegmentCentre()
{
    if (!HasSegmentGeometry())
        return {};
    if (bPacked) {
        // Packed names hold the row digits then the column digits. The first six and last six are
        // taken, so 000400000800 gives row 400 and column 800.
        CStringX name = GetFirstPackedSegmentName();
        if (name.size() < 6)
            return {};
        std::optional<int> row = ParseDigits(std::string_view(name).substr(0, 6));
        std::optional<int> column = ParseDigits(std::string_view(name).substr(name.size() - 6));
        return row && column ? CentreOfOffsets(*row, *column) : CGroundPoint();
    }
    for (MapsFolder folder : {MapsFolder::Primary, MapsFolder::Secondary}) {
        if (MapsFolderPath(folder).empty() || m_seriesParts.empty())
            continue;
        CStringX seriesFolder = m_index.Find(MapsFolderPath(folder), TreeParts(Tree::Segments),
                                             tarnwick::SeriesFolderIndex::Kind::Folder);
        if (seriesFolder.empty())
            continue;
        std::optional<tarnwick::SegmentOffsets> sample = SampleFromFolder(seriesFolder);
        if (sample)
            return CentreOfOffsets(sample->row, sample->column);
    }
    return {};
}

std::optional<tarnwick::SegmentOffsets> CSourceMap::SampleFromFolder(const CStringX& seriesFolder) const
{
    CStringXVector folders;
    ListSubfoldersRecursive(seriesFolder, folders);
    if (folders.empty())
        return std::nullopt;
    // Takes the middle entry of the subfolder list, then the largest readable JPG or DIG file in
    // it.
    const CStringX& chosen = folders[folders.size() / 2];
    CFileList files;
    ScanFolder(chosen, "*.*", false, files);
    CStringX largest;
    std::uintmax_t largestSize = 0;
    for (const CFileListEntry& file : files) {
        CStringX extension = GetFileExtension(file.first);
        if (!tarnwick::EqualsNoCase(extension, "JPG") && !tarnwick::EqualsNoCase(extension, "DIG"))
            continue;
        std::error_code error;
        std::uintmax_t size = std::filesystem::file_size(std::filesystem::path(std::string(file.first)), error);
        // Files whose size cannot be read, or that cannot be opened, are passed over.
        if (error || !CanOpen(file.first))
            continue;
        if (largest.empty() || size > largestSize) {
            largest = file.first;
            largestSize = size;
        }
    }
    if (largest.empty())
        return std::nullopt;
    // The row folder relative to the series folder, and the file name without its extension.
    std::string_view relative = std::string_view(chosen).substr(seriesFolder.size());
    while (!relative.empty() && relative.front() == '/')
        relative.remove_prefix(1);
    std::string_view name = std::string_view(largest).substr(largest.rfind('/') + 1);
    name = name.substr(0, name.rfind('.'));
    std::optional<int> row = ParseDigits(relative);
    std::optional<int> column = ParseDigits(name);
    if (!row || !column)
        return std::nullopt;
    return tarnwick::SegmentOffsets{*row, *column};
}

CStringX CSourceMap::SegmentReference(CGroundPoint point) const
{
    // A packed series is addressed by key, a folder series by the file's path. The result is empty
    // when the point has no segment.
    return bPacked ? GetSegmentKey(point) : GetSegmentPath(point);
}

std::unique_ptr<CDigitalMapFeature> CSourceMap::FindFeatureAt(CGroundPoint point)
{
    CStringX reference = SegmentReference(point);
    return reference.empty() ? nullptr : FindDigitalFeatureAt(reference, point, *this);
}

std::unique_ptr<CDigitalMapLineList> CSourceMap::CollectFeatureLines(CGroundPoint point,
                                                                     const CDigitalMapFeature& model)
{
    constexpr int kReach = 6; // segments each way: 13 × 13 in all
    std::vector<std::pair<CGroundPoint, CStringX>> segments;
    std::unordered_set<std::string> seen;
    for (int i = -kReach; i <= kReach; ++i)
        for (int j = -kReach; j <= kReach; ++j) {
            // Shifts are computed in 64 bits, then clamped to int32.
            const CGroundPoint shifted{
                SaturatedInt(static_cast<int64_t>(point.north) + static_cast<int64_t>(i) * iSegmentGroundHeight),
                SaturatedInt(static_cast<int64_t>(point.east) + static_cast<int64_t>(j) * iSegmentGroundWidth)};
            CStringX reference = SegmentReference(shifted);
            // Shifts past the grid's limits saturate onto one point: each
            // segment is read once, or its pieces would be joined twice.
            if (!reference.empty() && seen.insert(reference).second)
                segments.emplace_back(shifted, std::move(reference));
        }
    // A packed file is read in one query rather than in one table scan per segment.
    std::unordered_map<std::string, std::unique_ptr<CByteStream>> packed;
    if (bPacked) {
        std::vector<CStringX> keys;
        for (const auto& segment : segments)
            keys.push_back(segment.second);
        packed = ReadPackedSegments(keys);
    }
    auto result = std::make_unique<CDigitalMapLineList>();
    for (const auto& [shifted, reference] : segments) {
        CByteStream loaded;
        CByteStream* file = &loaded;
        if (bPacked) {
            auto found = packed.find(tarnwick::PackedSegmentName(reference));
            // Segments with no row in the packed file are skipped.
            if (found == packed.end())
                continue;
            file = found->second.get();
        } else {
            loaded.LoadFromFile(reference);
        }
        std::unique_ptr<CDigitalMapFeatureArray> features =
            ReadDigitalFeaturesByIdInFile(*file, reference, model.m_nId, iDigitalFormat);
        if (features->IsEmpty())
            continue;
        CDigitalMapLineList pieces;
        for (const auto& feature : *features)
            for (const CDigitalMapPart& part : feature->m_pParts) {
                if (feature->m_bHitTestable)
                    pieces.AddClosedPart(part);
                else
                    pieces.AddOpenPart(part);
            }
        // Each segment's pieces are clipped to that segment's own rectangle before being added.
        pieces.ClipToRect(GetSegmentRect(shifted));
        for (const CDigitalMapLine& line : pieces.Lines())
            result->AddLineCopy(line);
    }
    // Joining waits until every segment's pieces are in, so lines crossing segment boundaries can
    // link up.
    result->JoinAll();
    return result;
}

namespace {

// The file in the primary maps folder when it exists there, else the secondary
// folder's file, whether or not that exists.
CStringX FirstExistingPath(const CSourceMap& series, CSourceMap::Tree tree, int rowOffset, int columnOffset)
{
    using Folder = CSourceMap::MapsFolder;
    for (Folder folder : {Folder::Primary, Folder::Secondary}) {
        CStringX path = series.FindSegmentFile(folder, tree, rowOffset, columnOffset);
        if (!path.empty())
            return path;
    }
    // Falls back to the secondary folder's built path, which is empty when no secondary folder is
    // set.
    return series.SegmentFilePath(Folder::Secondary, tree, rowOffset, columnOffset);
}

} // namespace

// Takes the row before the column; negative offsets give an empty path.
CStringX BuildSegmentPath(const CSourceMap& series, int rowOffset, int columnOffset)
{
    return FirstExistingPath(series, CSourceMap::Tree::Segments, rowOffset, columnOffset);
}

CStringX BuildOverlayPath(const CSourceMap& series, int rowOffset, int columnOffset)
{
    return FirstExistingPath(series, CSourceMap::Tree::Overlay, rowOffset, columnOffset);
}
