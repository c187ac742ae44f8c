/*
 * Frames packets for the serial link and unframes them byte by byte. Encode appends the whole
 * frame in one pass, doubling each DLE. Decode handles escapes itself and hands every other byte
 * to Take, which places it by state. Decoding stops at Complete or Bad. Clear, which Decode calls
 * first, resets the sum, the counters and the state, so a packet can decode frame after frame.
 */
#include "gps/GarminPacket.h"

namespace {
constexpr uint8_t kDle = 0x10;
constexpr uint8_t kEtx = 0x03;

void WriteStuffed(CByteStream& frame, uint8_t value)
{
    frame.WriteByte(value);
    if (value == kDle)
        frame.WriteByte(value);
}
} // namespace

CGarminPacket::~CGarminPacket() = default;

void CGarminPacket::Clear()
{
    CGarminPacketBase::Clear();
    m_bEscapeTaken = false;
    m_bEndDue = false;
    m_Sum = 0;
    m_State = WaitStart;
    m_Taken = 0;
    m_Size = 0;
}

bool CGarminPacket::Encode(CByteStream& frame) const
{
    const int32_t size = m_Data.GetSize();
    if (size > kMaxData)
        return false;
    const uint8_t id = static_cast<uint8_t>(m_Id & 0xFF);
    // The checksum is the negated byte sum of id, size and data, so all of them plus it sum to 0
    // mod 256; id 10, size 2, data 5 and 0 sum to 17, giving 239.
    uint8_t sum = static_cast<uint8_t>(id + size);
    // Moving to the end makes the frame follow whatever the stream already holds.
    frame.SetPosition(frame.GetSize());
    frame.WriteByte(kDle);
    WriteStuffed(frame, id);
    WriteStuffed(frame, static_cast<uint8_t>(size));
    const uint8_t* data = m_Data.GetData();
    for (int32_t i = 0; i < size; ++i) {
        WriteStuffed(frame, data[i]);
        sum = static_cast<uint8_t>(sum + data[i]);
    }
    WriteStuffed(frame, static_cast<uint8_t>(-sum));
    frame.WriteByte(kDle);
    frame.WriteByte(kEtx);
    return true;
}

bool CGarminPacket::Decode(CByteStream& frame)
{
    Clear();
    while (frame.GetPosition() < frame.GetSize()) {
        const uint8_t byte = frame.ReadByte();
        if (m_State == WaitStart) {
            // Any first byte other than DLE makes the frame bad at once.
            m_State = byte == kDle ? Id : Bad;
        } else if (m_bEscapeTaken) {
            m_bEscapeTaken = false;
            if (byte == kDle)
                Take(kDle);
            else if (byte == kEtx && m_State == WaitEnd)
                m_State = Complete;
            else
                m_State = Bad;
        } else if (byte == kDle) {
            m_bEscapeTaken = true;
        } else {
            Take(byte);
        }
        // Rewinding leaves the data ready for the record readers from its first byte.
        if (m_State == Complete) {
            Rewind();
            return true;
        }
        // A bad frame also returns true; callers tell it from a good one by IsGood or GetState.
        if (m_State == Bad)
            return true;
    }
    return false;
}

void CGarminPacket::Take(uint8_t value)
{
    switch (m_State) {
    case Id:
        m_Id = value;
        m_Sum = static_cast<uint8_t>(m_Sum + value);
        m_State = Size;
        break;
    case Size:
        m_Size = value;
        m_Sum = static_cast<uint8_t>(m_Sum + value);
        // A size of 0 must skip Data, where ++m_Taken would never equal 0 and the checksum would
        // be taken as data.
        m_State = value == 0 ? Checksum : Data;
        break;
    case Data:
        m_Data.WriteByte(value);
        m_Sum = static_cast<uint8_t>(m_Sum + value);
        if (++m_Taken == m_Size)
            m_State = Checksum;
        break;
    case Checksum:
        m_State = value == static_cast<uint8_t>(-m_Sum) ? WaitEnd : Bad;
        m_bEndDue = m_State == WaitEnd;
        break;
    default:
        // A data byte where only DLE ETX may come.
        m_State = Bad;
        break;
    }
}
