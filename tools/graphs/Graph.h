// CGraph: a line graph of one or more series against labelled axes, with a
// legend: built from tracks' points, drawn on any painter and hit-tested in
// the pixels of its last drawing.
#pragma once

#include "foundation/StringX.h"
#include "tools/graphs/Series.h"

#include <QRect>
#include <memory>
#include <vector>

class CGeoPath;
class CQuillonOptions;
class QPainter;

class CGraph {
public:
    // Series are built from a track's points thinned to this spacing (metres).
    static constexpr double kSeriesSpacing = 80;

    CGraph();
    virtual ~CGraph();

    // Makes an empty range one unit wide first, then appends an empty series.
    CSeries* AddSeries(const CStringX& name, int32_t colour, int32_t key);
    // Fills the series with the profile of the type from the track's points,
    // thinned to 80 m, in the units of the options.
    static void BuildSeries(const CGeoPath& path, CSeries& series, int type, const CQuillonOptions& options);
    // The same from points already thinned to 80 m, so that one thinning can
    // serve every graph of a track.
    static void BuildSeriesFromThinned(const CGeoPath& thinned, CSeries& series, int type,
                                       const CQuillonOptions& options);
    // Paints the whole graph into the rectangle and keeps its layout.
    void Draw(QPainter& painter, const QRect& rect);
    // Whether a point of some series lies within 15 pixels of (x, y) in the
    // last drawing's pixels, and which: its series and index.
    bool FindNearestPoint(int x, int y, CSeries** series = nullptr, int* index = nullptr) const;
    bool GetNearestPointInfo(int x, int y, CSeries** series, CGeoPoint* point) const;
    CSeries* FindSeries(int32_t key) const;
    const std::vector<std::unique_ptr<CSeries>>& GetSeries() const { return m_Series; }
    // A series point's pixel in the last drawing.
    QPoint MapPoint(const CGraphPoint& point) const;

    CStringX m_strTitle;
    CStringX m_strXTitle;
    CStringX m_strYTitle;
    std::vector<CStringX> m_XLabels;
    std::vector<CStringX> m_YLabels;
    int32_t m_nXMinorTicks = 0;
    int32_t m_nYMinorTicks = 0;
    double m_dXMin = 0;
    double m_dXMax = 1.0;
    double m_dXStep = 0;
    double m_dYMin = 0;
    double m_dYMax = 1.0;
    double m_dYStep = 0;
    int32_t m_nTitleFontHeight = 30;
    int32_t m_nLabelFontHeight = 20;
    CStringX m_strFontFace;

    // The layout of the last Draw.
    QRect m_rcDraw;
    int32_t m_nPlotLeft = 0;
    int32_t m_nPlotRight = 0;
    int32_t m_nPlotTop = 0;
    int32_t m_nPlotBottom = 0;

private:
    int GetMaxYLabelWidth(QPainter& painter) const;
    // The x axis along the plot's bottom, or the y axis along its left edge.
    void DrawAxis(QPainter& painter, bool vertical);
    void DrawSeries(QPainter& painter);
    void DrawTitles(QPainter& painter);
    // Squared pixel distance from (x, y) to the series' polyline and the
    // index of the point ending the nearest part.
    int64_t SquaredDistanceToSeries(const CSeries& series, int x, int y, int* index) const;

    std::vector<std::unique_ptr<CSeries>> m_Series;
};
