#include "geodata/vector/CoverageRaster.h"

#include "geodata/vector/PixelBlend.h"
#include "geodata/vector/TiledTexture.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace tarnwick {

namespace {

constexpr int64_t kOne = 256; // a pixel in subpixel units

// Points held to 1/64 pixel, rounded to nearest (halves away from zero),
// then on the 1/256 grid.
int64_t ToSubpixels(double v)
{
    const double sixtyFourths = v * 64.0;
    return static_cast<int64_t>(sixtyFourths >= 0 ? sixtyFourths + 0.5 : sixtyFourths - 0.5) * 4;
}

// a / b rounded down, b > 0; in 32 bits where both fit, which divides faster.
[[gnu::always_inline]] inline int64_t FloorDiv(int64_t a, int64_t b)
{
    if (a >= INT32_MIN && a <= INT32_MAX && b <= INT32_MAX) {
        const auto a32 = static_cast<int32_t>(a);
        const auto b32 = static_cast<int32_t>(b);
        int32_t q = a32 / b32;
        if (a32 % b32 != 0 && a32 < 0)
            --q;
        return q;
    }
    int64_t q = a / b;
    if (a % b != 0 && ((a < 0) != (b < 0)))
        --q;
    return q;
}

// The shares of a line's run over whole cells (or rows), each a whole cell's
// worth divided by the run, rounded down, with the remainders carried so
// that the shares add up to the exact line; `carried` is the first share's
// remainder.
class ShareSteps {
public:
    ShareSteps(int64_t whole, int64_t run, int64_t carried)
        : m_lift(FloorDiv(whole, run)), m_rem(whole - m_lift * run), m_mod(carried - run), m_run(run)
    {
    }
    int64_t Next()
    {
        int64_t share = m_lift;
        m_mod += m_rem;
        if (m_mod >= 0) {
            m_mod -= m_run;
            ++share;
        }
        return share;
    }

private:
    int64_t m_lift;
    int64_t m_rem;
    int64_t m_mod;
    int64_t m_run;
};

// Coverage 0-255 of a cell's doubled area (in 1/256 pixel squared).
int Coverage(int64_t area, CoverageRaster::FillRule rule)
{
    int coverage = static_cast<int>(area >> 9);
    if (coverage < 0)
        coverage = -coverage;
    if (rule == CoverageRaster::FillRule::OddEven) {
        coverage &= 511;
        if (coverage > 256)
            coverage = 512 - coverage;
        else if (coverage == 256)
            coverage = 255;
    } else if (coverage >= 256) {
        coverage = 255;
    }
    return coverage;
}

} // namespace

bool CoverageRaster::Representable(QPointF point)
{
    constexpr double kLimit = 16384;
    return std::fabs(point.x()) < kLimit && std::fabs(point.y()) < kLimit;
}

void CoverageRaster::Begin(int width, int height, const QRectF& bounds)
{
    m_width = width;
    m_height = height;
    // The grid is left empty by each sweep; one begun and never swept is emptied here.
    if (m_gridDirty) {
        std::fill(m_gridArea.begin(), m_gridArea.end(), 0);
        std::fill(m_gridCover.begin(), m_gridCover.end(), 0);
        m_gridDirty = false;
    }
    m_grid = false;
    if (bounds.isValid() && Representable(bounds.topLeft()) && Representable(bounds.bottomRight())) {
        // A cell or so beyond the bounds on every side, for points rounded outwards.
        const auto left = static_cast<int32_t>(std::clamp<double>(std::floor(bounds.left()) - 1, -1, width));
        const auto right = static_cast<int32_t>(std::clamp<double>(std::floor(bounds.right()) + 1, -1, width));
        const auto top = static_cast<int32_t>(std::clamp<double>(std::floor(bounds.top()) - 1, 0, height));
        const auto bottom = static_cast<int32_t>(std::clamp<double>(std::floor(bounds.bottom()) + 1, 0, height - 1));
        const int64_t columns = int64_t(right) - left + 1;
        const int64_t rows = int64_t(bottom) - top + 1;
        if (rows > 0 && columns * rows <= kMostGridCells) {
            m_grid = true;
            m_gridLeft = left;
            m_gridTop = top;
            m_gridColumns = static_cast<int32_t>(columns);
            m_gridRows = static_cast<int32_t>(rows);
            if (m_gridArea.empty()) {
                m_gridArea.assign(kMostGridCells, 0);
                m_gridCover.assign(kMostGridCells, 0);
            }
            m_gridDirty = true;
        }
    }
    m_open = false;
    m_cells.clear();
    m_top = height;
    m_bottom = -1;
}

