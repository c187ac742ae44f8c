// Reading and querying the altitude file. The header counts are checked
// against the bytes actually present before anything is allocated, so a
// damaged file gives an empty grid rather than a crash or a huge allocation.
#include "geodata/geometry/AltitudeGrid.h"

#include "foundation/FileMapper.h"

#include <algorithm>

namespace {

// Each row starts with xMin, xMax and xStep as three 32-bit integers.
constexpr int32_t kRowHeaderBytes = 12;

} // namespace

bool CAltitudeRow::Read(IStreamReader& reader)
{
    m_samples.clear();
    count = 0;
    if (reader.GetRemaining() < kRowHeaderBytes) {
        return false;
    }
    xMin = reader.ReadInt32();
    xMax = reader.ReadInt32();
    xStep = reader.ReadInt32();
    // A step below 1, or an xMax below xMin, gives an empty row, but reading continues because the
    // header has been consumed.
    if (xStep < 1) {
        return true; // a row without samples
    }
    // For example xMin 0, xMax 100 and xStep 10 give 11 samples needing 22 bytes; 64-bit
    // arithmetic keeps the span from overflowing.
    const int64_t samples = (static_cast<int64_t>(xMax) - xMin) / xStep + 1;
    if (samples < 1) {
        return true;
    }
    // The sample bytes are checked against what remains before resizing, so a bad header cannot
    // force a large allocation.
    if (samples * 2 > reader.GetRemaining()) {
        return false;
    }
    const uint8_t* bytes = reader.GetCurrentPointer();
    m_samples.resize(static_cast<size_t>(samples));
    for (size_t i = 0; i < m_samples.size(); ++i) {
        // Each sample is two bytes, low byte first, read as a signed 16-bit value.
        m_samples[i] = static_cast<int16_t>(static_cast<uint16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8)));
    }
    reader.Skip(static_cast<int32_t>(samples * 2));
    count = static_cast<int32_t>(samples);
    return true;
}

double CAltitudeRow::GetAltitude(int x) const
{
    if (x < xMin || x > xMax || count < 1) {
        return 0.0;
    }
    const int64_t offset = static_cast<int64_t>(x) - xMin;
    const int64_t i = offset / xStep;
    const double a = m_samples[static_cast<size_t>(i)];
    // Past the last sample the value runs toward 0. For xMin 100, xStep 10 and x 125, the offset
    // is 25 and i is 2, which gives the midpoint of samples 2 and 3.
    const double b = i + 1 < count ? m_samples[static_cast<size_t>(i + 1)] : 0.0;
    return a + static_cast<double>(offset % xStep) / xStep * (b - a);
}

int CAltitudeRow::GetHighestSample() const
{
    return m_samples.empty() ? 0 : *std::max_element(m_samples.begin(), m_samples.end());
}

void CAltitudeGrid::Clear()
{
    m_yMin = m_yMax = m_yStep = m_rowCount = m_highest = 0;
    m_rows.clear();
}

void CAltitudeGrid::Load(const char* path)
{
    // Cleared first, so any early return leaves an empty grid.
    Clear();
    CFileMapper file(path ? path : "");
    if (!file.IsOpen() || file.GetRemaining() < 3 * 4) {
        return;
    }
    const int32_t yMin = file.ReadInt32();
    const int32_t yMax = file.ReadInt32();
    const int32_t yStep = file.ReadInt32();
    if (yStep < 1 || yMax < yMin) {
        return;
    }
    const int64_t rowCount = (static_cast<int64_t>(yMax) - yMin) / yStep + 1;
    // Every row needs at least its 12-byte header, so a row count the file cannot hold is refused
    // before any vector is made.
    if (rowCount * kRowHeaderBytes > file.GetRemaining()) {
        return;
    }
    // Rows are read into a local vector and stored only after all of them succeed.
    std::vector<CAltitudeRow> rows(static_cast<size_t>(rowCount));
    for (CAltitudeRow& row : rows) {
        if (!row.Read(file)) {
            return;
        }
    }
    m_yMin = yMin;
    m_yMax = yMax;
    m_yStep = yStep;
    m_rowCount = static_cast<int32_t>(rowCount);
    m_rows = std::move(rows);
    // Every altitude given lies between two rows' values, each between two
    // samples or a sample and 0.
    for (const CAltitudeRow& row : m_rows)
        m_highest = std::max(m_highest, row.GetHighestSample());
}

int CAltitudeGrid::GetAltitude(int x, int y) const
{
    if (m_rows.empty() || y < m_yMin || y >= m_yMax) {
        return 0;
    }
    // Interpolates between rows r and r+1 at x, with the top row running toward 0: for m_yMin 0,
    // m_yStep 20 and y 50, r is 2 with weight 10/20, halfway between rows 2 and 3; the result is
    // truncated to int.
    const int64_t offset = static_cast<int64_t>(y) - m_yMin;
    const int64_t r = offset / m_yStep;
    const double e = m_rows[static_cast<size_t>(r)].GetAltitude(x);
    const double f = r + 1 < m_rowCount ? m_rows[static_cast<size_t>(r + 1)].GetAltitude(x) : 0.0;
    return static_cast<int>(e + static_cast<double>(offset - r * m_yStep) / m_yStep * (f - e));
}

int CAltitudeGrid::GetMeanAltitude(int x, int y, int size) const
{
    if (m_rows.empty()) {
        return 0;
    }
    // Columns are counted in the grid's row step, which the file gives every row as well.
    const int64_t r = (static_cast<int64_t>(y) - m_yMin) / m_yStep;
    // h is half the window in steps: a size of 100 with a step of 20 gives h 2, a 5×5 block around
    // the nearest sample, clipped at the grid and row edges.
    const int64_t h = static_cast<int64_t>(size) / m_yStep / 2;
    const int64_t firstRow = std::max<int64_t>(r - h, 0);
    const int64_t lastRow = std::min<int64_t>(r + h, m_rowCount - 1);
    int64_t sum = 0;
    int64_t counted = 0;
    for (int64_t k = firstRow; k <= lastRow; ++k) {
        const CAltitudeRow& row = m_rows[static_cast<size_t>(k)];
        const int64_t c = (static_cast<int64_t>(x) - row.xMin) / m_yStep;
        const int64_t first = std::max<int64_t>(c - h, 0);
        const int64_t last = std::min<int64_t>(c + h, static_cast<int64_t>(row.count) - 1);
        for (int64_t i = first; i <= last; ++i) {
            sum += row.GetSample(static_cast<int>(i));
        }
        // A row where the window misses every sample adds nothing, so the mean is taken over the
        // samples actually summed.
        counted += std::max<int64_t>(last - first + 1, 0);
    }
    if (counted == 0) {
        return 0;
    }
    return static_cast<int16_t>(sum / counted);
}
