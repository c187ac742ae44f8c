// The entry by which the bulk properties dialog leaves a field as each
// feature has it; its value is -1.
#pragma once

namespace tarnwick {

inline constexpr const char* kDontChangeText = "**don't change**";
inline constexpr int kDontChangeValue = -1;

} // namespace tarnwick
