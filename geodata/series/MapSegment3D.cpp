// The 3D resources of a map segment: its texture (a copy of the image that
// user features are draped on), its terrain mesh and the packed rows of a
// printed 3D view.
#include "geodata/series/MapSegment.h"

#include "foundation/DatabaseObjectCollection.h"
#include "geodata/features/FeatureDrapeLock.h"
#include "geodata/features/UserFeature.h"
#include "geodata/series/TerrainMesh.h"
#include "geodata/series/TextureLevels.h"

#include <QPainter>

#include <cstring>

namespace {

// The grid step of the on-screen terrain mesh.
constexpr int kMeshStep = 2;

} // namespace

void CMapSegment::SetForScreen(bool forScreen)
{
    // Passing false does nothing, so no call can clear the flag after a true one.
    if (forScreen)
        m_forScreen = true;
}

namespace {

// The image in the texels' layout. An RGB32 image already is (blue, green,
// red, 0xFF in each 4 bytes): it is shared until one of the two is drawn on.
QImage TextureOf(const CMapSegment& segment)
{
    const QImage& image = segment.GetImage();
    // A null image gives a null texture. An RGB32 image is returned as it is, because its bytes
    // already have the texel layout.
    if (image.isNull() || image.format() == QImage::Format_RGB32)
        return image;
    QImage texture(image.size(), QImage::Format_RGB32);
    // If the allocation fails, the image is null and is returned as a null texture, skipping the
    // copy.
    if (!texture.isNull()) {
        // Every pixel starts as opaque black because CopyRgbToTexels writes only blue, green and
        // red and leaves the fourth byte as it was.
        texture.fill(0xFF000000u);
        segment.CopyRgbToTexels(texture.bits());
    }
    return texture;
}

} // namespace

void CMapSegment::LoadTexture()
{
    Load();
    // The texture is built outside the lock. Only the swap and the generation bump happen under
    // m_textureLock, so the drawing thread is blocked for the shortest time.
    QImage texture = TextureOf(*this);
    std::lock_guard<std::mutex> lock(m_textureLock);
    m_texture = std::move(texture);
    ++m_textureGeneration;
}

void CMapSegment::CopyRgbToTexels(uint8_t* texels) const
{
    if (!texels || m_image.isNull())
        return;
    // ARGB32 and RGB32 keep each pixel in the same four-byte order, so either can be copied
    // directly. Any other format is converted first.
    const QImage source = m_image.format() == QImage::Format_RGB32 || m_image.format() == QImage::Format_ARGB32
                              ? m_image
                              : m_image.convertToFormat(QImage::Format_RGB32);
    const int width = source.width();
    for (int y = 0; y < source.height(); ++y) {
        const uchar* from = source.constScanLine(y);
        // Rows have no padding, so texels must hold width × height × 4 bytes. For a width of 256,
        // row 3 starts at byte 3072. The size_t casts keep large images from overflowing int.
        uint8_t* to = texels + static_cast<size_t>(y) * static_cast<size_t>(width) * 4;
        for (int x = 0; x < width; ++x) {
            to[4 * x] = from[4 * x];
            to[4 * x + 1] = from[4 * x + 1];
            to[4 * x + 2] = from[4 * x + 2];
        }
    }
}

void CMapSegment::UploadTexture()
{
    // Unlike LoadTexture, this does not call Load and copies whatever image the segment holds now.
    QImage texture = TextureOf(*this);
    std::lock_guard<std::mutex> lock(m_textureLock);
    m_texture = std::move(texture);
    ++m_textureGeneration;
}

bool CMapSegment::CreateTerrainMesh()
{
    // The result is true when no mesh was made. That happens here when the segment is not for
    // screen or the grid heights are not all in place.
    if (!m_forScreen || !IsGridReady())
        return true;
    const tarnwick::TerrainGrid grid{m_heights.data(), GetGridExtent()};
    std::shared_ptr<const tarnwick::TerrainMesh> mesh = tarnwick::BuildTerrainMesh(grid, kMeshStep, m_width);
    if (!mesh)
        return true;
    // The mesh and its step are swapped under the texture lock, so GetMesh never sees a pointer
    // that is being written.
    std::lock_guard<std::mutex> lock(m_textureLock);
    m_mesh = std::move(mesh);
    m_meshStep = kMeshStep;
    return false;
}

tarnwick::TerrainExtent CMapSegment::GetGridExtent() const
{
    tarnwick::TerrainExtent extent;
    // Columns and rows are set only once the grid is complete; the bounds are always the segment's
    // own.
    if (IsGridReady()) {
        extent.columns = m_columns;
        extent.rows = m_rows;
    }
    extent.left = m_left;
    extent.top = m_top;
    extent.right = m_right;
    extent.bottom = m_bottom;
    return extent;
}

std::shared_ptr<const tarnwick::TerrainMesh> CMapSegment::GetMesh() const
{
    std::lock_guard<std::mutex> lock(m_textureLock);
    return m_mesh;
}