void CoverageRaster::MoveTo(QPointF point)
{
    Close();
    m_x = m_startX = ToSubpixels(point.x());
    m_y = m_startY = ToSubpixels(point.y());
    m_open = true;
}

void CoverageRaster::LineTo(QPointF point)
{
    if (m_open)
        Line(ToSubpixels(point.x()), ToSubpixels(point.y()));
}

void CoverageRaster::Close()
{
    if (m_open && (m_x != m_startX || m_y != m_startY))
        Line(m_startX, m_startY);
    m_open = false;
}

// One cell's share of a line, in a row already known to be inside the
// image; the shares of one cell are summed when its row is swept.
[[gnu::always_inline]] inline void CoverageRaster::Add(int64_t ex, int64_t ey, int64_t area, int64_t cover)
{
    if (area == 0 && cover == 0)
        return;
    const auto x = static_cast<int32_t>(std::clamp<int64_t>(ex, -1, m_width));
    const auto y = static_cast<int32_t>(ey);
    if (m_grid) {
        const int32_t column = x - m_gridLeft;
        const int32_t row = y - m_gridTop;
        // Points lie within the bounds the grid was made for; never write past it.
        if (column < 0 || column >= m_gridColumns || row < 0 || row >= m_gridRows)
            return;
        const size_t i = static_cast<size_t>(row) * static_cast<size_t>(m_gridColumns) + static_cast<size_t>(column);
        m_gridArea[i] += area;
        m_gridCover[i] += cover;
        return;
    }
    // A line's successive shares of one cell (at row and column crossings)
    // go into one entry.
    if (!m_cells.empty() && m_cells.back().x == x && m_cells.back().y == y) {
        m_cells.back().cover += cover;
        m_cells.back().area += area;
        return;
    }
    m_cells.push_back({x, y, cover, area});
}

// The part of a line within one pixel row: y1 and y2 from the row's top
// (0 to kOne); the crossings of pixel columns fall where the exact line
// crosses them, rounded down to the subpixel.
void CoverageRaster::RowPiece(int64_t ey, int64_t x1, int64_t y1, int64_t x2, int64_t y2)
{
    if (y1 == y2 || ey < 0 || ey >= m_height)
        return;
    int64_t ex1 = x1 >> 8;
    const int64_t ex2 = x2 >> 8;
    const int64_t fx1 = x1 - (ex1 << 8);
    const int64_t fx2 = x2 - (ex2 << 8);
    if (ex1 == ex2) {
        Add(ex1, ey, (fx1 + fx2) * (y2 - y1), y2 - y1);
        return;
    }
    int64_t p = (kOne - fx1) * (y2 - y1);
    int64_t first = kOne;
    int64_t step = 1;
    int64_t dx = x2 - x1;
    if (dx < 0) {
        p = fx1 * (y2 - y1);
        first = 0;
        step = -1;
        dx = -dx;
    }
    int64_t delta = FloorDiv(p, dx);
    int64_t mod = p - delta * dx;
    Add(ex1, ey, (fx1 + first) * delta, delta);
    ex1 += step;
    y1 += delta;
    if (ex1 != ex2) {
        ShareSteps shares(kOne * (y2 - y1 + delta), dx, mod);
        while (ex1 != ex2) {
            delta = shares.Next();
            Add(ex1, ey, kOne * delta, delta);
            y1 += delta;
            ex1 += step;
        }
    }
    delta = y2 - y1;
    Add(ex1, ey, (fx2 + kOne - first) * delta, delta);
}

void CoverageRaster::Line(int64_t toX, int64_t toY)
{
    const int64_t x0 = m_x;
    const int64_t y0 = m_y;
    m_x = toX;
    m_y = toY;
    int64_t ey1 = y0 >> 8;
    const int64_t ey2 = toY >> 8;
    if ((ey1 < 0 && ey2 < 0) || (ey1 >= m_height && ey2 >= m_height))
        return;
    if (!m_grid) {
        // The rows the line's cells may fall in, for sorting the list by rows.
        m_top = std::min(m_top, static_cast<int32_t>(std::max<int64_t>(std::min(ey1, ey2), 0)));
        m_bottom = std::max(m_bottom, static_cast<int32_t>(std::min<int64_t>(std::max(ey1, ey2), m_height - 1)));
    }
    const int64_t fy1 = y0 - (ey1 << 8);
    const int64_t fy2 = toY - (ey2 << 8);
    if (ey1 == ey2) {
        RowPiece(ey1, x0, fy1, toX, fy2);
        return;
    }
    const int64_t dx = toX - x0;
    int64_t dy = toY - y0;
    int64_t p = (kOne - fy1) * dx;
    int64_t first = kOne;
    int64_t step = 1;
    if (dy < 0) {
        p = fy1 * dx;
        first = 0;
        step = -1;
        dy = -dy;
    }
    int64_t delta = FloorDiv(p, dy);
    int64_t mod = p - delta * dy;
    int64_t x = x0 + delta;
    RowPiece(ey1, x0, fy1, x, first);
    ey1 += step;
    if (ey1 != ey2) {
        ShareSteps shares(kOne * dx, dy, mod);
        while (ey1 != ey2) {
            const int64_t x2 = x + shares.Next();
            RowPiece(ey1, x, kOne - first, x2, first);
            x = x2;
            ey1 += step;
        }
    }
    RowPiece(ey1, x, kOne - first, toX, fy2);
}

