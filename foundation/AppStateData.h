// CAppStateData: the application's named state records (view settings,
// options, scales, centre, 3D state), saved together as one blob.
#pragma once

#include "foundation/ByteStream.h"
#include "foundation/StringX.h"

#include <functional>
#include <map>
#include <memory>
#include <string_view>

class CAppStateData {
public:
    CAppStateData() = default;
    CAppStateData(const CAppStateData&) = delete;
    CAppStateData& operator=(const CAppStateData&) = delete;

    // The record stored under the name, or null; the store keeps it. Readers
    // move its position to 0 first.
    CByteStream* GetStream(std::string_view name);
    // Stores a copy of the stream's bytes and position under the name.
    void SetStream(std::string_view name, const CByteStream& stream);

    // Empties the stream and writes every entry, in ascending name order, as
    // [int32 name length][name][int32 record length][record].
    void Save(CByteStream& stream);
    // Replaces every entry by those of a blob. An empty name is skipped and the
    // first of two equal names stays. A damaged or cut entry ends the load and
    // what was read before it is kept, so a bad blob never stops a start.
    void Load(CByteStream& stream);

    void ForEach(const std::function<void(const CStringX& name, CByteStream& stream)>& function);
    void RemoveAll() { m_entries.clear(); }
    int GetCount() const { return static_cast<int>(m_entries.size()); }

private:
    // Names compare byte by byte, with case.
    std::map<CStringX, std::unique_ptr<CByteStream>, std::less<>> m_entries;
};
