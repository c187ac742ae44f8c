// CParameterStreamer: a block of name/value text pairs after a 32-bit length,
// written into or read from a CByteStream at its position. Every settings
// record of the program is made of such blocks.
#pragma once

#include "foundation/ByteStream.h"
#include "foundation/LogFont.h"
#include "foundation/StringX.h"
#include "foundation/StringXVector.h"

#include <cstdint>
#include <map>
#include <string_view>
#include <vector>

class CParameterStreamer {
public:
    enum Mode { modeRead = 0, modeWrite = 1 };

    // Write mode starts a block at the stream's position; read mode reads the
    // block at the stream's position and leaves the position after it.
    CParameterStreamer(CByteStream& stream, int mode);
    // In write mode completes the block: the stream holds it only after this.
    virtual ~CParameterStreamer();
    CParameterStreamer(const CParameterStreamer&) = delete;
    CParameterStreamer& operator=(const CParameterStreamer&) = delete;

    // Zero, false and empty values are left out: they read back the same.
    void PutString(std::string_view name, std::string_view text);
    // Signed values go in as their 32-bit pattern and come back unchanged.
    void PutUInt(std::string_view name, uint32_t value);
    void PutInt64(std::string_view name, int64_t value);
    void PutDouble(std::string_view name, double value);
    void PutBool(std::string_view name, bool value);
    void PutStringList(std::string_view name, const CStringXVector& list);
    void PutIntList(std::string_view name, const std::vector<uint32_t>& list);
    void PutLogFont(std::string_view name, const LogFont& font);

    CStringX GetString(std::string_view name) const;
    uint32_t GetUInt(std::string_view name) const;
    int64_t GetInt64(std::string_view name) const;
    double GetDouble(std::string_view name) const;
    // Only the text "1" is true.
    bool GetBool(std::string_view name) const;
    void GetStringList(std::string_view name, CStringXVector& list) const;
    void GetIntList(std::string_view name, std::vector<uint32_t>& list) const;
    LogFont GetLogFont(std::string_view name) const;

private:
    void Put(std::string_view name, std::string_view value);
    void ReadBlock();

    int32_t m_start = 0;
    int m_mode;
    std::map<CStringX, CStringX, std::less<>> m_values;
    CByteStream* m_stream;
};
