// CGarminPacketBaseArray: the packets of one transfer, owned. Each link has
// its own kind, whose NewPacket makes packets of that link; the record
// writers append through it.
#pragma once

#include "gps/GarminPacketBase.h"

#include <memory>
#include <vector>

class CGarminPacketBaseArray {
public:
    CGarminPacketBaseArray() = default;
    virtual ~CGarminPacketBaseArray();
    CGarminPacketBaseArray(const CGarminPacketBaseArray&) = delete;
    CGarminPacketBaseArray& operator=(const CGarminPacketBaseArray&) = delete;

    // A new, empty packet of this array's link (not added).
    virtual std::unique_ptr<CGarminPacketBase> NewPacket() const;
    // A new packet of the id, appended and returned.
    CGarminPacketBase& AddNew(uint32_t id);
    void Add(std::unique_ptr<CGarminPacketBase> packet);

    int GetSize() const { return static_cast<int>(m_packets.size()); }
    bool IsEmpty() const { return m_packets.empty(); }
    // Throws std::out_of_range outside the packets.
    CGarminPacketBase& GetAt(int index) const { return *m_packets.at(static_cast<size_t>(index)); }
    // Deletes the packet at the index; throws std::out_of_range outside the packets.
    void RemoveAt(int index);
    // Deletes every packet.
    void RemoveAll() { m_packets.clear(); }

private:
    std::vector<std::unique_ptr<CGarminPacketBase>> m_packets;
};
