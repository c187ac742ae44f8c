// CMapSegment: one segment of a map series in memory: where its file or row
// lies, its ground bounds, its image at the pixel size it is wanted at
// (decoded from a raster segment's JPEG), the features of a vector segment
// and the elevation grid. Loaded on a worker thread, drawn on any painter.
#pragma once

#include "foundation/ByteStream.h"
#include "foundation/SectionLock.h"
#include "foundation/StringX.h"
#include "geodata/geometry/Geometry.h"
#include "geodata/vector/VectorStepRunner.h"

#include <QImage>
#include <QRect>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

class CDatabaseObjectCollection;
class CDigitalMapFeature;
class CJPEGFile;
class CSourceMap;
class QPainter;
class QPicture;

namespace tarnwick {
class IFeatureViewport;
struct TerrainExtent;
struct TerrainMesh;
} // namespace tarnwick

class CMapSegment {
public:
    CMapSegment();
    virtual ~CMapSegment();
    CMapSegment(const CMapSegment&) = delete;
    CMapSegment& operator=(const CMapSegment&) = delete;

    // What a vector segment's features are drawn on: the sea of a packed series.
    static constexpr QRgb kVectorPaperColour = 0xFFE0F0F8;

    // Called once by the series right after construction, with the series,
    // the flags and the bounds already set. A width or height below 1 counts
    // as 1; the size is then doubled up to at least 64 and halved down to at
    // most 8192 pixels wide. A folder segment without a file is missing.
    void Init(int rowOffset, int columnOffset, int width, int height, bool printMode, int detailLevel);
    void SetDetailLevel(int detailLevel) { m_detailLevel = detailLevel; }

    // Loads the image (and, the first time, the features and the elevation
    // grid) under the segment's load lock. Never throws: a load that fails,
    // even for want of memory, leaves the segment missing, and it counts as
    // loaded either way.
    void Load();

    // Keeps a copy of a segment file read ahead of the load (the name is not used).
    bool SetPackedData(const CStringX& name, const CByteStream& blob);
    // The same, taking the stream itself.
    bool SetPackedData(std::unique_ptr<CByteStream> blob);
    const CByteStream* GetPackedData() const { return m_packedData.get(); }

    // Draws the image into the destination rectangle (device pixels of a
    // painter without a transform of its own); a missing segment, or one
    // without an image, fills it white.
    void Draw(QPainter& painter, const QRect& destination) const;

    // Metres above sea level at the ground point by bilinear interpolation of
    // the elevation grid (cells past the edges taken from the nearest edge); 0
    // without a grid, or while the first load is still reading it (so the 3D
    // view may ask while a loader runs).
    int GetAltitude(CGroundPoint point) const;
    // The average of the 2 × 2 pixels whose lower left one is column x of the
    // y-th row from the top (y counts from 1), as a COLORREF (red in the low
    // byte); 0 when the block does not lie wholly inside the image.
    uint32_t GetPixelColour(int x, int y) const;

    // The use count of 3D scene code; reaching 0 deletes nothing.
    int AddRef();
    int Release();
    int GetUseCount() const;

