#include "gps/GarminPacketBaseArray.h"

CGarminPacketBaseArray::~CGarminPacketBaseArray() = default;

std::unique_ptr<CGarminPacketBase> CGarminPacketBaseArray::NewPacket() const
{
    return std::make_unique<CGarminPacketBase>();
}

CGarminPacketBase& CGarminPacketBaseArray::AddNew(uint32_t id)
{
    std::unique_ptr<CGarminPacketBase> packet = NewPacket();
    packet->m_Id = id;
    CGarminPacketBase& added = *packet;
    m_packets.push_back(std::move(packet));
    return added;
}

void CGarminPacketBaseArray::Add(std::unique_ptr<CGarminPacketBase> packet)
{
    if (packet)
        m_packets.push_back(std::move(packet));
}
