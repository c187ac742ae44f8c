/*
 * Loads, holds and draws one segment of a map series. Load runs the optional load hook and then
 * fills the segment. A raster segment is decoded from its JPEG, gamma-corrected and resampled to
 * the working size, and its elevation grid is read from the file's trailer. A vector segment's
 * features are read once, indexed and then rendered into a pooled image or, when printing
 * cadastral pages, into a picture. Grid lines and an overlay may be painted over the result
 * afterwards. m_byteSize tracks the memory held for caches. The elevation grid is published
 * through an atomic flag for GetAltitude. Draw blits the result, stretching it when needed.
 */
#include "geodata/series/MapSegment.h"

#include "foundation/DebugLog.h"
#include "foundation/Utilities.h"
#include "geodata/series/GammaTables.h"
#include "geodata/series/ImageBufferPool.h"
#include "geodata/series/JPEGFile.h"
#include "geodata/series/JpegDecoder.h"
#include "geodata/series/SegmentData.h"
#include "geodata/series/SegmentKey.h"
#include "geodata/series/SourceMap.h"
#include "geodata/vector/DigitalFeatureBody.h"
#include "geodata/vector/DigitalMapFeature.h"
#include "geodata/vector/DigitalMapFeatureArray.h"
#include "geodata/vector/VectorDrawOrders.h"

#include <atomic>
#include <QPainter>
#include <QPicture>

#include <algorithm>
#include <cmath>
#include <exception>
#include <mutex>

namespace {

// Init doubles or halves the working width, together with the height, until it lies within these
// bounds.
constexpr int kSmallestWidth = 64;
constexpr int kLargestWidth = 8192;
// Images this wide or wider are halved and tried again when memory runs short.
constexpr int kHalvingWidth = 1024;
// At 2 bytes a cell this caps a grid at 32 MB.
constexpr int64_t kMaxGridCells = 16 * 1024 * 1024;
// More grid lines than this across one segment would be a solid fill anyway.
constexpr int kMaxGridLines = 65536;

std::mutex g_hookMutex;
// Guarded by g_hookMutex. Load copies it under the lock and calls the copy outside it, so
// SetLoadHook never waits on a running hook.
std::function<void(const CMapSegment&)> g_loadHook;

// Sends each channel through the screen curve and sets alpha to 0xFF. An identity curve skips the
// pass.
void ApplyGamma(QImage& image)
{
    if (tarnwick::ScreenGammaIsIdentity())
        return;
    const tarnwick::GammaTable& table = tarnwick::ScreenGammaTable();
    for (int y = 0; y < image.height(); ++y) {
        auto* pixel = reinterpret_cast<uint32_t*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const uint32_t p = pixel[x];
            pixel[x] = 0xFF000000u | uint32_t(table[(p >> 16) & 0xFF]) << 16 | uint32_t(table[(p >> 8) & 0xFF]) << 8 |
                       table[p & 0xFF];
        }
    }
}

// A smooth resample to the size; when the memory for it cannot be had, the
// size is halved while at least 1024 pixels wide. Null when it still fails.
QImage Resampled(const QImage& image, QSize size)
{
    // Example: at 4096 wide a failed scale tries 2048, then 1024, then 512. A failure at 512
    // returns null, because 512 is under 1024.
    for (;;) {
        QImage result = image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        if (!result.isNull() || size.width() < kHalvingWidth)
            return result;
        // The height halves with the width but never drops below 1.
        size = QSize(size.width() / 2, std::max(size.height() / 2, 1));
    }
}

} // namespace

namespace {
// Atomic, so segments made on any thread each get a distinct serial, counting from 1.
std::atomic<uint64_t> s_nextSerial{1};
} // namespace

CMapSegment::CMapSegment() : m_serial(s_nextSerial.fetch_add(1)) {}

CMapSegment::~CMapSegment() = default;

void CMapSegment::SetLoadHook(std::function<void(const CMapSegment&)> hook)
{
    std::lock_guard<std::mutex> lock(g_hookMutex);
    g_loadHook = std::move(hook);
}

