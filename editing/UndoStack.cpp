/*
 * Holds undo or redo steps as unique pointers with the newest at the back, so Push and Pop work on
 * the end and GetHeldBytes sums each step's own estimate.
 */
#include "editing/UndoStack.h"

#include <algorithm>

CUndoStack::~CUndoStack() = default;

CUndoItem* CUndoStack::Push(std::unique_ptr<CUndoItem> item)
{
    // A null step is refused, and Push is the only way in, so no entry is ever null.
    if (!item)
        return nullptr;
    m_items.push_back(std::move(item));
    return m_items.back().get();
}

std::unique_ptr<CUndoItem> CUndoStack::Pop()
{
    if (m_items.empty())
        return nullptr;
    std::unique_ptr<CUndoItem> item = std::move(m_items.back());
    m_items.pop_back();
    return item;
}

void CUndoStack::Clear()
{
    m_items.clear();
}

std::vector<std::unique_ptr<CUndoItem>> CUndoStack::TakeAll()
{
    std::vector<std::unique_ptr<CUndoItem>> items;
    items.swap(m_items);
    return items;
}

void CUndoStack::Truncate(int count)
{
    // Five steps truncated to 2 keep the two oldest; a count at or above the size, or below 0,
    // changes nothing.
    if (count >= 0 && count < GetCount())
        m_items.resize(static_cast<size_t>(count));
}

bool CUndoStack::Remove(const CUndoItem* item)
{
    const auto found =
        std::find_if(m_items.begin(), m_items.end(), [item](const auto& held) { return held.get() == item; });
    if (!item || found == m_items.end())
        return false;
    m_items.erase(found);
    return true;
}

size_t CUndoStack::GetHeldBytes() const
{
    size_t bytes = 0;
    for (const auto& item : m_items)
        bytes += item->GetHeldBytes();
    return bytes;
}
