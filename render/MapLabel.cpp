/*
 * Holds one placed label's text, font, box, colour, alpha, halo and source key or user-feature id.
 * All three constructors end in the first, and length and height are copied from the box when the
 * label is built.
 */
#include "render/MapLabel.h"

CMapLabel::CMapLabel(const CStringX& text, const CStringX& fontFamily, const CRotatedRect& rect, int32_t colour,
                     int alpha, bool bold, bool italic, int halo, const CStringX& sourceKey)
    : m_sText(text), m_sSourceKey(sourceKey), m_crColour(colour), m_rc(rect), m_sFontFamily(fontFamily),
      m_bBold(bold ? 1 : 0), m_bItalic(italic ? 1 : 0), m_dLength(rect.GetLength()), m_dHeight(rect.GetHeight()),
      m_nHalo(halo), m_nAlpha(alpha)
{
}

CMapLabel::CMapLabel(const CStringX& text, const CStringX& fontFamily, const CRotatedRect& rect, int32_t colour,
                     bool bold, bool italic, int halo, const CStringX& sourceKey)
    : CMapLabel(text, fontFamily, rect, colour, 255, bold, italic, halo, sourceKey)
{
}

// The source key stays empty, so the label counts as a user label when the id is not zero and as
// the segment's own when it is. An a of 96 gives alpha 159.
CMapLabel::CMapLabel(const CStringX& text, const CStringX& fontFamily, const CRotatedRect& rect, int32_t colour,
                     bool bold, bool italic, int halo, uint32_t userFeatureId, int a)
    : CMapLabel(text, fontFamily, rect, colour, 255 - a, bold, italic, halo)
{
    m_nUserFeatureId = userFeatureId;
}
