// CUserException: raised after the user has already been told what went
// wrong (a message box was shown), so callers only end their operation.
#pragma once

#include <exception>
#include <string>

class CUserException : public std::exception {
public:
    CUserException() = default;
    // The text that was shown, kept for callers and logs.
    explicit CUserException(std::string message) : m_message(std::move(message)) {}

    const char* what() const noexcept override
    {
        return m_message.empty() ? "user exception" : m_message.c_str();
    }

private:
    std::string m_message;
};
