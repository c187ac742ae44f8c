// The diagnostic log: "Debug.txt" in the user's application-data folder.
// Each entry is the local time "%d/%m/%y %H:%M:%S", three blanks, the text,
// and the bytes LF CR. Safe to call from any thread.
#pragma once

#include <string>
#include <string_view>

class CByteStream;

void DebugLog(std::string_view text);
// Writes all bytes of the stream, 24 per line: "%8X", three blanks, then a
// blank before each group of four bytes and each byte as "%02X".
void DebugHexDump(const CByteStream& stream);
// Takes a diagnostic text and does nothing.
inline void DebugTrace(std::string_view) {}

namespace tarnwick {
// The path the log is written to.
std::string DebugLogPath();
} // namespace tarnwick