void CMapSegment::DrapeUserFeatures(const tarnwick::IFeatureViewport& viewport, CDatabaseObjectCollection* features,
                                    bool includeHidden)
{
    if (!features || features->GetCount() == 0)
        return;
    auto drape = [&](QImage& target) {
        if (target.isNull())
            return;
        QPainter painter(&target);
        painter.setClipRect(target.rect());
        painter.setRenderHint(QPainter::Antialiasing, true);
        // This lock is taken while m_textureLock is already held, so any code that needs both
        // locks must take them in this order.
        std::lock_guard featuresLock(tarnwick::FeatureDrapeLock());
        for (int i = 0; i < features->GetCount(); ++i) {
            // Items that are not user features are skipped.
            auto* feature = dynamic_cast<CUserFeature*>(features->GetAt(i));
            if (feature && (includeHidden || !feature->GetHideOnScreen()))
                feature->Draw(viewport, painter);
        }
    };
    {
        std::lock_guard<std::mutex> lock(m_textureLock);
        // Drawing on the texture bumps its generation. Drawing on the image does not, because the
        // image has no generation.
        if (!m_texture.isNull()) {
            drape(m_texture);
            ++m_textureGeneration;
        } else {
            drape(m_image);
        }
    }
    // The segment is marked draped even when the chosen target was null and nothing was drawn.
    m_draped = true;
}

void CMapSegment::DrapeUserFeaturesOnTexture(const tarnwick::IFeatureViewport& viewport,
                                             CDatabaseObjectCollection* features, bool includeHidden)
{
    if (!m_draped)
        DrapeUserFeatures(viewport, features, includeHidden);
}

void CMapSegment::EditTexture(const std::function<void(QImage*)>& edit)
{
    std::lock_guard<std::mutex> lock(m_textureLock);
    edit(m_texture.isNull() ? nullptr : &m_texture);
    // The generation goes up even when the callback gets null or changes nothing.
    ++m_textureGeneration;
}

QImage CMapSegment::GetTexture(uint64_t* generation) const
{
    std::lock_guard<std::mutex> lock(m_textureLock);
    if (generation)
        *generation = m_textureGeneration;
    return m_texture;
}

uint64_t CMapSegment::GetTextureGeneration() const
{
    std::lock_guard<std::mutex> lock(m_textureLock);
    return m_textureGeneration;
}

void CMapSegment::MakeTextureLevels()
{
    uint64_t generation = 0;
    const QImage texture = GetTexture(&generation);
    // Only texels the drawing uploads as they are; the levels are made
    // outside the lock from the copy.
    if (texture.isNull() || texture.format() != QImage::Format_RGB32)
        return;
    std::vector<QImage> levels = tarnwick::SmallerLevels(texture);
    std::lock_guard<std::mutex> lock(m_textureLock);
    // If an upload, drape or edit bumped the generation while SmallerLevels ran, the levels are
    // stale and are thrown away.
    if (generation != m_textureGeneration)
        return; // changed meanwhile: the drawing makes its own
    m_textureLevels = std::move(levels);
    m_textureLevelsGeneration = generation;
}

std::vector<QImage> CMapSegment::TakeTextureLevels(uint64_t generation) const
{
    std::lock_guard<std::mutex> lock(m_textureLock);
    // Moving the levels out and clearing them means they are handed over at most once. A
    // generation mismatch still discards them.
    std::vector<QImage> levels = std::move(m_textureLevels);
    m_textureLevels.clear();
    if (m_textureLevelsGeneration != generation)
        levels.clear();
    return levels;
}

std::vector<uint8_t> CMapSegment::ToPackedRGB(const QImage& image)
{
    std::vector<uint8_t> packed;
    if (image.isNull())
        return packed;
    const QImage source = image.format() == QImage::Format_RGB32 || image.format() == QImage::Format_ARGB32
                              ? image
                              : image.convertToFormat(QImage::Format_RGB32);
    const size_t width = static_cast<size_t>(source.width());
    // Three bytes per pixel, so a 4 × 2 image gives 24 bytes.
    packed.resize(width * 3 * static_cast<size_t>(source.height()));
    uint8_t* to = packed.data();
    for (int y = source.height() - 1; y >= 0; --y) {
        const auto* from = reinterpret_cast<const uint32_t*>(source.constScanLine(y));
        for (size_t x = 0; x < width; ++x) {
            // Each pixel is read as 0xAARRGGBB, so 0xFF102030 yields the bytes 0x10, 0x20, 0x30
            // (red, green, blue). Alpha is dropped.
            const uint32_t p = from[x];
            *to++ = static_cast<uint8_t>(p >> 16);
            *to++ = static_cast<uint8_t>(p >> 8);
            *to++ = static_cast<uint8_t>(p);
        }
    }
    return packed;
}
