// An antialiasing scanline rasteriser for closed polygons in device pixels,
// blending one solid colour (or a tiled image) into a 32-bit image. Each
// pixel's coverage is the exact area of the polygon in it, on a grid of 1/256
// pixel from points held to 1/64 pixel, and the colour is blended source-over
// with 8-bit integer arithmetic: the same coverage and the same blend as Qt's
// raster engine, so its pictures match Qt's to the pixel, but the cells of a
// row are gathered in one array and sorted once instead of being inserted
// into a list one by one, which makes long strokes and many glyphs cost what
// their edges need.
#pragma once

#include <QImage>
#include <QPointF>
#include <QRectF>

#include <cstdint>
#include <vector>

namespace tarnwick {

class TiledTexture;

class CoverageRaster {
public:
    enum class FillRule { NonZero, OddEven };

    // Starts a shape to be filled into an image of this size, its points
    // within the bounds (device pixels) when these are given: small shapes
    // gather their cells in a grid over their bounds instead of a list.
    void Begin(int width, int height, const QRectF& bounds = QRectF());
    // Starts a figure at a point in device pixels; the previous one closes.
    void MoveTo(QPointF point);
    void LineTo(QPointF point);
    // Closes the last figure and blends the shape into the image (of the
    // size begun, Format_RGB32 or Format_ARGB32_Premultiplied) with the
    // premultiplied colour.
    void Fill(QImage& image, FillRule rule, uint32_t premultipliedColour);
    // The same with a tiled image, its texels stepped along touching runs of
    // a row where the painter steps them.
    void Fill(QImage& image, FillRule rule, const TiledTexture& texture);

    // Whether points this far out still convert to the fixed grid safely.
    static bool Representable(QPointF point);

private:
    struct Cell {
        int32_t x;
        int32_t y;
        int64_t cover; // wide enough for any number of lines through one cell
        int64_t area;
    };

    void Close();
    void Line(int64_t toX, int64_t toY);
    void RowPiece(int64_t ey, int64_t x1, int64_t y1, int64_t x2, int64_t y2);
    void Add(int64_t ex, int64_t ey, int64_t area, int64_t cover);
    void SortCells();
    template <typename Runs> void FillWith(QImage& image, FillRule rule, Runs& runs);
    template <typename Runs> void Sweep(QImage& image, FillRule rule, Runs& runs) const;
    template <typename Runs> void SweepGrid(QImage& image, FillRule rule, Runs& runs);

    // The clip of the image being filled: cells outside its rows are dropped,
    // those left of it gathered at column -1 and right of it at its width.
    int32_t m_width = 0;
    int32_t m_height = 0;
    bool m_open = false;
    int64_t m_x = 0, m_y = 0;           // the pen, in 1/256 pixel
    int64_t m_startX = 0, m_startY = 0; // the figure's first point
    std::vector<Cell> m_cells;
    int32_t m_top = 0, m_bottom = -1; // rows the cells lie in
    std::vector<Cell> m_sorted;
    std::vector<int32_t> m_rowStarts;
    std::vector<int32_t> m_next;
    // The grid of a small shape: columns from m_gridLeft, rows from m_gridTop,
    // laid over a buffer of kMostGridCells that is empty between shapes.
    static constexpr int64_t kMostGridCells = 4096;
    bool m_grid = false;
    bool m_gridDirty = false;
    int32_t m_gridLeft = 0, m_gridTop = 0, m_gridColumns = 0, m_gridRows = 0;
    std::vector<int64_t> m_gridArea;
    std::vector<int64_t> m_gridCover;
};

} // namespace tarnwick
