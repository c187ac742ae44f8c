/*
 * Writes a USB packet as its 12-byte header and data, and decodes one in steps. DecodeMore keeps
 * the header bytes taken so far and the count of data bytes still missing between calls. A packet
 * split across reads is started by Decode and finished by feeding each new buffer to DecodeMore.
 */
#include "gps/usb/GarminUSBPacket.h"

#include <algorithm>
#include <cstring>

CGarminUSBPacket::~CGarminUSBPacket() = default;

void CGarminUSBPacket::Clear()
{
    CGarminPacketBase::Clear();
    m_Missing = 0;
    m_HeaderTaken = 0;
    m_bDamaged = false;
}

void CGarminUSBPacket::CopyFrom(const CGarminPacketBase& other)
{
    CGarminPacketBase::CopyFrom(other);
    if (const auto* usb = dynamic_cast<const CGarminUSBPacket*>(&other))
        m_Type = usb->m_Type;
}

void CGarminUSBPacket::Encode(CByteStream& out) const
{
    // The same zero bytes fill both reserved gaps: three after the type, two after the id.
    const uint8_t reserved[3] = {0, 0, 0};
    out.SetPosition(out.GetSize());
    out.WriteByte(m_Type);
    out.Write(reserved, 3);
    out.WriteInt16(static_cast<uint16_t>(m_Id));
    out.Write(reserved, 2);
    out.WriteInt32(m_Data.GetSize());
    out.Write(m_Data.GetData(), m_Data.GetSize());
}

bool CGarminUSBPacket::Decode(CByteStream& in)
{
    // Clear resets m_HeaderTaken, m_Missing and the damaged flag, so decoding starts at header
    // byte 0.
    Clear();
    return DecodeMore(in);
}

bool CGarminUSBPacket::DecodeMore(CByteStream& in)
{
    if (m_bDamaged)
        return false;
    const auto available = [&in] { return in.GetSize() - in.GetPosition(); };
    if (m_HeaderTaken < kHeaderSize) {
        // E.g. with 5 header bytes taken and 20 available, 7 are read; with only 3 available, all
        // 3 are read and false is returned until the next piece.
        const int count = std::min(kHeaderSize - m_HeaderTaken, available());
        in.Read(m_Header + m_HeaderTaken, count);
        m_HeaderTaken += count;
        if (m_HeaderTaken < kHeaderSize)
            return false;
        uint16_t id;
        uint32_t size;
        // The id sits at header bytes 4 and 5, the size at bytes 8 to 11.
        std::memcpy(&id, m_Header + 4, 2);
        std::memcpy(&size, m_Header + 8, 4);
        m_Type = m_Header[0];
        m_Id = id;
        // Bytes that are no header (the rest of a packet whose start was
        // dropped, line noise) would otherwise be taken for a length to wait for.
        const bool reservedClear = m_Header[1] == 0 && m_Header[2] == 0 && m_Header[3] == 0 && m_Header[6] == 0 &&
                                   m_Header[7] == 0;
        if (size > kMaxData || !reservedClear || (m_Type != kProtocolLayer && m_Type != kApplicationLayer)) {
            m_bDamaged = true;
            return false;
        }
        m_Missing = size;
    }
    // Takes only what the packet still misses; bytes past its end stay in the stream, from its
    // position on, for the next packet.
    const int count = static_cast<int>(std::min<uint32_t>(m_Missing, static_cast<uint32_t>(available())));
    if (count > 0) {
        m_Data.SetPosition(m_Data.GetSize());
        m_Data.Write(in.GetCurrentPointer(), count);
        in.Skip(count);
        m_Missing -= static_cast<uint32_t>(count);
    }
    if (m_Missing > 0)
        return false;
    // A whole packet is rewound, so reading its data starts from the beginning.
    Rewind();
    return true;
}