void CMapSegment::SetBounds(double top, double left, double right, double bottom)
{
    m_top = top;
    m_left = left;
    m_right = right;
    m_bottom = bottom;
}

// Every call resets the missing flag, so a segment marked missing is tried again only after Init.
void CMapSegment::Init(int rowOffset, int columnOffset, int width, int height, bool printMode, int detailLevel)
{
    m_printMode = printMode;
    m_missing = false;
    // Doubling a size of 0 would never end.
    width = std::max(width, 1);
    height = std::max(height, 1);
    m_requestedWidth = width;
    m_requestedHeight = height;
    // Example: 20 × 15 becomes 40 × 30 and then 80 × 60. 10000 × 7000 becomes 5000 × 3500. The
    // requested size keeps the value from before scaling.
    while (width < kSmallestWidth) {
        width *= 2;
        // The height saturates at INT32_MAX instead of overflowing when it doubles.
        height = height > INT32_MAX / 2 ? INT32_MAX : height * 2;
    }
    while (width > kLargestWidth) {
        width /= 2;
        height = std::max(height / 2, 1);
    }
    m_width = width;
    m_height = height;
    m_detailLevel = detailLevel;
    // Without a series, no key or path is set; Load then marks the segment missing.
    if (!m_series)
        return;
    // Every segment knows its key: caches find segments of folder series by it too.
    m_key = FormatSegmentKey(rowOffset, columnOffset);
    // A packed series keeps every segment in one file, and m_key picks out the segment inside it.
    if (m_series->bPacked) {
        m_path = m_series->sPrimaryPath;
    } else {
        m_path = BuildSegmentPath(*m_series, rowOffset, columnOffset);
        if (!FileExists(m_path))
            m_missing = true;
    }
    // The overlay path is set only when overlays are drawn and the series names an overlay.
    if (m_drawOverlay && !m_series->sOverlayPath.empty())
        m_overlayPath = BuildOverlayPath(*m_series, rowOffset, columnOffset);
}

bool CMapSegment::SetPackedData(const CStringX&, const CByteStream& blob)
{
    // The name is not used. The blob is copied and rewound so that the first read starts at byte
    // 0. Both overloads always return true.
    m_packedData = std::make_unique<CByteStream>(blob);
    m_packedData->SetPosition(0);
    return true;
}

bool CMapSegment::SetPackedData(std::unique_ptr<CByteStream> blob)
{
    m_packedData = std::move(blob);
    if (m_packedData)
        m_packedData->SetPosition(0);
    return true;
}

void CMapSegment::Load()
{
    std::function<void(const CMapSegment&)> hook;
    {
        std::lock_guard<std::mutex> lock(g_hookMutex);
        hook = g_loadHook;
    }
    // m_loadLock serialises loads of this segment. The hook runs while the lock is held.
    CSectionLock lock(m_loadLock);
    try {
        if (hook)
            hook(*this);
        if (!m_missing) {
            // A reload first drops the previous image and picture so that their bytes leave the
            // count.
            if (m_loaded)
                ReleaseImage();
            if (!m_series)
                MarkMissing();
            else if (m_series->bDigital)
                LoadVector();
            else
                LoadRaster(m_width, m_height);
            if (!m_missing && m_drawGrid)
                AddGrid();
            if (!m_missing && m_drawOverlay)
                DrawOverlay();
        }
    } catch (const std::exception& error) {
        // Most likely memory: a missing segment draws white, and the loader goes on.
        ReleaseImage();
        MarkMissing();
        DebugLog("Loading segment " + m_key + " of " + m_path + " failed: " + error.what());
    }
    // The time and the loaded flag are set even after a failure, so a failed segment counts as
    // loaded (and missing).
    m_loadTime = GetTickCount32();
    m_loaded = true;
    m_draped = false;
}

void CMapSegment::MarkMissing()
{
    m_missing = true;
}

void CMapSegment::ReleaseImage()
{
    // Only the pixels go: the features and the grid stay, and the count is rebuilt from them at 2
    // bytes per grid cell.
    m_image = QImage();
    m_picture.reset();
    m_byteSize = 0.0;
    for (const auto& feature : m_features)
        m_byteSize += feature->m_dSize;
    m_byteSize += 2.0 * m_columns * m_rows;
}