// Cells by row (counted from the top row used), then by column within each row.
void CoverageRaster::SortCells()
{
    m_rowStarts.assign(static_cast<size_t>(m_bottom - m_top) + 2, 0);
    for (Cell& c : m_cells)
        ++m_rowStarts[static_cast<size_t>(c.y - m_top) + 1];
    for (size_t y = 1; y < m_rowStarts.size(); ++y)
        m_rowStarts[y] += m_rowStarts[y - 1];
    m_sorted.resize(m_cells.size());
    m_next.assign(m_rowStarts.begin(), m_rowStarts.end() - 1);
    for (const Cell& c : m_cells)
        m_sorted[static_cast<size_t>(m_next[static_cast<size_t>(c.y - m_top)]++)] = c;
    for (size_t y = 0; y + 1 < m_rowStarts.size(); ++y) {
        const auto begin = m_sorted.begin() + m_rowStarts[y];
        const auto end = m_sorted.begin() + m_rowStarts[y + 1];
        // Most rows hold a few cells; the rows along a long stroke hold the
        // cells of both its sides, which insertion would shuffle past each other.
        if (end - begin > 24) {
            std::sort(begin, end, [](const Cell& a, const Cell& b) { return a.x < b.x; });
            continue;
        }
        for (auto i = begin + 1; i < end; ++i)
            if (i->x < (i - 1)->x) {
                const Cell cell = *i;
                auto j = i;
                for (; j > begin && (j - 1)->x > cell.x; --j)
                    *j = *(j - 1);
                *j = cell;
            }
    }
}

namespace {

// Runs of a solid colour, blended as they come.
class SolidRuns {
public:
    explicit SolidRuns(uint32_t colour) : m_colour(colour) {}
    void Blend(uint32_t* line, int32_t, int32_t x, int32_t count, int coverage)
    {
        tarnwick::BlendRun(line + x, count, m_colour, coverage);
    }
    void EndRow() {}

private:
    uint32_t m_colour;
};

// Runs of a tiled image. The painter steps the texels along touching runs:
// for an image with alpha whatever their coverage, for an opaque one along
// touching runs that are all partly covered, while a fully covered run
// starts afresh. Runs here continue the stepping where they would for the
// painter and start it afresh elsewhere.
class TextureRuns {
public:
    explicit TextureRuns(const TiledTexture& texture) : m_texture(texture) {}
    void Blend(uint32_t* line, int32_t y, int32_t x, int32_t count, int coverage)
    {
        if (x != m_next || (m_texture.Opaque() && (coverage == 255) != (m_coverage == 255)))
            m_cursor = m_texture.Start(x, y);
        m_next = x + count;
        m_coverage = coverage;
        m_texture.BlendRun(m_cursor, line + x, count, coverage);
    }
    void EndRow() { m_next = -1; }

private:
    const TiledTexture& m_texture;
    TiledTexture::Cursor m_cursor;
    int32_t m_next = -1; // the pixel after the last run, where the next may touch it
    int m_coverage = 0;
};

// One row's cells, left to right: the run before each cell has the cover
// gathered so far, the cell itself its own share of area.
template <typename Runs>
class RowSweep {
public:
    RowSweep(uint32_t* line, int32_t y, int32_t width, CoverageRaster::FillRule rule, Runs& runs)
        : m_line(line), m_y(y), m_width(width), m_rule(rule), m_runs(runs)
    {
    }
    ~RowSweep() { m_runs.EndRow(); }

