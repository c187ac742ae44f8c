// CMapLabel: one placed text on the map: the name of a vector feature (its box
// comes with the data) or of a user feature (its box comes from placement).
#pragma once

#include "foundation/StringX.h"
#include "geodata/geometry/RotatedRect.h"

#include <cstdint>

class CMapLabel {
public:
    // A vector-feature label; alpha 0..255.
    CMapLabel(const CStringX& text, const CStringX& fontFamily, const CRotatedRect& rect, int32_t colour, int alpha,
              bool bold, bool italic, int halo, const CStringX& sourceKey = CStringX());
    // An opaque vector-feature label.
    CMapLabel(const CStringX& text, const CStringX& fontFamily, const CRotatedRect& rect, int32_t colour, bool bold,
              bool italic, int halo, const CStringX& sourceKey = CStringX());
    // A user-feature label, drawn at alpha 255 - a.
    CMapLabel(const CStringX& text, const CStringX& fontFamily, const CRotatedRect& rect, int32_t colour, bool bold,
              bool italic, int halo, uint32_t userFeatureId, int a);

    const CStringX& GetText() const { return m_sText; }
    const CStringX& GetSourceKey() const { return m_sSourceKey; }
    int GetAlign() const { return m_nAlign; }
    void SetAlign(int align) { m_nAlign = align; }
    int32_t GetColour() const { return m_crColour; }
    const CRotatedRect& GetRect() const { return m_rc; }
    const CStringX& GetFontFamily() const { return m_sFontFamily; }
    bool IsBold() const { return m_bBold != 0; }
    bool IsItalic() const { return m_bItalic != 0; }
    uint32_t GetUserFeatureId() const { return m_nUserFeatureId; }
    double GetLength() const { return m_dLength; }
    double GetHeight() const { return m_dHeight; }
    int GetHalo() const { return m_nHalo; }
    int GetAlpha() const { return m_nAlpha; }
    int32_t GetTag() const { return m_nTag; }
    void SetTag(int32_t tag) { m_nTag = tag; }

    // The kinds a label list counts: made by a neighbouring segment (a source
    // key), a user feature's (an id), else the segment's own.
    bool IsContinued() const { return !m_sSourceKey.empty(); }
    bool IsUserLabel() const { return !IsContinued() && m_nUserFeatureId != 0; }
    bool IsOwn() const { return !IsContinued() && m_nUserFeatureId == 0; }

private:
    CStringX m_sText;
    CStringX m_sSourceKey;
    int32_t m_nAlign = 0;
    int32_t m_crColour = 0;
    CRotatedRect m_rc;
    CStringX m_sFontFamily;
    uint8_t m_bBold = 0;
    uint8_t m_bItalic = 0;
    uint32_t m_nUserFeatureId = 0;
    double m_dLength = 0;
    double m_dHeight = 0;
    int32_t m_nHalo = 0;
    int32_t m_nAlpha = 255;
    int32_t m_nTag = 0;
};
