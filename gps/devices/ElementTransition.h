// The state tables of the description readers: which state an element opens
// inside the state of the element that holds it.
#pragma once

#include <cstring>
#include <span>

namespace tarnwick {

struct ElementTransition {
    int from;
    const char* element;
    int to;
};

// The state the element named opens inside parent, or otherwise when the
// table has no such element there.
inline int NextElementState(std::span<const ElementTransition> table, int parent, const char* name, int otherwise)
{
    for (const ElementTransition& transition : table)
        if (transition.from == parent && std::strcmp(name, transition.element) == 0)
            return transition.to;
    return otherwise;
}

} // namespace tarnwick
