// Building the query of the select-features criteria, step by step.
#include "editing/manage/FeatureSelection.h"

#include "editing/BulkFeatureValues.h"
#include "editing/manage/VisitFeaturesInBatches.h"
#include "foundation/CaseFold.h"
#include "foundation/QuillonOptions.h"
#include "geodata/coords/Projections.h"
#include "geodata/features/UserFeature.h"
#include "geodata/features/UserFeatureTypes.h"
#include "geodata/tables/MemoryTable.h"
#include "geodata/tables/Query.h"
#include "geodata/tables/SelectCriteria.h"

#include <algorithm>
#include <sstream>
#include <vector>

namespace tarnwick {
namespace {

// Refine hands back a new, narrower query; assigning it frees the one it came from.
void Narrow(std::unique_ptr<CQuery>& query, std::unique_ptr<CSelectCriteria> criteria)
{
    query = query->Refine(std::move(criteria));
}

// Blank text adds no criterion, so an empty field leaves every row.
void NarrowByText(std::unique_ptr<CQuery>& query, const char* column, const CStringX& text, int type)
{
    if (!text.empty())
        Narrow(query, std::make_unique<CSelectCriteria>(column, text.c_str(), type));
}

// Maps the path kind IsPathTypeName reports (1 or 2) to the feature type whose short-name limit
// applies; any other answer, 0 included, counts as a place.
int TypeFromName(const CStringX& name)
{
    switch (IsPathTypeName(name)) {
    case 1:
        return uftTrack;
    case 2:
        return uftNavigationRoute;
    default:
        return uftPlace;
    }
}

// Drops each row whose short name is one the program would have made itself, judged against the
// limit of the row's own type and the options' character set.
void KeepNonDefaultShortNames(CQuery& query, const CQuillonOptions& options)
{
    const CMemoryTable& table = *query.GetTable();
    std::vector<int32_t>& rows = query.Rows();
    std::erase_if(rows, [&](int32_t row) {
        const int limit = BulkGpsNameLimit(TypeFromName(table.GetString(row, "Type")), options);
        return !IsNonDefaultShortName(table.GetString(row, "Name"), table.GetString(row, "Short name"), limit,
                                      options.GPSExtendedCharSet);
    });
}

// Removes the rows whose feature the test refuses; the features are read in
// batches through one collection, and a row whose feature cannot be loaded stays.
void KeepLoadedFeatures(CQuery& query, CObjectManager* document, const std::function<bool(const CUserFeature&)>& keep)
{
    const CMemoryTable& table = *query.GetTable();
    const int idColumn = table.GetColumnIndex("Id");
    std::vector<int32_t>& rows = query.Rows();
    std::vector<uint32_t> ids;
    ids.reserve(rows.size());
    for (int32_t row : rows)
        ids.push_back(static_cast<uint32_t>(table.GetInt(row, idColumn)));
    // One flag per row position, filled during the visit, since the rows must stay in place while
    // the ids are visited by index.
    std::vector<char> drop(rows.size(), 0);
    VisitFeaturesInBatches(document, ids, [&](size_t i, const CUserFeature* feature) {
        if (feature && !keep(*feature))
            drop[i] = 1;
    });
    size_t at = 0;
    // The counter walks the flags in step with the rows, so it relies on the predicate being
    // applied once per row, front to back.
    std::erase_if(rows, [&](int32_t) { return drop[at++] != 0; });
}

// Whitespace splits the words; blank or all-space text yields none.
std::vector<CStringX> SplitWords(const CStringX& text)
{
    std::vector<CStringX> words;
    std::istringstream in(text);
    std::string word;
    while (in >> word)
        words.emplace_back(word);
    return words;
}

// The words are folded already; the description folds the same way.
bool DescriptionHasWords(const CUserFeature& feature, const std::vector<CStringX>& words)
{
    const CStringX description(FoldUtf8(feature.GetDescription()));
    // An empty description never matches; with no words, any non-empty description does, since
    // all_of over nothing holds.
    if (description.empty())
        return false;
    return std::all_of(words.begin(), words.end(),
                       [&](const CStringX& word) { return description.FindWord(word.c_str()) >= 0; });
}

bool HasFlyParameters(const CUserFeature& feature)
{
    // Any one of pitch angle, speed or clearance other than 0 counts as set.
    return feature.GetFlyPitchAngle() != 0 || feature.GetFlySpeed() != 0 || feature.GetFlyClearance() != 0;
}

// The columns that make two rows twins: the same name, ignoring case, less
// than 50 units apart in "East" and in "North". Longitudes either side of
// the date line differ by more than a 32-bit difference holds: every
// difference is taken in 64 bits.
class TwinColumns {
public:
    explicit TwinColumns(const CMemoryTable& table)
        : m_table(table), m_east(table.GetColumnIndex("East")), m_north(table.GetColumnIndex("North")),
          m_name(table.GetColumnIndex("Name"))
    {
    }
    // A missing column gives a negative index; the duplicates step then leaves the query as it is.
    bool IsValid() const { return m_east >= 0 && m_north >= 0 && m_name >= 0; }
    // The East test alone is the stop of the backward scan in KeepDuplicateRows, where rows are
    // sorted by East.
    bool NearInEast(int a, int b) const { return Apart(a, b, m_east) < 50; }
    bool AreTwins(int a, int b) const
    {
        return NearInEast(a, b) && Apart(a, b, m_north) < 50 &&
               EqualsNoCase(m_table.GetStringCell(a, m_name), m_table.GetStringCell(b, m_name));
    }

private:
    int64_t Apart(int a, int b, int column) const
    {
        return AbsDifference64(m_table.GetInt(a, column), m_table.GetInt(b, column));
    }

