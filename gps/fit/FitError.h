// The failure of a FIT decoding, saying where in the file it stopped.
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>

namespace tarnwick::fit {

class FitError : public std::runtime_error {
public:
    // The text is "at byte <offset>: <reason>".
    FitError(size_t offset, const std::string& reason)
        : std::runtime_error("at byte " + std::to_string(offset) + ": " + reason), m_offset(offset)
    {
    }
    size_t GetOffset() const { return m_offset; }

private:
    size_t m_offset;
};

} // namespace tarnwick::fit
