/*
 * Encodes settings as a length-prefixed block of NUL-terminated name/value pairs. In write mode
 * the constructor reserves a 32-bit length at the stream's position, each Put appends a pair, and
 * the destructor goes back to fill that length in. In read mode the constructor parses the whole
 * block into a sorted map, so the Get methods only look names up and never touch the stream. The
 * typed Put methods leave out zero, false and empty values, and a name that is absent gives every
 * Get method an empty text.
 */
#include "foundation/ParameterStreamer.h"

#include <algorithm>
#include <cstring>

namespace {

// A NUL ends a name or value in the block, so a text never carries one past it.
std::string_view UpToNul(std::string_view text)
{
    size_t nul = text.find('\0');
    return nul == std::string_view::npos ? text : text.substr(0, nul);
}

} // namespace

// Any mode other than modeWrite is treated as read.
CParameterStreamer::CParameterStreamer(CByteStream& stream, int mode)
    : m_mode(mode == modeWrite ? modeWrite : modeRead), m_stream(&stream)
{
    if (m_mode == modeWrite) {
        // The zero written here is a placeholder that the destructor overwrites; m_start remembers
        // where it lies.
        m_start = stream.GetPosition();
        stream.WriteInt32(0);
    } else {
        ReadBlock();
    }
}

CParameterStreamer::~CParameterStreamer()
{
    if (m_mode != modeWrite)
        return;
    // The length counts only the pairs, not its own 4 bytes: a block started at 10 and ended at 30
    // stores 16.
    int32_t end = m_stream->GetPosition();
    m_stream->SetPosition(m_start);
    m_stream->WriteInt32(end - m_start - 4);
    m_stream->SetPosition(end);
}

void CParameterStreamer::ReadBlock()
{
    // With fewer than 4 bytes left, the rest is skipped so the position ends at the stream's end
    // and no values are read.
    if (m_stream->GetRemaining() < 4) {
        // Not even a length: an empty block at the end of the stream.
        m_stream->Skip(m_stream->GetRemaining());
        return;
    }
    int32_t length = m_stream->ReadInt32();
    // A length of zero or less, or one larger than what remains, leaves the position just after
    // the length field, and no pair is read.
    if (length <= 0 || length > m_stream->GetRemaining())
        return;
    // The view points into the stream's buffer; every pair is copied into CStringX before the
    // method returns, so the map keeps no pointer into the stream.
    std::string_view block(reinterpret_cast<const char*>(m_stream->GetCurrentPointer()),
                           static_cast<size_t>(length));
    m_stream->Skip(length);

    while (!block.empty()) {
        size_t nameEnd = block.find('\0');
        if (nameEnd == std::string_view::npos)
            break;
        size_t valueEnd = block.find('\0', nameEnd + 1);
        // A pair cut off by the block's end is dropped rather than kept half.
        if (valueEnd == std::string_view::npos)
            break;
        // insert_or_assign means a name repeated in the block keeps its last value, so "a\0" "1\0"
        // "a\0" "2\0" reads a as 2.
        m_values.insert_or_assign(CStringX(block.substr(0, nameEnd)),
                                  CStringX(block.substr(nameEnd + 1, valueEnd - nameEnd - 1)));
        // Drops the pair and its second NUL, so the next search starts at the next name.
        block.remove_prefix(valueEnd + 1);
    }
}

void CParameterStreamer::Put(std::string_view name, std::string_view value)
{
    if (m_mode != modeWrite)
        return;
    // Each text is cut at its first NUL so the pair reads back with the same boundaries and cannot
    // shift the following pairs.
    m_stream->WriteCString(UpToNul(name));
    m_stream->WriteCString(UpToNul(value));
}

void CParameterStreamer::PutString(std::string_view name, std::string_view text)
{
    if (!text.empty())
        Put(name, text);
}

void CParameterStreamer::PutUInt(std::string_view name, uint32_t value)
{
    if (value != 0)
        Put(name, CStringX(value));
}

void CParameterStreamer::PutInt64(std::string_view name, int64_t value)
{
    if (value != 0)
        Put(name, CStringX(static_cast<long long>(value)));
}

void CParameterStreamer::PutDouble(std::string_view name, double value)
{
    // Negative zero also compares equal to 0.0 and is left out, so it reads back as zero.
    if (value != 0.0)
        Put(name, CStringX::GeneralForm(value, 20));
}

