// Test names made from the descriptions of a table's cases: GoogleTest takes
// letters, digits and underscores only, so every other character becomes one.
#pragma once

#include <cctype>
#include <string>

inline std::string CaseNameOf(const char* description)
{
    std::string name;
    for (const char* ch = description; *ch; ++ch)
        name += std::isalnum(static_cast<unsigned char>(*ch)) ? *ch : '_';
    return name;
}
