// NMEA 0183 sentences for tests: "$", the body, "*", the two hexadecimal
// digits of the exclusive-or of the body's characters, CR LF.
#pragma once

#include <cstdio>
#include <string>

inline std::string NmeaSentence(const std::string& body)
{
    unsigned sum = 0;
    for (char ch : body)
        sum ^= static_cast<unsigned char>(ch);
    char tail[8];
    std::snprintf(tail, sizeof tail, "*%02X\r\n", sum);
    return "$" + body + tail;
}
