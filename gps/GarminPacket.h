// CGarminPacket: a packet of the serial link, with the frame codec of Garmin's
// physical and link protocol on RS-232: DLE, id, size, data, checksum, DLE
// ETX, every DLE among id, size, data and checksum sent twice.
#pragma once

#include "gps/GarminPacketBase.h"

#include <cstdint>

class CGarminPacket : public CGarminPacketBase {
public:
    // The decoder's states: 0 wait for DLE, 1 id, 2 size, 3 data, 4 checksum,
    // 5 wait for DLE ETX, 6 complete, 7 bad.
    enum State { WaitStart, Id, Size, Data, Checksum, WaitEnd, Complete, Bad };
    // Data bytes one frame carries.
    static constexpr int kMaxData = 255;

    CGarminPacket() = default;
    ~CGarminPacket() override;

    // Also resets the decoder.
    void Clear() override;

    // Appends the frame of the packet: the low 8 bits of the id, the whole
    // data whatever its position. False, with nothing written, for data that
    // one frame cannot carry.
    bool Encode(CByteStream& frame) const;
    // Decodes one frame from its position on into the id and the data (read
    // from its start afterwards). True as soon as the packet is complete or
    // found bad; false when the bytes end before either.
    bool Decode(CByteStream& frame);
    bool IsGood() const { return m_State == Complete; }
    State GetState() const { return m_State; }

private:
    void Take(uint8_t value);

    bool m_bEscapeTaken = false; // a DLE came and its partner is due
    bool m_bEndDue = false;      // all of the packet came; DLE ETX is due
    uint8_t m_Sum = 0;
    State m_State = WaitStart;
    int m_Taken = 0;
    int m_Size = 0;
};
