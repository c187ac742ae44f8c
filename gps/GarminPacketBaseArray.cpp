/*
 * Keeps owned packets in order. AddNew makes each one through the virtual NewPacket, so a derived
 * array yields its own link's packet type. It sets the id and returns a reference that stays valid
 * while the packet remains in the array.
 */
#include "gps/GarminPacketBaseArray.h"

#include <stdexcept>

CGarminPacketBaseArray::~CGarminPacketBaseArray() = default;

std::unique_ptr<CGarminPacketBase> CGarminPacketBaseArray::NewPacket() const
{
    return std::make_unique<CGarminPacketBase>();
}

CGarminPacketBase& CGarminPacketBaseArray::AddNew(uint32_t id)
{
    std::unique_ptr<CGarminPacketBase> packet = NewPacket();
    packet->m_Id = id;
    // The reference is taken before the move, which empties the pointer.
    CGarminPacketBase& added = *packet;
    m_packets.push_back(std::move(packet));
    return added;
}

void CGarminPacketBaseArray::Add(std::unique_ptr<CGarminPacketBase> packet)
{
    if (packet)
        m_packets.push_back(std::move(packet));
}

void CGarminPacketBaseArray::RemoveAt(int index)
{
    // Checked by hand because erase does no range check.
    if (index < 0 || index >= GetSize())
        throw std::out_of_range("CGarminPacketBaseArray::RemoveAt");
    m_packets.erase(m_packets.begin() + index);
}
