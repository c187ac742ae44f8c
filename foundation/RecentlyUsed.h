// A short list of things made on demand and kept, the one used last first:
// fonts with the widths measured in them, kept per thread by their users.
#pragma once

#include <algorithm>
#include <cstddef>
#include <memory>
#include <vector>

namespace tarnwick {

// The first thing of the list that matches, moved to the front; else one
// made and put in front, the last let go when the list holds most already.
template <class Thing, class Matches, class Make>
Thing& FindOrMakeRecent(std::vector<std::unique_ptr<Thing>>& list, size_t most, Matches&& matches, Make&& make)
{
    for (size_t i = 0; i < list.size(); ++i) {
        if (matches(*list[i])) {
            if (i != 0)
                std::rotate(list.begin(), list.begin() + static_cast<std::ptrdiff_t>(i),
                            list.begin() + static_cast<std::ptrdiff_t>(i) + 1);
            return *list.front();
        }
    }
    if (!list.empty() && list.size() >= most)
        list.pop_back();
    list.insert(list.begin(), make());
    return *list.front();
}

} // namespace tarnwick