void CMapSegment::LoadRaster(int width, int height)
{
    m_requestedWidth = width;
    m_requestedHeight = height;
    const CStringX& name = m_series->bPacked ? m_key : m_path;
    CJPEGFile file;
    bool read = false;
    if (m_series->bPacked) {
        // A blob read ahead by the batched read spares this thread the database.
        std::unique_ptr<CByteStream> blob = std::move(m_packedData);
        if (!blob) {
            blob = std::make_unique<CByteStream>();
            m_series->ReadPackedSegment(m_key, *blob);
        }
        // The trailer is looked for only in 3D series.
        read = blob->GetSize() > 0 && file.LoadStream(*blob, m_series->b3D);
    } else {
        read = file.LoadFile(m_path, m_series->b3D);
    }
    if (!read) {
        MarkMissing();
        return;
    }
    // Only the image bytes reach the decoder; the elevation block after them is kept out.
    const QSize imageSize = tarnwick::JpegDecoder::ReadSize(file.GetData(), file.GetImageLength(), name);
    if (imageSize.isEmpty()) {
        MarkMissing();
        return;
    }
    // Large magnifications keep the image at twice its size (the drawing
    // stretches the rest); a printer gets the image as it is.
    QSize target(width, height);
    // Example: screen width 1200 over a 400-wide image gives a 600-wide target. The same when
    // printing gives 400. Width 800 over 400 keeps 800, which is decoded at 400 and then
    // resampled.
    if (m_printMode && width >= 3 * imageSize.width())
        target = imageSize;
    else if (target != imageSize && width >= 3 * imageSize.width())
        target = QSize(std::max(width / 2, 1), std::max(height / 2, 1));
    QImage image = tarnwick::JpegDecoder::Decode(file.GetData(), file.GetImageLength(), target, name);
    if (image.isNull()) {
        MarkMissing();
        return;
    }
    if (!m_printMode)
        ApplyGamma(image);
    // The decoder makes only the full size or 1/2, 1/4 or 1/8 of it, so any other target is
    // reached by a smooth resample.
    if (image.size() != target) {
        image = Resampled(image, target);
        if (image.isNull()) {
            DebugLog("No memory for segment " + name);
            MarkMissing();
            return;
        }
    }
    m_image = std::move(image);
    // The working size follows the image actually made, which is smaller when the resample had to
    // halve.
    m_width = m_image.width();
    m_height = m_image.height();
    m_byteSize = static_cast<double>(m_image.sizeInBytes()) + 2.0 * m_columns * m_rows;
    // The grid is read from the first load only; later reloads skip it.
    if (!m_gridRead)
        ReadJpegElevationGrid(file);
}

void CMapSegment::LoadVector()
{
    if (!m_loaded) // the features and the grid stay from the first load
        ReadVectorData();
    if (!m_missing)
        RenderVector();
}

void CMapSegment::ReadVectorData()
{
    const CStringX& name = m_series->bPacked ? m_key : m_path;
    // As in LoadRaster, a prepared blob is used once.
    std::unique_ptr<CByteStream> file = std::move(m_packedData);
    if (!file) {
        file = std::make_unique<CByteStream>();
        tarnwick::ReadSegmentFile(*m_series, name, *file);
    }
    CByteStream body;
    if (file->GetSize() > 0)
        tarnwick::UnpackSegment(*file, body, name);
    // The raw file is dropped before the features are parsed, so it and the parsed features are
    // not held together.
    file.reset();
    if (body.GetSize() == 0) {
        MarkMissing();
        return;
    }
    // The elevation grid, when there is one, follows the features in the same body and is read
    // from where they end.
    ReadVectorFeatures(body);
    if (!m_missing)
        ReadElevationGrid(body);
}

