/*
 * Owns one tile's labels in the order they were added and keeps one counter per kind in step with
 * every add and removal. It mirrors each change into the shared label index while one is attached.
 * DetachIndex lets the destructor skip the per-label index removal.
 */
#include "render/MapLabelList.h"

#include "render/LabelIndex.h"

CMapLabelList::CMapLabelList(tarnwick::CLabelIndex* index) : m_index(index) {}

CMapLabelList::~CMapLabelList()
{
    if (m_index)
        for (const auto& label : m_Labels)
            m_index->RemoveLabel(label.get());
}

int32_t& CMapLabelList::CountOf(const CMapLabel& label)
{
    // Continued is tested first, so a label that is both continued and a user label counts as
    // continued. RemoveUserLabels decrements through this same choice, so the counters stay
    // balanced.
    return label.IsContinued() ? m_nContinued : label.IsUserLabel() ? m_nUser : m_nOwn;
}

CMapLabel* CMapLabelList::Add(std::unique_ptr<CMapLabel> label)
{
    CMapLabel* added = label.get();
    ++CountOf(*added);
    m_Labels.push_back(std::move(label));
    if (m_index)
        m_index->InsertLabel(added);
    return added;
}

int CMapLabelList::RemoveUserLabels(const std::function<bool(const CMapLabel&)>& pick)
{
    int removed = 0;
    auto kept = m_Labels.begin();
    for (auto it = m_Labels.begin(); it != m_Labels.end(); ++it) {
        CMapLabel& label = **it;
        if (label.IsUserLabel() && pick(label)) {
            --CountOf(label);
            if (m_index)
                m_index->RemoveLabel(&label);
            it->reset();
            ++removed;
        } else {
            if (kept != it)
                *kept = std::move(*it);
            ++kept;
        }
    }
    m_Labels.erase(kept, m_Labels.end());
    return removed;
}
