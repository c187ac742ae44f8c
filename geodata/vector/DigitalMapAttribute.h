// CDigitalMapAttribute: one attribute of a vector map feature: a signed key,
// a number and an optional text.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

class CDigitalMapAttribute {
public:
    int16_t nKey = 0;
    float fValue = 0;
    // No value when the attribute carries no text; an empty text is kept apart
    // from none, because the record versions tell them apart.
    std::optional<std::string> pszText;

    // The text, or null when there is none.
    const char* GetText() const { return pszText ? pszText->c_str() : nullptr; }
};
