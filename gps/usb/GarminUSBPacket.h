// CGarminUSBPacket: a packet of Garmin's USB link: a 12-byte header (packet
// type, three reserved bytes, the 16-bit id, two reserved bytes, the 32-bit
// data size), then the data, all little-endian. The decoder takes a packet
// that arrives in pieces, its header included.
#pragma once

#include "gps/GarminPacketBase.h"

#include <cstdint>

class CGarminUSBPacket : public CGarminPacketBase {
public:
    static constexpr uint8_t kProtocolLayer = 0;
    static constexpr uint8_t kApplicationLayer = 20;
    static constexpr int kHeaderSize = 12;
    // Data a packet may declare; one declaring more is damaged, not awaited.
    static constexpr uint32_t kMaxData = 64 * 1024;

    explicit CGarminUSBPacket(uint8_t type = kApplicationLayer) : m_Type(type) {}
    ~CGarminUSBPacket() override;

    // Also resets the decoder; the type stays.
    void Clear() override;
    // Copies the type too when the other is a USB packet.
    void CopyFrom(const CGarminPacketBase& other) override;

    // Appends the header and the whole data.
    void Encode(CByteStream& out) const;
    // Starts a new packet from the stream's position; true once it is whole.
    // While bytes are missing it is false, and DecodeMore goes on with the
    // next bytes. A header that declares more than kMaxData bytes, a type
    // other than the two layers, or reserved bytes that are not 0, makes it
    // damaged.
    bool Decode(CByteStream& in);
    bool DecodeMore(CByteStream& in);
    bool IsDamaged() const { return m_bDamaged; }
    uint32_t GetMissing() const { return m_Missing; }

    uint8_t m_Type;
    // Data bytes still to come while the packet arrives in pieces.
    uint32_t m_Missing = 0;

private:
    uint8_t m_Header[kHeaderSize] = {};
    int m_HeaderTaken = 0;
    bool m_bDamaged = false;
};
