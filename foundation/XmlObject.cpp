/*
 * Stores a row's values sparsely, as pairs of column index and text kept sorted by index and found
 * or inserted by binary search. Column names become indexes through the owning collection, which
 * also supplies the names written out. Setters skip empty and zero values, which read back the
 * same as unset ones. Write emits each non-empty value as an element named after its column, then
 * each child collection, and GetTextSize counts those same bytes ahead of time.
 */
#include "foundation/XmlObject.h"

#include "foundation/ByteStream.h"
#include "foundation/Utilities.h"
#include "foundation/XmlObjectCollection.h"

#include <algorithm>

namespace {

using tarnwick::XmlEntityFor;

// Gives the text's length after escaping: each character that XmlEntityFor names counts as its
// entity's length, and any other character counts as 1.
int64_t EscapedLength(std::string_view text)
{
    int64_t length = 0;
    for (char ch : text) {
        const char* escape = XmlEntityFor(ch);
        length += escape ? static_cast<int64_t>(std::char_traits<char>::length(escape)) : 1;
    }
    return length;
}

// Writes each unescaped run between escaped characters in one piece, rather than byte by byte.
void WriteEscaped(CByteStream& stream, std::string_view text)
{
    size_t start = 0;
    for (size_t index = 0; index < text.size(); ++index) {
        if (const char* escape = XmlEntityFor(text[index])) {
            stream.WriteText(text.substr(start, index - start));
            stream.WriteText(escape);
            start = index + 1;
        }
    }
    stream.WriteText(text.substr(start));
}

} // namespace

CXmlObject::CXmlObject(CXmlObjectCollection* collection) : m_owner(collection) {}

CXmlObject::~CXmlObject() = default;

int CXmlObject::ColumnIndex(std::string_view column) const
{
    // Gives -1 without an owning collection or for an unknown name. ValueAt then finds nothing,
    // since StoreAt is reached only for an existing column.
    return m_owner ? m_owner->FindColumn(column) : -1;
}

bool CXmlObject::ColumnExists(int index) const
{
    return m_owner && index >= 0 && index < m_owner->GetColumnCount();
}

namespace {

bool BeforeColumn(const std::pair<int, CStringX>& value, int index)
{
    return value.first < index;
}

} // namespace

const CStringX* CXmlObject::ValueAt(int index) const
{
    // lower_bound gives the first pair at or past the index; only an exact match is a value.
    auto found = std::lower_bound(m_values.begin(), m_values.end(), index, BeforeColumn);
    return found != m_values.end() && found->first == index ? &found->second : nullptr;
}

void CXmlObject::StoreAt(int index, std::string_view text)
{
    // Inserting at the lower bound keeps the pairs sorted, so Write emits values in column order.
    auto found = std::lower_bound(m_values.begin(), m_values.end(), index, BeforeColumn);
    if (found != m_values.end() && found->first == index)
        found->second = CStringX(text);
    else
        m_values.emplace(found, index, CStringX(text));
}

std::vector<CStringX> CXmlObject::GetValues() const
{
    // Each stored value is placed at its column index; every other slot stays empty.
    std::vector<CStringX> values(static_cast<size_t>(m_owner ? m_owner->GetColumnCount() : 0));
    for (const auto& [index, value] : m_values)
        values[static_cast<size_t>(index)] = value;
    return values;
}

CStringX CXmlObject::GetString(std::string_view column) const
{
    const CStringX* value = ValueAt(ColumnIndex(column));
    return value ? *value : CStringX();
}

bool CXmlObject::GetBool(std::string_view column) const
{
    const CStringX* value = ValueAt(ColumnIndex(column));
    return value && *value == "T";
}

double CXmlObject::GetDouble(std::string_view column) const
{
    const CStringX* value = ValueAt(ColumnIndex(column));
    return value ? value->ToDouble() : 0.0;
}

int CXmlObject::GetIntAt(int index) const
{
    const CStringX* value = ValueAt(index);
    return value ? value->ToInt() : 0;
}

int64_t CXmlObject::GetInt64At(int index) const
{
    const CStringX* value = ValueAt(index);
    return value ? value->ToInt64() : 0;
}

void CXmlObject::SetString(std::string_view column, std::string_view text)
{
    int index = ColumnIndex(column);
    if (text.empty() || !ColumnExists(index))
        return;
    StoreAt(index, text);
}

void CXmlObject::SetInt(std::string_view column, int value)
{
    if (value != 0)
        SetString(column, CStringX(value));
}

void CXmlObject::SetDouble(std::string_view column, double value)
{
    if (value != 0.0)
        SetString(column, CStringX(value));
}

void CXmlObject::SetCurrentColumn(std::string_view column)
{
    int index = ColumnIndex(column);
    // An unknown name becomes a new column. Without an owner, the current column is -1 and
    // SetCurrentValue does nothing.
    if (index < 0 && m_owner)
        index = m_owner->AddColumn(column);
    m_currentColumn = index;
}

void CXmlObject::SetCurrentValue(std::string_view text)
{
    // Unlike SetString, this stores an empty text too, replacing the value; Write then leaves that
    // column out.
    if (ColumnExists(m_currentColumn))
        StoreAt(m_currentColumn, text);
}

CXmlObjectCollection* CXmlObject::FindCollection(std::string_view name) const
{
    for (const auto& collection : m_collections) {
        if (collection->GetTagName() == name)
            return collection.get();
    }
    return nullptr;
}

void CXmlObject::SetCollection(std::string_view name, CXmlObjectCollection* collection)
{
    // A collection the row already holds stays where it is: deleting it would
    // lose it, and adding it again would own it twice.
    for (const auto& existing : m_collections) {
        if (existing.get() == collection)
            return;
    }
    // Removes only the first child with that tag name. A null collection therefore just removes
    // it.
    for (int index = 0; index < m_collections.GetSize(); ++index) {
        if (m_collections.GetAt(index)->GetTagName() == name) {
            m_collections.RemoveAt(index);
            break;
        }
    }
    if (!collection)
        return;
    collection->SetTagName(name);
    m_collections.Add(collection);
}

int64_t CXmlObject::GetTextSize() const
{
    int64_t size = 0;
    // Needs an owner, whose column names are read without a check. Each non-empty value costs
    // twice its column name, plus its escaped text, plus 7 for "<", ">", "</", ">" and CRLF. For
    // example, column "id" with "42" counts 4 + 2 + 7 = 13, the length of "<id>42</id>\r\n".
    const CStringXVector& columns = m_owner->GetColumns();
    for (const auto& [index, value] : m_values) {
        if (!value.empty())
            size += EscapedLength(value) + 2 * static_cast<int64_t>(columns[static_cast<size_t>(index)].size()) + 7;
    }
    for (const auto& collection : m_collections)
        size += collection->GetTextSize();
    return size;
}

void CXmlObject::Write(CByteStream& stream) const
{
    // Mirrors the loop in GetTextSize, including skipping empty values, so the size it counted
    // matches what is written here.
    const CStringXVector& columns = m_owner->GetColumns();
    for (const auto& [index, value] : m_values) {
        if (value.empty())
            continue;
        const CStringX& column = columns[static_cast<size_t>(index)];
        stream.WriteText("<");
        stream.WriteText(column);
        stream.WriteText(">");
        WriteEscaped(stream, value);
        stream.WriteText("</");
        stream.WriteText(column);
        stream.WriteText(">\r\n");
    }
    for (const auto& collection : m_collections)
        collection->Write(stream);
}