    void Cell(int32_t cx, int64_t cover, int64_t area)
    {
        if (m_cover != 0 && cx > m_x) {
            const int32_t from = std::max(m_x, 0);
            const int32_t to = std::min(cx, m_width);
            const int coverage = Coverage(m_cover * 2 * kOne, m_rule);
            if (coverage != 0 && to > from)
                m_runs.Blend(m_line, m_y, from, to - from, coverage);
        }
        m_cover += cover;
        if (cx >= 0 && cx < m_width) {
            const int coverage = Coverage(m_cover * 2 * kOne - area, m_rule);
            if (coverage != 0)
                m_runs.Blend(m_line, m_y, cx, 1, coverage);
        }
        m_x = cx + 1;
    }

private:
    uint32_t* m_line;
    int32_t m_y;
    int32_t m_width;
    CoverageRaster::FillRule m_rule;
    Runs& m_runs;
    int64_t m_cover = 0;
    int32_t m_x = -1;
};

} // namespace

template <typename Runs>
void CoverageRaster::Sweep(QImage& image, FillRule rule, Runs& runs) const
{
    uchar* const bits = image.bits(); // detached once, not once a row
    const qsizetype stride = image.bytesPerLine();
    for (int32_t row = 0; row + 1 < static_cast<int32_t>(m_rowStarts.size()); ++row) {
        int32_t i = m_rowStarts[static_cast<size_t>(row)];
        const int32_t end = m_rowStarts[static_cast<size_t>(row) + 1];
        // The image's rows are far apart in memory: the next rows' first
        // pixels are asked for while this one is blended.
        const int32_t ahead = row + 2;
        if (ahead + 1 < static_cast<int32_t>(m_rowStarts.size()) &&
            m_rowStarts[static_cast<size_t>(ahead)] < m_rowStarts[static_cast<size_t>(ahead) + 1]) {
            const int32_t x = std::clamp(m_sorted[static_cast<size_t>(m_rowStarts[static_cast<size_t>(ahead)])].x, 0,
                                         m_width - 1);
            __builtin_prefetch(bits + (m_top + ahead) * stride + x * 4, 1);
        }
        RowSweep sweep(reinterpret_cast<uint32_t*>(bits + (m_top + row) * stride), m_top + row, m_width, rule, runs);
        while (i < end) {
            const int32_t cx = m_sorted[static_cast<size_t>(i)].x;
            int64_t cover = 0;
            int64_t area = 0;
            for (; i < end && m_sorted[static_cast<size_t>(i)].x == cx; ++i) {
                cover += m_sorted[static_cast<size_t>(i)].cover;
                area += m_sorted[static_cast<size_t>(i)].area;
            }
            sweep.Cell(cx, cover, area);
        }
    }
}

// As Sweep, over the grid's cells, emptying them for the next shape.
template <typename Runs>
void CoverageRaster::SweepGrid(QImage& image, FillRule rule, Runs& runs)
{
    uchar* const bits = image.bits();
    const qsizetype stride = image.bytesPerLine();
    for (int32_t row = 0; row < m_gridRows; ++row) {
        int64_t* area = &m_gridArea[static_cast<size_t>(row) * static_cast<size_t>(m_gridColumns)];
        int64_t* cover = &m_gridCover[static_cast<size_t>(row) * static_cast<size_t>(m_gridColumns)];
        RowSweep sweep(reinterpret_cast<uint32_t*>(bits + (m_gridTop + row) * stride), m_gridTop + row, m_width, rule,
                       runs);
        for (int32_t column = 0; column < m_gridColumns; ++column)
            if (area[column] != 0 || cover[column] != 0) {
                sweep.Cell(m_gridLeft + column, cover[column], area[column]);
                area[column] = 0;
                cover[column] = 0;
            }
    }
    m_gridDirty = false;
}

template <typename Runs>
void CoverageRaster::FillWith(QImage& image, FillRule rule, Runs& runs)
{
    Close();
    if (m_grid) {
        if (image.width() == m_width && image.height() == m_height)
            SweepGrid(image, rule, runs);
        m_grid = false;
        return;
    }
    if (!m_cells.empty() && image.width() == m_width && image.height() == m_height) {
        SortCells();
        Sweep(image, rule, runs);
    }
    m_cells.clear();
    m_top = m_height;
    m_bottom = -1;
}

void CoverageRaster::Fill(QImage& image, FillRule rule, uint32_t premultipliedColour)
{
    SolidRuns runs(premultipliedColour);
    FillWith(image, rule, runs);
}

void CoverageRaster::Fill(QImage& image, FillRule rule, const TiledTexture& texture)
{
    TextureRuns runs(texture);
    FillWith(image, rule, runs);
}

} // namespace tarnwick