void CMapSegment::ReadVectorFeatures(CByteStream& body)
{
    CDigitalMapFeatureArray features;
    std::string reason;
    if (!tarnwick::ReadDigitalFeatureBody(body, m_series->iDigitalFormat, features, &reason)) {
        DebugLog("Segment " + m_key + " of " + m_path + " is damaged: " + reason);
        MarkMissing();
        return;
    }
    // The segment owns the features. The code index and the labelled list hold raw pointers into
    // m_features and stay valid while it does.
    m_features = features.TakeAll();
    m_featureCount = static_cast<int32_t>(m_features.size());
    for (const auto& feature : m_features) {
        m_featureIndex.Add(feature.get());
        if (feature->IsLabelCode())
            m_labelledFeatures.push_back(feature.get());
        m_byteSize += feature->m_dSize;
    }
}

CDigitalMapFeature* CMapSegment::GetFeaturesOfCode(uint16_t code) const
{
    return m_featureIndex.First(code);
}

void CMapSegment::DrawFeatures(QPainter& painter, const tarnwick::VectorDrawOrder& order,
                               const tarnwick::VectorFeatureIndex& index) const
{
    // Pixels per ground unit on each axis. A zero, negative or NaN extent draws nothing.
    const double sx = m_width / (m_right - m_left);
    const double sy = m_height / (m_top - m_bottom);
    if (!std::isfinite(sx) || !std::isfinite(sy) || !(sx > 0) || !(sy > 0))
        return;
    // The callback lets the draw order place grid lines between feature layers. save and restore
    // keep the painter's state for the features drawn after them.
    tarnwick::DrawVectorFeatures(painter, order, index, m_detailLevel, m_series->bSeriesHasGrid, m_left, m_top, sx, sy,
                                 [this, &painter] {
                                     painter.save();
                                     DrawGridLines(painter);
                                     painter.restore();
                                 });
}

void CMapSegment::RenderVector()
{
    // Cadastral pages print from a recorded picture (sharp at any printer
    // resolution), in the folder order whatever the series' kind.
    if (m_printMode && m_series->sSeriesID == "NZCadastral") {
        auto picture = std::make_unique<QPicture>();
        {
            QPainter painter(picture.get());
            DrawFeatures(painter, tarnwick::FolderSeriesDrawOrder(m_series->fScale, m_detailLevel), m_featureIndex);
        }
        // The bounding rectangle is the tile's pixel size, which Draw clips against.
        picture->setBoundingRect(QRect(0, 0, m_width, m_height));
        m_picture = std::move(picture);
        return;
    }
    QImage image;
    // The same halving as Resampled. The working size shrinks with it, and widths under 1024 give
    // up.
    for (;;) {
        image = tarnwick::NewSegmentImage(QSize(m_width, m_height));
        if (!image.isNull())
            break;
        if (m_width < kHalvingWidth) {
            DebugLog("No memory for segment " + (m_key.empty() ? m_path : m_key));
            MarkMissing();
            return;
        }
        m_width /= 2;
        m_height = std::max(m_height / 2, 1);
    }
    // The paper colour is filled first, since pooled images come uninitialised.
    image.fill(kVectorPaperColour);
    {
        QPainter painter(&image);
        DrawFeatures(painter,
                     m_series->bPacked ? tarnwick::PackedSeriesDrawOrder(m_detailLevel, m_printMode)
                                       : tarnwick::FolderSeriesDrawOrder(m_series->fScale, m_detailLevel),
                     m_featureIndex);
    }
    m_image = std::move(image);
    // Added to the count, because the features were already counted when they were read.
    m_byteSize += static_cast<double>(m_image.sizeInBytes());
}

void CMapSegment::DrawOverlay()
{
    // An overlay is drawn only onto an image, so segments rendered into a picture never get one.
    if (m_image.isNull() || m_overlayPath.empty() || !FileExists(m_overlayPath))
        return;
    CByteStream file;
    file.LoadFromFile(m_overlayPath);
    CByteStream body;
    if (file.GetSize() > 0)
        tarnwick::UnpackSegment(file, body, m_overlayPath);
    if (body.GetSize() == 0)
        return;
    // The overlay's features are drawn once and not kept: nothing else reads them.
    CDigitalMapFeatureArray features;
    std::string reason;
    if (!tarnwick::ReadDigitalFeatureBody(body, m_series->iDigitalFormat, features, &reason)) {
        DebugLog("Overlay " + m_overlayPath + " is damaged: " + reason);
        return;
    }
    tarnwick::VectorFeatureIndex index;
    index.AddAll(features);
    QPainter painter(&m_image);
    DrawFeatures(painter, tarnwick::OverlayDrawOrder(), index);
}

