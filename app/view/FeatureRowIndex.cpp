/*
 * Keeps each feature id's table row and automatic number, with separate sets for navigation routes
 * and photo holders and a count of rows per number. Store and Remove keep all of these in step.
 * RowsDeleted shifts the surviving rows down after deletions. TakeDeferred hands batched deletions
 * over in the ascending, distinct form that RowsDeleted expects.
 */
#include "app/view/FeatureRowIndex.h"

#include <algorithm>

namespace tarnwick {

void FeatureRowIndex::Clear()
{
    m_rows.clear();
    m_navRoutes.clear();
    m_numberCounts.clear();
    m_deferred.clear();
    m_withPhotos.clear();
}

int FeatureRowIndex::Find(uint32_t id) const
{
    const auto found = m_rows.find(id);
    return found == m_rows.end() ? -1 : found->second.row;
}

void FeatureRowIndex::Store(uint32_t id, int row, const Facts& facts)
{
    // A replaced id first gives back its old number's count, so storing the same facts twice
    // leaves every count unchanged.
    auto [entry, added] = m_rows.try_emplace(id, Entry{row, 0});
    if (!added)
        Forget(entry->second.number);
    entry->second = {row, facts.number};
    if (facts.number != 0)
        ++m_numberCounts[facts.number];
    if (facts.hasPhotos)
        m_withPhotos.insert(id);
    else
        m_withPhotos.erase(id);
    if (facts.navRoute)
        m_navRoutes.insert(id);
    else
        m_navRoutes.erase(id);
}

int FeatureRowIndex::Remove(uint32_t id)
{
    const auto found = m_rows.find(id);
    if (found == m_rows.end())
        return -1;
    const int row = found->second.row;
    Forget(found->second.number);
    m_rows.erase(found);
    m_navRoutes.erase(id);
    m_withPhotos.erase(id);
    return row;
}

void FeatureRowIndex::Forget(uint32_t number)
{
    const auto count = m_numberCounts.find(number);
    // A count that reaches zero drops its key, so CarriesNumber only has to look up the key.
    // Number 0 is never counted, so Forget(0) finds nothing and does nothing.
    if (count != m_numberCounts.end() && --count->second <= 0)
        m_numberCounts.erase(count);
}

bool FeatureRowIndex::HasPhotos(uint32_t id) const
{
    // A set of its own, not a flag beside each row: few features have photos,
    // and a question for each of 100,000 selected rows stays in the cache.
    return m_withPhotos.count(id) > 0;
}

bool FeatureRowIndex::CarriesNumber(uint32_t number) const
{
    return number != 0 && m_numberCounts.count(number) > 0;
}

void FeatureRowIndex::RowsDeleted(const std::vector<int>& rows)
{
    if (rows.empty())
        return;
    ++m_renumberCount;
    for (auto& [id, entry] : m_rows) {
        if (entry.row < rows.front())
            continue;
        // lower_bound counts the deleted rows below this one. Example: with rows {2, 5} deleted,
        // row 7 drops by 2 to 5, row 4 drops by 1 to 3, and row 1 is skipped by the test above.
        entry.row -= static_cast<int>(std::lower_bound(rows.begin(), rows.end(), entry.row) - rows.begin());
    }
}

std::vector<int> FeatureRowIndex::TakeDeferred()
{
    std::vector<int> rows;
    // The swap leaves m_deferred empty for the next batch.
    rows.swap(m_deferred);
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

} // namespace tarnwick
