// CUndoStack: the undo or the redo steps of the map view, the newest last. It
// owns its steps; there is no limit on their number.
#pragma once

#include "editing/UndoItem.h"

#include <cstddef>
#include <memory>
#include <vector>

class CUndoStack {
public:
    CUndoStack() = default;
    ~CUndoStack();
    CUndoStack(const CUndoStack&) = delete;
    CUndoStack& operator=(const CUndoStack&) = delete;

    // Returns the step, which the stack owns now.
    CUndoItem* Push(std::unique_ptr<CUndoItem> item);
    // The newest step, handed to the caller; null when empty.
    std::unique_ptr<CUndoItem> Pop();
    CUndoItem* GetTop() const { return m_items.empty() ? nullptr : m_items.back().get(); }
    CUndoItem* GetAt(int index) const { return m_items[static_cast<size_t>(index)].get(); }
    int GetCount() const { return static_cast<int>(m_items.size()); }
    bool IsEmpty() const { return m_items.empty(); }
    // Deletes every step.
    void Clear();
    // Every step, oldest first, handed to the caller; the stack is empty afterwards.
    std::vector<std::unique_ptr<CUndoItem>> TakeAll();
    // Deletes the steps above the first count.
    void Truncate(int count);
    // Deletes the step when the stack holds it; false when it does not.
    bool Remove(const CUndoItem* item);

    // Bytes held by the steps' copies (CUndoItem::GetHeldBytes summed).
    size_t GetHeldBytes() const;

private:
    std::vector<std::unique_ptr<CUndoItem>> m_items;
};