void CMapSegment::ReadJpegElevationGrid(const CJPEGFile& file)
{
    // A grid already held, or no bytes after the image, ends the search and marks the grid as
    // read.
    if (HasGrid() || file.GetImageLength() >= file.GetSize()) {
        m_gridRead = true;
        return;
    }
    CByteStream block;
    file.CopyTrailer(block);
    CByteStream grid;
    // The block is unpacked in the same way as a vector body, and the log gives the segment's
    // name.
    tarnwick::UnpackSegment(block, grid, m_series && m_series->bPacked ? m_key : m_path);
    ReadElevationGrid(grid);
}

void CMapSegment::ReadElevationGrid(IStreamReader& reader)
{
    // Marked before any check, so a grid that is missing or refused is not looked for again.
    m_gridRead = true;
    if (HasGrid() || reader.GetRemaining() < 4)
        return;
    // Two signed 16-bit counts. Example: 3 columns over a segment from east 0 to east 200 give a
    // 100-unit spacing.
    const auto columns = static_cast<int16_t>(reader.ReadInt16());
    const auto rows = static_cast<int16_t>(reader.ReadInt16());
    if (columns < 2 || rows < 2 || static_cast<int64_t>(columns) * rows > kMaxGridCells)
        return;
    m_columns = columns;
    m_rows = rows;
    m_columnSpacing = (m_right - m_left) / (columns - 1);
    m_rowSpacing = (m_top - m_bottom) / (rows - 1);
    const size_t cells = static_cast<size_t>(columns) * static_cast<size_t>(rows);
    m_heights.assign(cells, 0);
    int64_t sum = 0;
    size_t count = 0;
    m_lowest = 32765;
    m_highest = 0;
    // Short data leaves the remaining cells at 0, and the mean is taken over the cells actually
    // read.
    while (count < cells && reader.GetRemaining() >= 2) {
        const auto height = static_cast<int16_t>(reader.ReadInt16());
        m_heights[count++] = height;
        m_lowest = std::min<int32_t>(m_lowest, height);
        m_highest = std::max<int32_t>(m_highest, height);
        sum += height;
    }
    m_mean = count > 0 ? static_cast<int32_t>(sum / static_cast<int64_t>(count)) : 0;
    // The full grid is counted, as assign allocated it whole.
    m_byteSize += 2.0 * static_cast<double>(cells);
    // Release ordering: a reader that loads the flag with acquire ordering sees the heights and
    // spacings written above.
    m_gridReady.store(true, std::memory_order_release);
}

int CMapSegment::GetAltitude(CGroundPoint point) const
{
    if (!IsGridReady())
        return 0;
    // The spacings are recomputed from the bounds, so a grid with bounds of zero size gives 0
    // instead of dividing by zero.
    const double sx = (m_right - m_left) / (m_columns - 1);
    const double sy = (m_top - m_bottom) / (m_rows - 1);
    if (!(sx > 0) || !(sy > 0))
        return 0;
    const double east = point.east;
    const double north = point.north;
    const int i = tarnwick::TruncateToInt((east - m_left) / sx);
    const int j = tarnwick::TruncateToInt((north - m_bottom) / sy);
    // Neighbours beyond the grid are clamped to the edge. Example: east equal to m_right gives i =
    // columns - 1, and its i + 1 reads the same column again.
    auto height = [this](int64_t column, int64_t row) {
        column = std::clamp<int64_t>(column, 0, m_columns - 1);
        row = std::clamp<int64_t>(row, 0, m_rows - 1);
        return static_cast<double>(m_heights[static_cast<size_t>(row * m_columns + column)]);
    };
    const double dx = east - (m_left + i * sx);
    const double dy = north - (m_bottom + j * sy);
    const int64_t i1 = static_cast<int64_t>(i) + 1;
    const int64_t j1 = static_cast<int64_t>(j) + 1;
    // Bilinear: the heights are weighed along each row and then across the two rows. Example: sx
    // 100 and dx 50 weigh columns i and i + 1 equally.
    const double south = (height(i, j) * (sx - dx) + height(i1, j) * dx) / sx;
    const double northRow = (height(i1, j1) * dx + height(i, j1) * (sx - dx)) / sx;
    return tarnwick::TruncateToInt((south * (sy - dy) + northRow * dy) / sy);
}