    const CMemoryTable& m_table;
    int m_east;
    int m_north;
    int m_name;
};

} // namespace

bool IsNonDefaultShortName(const CStringX& name, const CStringX& shortName, int limit, bool extendedCharSet)
{
    const int length = shortName.GetLength();
    // With limit 6 and a 4-character name: a short name equal to MakeGpsName's result, or exactly
    // 6 long, is default; one of 4 or 5 characters is default too; one of 3, or longer than 6, is
    // non-default.
    if (shortName == CUserFeature::MakeGpsName(name, limit, extendedCharSet) || length == limit)
        return false;
    return !(length < limit && length >= name.GetLength());
}

void KeepDuplicateRows(CQuery& query)
{
    // Sorted ascending by East, so every twin of a row lies just before it, within 50 East units.
    query.SortByName("East", 1);
    const TwinColumns twins(*query.GetTable());
    if (!twins.IsValid())
        return;
    std::vector<int32_t>& rows = query.Rows();
    // Walks from the end: a row kept here is the last of its twin set, and its twins before it are
    // erased.
    for (int i = static_cast<int>(rows.size()) - 1; i >= 0; --i) {
        const int32_t row = rows[static_cast<size_t>(i)];
        bool twin = false;
        for (int j = i - 1; j >= 0; --j) {
            const int32_t other = rows[static_cast<size_t>(j)];
            // Once a row lies 50 or more East units back, every row before it lies farther still.
            if (!twins.NearInEast(other, row))
                break;
            if (twins.AreTwins(other, row)) {
                // Erasing below i shifts the current row down by one, hence the decrement.
                rows.erase(rows.begin() + j);
                --i;
                twin = true;
            }
        }
        // A row that found no twin before it is dropped; one that was a twin of a later row was
        // already erased there.
        if (!twin)
            rows.erase(rows.begin() + i);
    }
}

namespace {

// Every step but the duplicates, in the order of the criteria, on the rows given.
std::unique_ptr<CQuery> KeepRowsMeeting(const FeatureCriteria& criteria, const FeatureSelectionContext& context,
                                        std::unique_ptr<CQuery> query)
{
    // Table criteria run first and the steps that load features (description, fly values) last, so
    // only rows still left get loaded.
    if (criteria.onlyPresentationPoints)
        Narrow(query, std::make_unique<CSelectCriteria>("PresentPoint", true, Equal));
    NarrowByText(query, "Name", criteria.name, Contains);
    NarrowByText(query, "Group 1", criteria.group1, Contains);
    NarrowByText(query, "Group 2", criteria.group2, Contains);
    NarrowByText(query, "Type", criteria.type, TextEqual);
    if (criteria.colourIndex >= 0)
        Narrow(query, std::make_unique<CSelectCriteria>("GPSColor", criteria.colourIndex, Equal));
    // A symbol narrows to that GPSSymbol value and then drops every Track, Route and Navigation
    // route row.
    if (!criteria.symbol.empty()) {
        Narrow(query, std::make_unique<CSelectCriteria>("GPSSymbol", criteria.symbol.ToInt(), Equal));
        // A symbol belongs to points only.
        for (const char* pathType : {"Track", "Route", "Navigation route"})
            Narrow(query, std::make_unique<CSelectCriteria>("Type", pathType, NotEqual));
    }
    // The range step runs whenever the context carries one, with the proximity text read as whole
    // km.
    if (context.selectInRange)
        context.selectInRange(*query, context.reference, criteria.proximity.ToInt());
    // "Only hidden" wins over "include hidden"; with neither, only rows shown on screen remain.
    if (criteria.onlyHidden)
        Narrow(query, std::make_unique<CSelectCriteria>("HideOnScreen", true, Equal));
    else if (!criteria.includeHidden)
        Narrow(query, std::make_unique<CSelectCriteria>("HideOnScreen", false, Equal));
    if (criteria.onlyGpsProximity)
        Narrow(query, std::make_unique<CSelectCriteria>("GPSProximity", 0, NotEqual));
    // Without options the short-name criterion is passed over.
    if (criteria.nonDefaultShortName && context.options)
        KeepNonDefaultShortNames(*query, *context.options);
    if (!criteria.description.empty()) {
        // Criterion and descriptions are folded alike, so both sides compare in the same folded
        // form.
        const std::vector<CStringX> words = SplitWords(CStringX(FoldUtf8(criteria.description)));
        KeepLoadedFeatures(*query, context.document,
                           [&](const CUserFeature& feature) { return DescriptionHasWords(feature, words); });
    }
    if (criteria.flyParametersSet)
        KeepLoadedFeatures(*query, context.document, HasFlyParameters);
    return query;
}

} // namespace

std::unique_ptr<CQuery> SelectFeatureRows(const FeatureCriteria& criteria, const FeatureSelectionContext& context)
{
    // Starts from a copy of all rows, so the table's own all-rows query stays whole; the context's
    // table must be set.
    std::unique_ptr<CQuery> query = KeepRowsMeeting(criteria, context, context.table->GetAllRows()->Clone());
    // The duplicates step comes last, on the rows that met everything else.
    if (criteria.duplicatesOnly)
        KeepDuplicateRows(*query);
    return query;
}

FeatureRowTest MakeFeatureRowTest(const FeatureCriteria& criteria, const FeatureSelectionContext& context)
{
    // Copies of criteria and context are captured, so the test outlives the dialog that built
    // them.
    return [criteria, context](int row) {
        // A null table or a row outside the table fails.
        if (!context.table || row < 0 || row >= context.table->GetRowCount())
            return false;
        // The row goes through the same steps, with its twins when they count.
        auto rows = std::make_unique<CQuery>(context.table);
        // The row goes in first; the check below expects it still first after the steps.
        rows->Rows().push_back(row);
        if (criteria.duplicatesOnly) {
            const TwinColumns twins(*context.table);
            for (int other = 0; twins.IsValid() && other < context.table->GetRowCount(); ++other)
                if (other != row && twins.AreTwins(other, row))
                    rows->Rows().push_back(other);
        }
        rows = KeepRowsMeeting(criteria, context, std::move(rows));
        const bool kept = rows->GetCount() > 0 && rows->GetRow(0) == row;
        // With "Duplicates only" at least one twin must have come through beside the row.
        return kept && (!criteria.duplicatesOnly || rows->GetCount() > 1);
    };
}

} // namespace tarnwick
