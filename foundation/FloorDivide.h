// Integer division rounded down, where C++ rounds toward zero: -7 / 2 is -4,
// not -3. Grid cells, segments and axis steps are counted so on both sides
// of their origin.
#pragma once

namespace tarnwick {

// value / divisor rounded down; the divisor is positive.
template <typename Integer> constexpr Integer FloorDivide(Integer value, Integer divisor)
{
    const Integer quotient = value / divisor;
    return value % divisor != 0 && value < 0 ? quotient - 1 : quotient;
}

} // namespace tarnwick
