// CDigitalMapFeature: one vector map feature (a road piece, river, contour,
// area, name or symbol): code, identifier, attributes and parts, read from a
// segment body record of version 0, 1 or 2.
#pragma once

#include "foundation/ByteStream.h"
#include "foundation/StringX.h"
#include "geodata/geometry/Geometry.h"
#include "geodata/geometry/MapRect.h"
#include "geodata/vector/DigitalMapAttribute.h"
#include "geodata/vector/DigitalMapPart.h"

#include <QColor>

#include <cstdint>
#include <vector>

class QBrush;
class QPainter;
class QPen;

namespace tarnwick {
class ElementPath;
}

class CDigitalMapFeature {
public:
    CDigitalMapFeature() = default;
    virtual ~CDigitalMapFeature() = default;
    CDigitalMapFeature(const CDigitalMapFeature&) = delete;
    CDigitalMapFeature& operator=(const CDigitalMapFeature&) = delete;
    // Features read from a body come from its arena (FeatureArena).
    static void* operator new(size_t bytes);
    static void operator delete(void* memory) noexcept;

    // Members a hit test reads come first, so that scans over many features
    // touch one cache line each.

    // Identifier shared by the pieces of one map object across segments
    // (versions 1 and 2; 0 in version 0).
    int32_t m_nId = 0;
    uint16_t m_nCode = 0;
    // Second value of versions 0 and 2: contours hold their height in metres.
    int16_t m_nHeight = 0;
    // Version 1 only.
    uint8_t m_bHitTestable = 0;
    uint8_t m_bCollectable = 0;
    // Bounds of all points, grid kind 0.
    CMapRect m_rcBounds;
    std::vector<CDigitalMapPart> m_pParts;
    // Next feature of the same code in the same segment; set by the segment.
    CDigitalMapFeature* m_pNextOfCode = nullptr;
    std::vector<CDigitalMapAttribute> m_pAttributes;
    // Version 1 only.
    CStringX m_sLabel;
    // Memory estimate for the segment cache: 88 + 32 per part + 8 per point.
    double m_dSize = 88.0;

    int32_t GetPartCount() const { return static_cast<int32_t>(m_pParts.size()); }
    int32_t GetAttributeCount() const { return static_cast<int32_t>(m_pAttributes.size()); }

    // Reads one record of the given version from the stream's position into
    // this freshly made feature. Reads never pass the end of the data; false
    // (and an empty feature) when the record is not whole or is malformed.
    bool Read(CByteStream& stream, int version);
    // As Read, with the number of points the caller still allows (lowered by
    // the points read); a reason for the failure when there is one, else null.
    const char* ReadRecord(CByteStream& stream, int version, int64_t& pointBudget);

    // Text of the name attribute (1123), or null.
    const char* GetName() const;
    // Text of the first attribute of the key, or null.
    const char* GetText(int key) const;
    // Text of the key, or of the alternate key (of the series that number
    // their keys from 10000) when the key is absent.
    const char* GetText(int key, int alternate) const;
    // Whether a text equals the value (never for no text).
    static bool TextIs(const char* text, const char* value);
    // Value of the first attribute of the key, or 0.
    double GetNumber(int key) const;
    // Whether a hit-testable feature holds the ground point: inside its
    // bounds (west and north sides included), inside part 0, in no hole.
    bool HitTest(const CGroundPoint& point) const
    {
        if (!m_bHitTestable || point.east < m_rcBounds.left || point.east >= m_rcBounds.right ||
            point.north <= m_rcBounds.bottom || point.north > m_rcBounds.top)
            return false;
        return InsideRings(point);
    }
    bool IsLabelCode() const { return IsLabelCode(m_nCode); }
    static bool IsLabelCode(int code);

    // The minimum bytes a record of the version takes (no attributes, no parts).
    static int32_t MinimumRecordSize(int version);

    // Drawing. The painter's world transform maps ground metres to pixels,
    // north up, so widths, radii, dashes and font sizes are in ground units.
    // The style variant comes from the draw order; the zoom class (the
    // segment's detail level) runs from 0, zoomed furthest out, to 4, and
    // takes sizes as written at 2. Rules that need the first point skip a
    // feature without one.

    // Sizes by zoom class; a class outside 0..4 returns a unchanged. Results
    // saturate at the int32 range.
    static int ScaleWidth(int zoom, int a);
    static int ScaleLength(int zoom, int a);
    static int ScaleRadius(int zoom, int a);
    static double ScalePattern(int zoom, double a);

    // Every part as a polygon, winding fill.
    void FillParts(QPainter& painter, const QBrush& brush) const;
    // Part 0 less the other parts (its holes).
    void FillWithHoles(QPainter& painter, const QBrush& brush) const;
    // Every part as an open polyline, with round joins.
    void DrawOutline(QPainter& painter, QPen pen) const;
    // Each part of two or more points as a new figure of lines, or a closed ring.
    void AddLinesToPath(tarnwick::ElementPath& path) const;
    void AddRingsToPath(tarnwick::ElementPath& path) const;
    // Strokes the path, dashed (lengths in ground units) when gap > 0.
    static void StrokePath(QPainter& painter, const tarnwick::ElementPath& path, QColor colour, double width,
                           double gap, double dash);
    static void FillPath(QPainter& painter, const tarnwick::ElementPath& path, QColor colour);
    // Fills with the tile of the index, anchored at the first point and scaled.
    void FillPattern(int index, QPainter& painter, double scale) const;
    // Lines of text (split at TABs) laid along part 0: its first point starts
    // the baseline, its second gives the direction and length, its last lies
    // one block height from the first.
    void DrawBaselineText(QPainter& painter, const char* text, QColor colour, bool italic, double haloWidth,
                          bool centred, bool darkHalo) const;
    // The feature in the style of its code and the variant.
    void DrawByCode(QPainter& painter, int variant, int zoom) const;

    // Batches: adds the feature's geometry to the path when its code and the
    // variant call for it; false only for an area of the batched area codes
    // that has not exactly one part (nothing is added: it is drawn with its
    // holes on its own).
    bool AddToPathIfMatches(tarnwick::ElementPath& path, int variant, int zoom) const;
    // What AddToPathIfMatches returns, whatever the variant.
    bool JoinsBatches() const;
    // Fills and strokes a finished batch of the code in its style.
    static void StylePathByCode(QPainter& painter, const tarnwick::ElementPath& path, int code, int variant,
                                int zoom);

    // Drops the pattern tiles; the application calls it first at exit.
    static void ReleasePatternCache();

private:
    bool InsideRings(const CGroundPoint& point) const;
    void Reset();
    const CDigitalMapAttribute* FindAttribute(int key) const;
};
