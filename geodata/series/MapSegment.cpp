#include "geodata/series/MapSegment.h"

#include "geodata/series/SegmentKey.h"
#include "geodata/series/SourceMap.h"

#include "foundation/Utilities.h"

#include <algorithm>
#include <cstdint>

namespace {

constexpr int kSmallestWidth = 64;
constexpr int kLargestWidth = 8192;

} // namespace

CMapSegment::~CMapSegment() = default;

void CMapSegment::SetBounds(double top, double left, double right, double bottom)
{
    m_top = top;
    m_left = left;
    m_right = right;
    m_bottom = bottom;
}

void CMapSegment::Init(int rowOffset, int columnOffset, int width, int height, bool printMode, int detailLevel)
{
    m_printMode = printMode;
    m_missing = false;
    // Doubling a size of 0 would never end.
    width = std::max(width, 1);
    height = std::max(height, 1);
    m_requestedWidth = width;
    m_requestedHeight = height;
    while (width < kSmallestWidth) {
        width *= 2;
        height = height > INT32_MAX / 2 ? INT32_MAX : height * 2;
    }
    while (width > kLargestWidth) {
        width /= 2;
        height = std::max(height / 2, 1);
    }
    m_width = width;
    m_height = height;
    m_detailLevel = detailLevel;
    if (!m_series)
        return;
    if (m_series->bPacked) {
        m_key = FormatSegmentKey(rowOffset, columnOffset);
        m_path = m_series->sPrimaryPath;
    } else {
        m_path = BuildSegmentPath(*m_series, rowOffset, columnOffset);
        if (!FileExists(m_path))
            m_missing = true;
    }
    if (m_drawOverlay && !m_series->sOverlayPath.empty())
        m_overlayPath = BuildOverlayPath(*m_series, rowOffset, columnOffset);
}

bool CMapSegment::SetPackedData(const CStringX&, const CByteStream& blob)
{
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