    // ---- 3D resources (MapSegment3D.cpp) ----
    // The texture and the terrain mesh are memory only: whoever draws them
    // makes its own GL objects, on its context's thread, from these copies.
    // Marks the segment as drawn on screen (it then gets a texture and a mesh);
    // once set it stays.
    void SetForScreen(bool forScreen);
    bool IsForScreen() const { return m_forScreen.load(); }
    // Load, then the texture as a copy of the image.
    void LoadTexture();
    // Builds the mesh with grid step 2 for a segment drawn on screen; true
    // when no mesh could be made (no grid, not for screen, or a grid whose
    // (C - 1) or (R - 1) is odd).
    bool CreateTerrainMesh();
    // Copies the image into the texture again (after labels were drawn on the
    // image); a new texture generation.
    void UploadTexture();
    // The image top row first into 4-byte texels without gaps between rows:
    // blue, green and red into bytes 0, 1 and 2; byte 3 is left alone.
    void CopyRgbToTexels(uint8_t* texels) const;
    // Draws the collection's user features (those hidden on screen only with
    // includeHidden) onto the texture, or onto the image without one, through
    // the viewport's ground-to-pixel transform; the segment counts as draped.
    // An empty collection changes nothing.
    void DrapeUserFeatures(const tarnwick::IFeatureViewport& viewport, CDatabaseObjectCollection* features,
                           bool includeHidden);
    // The same, once per load: nothing when the segment is draped already.
    void DrapeUserFeaturesOnTexture(const tarnwick::IFeatureViewport& viewport, CDatabaseObjectCollection* features,
                                    bool includeHidden);
    // Lets a caller draw on the texture (null without one) under its lock;
    // a new texture generation.
    void EditTexture(const std::function<void(QImage*)>& edit);
    // A copy of the texture (Format_RGB32, top row first) and its generation,
    // which every load, upload and drape increases; a null image without one.
    QImage GetTexture(uint64_t* generation = nullptr) const;
    uint64_t GetTextureGeneration() const;
    // Makes the texture's smaller mipmap levels (tarnwick::SmallerLevels),
    // so that the thread that draws need not; a loader calls it once the
    // texture of its load is final.
    void MakeTextureLevels();
    // The levels MakeTextureLevels made, handed over once, when they belong
    // to the generation; none otherwise.
    std::vector<QImage> TakeTextureLevels(uint64_t generation) const;
    // Null until CreateTerrainMesh made one.
    std::shared_ptr<const tarnwick::TerrainMesh> GetMesh() const;
    bool HasMesh() const { return GetMesh() != nullptr; }
    // A number no other segment of this run has: drawing code keys its GL
    // objects by it, as a deleted segment's address may come back for a new one.
    uint64_t GetSerial() const { return m_serial; }
    // Missing, or loaded without an image: nothing to drape or draw.
    bool IsEmpty() const { return m_missing || (m_image.isNull() && !m_picture); }
    // Where the grid lies (no points without a grid).
    tarnwick::TerrainExtent GetGridExtent() const;
    // The image's rows as tightly packed red, green and blue bytes, bottom
    // row first (the order of OpenGL's texture rows).
    static std::vector<uint8_t> ToPackedRGB(const QImage& image);

    // Elevation grids: a raster segment's block after its image, or the rest of
    // a vector segment's body. int16 C and R, then C × R int16 heights, row 0
    // along the southern edge. Fewer than 2 columns or rows, or more than 16 M
    // cells, is no grid; the heights stop at the bytes present.
    void ReadJpegElevationGrid(const CJPEGFile& file);
    void ReadElevationGrid(IStreamReader& reader);

    void SetSeries(CSourceMap* series) { m_series = series; }
    CSourceMap* GetSeries() const { return m_series; }
    void SetFlags(bool drawGrid, bool drawOverlay)
    {
        m_drawGrid = drawGrid;
        m_drawOverlay = drawOverlay;
    }
    void SetBounds(double top, double left, double right, double bottom);

    const CStringX& GetKey() const { return m_key; }
    const CStringX& GetPath() const { return m_path; }
    const CStringX& GetOverlayPath() const { return m_overlayPath; }
    int GetWidth() const { return m_width; }
    int GetHeight() const { return m_height; }
    int GetRequestedWidth() const { return m_requestedWidth; }
    int GetRequestedHeight() const { return m_requestedHeight; }
    bool IsLoaded() const { return m_loaded; }
    bool IsMissing() const { return m_missing; }
    bool IsPrintMode() const { return m_printMode; }
    bool GetDrawGrid() const { return m_drawGrid; }
    bool GetDrawOverlay() const { return m_drawOverlay; }
    bool IsDraped() const { return m_draped; }
    void SetDraped(bool draped) { m_draped = draped; }
    // The elevation grid is complete (read by the first load).
    bool IsGridReady() const { return m_gridReady.load(std::memory_order_acquire); }
    int GetDetailLevel() const { return m_detailLevel; }
    double GetTop() const { return m_top; }
    double GetLeft() const { return m_left; }
    double GetRight() const { return m_right; }
    double GetBottom() const { return m_bottom; }
    // Bytes the segment holds: image, feature estimates and grid, for the cache's budget.
    double GetByteSize() const { return m_byteSize; }
    // For memory the segment holds beyond its image, features and grid.
    void SetByteSize(double bytes) { m_byteSize = bytes; }
    const QImage& GetImage() const { return m_image; }
    QImage& GetImage() { return m_image; }
    const QPicture* GetPicture() const { return m_picture.get(); }

    uint32_t GetLastUse() const { return m_lastUse; }
    void SetLastUse(uint32_t tick) { m_lastUse = tick; }
    uint32_t GetLoadTime() const { return m_loadTime; }
    bool IsInUse() const { return m_inUse; }
    void SetInUse(bool inUse) { m_inUse = inUse; }
    const QRect& GetScreenRect() const { return m_screenRect; }
    void SetScreenRect(const QRect& rect) { m_screenRect = rect; }
    int GetMeshStep() const { return m_meshStep; }
    void SetMeshStep(int step) { m_meshStep = step; }

