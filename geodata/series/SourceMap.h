// CSourceMap: one map series: its description from a row of the "Series"
// table, the folders or packed file its segments lie in, and the geometry
// that turns ground positions into segment offsets, keys and rectangles.
#pragma once

#include "foundation/ByteStream.h"
#include "foundation/StringX.h"
#include "geodata/geometry/Geometry.h"
#include "geodata/geometry/MapRect.h"
#include "geodata/series/PackedSegmentTable.h"
#include "geodata/series/SegmentFile.h"
#include "geodata/series/SegmentKey.h"
#include "geodata/series/SeriesFolderIndex.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

class CDigitalMapFeature;
class CDigitalMapLineList;
class CMapSegment;
class CMemoryTable;

// The zoom step of a scale percentage of the "Series" table (100 % is step 3;
// an unlisted percentage also gives 3).
int ScalePercentToZoomStep(int percent);

class CSourceMap {
public:
    enum class MapsFolder { Primary, Secondary };
    enum class Tree { Segments, Overlay };

    CSourceMap();
    virtual ~CSourceMap();
    CSourceMap(const CSourceMap&) = delete;
    CSourceMap& operator=(const CSourceMap&) = delete;

    // Fills the description from one row, by column name; a missing column
    // gives an empty text, 0 or false.
    void LoadDescription(const CMemoryTable& table, int row);
    // The series folder (or packed file) becomes folder/sSeriesPath, the overlay
    // folder folder/sOverlayPath. An empty folder sets no path.
    void SetDataFolder(const CStringX& folder);
    void SetSecondaryDataFolder(const CStringX& folder);

    CStringX GetSeriesName() const { return sSeriesName; }
    CStringX GetSeriesID() const { return sSeriesID; }
    CStringX GetLegend() const { return sLegend; }
    CStringX GetProjection() const { return sProjection; }
    CStringX GetProjection2() const { return sProjection2; }
    CStringX GetDatum1() const { return sDatum1; }
    CStringX GetDatum2() const { return sDatum2; }
    CStringX GetCopyright() const { return sCopyright; }
    CStringX GetSeriesPath() const { return sSeriesPath; }
    CStringX GetDisplayName() const { return sSeriesDisplayName; }
    CStringX GetClass() const { return sClass; }
    std::pair<int32_t, int32_t> GetSegmentGroundSize() const { return {iSegmentGroundWidth, iSegmentGroundHeight}; }
    std::pair<int32_t, int32_t> GetGridSpacing() const { return {iGridSpacingX, iGridSpacingY}; }
    // The north-west corner of segment (0, 0).
    CGroundPoint GetOrigin() const { return {iNorthOrigin, iEastOrigin}; }
    // The grid kind of "sProjection" (case counts): NZMG 1, NZTM 2, UTM4 3, CITM 4, else 0.
    int GetCoordinateSystem() const;

    // Installed (the series folder, or for a packed series its file, exists in
    // the primary or the secondary maps folder) and its segment sizes are usable.
    bool IsAvailable() const;
    // Segment pixel size, ground size and offset step are all at least 1:
    // without them no ground position maps to a segment.
    bool HasSegmentGeometry() const;

    // Segment geometry: the segment holding a point, west or north of the
    // origin too, where its offsets are negative and name no file. A series
    // without usable segment sizes gives empty keys and paths, zero
    // rectangles and no segments.
    std::optional<tarnwick::SegmentOffsets> GetSegmentOffsets(CGroundPoint point) const;
    CStringX GetSegmentKey(CGroundPoint point) const;
    CMapRect GetSegmentRect(CGroundPoint point) const;
    CMapRect GetSegmentRectFromIndex(int columnOffset, int rowOffset) const;
    CMapRect SnapRectToSegments(const CMapRect& rect) const;
    std::unique_ptr<CMapSegment> CreateSegment(int north, int east, int pixelWidth, int pixelHeight, bool printMode,
                                               bool drawGrid, bool drawOverlay, int detailLevel);
    // Null for a text that is not a segment key.
    std::unique_ptr<CMapSegment> CreateSegmentFromKey(const CStringX& key, int pixelWidth, int pixelHeight,
                                                      bool printMode, bool drawGrid, bool drawOverlay,
                                                      int detailLevel);
    // Packed: a row for the key exists. Folder: the segment file exists.
    bool SegmentExists(int north, int east);

    // Segment files of a folder series (packed series have none).
    // The primary file when it exists, else the secondary one when it exists, else empty.
    CStringX GetSegmentPath(CGroundPoint point) const;
    // The primary file's path as written, without looking for it.
    CStringX BuildPrimarySegmentPath(CGroundPoint point) const;
    // The segment or overlay file of the offsets in one maps folder as it lies
    // on disk (names matched without regard to case when needed); empty when
    // it does not exist.
    CStringX FindSegmentFile(MapsFolder folder, Tree tree, int rowOffset, int columnOffset) const;
    // The same path as written, whether or not it exists; empty without that
    // maps folder or for a negative offset, which names no file.
    CStringX SegmentFilePath(MapsFolder folder, Tree tree, int rowOffset, int columnOffset) const;
    // The key and the file of the segment under the point: the segment file of
    // a folder series, the packed file of a packed series, or an empty path.
    CSegmentFile GetSegmentFile(CGroundPoint point);

