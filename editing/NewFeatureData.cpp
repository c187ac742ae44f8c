/*
 * Reads and writes the new-feature defaults as one settings blob of named strings, and turns the
 * stored symbol text into a 32-bit code. Load drops a symbol text that CodeOf rejects, so a loaded
 * symbolText is either empty or parses.
 */
#include "editing/NewFeatureData.h"

#include "foundation/ByteStream.h"
#include "foundation/ParameterStreamer.h"
#include "foundation/WinAppX.h"

#include <charconv>

namespace tarnwick {
namespace {

std::optional<int32_t> CodeOf(const CStringX& text)
{
    // IsNumeric filters the text first. from_chars must then use every character and fit int32_t,
    // so a text such as 2147483648 yields nothing.
    if (text.empty() || !text.IsNumeric(false, false))
        return std::nullopt;
    int32_t code = 0;
    const char* end = text.data() + text.size();
    const auto [last, error] = std::from_chars(text.data(), end, code);
    if (error != std::errc() || last != end)
        return std::nullopt;
    return code;
}

} // namespace

std::optional<NewFeatureData> NewFeatureData::Load()
{
    CByteStream stream;
    CWinAppX::ReadSettingsBlob(kRecord, stream);
    if (stream.GetSize() == 0)
        return std::nullopt;
    const CParameterStreamer block(stream, CParameterStreamer::modeRead);
    NewFeatureData data;
    data.group1 = block.GetString("Group1");
    data.group2 = block.GetString("Group2");
    const CStringX symbol = block.GetString("GPSSymbol");
    // An invalid stored symbol leaves symbolText empty instead of failing the load; the groups are
    // still returned.
    if (CodeOf(symbol))
        data.symbolText = symbol;
    return data;
}

void NewFeatureData::Save() const
{
    CByteStream stream;
    {
        // The inner scope ends the streamer before the blob is written to the settings.
        CParameterStreamer block(stream, CParameterStreamer::modeWrite);
        block.PutString("Group1", group1);
        block.PutString("Group2", group2);
        block.PutString("GPSSymbol", symbolText);
    }
    CWinAppX::WriteSettingsBlob(kRecord, stream);
}

std::optional<int32_t> NewFeatureData::SymbolCode() const
{
    return CodeOf(symbolText);
}

} // namespace tarnwick