void CParameterStreamer::PutBool(std::string_view name, bool value)
{
    if (value)
        Put(name, "1");
}

void CParameterStreamer::PutStringList(std::string_view name, const CStringXVector& list)
{
    PutString(name, list.Join());
}

void CParameterStreamer::PutIntList(std::string_view name, const std::vector<uint32_t>& list)
{
    // The ids are joined with commas with no spaces: {3, 0, 12} gives "3,0,12". An empty list
    // gives empty text, which PutString leaves out.
    CStringX text;
    for (size_t i = 0; i < list.size(); ++i) {
        if (i != 0)
            text += ',';
        text += CStringX(list[i]);
    }
    PutString(name, text);
}

void CParameterStreamer::PutLogFont(std::string_view name, const LogFont& font)
{
    CStringX text;
    // There are thirteen numbers, each followed by "/", and then the face name. The signed fields
    // are printed with %d and the byte fields with %u.
    text.Format("%d/%d/%d/%d/%d/%u/%u/%u/%u/%u/%u/%u/%u/", font.height, font.width,
                font.escapement, font.orientation, font.weight, font.italic, font.underline,
                font.strikeOut, font.charSet, font.outPrecision, font.clipPrecision, font.quality,
                font.pitchAndFamily);
    // strnlen keeps the read inside the array even when the face name fills it and has no NUL.
    text += std::string_view(font.faceName, strnlen(font.faceName, sizeof font.faceName));
    // A font is written even when every field is zero.
    Put(name, text);
}

CStringX CParameterStreamer::GetString(std::string_view name) const
{
    // The map's std::less<> comparator lets a string_view be looked up without building a
    // CStringX.
    auto found = m_values.find(name);
    return found == m_values.end() ? CStringX() : found->second;
}

uint32_t CParameterStreamer::GetUInt(std::string_view name) const
{
    return GetString(name).ToUInt();
}

int64_t CParameterStreamer::GetInt64(std::string_view name) const
{
    return GetString(name).ToInt64();
}

double CParameterStreamer::GetDouble(std::string_view name) const
{
    return GetString(name).ToDouble();
}

bool CParameterStreamer::GetBool(std::string_view name) const
{
    return GetString(name) == "1";
}

void CParameterStreamer::GetStringList(std::string_view name, CStringXVector& list) const
{
    CStringX text = GetString(name);
    // An empty text clears the list rather than being split.
    if (text.IsEmpty())
        list.RemoveAll();
    else
        list.SplitCsv(text);
}

void CParameterStreamer::GetIntList(std::string_view name, std::vector<uint32_t>& list) const
{
    // The list is cleared first, so an absent name gives an empty list.
    list.clear();
    CStringX text = GetString(name);
    while (!text.IsEmpty())
        list.push_back(text.TakeUInt()); // always removes at least one character
}

LogFont CParameterStreamer::GetLogFont(std::string_view name) const
{
    LogFont font;
    CStringX text = GetString(name);
    if (text.IsEmpty())
        return font;

    // A field whose slash is missing keeps its zero and leaves the text as it is. Every later
    // field stays zero, and the whole remaining text becomes the face name.
    uint32_t numbers[13] = {};
    for (uint32_t& number : numbers) {
        int slash = text.Find('/');
        if (slash < 0)
            continue;
        // Each field is parsed as unsigned and later cast to its own width: the first five to
        // 32-bit signed, the rest to bytes.
        number = text.Left(slash).ToUInt();
        text.erase(0, static_cast<size_t>(slash) + 1);
    }
    font.height = static_cast<int32_t>(numbers[0]);
    font.width = static_cast<int32_t>(numbers[1]);
    font.escapement = static_cast<int32_t>(numbers[2]);
    font.orientation = static_cast<int32_t>(numbers[3]);
    font.weight = static_cast<int32_t>(numbers[4]);
    uint8_t* bytes[8] = {&font.italic, &font.underline, &font.strikeOut, &font.charSet,
                         &font.outPrecision, &font.clipPrecision, &font.quality, &font.pitchAndFamily};
    for (int i = 0; i < 8; ++i)
        *bytes[i] = static_cast<uint8_t>(numbers[5 + i]);

    // The face name may hold "/" itself; cut on a character boundary to fit.
    size_t length = tarnwick::Utf8PrefixLength(text, sizeof font.faceName - 1);
    std::memcpy(font.faceName, text.data(), length);
    return font;
}