    // Packed series: the file "Maps" lies in, opened for reading on first use,
    // the primary file tried before the secondary one.
    void OpenPackedDatabase();
    void ClosePackedDatabase();
    // Empty when no packed file is open.
    CStringX GetPackedDatabasePath() const;
    // Copies the segment file stored under the key (with or without its blank)
    // into the destination; false, leaving it alone, when there is no one row
    // with data for it. Opens the file when needed.
    bool ReadPackedSegment(const CStringX& key, CByteStream& destination);
    bool HasPackedSegment(const CStringX& key);
    CStringX GetFirstPackedSegmentName();
    // Reads the files of all the segments in one query and hands each its own;
    // segments without one are left to read theirs later.
    void PrefetchPackedSegments(const std::vector<CMapSegment*>& segments);
    // The files stored under the keys, read in one query, by their packed
    // names (PackedSegmentName); keys without one row of data are left out.
    std::unordered_map<std::string, std::unique_ptr<CByteStream>> ReadPackedSegments(const std::vector<CStringX>& keys);

    // The centre of a representative segment, (0, 0) when none is found.
    CGroundPoint GetSampleSegmentCentre();

    // Vector content. The first feature of the segment under the point that
    // holds it; null when none does.
    std::unique_ptr<CDigitalMapFeature> FindFeatureAt(CGroundPoint point);
    // The lines of every piece of the model's map object (features with its
    // identifier) in the 13 × 13 segments around the point, each segment's
    // clipped to that segment, joined where their ends meet.
    std::unique_ptr<CDigitalMapLineList> CollectFeatureLines(CGroundPoint point, const CDigitalMapFeature& model);

    // Description, written while the series list is built and read-only after.
    int32_t fScale = 0;
    int32_t iDigitalFormat = 0;
    double fScaleFactor = 0.0;
    CStringX sPrimaryPath;
    CStringX sSecondaryPath;
    CStringX sPrimaryOverlayPath;
    CStringX sSecondaryOverlayPath;
    CStringX sSeriesName;
    CStringX sSeriesID;
    CStringX sLegend;
    CStringX sProjection;
    CStringX sCopyright;
    CStringX sSeriesPath;
    CStringX sSeriesDisplayName;
    CStringX sDatum1;
    CStringX sDatum2;
    CStringX sProjection2;
    CStringX sClass;
    bool bHidden = false;
    bool bDigital = false;
    bool bSeriesHasGrid = false;
    bool b3D = false;
    bool bPacked = false;
    int32_t iMinZoomStep = 0;
    int32_t iMaxZoomStep = 7;
    CStringX sOverlayPath;
    int32_t iGridSpacingX = 0;
    int32_t iGridSpacingY = 0;
    int32_t iSegmentGroundWidth = 0;
    int32_t iSegmentGroundHeight = 0;
    int32_t iSegmentPixelWidth = 0;
    int32_t iSegmentPixelHeight = 0;
    int32_t iNorthOrigin = 0;
    int32_t iEastOrigin = 0;

private:
    // The step between segment offsets: trunc(pixel width × scale factor).
    int64_t OffsetStep() const;
    const CStringX& MapsFolderPath(MapsFolder folder) const;
    std::vector<std::string_view> TreeParts(Tree tree) const;
    CStringX FindPackedFile() const;
    // The key (packed series) or the file path of the segment under the point.
    CStringX SegmentReference(CGroundPoint point) const;
    std::optional<tarnwick::SegmentOffsets> SampleFromFolder(const CStringX& seriesFolder) const;
    CGroundPoint CentreOfOffsets(int rowOffset, int columnOffset) const;
    std::unique_ptr<CMapSegment> NewSegment(int rowOffset, int columnOffset, double top, double left, int pixelWidth,
                                            int pixelHeight, bool printMode, bool drawGrid, bool drawOverlay,
                                            int detailLevel);

    CStringX m_primaryFolder;
    CStringX m_secondaryFolder;
    // sSeriesPath and sOverlayPath split at their separators.
    std::vector<std::string> m_seriesParts;
    std::vector<std::string> m_overlayParts;
    tarnwick::SeriesFolderIndex m_index;
    tarnwick::PackedSegmentTable m_packed;
    mutable std::atomic<bool> m_geometryLogged{false};
};

// The segment file of the offsets: in the primary maps folder when it exists
// there, else the secondary folder's path whether or not it exists.
CStringX BuildSegmentPath(const CSourceMap& series, int rowOffset, int columnOffset);
// The same for the detail-overlay file of a raster series.
CStringX BuildOverlayPath(const CSourceMap& series, int rowOffset, int columnOffset);
