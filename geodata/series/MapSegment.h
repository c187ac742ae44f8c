// CMapSegment: one segment of a map series in memory: where its file or row
// lies, its ground bounds and the pixel size it is wanted at.
#pragma once

#include "foundation/ByteStream.h"
#include "foundation/StringX.h"

#include <cstdint>
#include <memory>

class CSourceMap;

class CMapSegment {
public:
    CMapSegment() = default;
    virtual ~CMapSegment();
    CMapSegment(const CMapSegment&) = delete;
    CMapSegment& operator=(const CMapSegment&) = delete;

    // Called once by the series right after construction, with the series,
    // the flags and the bounds already set. A width or height below 1 counts
    // as 1; the size is then doubled up to at least 64 and halved down to at
    // most 8192 pixels wide.
    void Init(int rowOffset, int columnOffset, int width, int height, bool printMode, int detailLevel);
    void SetDetailLevel(int detailLevel) { m_detailLevel = detailLevel; }

    // Keeps a copy of a segment file read ahead of the load (the name is not used).
    bool SetPackedData(const CStringX& name, const CByteStream& blob);
    // The same, taking the stream itself.
    bool SetPackedData(std::unique_ptr<CByteStream> blob);
    const CByteStream* GetPackedData() const { return m_packedData.get(); }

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
    bool IsMissing() const { return m_missing; }
    bool IsPrintMode() const { return m_printMode; }
    bool GetDrawGrid() const { return m_drawGrid; }
    bool GetDrawOverlay() const { return m_drawOverlay; }
    int GetDetailLevel() const { return m_detailLevel; }
    double GetTop() const { return m_top; }
    double GetLeft() const { return m_left; }
    double GetRight() const { return m_right; }
    double GetBottom() const { return m_bottom; }

private:
    int32_t m_width = 0;
    int32_t m_height = 0;
    int32_t m_requestedWidth = 0;
    int32_t m_requestedHeight = 0;
    bool m_missing = false;
    bool m_printMode = false;
    bool m_drawGrid = false;
    bool m_drawOverlay = false;
    CSourceMap* m_series = nullptr;
    double m_top = 0.0;
    double m_left = 0.0;
    double m_right = 0.0;
    double m_bottom = 0.0;
    std::unique_ptr<CByteStream> m_packedData;
    CStringX m_path;
    CStringX m_overlayPath;
    CStringX m_key;
    int32_t m_detailLevel = 0;
};