uint32_t CMapSegment::GetPixelColour(int x, int y) const
{
    // The 2 × 2 block at columns x and x + 1, rows y - 1 and y - 2, must lie inside the image.
    // Outside it the result is 0, the same as black.
    if (m_image.isNull() || x < 0 || x + 1 >= m_image.width() || y - 2 < 0 || y - 1 >= m_image.height())
        return 0;
    uint32_t red = 0, green = 0, blue = 0;
    for (int row : {y - 1, y - 2}) {
        const auto* line = reinterpret_cast<const uint32_t*>(m_image.constScanLine(row));
        for (int column : {x, x + 1}) {
            red += (line[column] >> 16) & 0xFF;
            green += (line[column] >> 8) & 0xFF;
            blue += line[column] & 0xFF;
        }
    }
    // The average of the four pixels, with red in the low byte and blue in bits 16 to 23.
    return (red / 4) | (green / 4) << 8 | (blue / 4) << 16;
}

int CMapSegment::AddRef()
{
    // The use count has its own lock, apart from the load lock, so counts change while a load
    // runs.
    CSectionLock lock(m_useCountLock);
    return ++m_useCount;
}

int CMapSegment::Release()
{
    CSectionLock lock(m_useCountLock);
    return --m_useCount;
}

int CMapSegment::GetUseCount() const
{
    CSectionLock lock(m_useCountLock);
    return m_useCount;
}

void CMapSegment::AddGrid()
{
    if (m_image.isNull() || !(m_right > m_left) || !(m_top > m_bottom))
        return;
    QPainter painter(&m_image);
    const double sx = m_width / (m_right - m_left);
    const double sy = m_height / (m_top - m_bottom);
    // Ground to pixels: translate by (-left, -top), then scale by (sx, -sy).
    painter.setTransform(QTransform(sx, 0, 0, -sy, -m_left * sx, m_top * sy));
    DrawGridLines(painter);
}

void CMapSegment::DrawGridLines(QPainter& painter) const
{
    int multiplier = 1;
    double width = 9;
    // In packed series the detail level, clamped to 0..4, picks the spacing multiplier and pen
    // width. The known scales then override the width. Widths are in the painter's current units,
    // which are ground units under AddGrid's transform.
    if (m_series->bPacked) {
        static const int multipliers[] = {10, 5, 1, 1, 1};
        static const double widths[] = {30, 15, 9, 5, 2};
        const int level = std::clamp(m_detailLevel, 0, 4);
        multiplier = multipliers[level];
        width = widths[level];
    }
    QColor colour(0x80, 0x80, 0x80);
    switch (m_series->fScale) {
    case 10000: width = 2; break;
    case 20000: width = 5; break;
    case 25000:
        colour = QColor(0x40, 0x40, 0x40);
        width = 4;
        break;
    case 250000: width = 35; break;
    case 500000: width = 60; break;
    case 1000000: width = 100; break;
    case 2000000: width = 200; break;
    default: break;
    }
    const double spacingX = static_cast<double>(multiplier) * m_series->iGridSpacingX;
    const double spacingY = static_cast<double>(multiplier) * m_series->iGridSpacingY;
    const double groundWidth = std::round(m_right - m_left);
    const double groundHeight = std::round(m_top - m_bottom);
    // No lines for a spacing under 1, or for more than 65536 lines across the segment.
    if (spacingX < 1 || spacingY < 1 || groundWidth / spacingX > kMaxGridLines ||
        groundHeight / spacingY > kMaxGridLines)
        return;
    QPen pen(colour, width);
    pen.setCapStyle(Qt::FlatCap);
    painter.setPen(pen);
    const double top = std::round(m_top);
    const double left = std::round(m_left);
    // Vertical lines start at the multiple of the spacing at or west of left. Example: left 1250
    // with spacing 1000 starts at 1000, then 2000 and on.
    for (double x = std::floor(m_left / spacingX) * spacingX; x <= m_left + groundWidth; x += spacingX)
        painter.drawLine(QPointF(x, top), QPointF(x, top - groundHeight));
    // Horizontal lines run south from the multiple of the spacing at or below top.
    for (double y = std::floor(m_top / spacingY) * spacingY; y >= m_top - groundHeight; y -= spacingY)
        painter.drawLine(QPointF(left, y), QPointF(left + groundWidth, y));
}

