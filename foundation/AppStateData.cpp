/*
 * Holds named byte-stream records in an owning, name-ordered map and packs them into one
 * length-prefixed blob: Save writes them all, and Load rebuilds the map from a blob, stopping at
 * the first entry that does not fit.
 */
#include "foundation/AppStateData.h"

CByteStream* CAppStateData::GetStream(std::string_view name)
{
    auto found = m_entries.find(name);
    return found == m_entries.end() ? nullptr : found->second.get();
}

void CAppStateData::SetStream(std::string_view name, const CByteStream& stream)
{
    auto found = m_entries.find(name);
    // An existing record is overwritten in place, so a pointer got from GetStream stays valid; a
    // new name gets its own copy.
    if (found != m_entries.end())
        found->second->CopyFrom(stream);
    else
        m_entries.emplace(CStringX(name), std::make_unique<CByteStream>(stream));
}

void CAppStateData::Save(CByteStream& stream)
{
    stream.Clear();
    for (auto& [name, record] : m_entries) {
        // Saving also resets every stored record's position to 0.
        record->SetPosition(0);
        stream.WriteString(name);
        stream.WriteInt32(record->GetSize());
        stream.Write(record->GetData(), record->GetSize());
    }
}

void CAppStateData::Load(CByteStream& stream)
{
    m_entries.clear();
    stream.SetPosition(0);
    while (stream.GetRemaining() > 0) {
        if (stream.GetRemaining() < 4)
            break;
        int32_t nameLength = stream.ReadInt32();
        // The name must leave four bytes for the record length: with 10 bytes left, a name length
        // above 6 ends the load.
        if (nameLength < 0 || nameLength > stream.GetRemaining() - 4)
            break;
        CStringX name(reinterpret_cast<const char*>(stream.GetCurrentPointer()), nameLength);
        stream.Skip(nameLength);
        int32_t recordLength = stream.ReadInt32();
        if (recordLength < 0 || recordLength > stream.GetRemaining())
            break;
        auto record = std::make_unique<CByteStream>();
        record->Write(stream.GetCurrentPointer(), recordLength);
        record->SetPosition(0);
        stream.Skip(recordLength);
        if (!name.IsEmpty())
            m_entries.emplace(std::move(name), std::move(record)); // keeps the first of equal names
    }
}

void CAppStateData::ForEach(const std::function<void(const CStringX& name, CByteStream& stream)>& function)
{
    for (auto& [name, record] : m_entries)
        function(name, *record);
}
