// CSelectCriteria: one condition on a table row (words in a text column, an
// equality of a cell, or a distance from a point), applied by CMemoryTable.
#pragma once

#include "foundation/StringX.h"
#include "geodata/tables/AsciiStringVector.h"
#include "geodata/geometry/GeoPoint.h"

#include <memory>

enum SelectType : int {
    Contains = 0,
    Equal = 1,
    TextEqual = 2,
    Within = 3,
    NotEqual = 4,
    WordStart = 5,
    TwoPartWordStart = 6,
};

class CSelectCriteria {
public:
    // A text value (value kind 1). Contains and WordStart split the text into
    // words; TwoPartWordStart splits the parts before and after its first comma.
    CSelectCriteria(const char* columnName, const char* text, int type);
    // An int value (value kind 3).
    CSelectCriteria(const char* columnName, int value, int type);
    // A bool value (value kind 5).
    CSelectCriteria(const char* columnName, bool value, int type);
    // Within: the row position is the middle of the four columns' values
    // (longitude from the first and third, latitude from the second and fourth).
    // The radius is in metres.
    CSelectCriteria(int firstColumn, int secondColumn, int thirdColumn, int fourthColumn,
                    CGeoPoint centre, double radius);
    CSelectCriteria(const CSelectCriteria& other);
    CSelectCriteria& operator=(const CSelectCriteria& other) = delete;
    virtual ~CSelectCriteria() = default;

    std::unique_ptr<CSelectCriteria> Clone() const { return std::make_unique<CSelectCriteria>(*this); }

    // A word of the first list (the index must be valid).
    const char* GetWord(int index) const { return m_words.GetAt(index).GetText(); }
    const CAsciiStringVector& GetWords() const { return m_words; }
    const CAsciiStringVector& GetSecondWords() const { return m_secondWords; }

    int GetColumnIndex() const { return m_columnIndex; }
    void SetColumnIndex(int index) { m_columnIndex = index; }
    const CStringX& GetColumnName() const { return m_columnName; }
    const CStringX& GetText() const { return m_text; }
    int GetTextLength() const { return m_text.GetLength(); }
    int GetIntValue() const { return m_intValue; }
    bool GetBoolValue() const { return m_boolValue; }
    int GetWithinColumn(int which) const { return m_withinColumns[which]; }
    const CGeoPoint& GetCentre() const { return m_centre; }
    double GetRadius() const { return m_radius; }
    SelectType GetType() const { return m_type; }
    int GetValueKind() const { return m_valueKind; }

    // Whether the rows matching the given criteria are certain to be among the
    // rows matching this one (used to start a search from an earlier result).
    bool IsNarrowedBy(const CSelectCriteria& other) const;

    // The word-start bits of all words (tarnwick::WordStartMask).
    uint64_t GetStartBits() const { return m_startBits; }

    // Within: whether a position (angle units of CGeoPoint) lies within the
    // radius of the centre, by the straight-line distance through the sphere.
    bool IsWithin(int64_t latitude, int64_t longitude) const;

    // Within: a row between the poles whose latitude lies further than this
    // from the centre's (in angle units) cannot be within the radius; lets a
    // search skip the distance of most rows. -1 when there is no such bound
    // (a centre beyond the poles).
    int64_t GetLatitudeReach() const { return m_latitudeReach; }

private:
    void SplitText();

    CAsciiStringVector m_words;
    CAsciiStringVector m_secondWords;
    int m_columnIndex = -1;
    CStringX m_columnName;
    CStringX m_text;
    int m_intValue = 0;
    bool m_boolValue = false;
    int m_withinColumns[4] = {-1, -1, -1, -1};
    CGeoPoint m_centre;
    double m_radius = 0.0;
    int64_t m_latitudeReach = 0;
    uint64_t m_startBits = 0;
    SelectType m_type = Contains;
    int m_valueKind = 0;
};