void CMapSegment::Draw(QPainter& painter, const QRect& destination) const
{
    // A missing or unloaded segment paints white over its whole rectangle.
    if (m_missing || (m_image.isNull() && !m_picture)) {
        painter.fillRect(destination, Qt::white);
        return;
    }
    QRect visible = destination;
    // An empty clip bound leaves the visible part as the whole destination.
    if (painter.hasClipping()) {
        const QRect clip = painter.clipBoundingRect().toAlignedRect();
        if (!clip.isEmpty())
            visible = destination & clip;
    }
    if (visible.isEmpty())
        return;
    if (m_image.isNull()) {
        painter.save();
        painter.setClipRect(visible, Qt::IntersectClip);
        painter.drawPicture(destination.topLeft(), *m_picture);
        painter.restore();
        return;
    }
    if (destination.size() == m_image.size()) {
        // At equal sizes only the visible part is copied, from the same offset in the image.
        painter.drawImage(visible.topLeft(), m_image, visible.translated(-destination.topLeft()));
        return;
    }
    // Only a destination k times the image both ways is stretched in part. A
    // printed tile's edges are rounded to device pixels, so it may be a pixel
    // taller than k times its image: copied k-fold it would leave its last row
    // unpainted, a stray line across the page.
    const int factor = destination.width() / m_image.width();
    // Example: a 400-pixel image in a 1200 × 1200 destination gives k = 3. At 1200 × 1201 the
    // whole image is smoothly stretched instead, and the painter's previous hint is put back
    // afterwards.
    if (factor < 1 || destination.width() != factor * m_image.width() ||
        destination.height() != factor * m_image.height()) {
        const bool smooth = painter.testRenderHint(QPainter::SmoothPixmapTransform);
        painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
        painter.drawImage(destination, m_image);
        painter.setRenderHint(QPainter::SmoothPixmapTransform, smooth);
        return;
    }
    QRect target;
    const QRect source = SourceRectOf(destination, visible, factor, target);
    if (!source.isEmpty())
        painter.drawImage(target, m_image, source);
}

// At a whole multiple only the visible part, with a margin, is stretched: the
// source pixels under it (clamped to the image) and where they go.
QRect CMapSegment::SourceRectOf(const QRect& destination, const QRect& visible, int factor, QRect& target) const
{
    // Example: k = 3, destination left 0, visible from 150 and 300 wide. Column 50 is over 30, so
    // it drops to 20 and x is 60. Columns are max(130, 90) = 130, within the image's 380 left, so
    // the target covers 60..449.
    const int k = factor;
    int column = (visible.left() - destination.left()) / k;
    int row = (visible.top() - destination.top()) / k;
    // A margin of 10k source pixels is taken off only when that much lies before the visible
    // start; otherwise the start is kept as it is.
    if (column > 10 * k)
        column -= 10 * k;
    if (row > 10 * k)
        row -= 10 * k;
    const int x = destination.left() + k * column;
    const int y = destination.top() + k * row;
    int columns = std::max((visible.left() + visible.width() - x + k - 1) / k, 30 * k);
    int rows = std::max((visible.top() + visible.height() - y + k - 1) / k, 30 * k);
    // Clamping to the image's end can leave nothing, and then no draw is made.
    columns = std::min(columns, m_image.width() - column);
    rows = std::min(rows, m_image.height() - row);
    if (columns <= 0 || rows <= 0)
        return {};
    target = QRect(x, y, columns * k, rows * k);
    return QRect(column, row, columns, rows);
}
