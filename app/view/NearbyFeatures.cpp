// Collecting the user features near a place.
#include "app/view/NearbyFeatures.h"

#include "foundation/DatabaseObjectCollection.h"
#include "geodata/features/UserFeature.h"
#include "geodata/tables/MemoryTable.h"
#include "geodata/tables/Query.h"
#include "geodata/tables/SelectCriteria.h"

namespace tarnwick {

std::unique_ptr<CDatabaseObjectCollection> CollectNearbyFeatures(CMemoryTable& userFeatures,
                                                                 CObjectManager* document, const CGeoPoint& centre,
                                                                 int range, const RangeSelection& selectInRange)
{
    // The document becomes the collection's manager, which resolves the ids added below.
    auto nearby = std::make_unique<CDatabaseObjectCollection>(&CUserFeature::ClassInfo, document);
    // Hidden features first out: the range selection may load every feature it tests.
    std::unique_ptr<CQuery> shown =
        userFeatures.GetAllRows()->Refine(std::make_unique<CSelectCriteria>("HideOnScreen", false, Equal));
    // Without a range selection, every row shown on screen is kept.
    if (selectInRange)
        selectInRange(*shown, centre, range);
    int idColumn = userFeatures.GetColumnIndex("Id");
    // Only ids go into the collection, read from the "Id" column of each kept row.
    for (int i = 0; i < shown->GetCount(); ++i)
        nearby->AddId(static_cast<uint32_t>(userFeatures.GetInt(shown->GetRow(i), idColumn)));
    return nearby;
}

std::string NearbyGpsQuestion(int tracks, int navigationRoutes, int points)
{
    std::string question = "Export ";
    // A count of 0 or below adds nothing, so all zeros give "Export ?".
    const auto add = [&question](int count, const char* one, const char* several) {
        if (count == 1)
            question += std::string("1 ") + one + " ";
        else if (count > 1)
            question += std::to_string(count) + " " + several + " ";
    };
    // Counts (2, 0, 1) give "Export 2 tracks 1 point ?", the space before "?" coming from the last
    // word added.
    add(tracks, "track", "tracks");
    add(navigationRoutes, "navigation route", "navigation routes");
    add(points, "point", "points");
    return question + "?";
}

} // namespace tarnwick
