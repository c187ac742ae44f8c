// The state tables of the XML readers (exchange files and unit description
// files): which state an element opens inside the state of the element that
// holds it.
#pragma once

#include <optional>
#include <span>
#include <string_view>

namespace tarnwick {

// An element of a name, opened inside one of state from, is of state to.
struct ElementTransition {
    int from;
    const char* element;
    int to;
};

// The state a reader's table gives an element inside one of state top; none
// when the table has no row for it.
inline std::optional<int> FindTransition(std::span<const ElementTransition> table, int top, std::string_view element)
{
    for (const ElementTransition& transition : table)
        if (transition.from == top && element == transition.element)
            return transition.to;
    return std::nullopt;
}

} // namespace tarnwick
