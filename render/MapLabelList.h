// CMapLabelList: the labels of one map segment (tile), in the order they were
// added, counted by kind, with the identifiers of the vector features
// labelled in it.
#pragma once

#include "foundation/IntegerHashList.h"
#include "render/MapLabel.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace tarnwick {
class CLabelIndex;
}

class CMapLabelList {
public:
    // Labels added are filed in the index too, when there is one.
    explicit CMapLabelList(tarnwick::CLabelIndex* index = nullptr);
    ~CMapLabelList();
    CMapLabelList(const CMapLabelList&) = delete;
    CMapLabelList& operator=(const CMapLabelList&) = delete;

    // Takes the label, counting it by its kind.
    CMapLabel* Add(std::unique_ptr<CMapLabel> label);
    // Deletes the user-feature labels the predicate picks; how many went.
    int RemoveUserLabels(const std::function<bool(const CMapLabel&)>& pick);
    // Stops filing in the index (which the owner is about to empty at once).
    void DetachIndex() { m_index = nullptr; }

    int GetCount() const { return m_nOwn + m_nContinued + m_nUser; }
    const CMapLabel& GetAt(int i) const { return *m_Labels.at(static_cast<size_t>(i)); }
    const std::vector<std::unique_ptr<CMapLabel>>& GetLabels() const { return m_Labels; }
    int GetOwnCount() const { return m_nOwn; }
    int GetContinuedCount() const { return m_nContinued; }
    int GetUserCount() const { return m_nUser; }

    // Identifiers of the vector features labelled here.
    CIntegerHashList& GetIds() { return m_Ids; }
    const CIntegerHashList& GetIds() const { return m_Ids; }

private:
    int32_t& CountOf(const CMapLabel& label);

    std::vector<std::unique_ptr<CMapLabel>> m_Labels;
    int32_t m_nOwn = 0;
    int32_t m_nContinued = 0;
    int32_t m_nUser = 0;
    CIntegerHashList m_Ids;
    tarnwick::CLabelIndex* m_index = nullptr;
};
