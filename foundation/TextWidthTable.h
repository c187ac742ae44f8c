// Widths of texts measured in one font, found again by the text: shaping a
// text costs far more than finding it.
#pragma once

#include <algorithm>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwick {

// Text widths by text, in one block of slots and one block of texts: a
// table build or a repaint looks up every feature's name, and a node per
// name (with its text on the heap as well) cost more in cache misses than
// the rest of the row. Texts go into the block in the order they are first
// measured, which is the order the next build asks for them.
template <class Width>
class TextWidthTable {
public:
    // The text's width, measured by measure(text) the first time it is asked
    // for; a table that holds most widths already is emptied first.
    template <class Measure>
    Width Get(std::string_view text, size_t most, Measure&& measure)
    {
        const size_t hash = std::hash<std::string_view>()(text);
        if (const Width* known = Find(text, hash))
            return *known;
        if (size() >= most)
            clear();
        const Width width = measure(text);
        Add(text, hash, width);
        return width;
    }

    const Width* Find(std::string_view text, size_t hash) const
    {
        if (m_slots.empty())
            return nullptr;
        for (size_t i = hash & m_mask;; i = (i + 1) & m_mask) {
            const Slot& slot = m_slots[i];
            if (!slot.used)
                return nullptr;
            if (slot.hash == hash && std::string_view(m_texts).substr(slot.offset, slot.length) == text)
                return &slot.width;
        }
    }

    void Add(std::string_view text, size_t hash, Width width)
    {
        // Kept at most half full, so that a search soon meets an empty slot.
        if (2 * (m_count + 1) > m_slots.size())
            Grow();
        size_t i = hash & m_mask;
        while (m_slots[i].used)
            i = (i + 1) & m_mask;
        m_slots[i] = {hash, m_texts.size(), text.size(), width, true};
        m_texts.append(text);
        ++m_count;
    }

    size_t size() const { return m_count; }
    void clear()
    {
        m_slots.clear();
        m_texts.clear();
        m_mask = 0;
        m_count = 0;
    }

private:
    struct Slot {
        size_t hash = 0;
        size_t offset = 0;
        size_t length = 0;
        Width width{};
        bool used = false;
    };

    void Grow()
    {
        std::vector<Slot> old = std::move(m_slots);
        m_slots.assign(std::max<size_t>(64, 2 * old.size()), Slot());
        m_mask = m_slots.size() - 1;
        for (const Slot& slot : old) {
            if (!slot.used)
                continue;
            size_t i = slot.hash & m_mask;
            while (m_slots[i].used)
                i = (i + 1) & m_mask;
            m_slots[i] = slot;
        }
    }

    std::vector<Slot> m_slots;
    std::string m_texts;
    size_t m_mask = 0;
    size_t m_count = 0;
};

} // namespace tarnwick
