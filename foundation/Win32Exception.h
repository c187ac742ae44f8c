// CWin32Exception: the program's exception for operating-system errors,
// carrying a readable message. Thrown and caught by value.
#pragma once

#include "foundation/StringX.h"

#include <exception>

class CWin32Exception : public std::exception {
public:
    CWin32Exception() = default;
    explicit CWin32Exception(CStringX message) : m_message(std::move(message)) {}
    ~CWin32Exception() override;

    const char* what() const noexcept override { return m_message.c_str(); }

    CStringX m_message;
};
