// The criteria of the select-features dialog and the query they build over the
// "User features" table: names, groups, type, colour, symbol, distance,
// hidden, proximity, short names, descriptions, fly values and duplicates,
// and the same judgement of one row for a list that follows the table.
#pragma once

#include "foundation/StringX.h"
#include "geodata/geometry/GeoPoint.h"

#include <functional>
#include <memory>

class CMemoryTable;
class CObjectManager;
class CQuery;
class CQuillonOptions;

namespace tarnwick {

// Keeps in the query only the rows whose feature lies within the range (km)
// of the centre: the view's range selection.
using RangeSelection = std::function<void(CQuery& query, const CGeoPoint& centre, int range)>;

struct FeatureCriteria {
    CStringX group1;
    CStringX group2;
    CStringX name;
    CStringX type;
    // Blank or decimal digits (km).
    CStringX proximity;
    bool includeHidden = false;
    bool onlyHidden = false;
    bool nonDefaultShortName = false;
    CStringX colourText;
    // 0..16, or -1 for any colour.
    int colourIndex = -1;
    // A Garmin symbol code in decimal, or blank for any symbol.
    CStringX symbol;
    bool onlyGpsProximity = false;
    CStringX description;
    bool flyParametersSet = false;
    bool duplicatesOnly = false;
    bool onlyPresentationPoints = false;
};

// What the criteria are applied with: the table, the document that loads a
// row's feature by its "Id", the options (short-name limits) and the view's
// range selection around the reference position.
struct FeatureSelectionContext {
    CMemoryTable* table = nullptr;
    CObjectManager* document = nullptr;
    const CQuillonOptions* options = nullptr;
    RangeSelection selectInRange;
    CGeoPoint reference;
};

// A new, unregistered query over the table holding the rows that meet every
// criterion, in table order (or "East" order after the duplicates step).
std::unique_ptr<CQuery> SelectFeatureRows(const FeatureCriteria& criteria, const FeatureSelectionContext& context);

// Whether one row of the table meets every criterion, as the selection would
// have kept it: the live test of a list of selected rows, by which a row
// stored later joins or leaves the list. With "Duplicates only" a row is
// kept while a twin of it meets the other criteria too. The test keeps a
// copy of the context and uses it when called.
using FeatureRowTest = std::function<bool(int row)>;
FeatureRowTest MakeFeatureRowTest(const FeatureCriteria& criteria, const FeatureSelectionContext& context);

// The duplicates step alone: one row (the last in "East" order) for each set
// of rows of the same name, ignoring case, less than 50 units apart in "East"
// and "North"; no row for a feature without such a twin. Sorts the query by "East".
void KeepDuplicateRows(CQuery& query);

// Whether a short name differs from the name the program would make and is
// not simply the name cut to the limit.
bool IsNonDefaultShortName(const CStringX& name, const CStringX& shortName, int limit, bool extendedCharSet);

} // namespace tarnwick
