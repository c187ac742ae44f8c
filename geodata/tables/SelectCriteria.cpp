// Search conditions on table rows.
#include "geodata/tables/SelectCriteria.h"

#include <cmath>
#include <cstdlib>

namespace {

// Radians per angle unit of CGeoPoint, and the sphere radius, as the point's
// own chord distance uses them.
constexpr double kRadiansPerUnit = 1.4629180792253465e-9;
constexpr double kEarthRadius = 6378135.0;
// 90 degrees in angle units: the latitude bound below needs both latitudes
// between the poles, where their cosines are not negative.
constexpr int64_t kQuarterTurn = int64_t(1) << 30;

CStringX NameOf(const char* columnName)
{
    return columnName != nullptr ? CStringX(columnName) : CStringX();
}

} // namespace

bool CSelectCriteria::IsWithin(int64_t latitude, int64_t longitude) const
{
    if (m_latitudeReach >= 0 && std::llabs(latitude) <= kQuarterTurn &&
        std::llabs(latitude - m_centre.latitude) > m_latitudeReach)
        return false;
    CGeoPoint point(static_cast<int>(latitude), static_cast<int>(longitude), 0, 0.0);
    return point.SquaredChordTo(m_centre) <= m_radius * m_radius;
}

CSelectCriteria::CSelectCriteria(const char* columnName, const char* text, int type)
    : m_columnName(NameOf(columnName)),
      m_text(text != nullptr ? CStringX(text) : CStringX()),
      m_type(static_cast<SelectType>(type)),
      m_valueKind(1)
{
    SplitText();
}

CSelectCriteria::CSelectCriteria(const char* columnName, int value, int type)
    : m_columnName(NameOf(columnName)), m_intValue(value), m_type(static_cast<SelectType>(type)), m_valueKind(3)
{
}

CSelectCriteria::CSelectCriteria(const char* columnName, bool value, int type)
    : m_columnName(NameOf(columnName)), m_boolValue(value), m_type(static_cast<SelectType>(type)), m_valueKind(5)
{
}

CSelectCriteria::CSelectCriteria(int firstColumn, int secondColumn, int thirdColumn, int fourthColumn,
                                 CGeoPoint centre, double radius)
    : m_withinColumns{firstColumn, secondColumn, thirdColumn, fourthColumn},
      m_centre(centre),
      m_radius(radius),
      m_type(Within)
{
    // The chord of two points between the poles is at least 2R sin(dLat / 2);
    // beyond the latitude difference where that exceeds the radius no such row
    // can match. The margin
    // keeps rows exactly at the radius for the exact test.
    double reach = std::fabs(radius);
    if (std::isfinite(reach) && reach < 2 * kEarthRadius && std::llabs(int64_t(centre.latitude)) <= kQuarterTurn) {
        double angle = 2 * std::asin(reach / (2 * kEarthRadius)) / kRadiansPerUnit;
        m_latitudeReach = static_cast<int64_t>(std::ceil(angle * (1 + 1e-9))) + 2;
    } else {
        m_latitudeReach = -1;
    }
}

CSelectCriteria::CSelectCriteria(const CSelectCriteria& other)
    : m_words(other.m_words),
      m_secondWords(other.m_secondWords),
      m_columnIndex(other.m_columnIndex),
      m_columnName(other.m_columnName),
      m_text(other.m_text),
      m_intValue(other.m_intValue),
      m_boolValue(other.m_boolValue),
      m_withinColumns{other.m_withinColumns[0], other.m_withinColumns[1], other.m_withinColumns[2],
                      other.m_withinColumns[3]},
      m_centre(other.m_centre),
      m_radius(other.m_radius),
      m_latitudeReach(other.m_latitudeReach),
      m_startBits(other.m_startBits),
      m_type(other.m_type),
      m_valueKind(other.m_valueKind)
{
}

void CSelectCriteria::SplitText()
{
    if (m_type == Contains || m_type == WordStart) {
        m_words.SplitWords(m_text);
    } else if (m_type == TwoPartWordStart) {
        int comma = m_text.Find(',');
        if (comma < 0) {
            m_words.SplitWords(m_text);
        } else {
            m_words.SplitWords(tarnwick::TrimSpaces(std::string_view(m_text).substr(0, static_cast<size_t>(comma))));
            m_secondWords.SplitWords(
                tarnwick::TrimSpaces(std::string_view(m_text).substr(static_cast<size_t>(comma) + 1)));
        }
    }
    for (const CAsciiStringVector* list : {&m_words, &m_secondWords}) {
        for (int i = 0; i < list->GetCount(); ++i)
            m_startBits |= list->GetAt(i).GetStartBits();
    }
}

bool CSelectCriteria::IsNarrowedBy(const CSelectCriteria& other) const
{
    // A longer text that begins with this one only adds words or lengthens the
    // last word, so for the word kinds each of its rows is also one of ours.
    // Any other pairing (another kind, or equalities that a longer text does
    // not narrow) may hold rows we never had.
    if (m_type != other.m_type || m_valueKind != 1 || other.m_valueKind != 1)
        return false;
    if (m_type != Contains && m_type != WordStart && m_type != TwoPartWordStart)
        return false;
    if (m_columnName.Compare(other.m_columnName) != 0)
        return false;
    if (m_text.GetLength() > other.m_text.GetLength())
        return false;
    return tarnwick::EqualsNoCase(m_text, std::string_view(other.m_text).substr(0, m_text.size()));
}
