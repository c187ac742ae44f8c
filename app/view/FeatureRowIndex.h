// The map view's index beside its "User features" table: the row of each
// feature id, the ids of the navigation routes, which features have photos,
// how many rows carry each automatic number, and the rows deleted while a
// batch is open, which leave the table together (and renumber the rest once)
// when it closes.
#pragma once

#include <cstdint>
#include <set>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace tarnwick {

class FeatureRowIndex {
public:
    void Clear();

    // The row of the id, -1 when it has none.
    int Find(uint32_t id) const;
    // What the index keeps of a feature beside its row.
    struct Facts {
        bool navRoute = false;
        // The automatic number of its short name; 0 for none.
        uint32_t number = 0;
        bool hasPhotos = false;
    };
    // The row of the id was written (added or replaced in place).
    void Store(uint32_t id, int row, const Facts& facts);
    // The id leaves the index; its row (still in the table), or -1.
    int Remove(uint32_t id);
    // Some row's short name carries the automatic number.
    bool CarriesNumber(uint32_t number) const;
    const std::set<uint32_t>& NavRoutes() const { return m_navRoutes; }
    // Whether the feature has photo paths, known without loading it.
    bool HasPhotos(uint32_t id) const;

    // Rows deleted from the table (ascending, distinct, numbered as before):
    // the later rows move down past them, in one pass.
    void RowsDeleted(const std::vector<int>& rows);
    // How often rows were renumbered since the index began.
    int GetRenumberCount() const { return m_renumberCount; }

    // While a batch is open, deleted rows wait here instead of leaving the table.
    void BeginBatch() { ++m_batchDepth; }
    // True when the outermost batch closed.
    bool EndBatch() { return m_batchDepth > 0 && --m_batchDepth == 0; }
    bool InBatch() const { return m_batchDepth > 0; }
    void Defer(int row) { m_deferred.push_back(row); }
    std::vector<int> TakeDeferred();

private:
    struct Entry {
        int row;
        uint32_t number;
    };
    void Forget(uint32_t number);

    std::unordered_map<uint32_t, Entry> m_rows;
    std::set<uint32_t> m_navRoutes;
    std::unordered_map<uint32_t, int> m_numberCounts;
    std::vector<int> m_deferred;
    std::unordered_set<uint32_t> m_withPhotos;
    int m_batchDepth = 0;
    int m_renumberCount = 0;
};

} // namespace tarnwick