    // Vector features: how many were read, the newest of each code (older ones
    // follow through m_pNextOfCode), and those carrying labels. A vector
    // segment's image is drawn from them, code by code in its series' order.
    int GetFeatureCount() const { return m_featureCount; }
    CDigitalMapFeature* GetFeaturesOfCode(uint16_t code) const;
    const std::vector<CDigitalMapFeature*>& GetLabelledFeatures() const { return m_labelledFeatures; }

    // The elevation grid.
    bool HasGrid() const { return m_columns > 0; }
    int GetGridColumns() const { return m_columns; }
    int GetGridRows() const { return m_rows; }
    const std::vector<int16_t>& GetHeights() const { return m_heights; }
    int GetLowestHeight() const { return m_lowest; }
    int GetHighestHeight() const { return m_highest; }
    int GetMeanHeight() const { return m_mean; }
    double GetColumnSpacing() const { return m_columnSpacing; }
    double GetRowSpacing() const { return m_rowSpacing; }

    // Tests only: a function every load calls first, on the loading thread,
    // under the load lock (a test can hold loads there, or throw as a load
    // may); empty to remove.
    static void SetLoadHook(std::function<void(const CMapSegment&)> hook);

private:
    void LoadRaster(int width, int height);
    void LoadVector();
    void ReadVectorData();
    void ReadVectorFeatures(CByteStream& body);
    // The features drawn in the series' order into a new image, or recorded
    // as a picture for a printed cadastral segment.
    void RenderVector();
    void DrawFeatures(QPainter& painter, const tarnwick::VectorDrawOrder& order,
                      const tarnwick::VectorFeatureIndex& index) const;
    // The detail-overlay features of a raster segment, drawn over its image.
    void DrawOverlay();
    void AddGrid();
    void DrawGridLines(QPainter& painter) const;
    void ReleaseImage();
    void MarkMissing();
    QRect SourceRectOf(const QRect& destination, const QRect& visible, int factor, QRect& target) const;

    uint32_t m_lastUse = 0;
    uint32_t m_loadTime = 0;
    int32_t m_width = 0;
    int32_t m_height = 0;
    int32_t m_requestedWidth = 0;
    int32_t m_requestedHeight = 0;
    double m_byteSize = 0.0;
    // Read without the load lock by the 3D scenes that share the segment,
    // to decide whether to queue a load.
    std::atomic<bool> m_loaded{false};
    bool m_gridRead = false;
    bool m_missing = false;
    bool m_printMode = false;
    bool m_drawGrid = false;
    bool m_drawOverlay = false;
    CSourceMap* m_series = nullptr;
    double m_top = 0.0;
    double m_left = 0.0;
    double m_right = 0.0;
    double m_bottom = 0.0;
    QImage m_image;
    std::unique_ptr<QPicture> m_picture;
    int32_t m_featureCount = 0;
    std::unique_ptr<CByteStream> m_packedData;
    std::vector<std::unique_ptr<CDigitalMapFeature>> m_features;
    tarnwick::VectorFeatureIndex m_featureIndex;
    CStringX m_path;
    CStringX m_overlayPath;
    CStringX m_key;
    bool m_inUse = false;
    QRect m_screenRect;
    CriticalSection m_loadLock;
    std::atomic<bool> m_draped{false};
    int32_t m_meshStep = 2;
    std::vector<int16_t> m_heights;
    int32_t m_columns = 0;
    int32_t m_rows = 0;
    int32_t m_lowest = 32765;
    int32_t m_highest = 0;
    int32_t m_mean = 0;
    int32_t m_useCount = 0;
    double m_columnSpacing = 0.0;
    double m_rowSpacing = 0.0;
    mutable CriticalSection m_useCountLock;
    int32_t m_detailLevel = 0;
    std::vector<CDigitalMapFeature*> m_labelledFeatures;
    // Set once the grid's heights are all in place; readers on other threads wait for it.
    std::atomic<bool> m_gridReady{false};
    std::atomic<bool> m_forScreen{false};
    // The texture, its generation and the mesh, under their own lock: the
    // thread that draws reads them while loaders make them.
    mutable std::mutex m_textureLock;
    QImage m_texture;
    uint64_t m_textureGeneration = 0;
    // Handed over (moved out) by the const drawing code.
    mutable std::vector<QImage> m_textureLevels;
    uint64_t m_textureLevelsGeneration = 0;
    std::shared_ptr<const tarnwick::TerrainMesh> m_mesh;
    const uint64_t m_serial;
};
