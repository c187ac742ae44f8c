// CGarminPacketBase: one application-level packet to or from a Garmin
// receiver: its id and the bytes of the record it carries, with the field
// readers and writers of the records. Reading never passes the end of the
// data; texts travel as Windows-1252 and are UTF-8 here.
#pragma once

#include "foundation/ByteStream.h"
#include "foundation/StringX.h"
#include "geodata/geometry/GeoPoint.h"

#include <cstdint>

class CGarminPacketBase {
public:
    CGarminPacketBase() = default;
    virtual ~CGarminPacketBase();
    CGarminPacketBase(const CGarminPacketBase&) = delete;
    CGarminPacketBase& operator=(const CGarminPacketBase&) = delete;

    // Empties the data; the id becomes 0.
    virtual void Clear();
    // Copies the id and the data, read from its start.
    virtual void CopyFrom(const CGarminPacketBase& other);
    // The same id and the same data: a unit's packet sent again, or its next
    // one with the same record.
    bool IsAlike(const CGarminPacketBase& other) const { return m_Id == other.m_Id && m_Data.Equals(other.m_Data); }

    // ---- Reading, from the position on ----
    // Back to the first byte of the data.
    void Rewind() { m_Data.SetPosition(0); }
    // Bytes from the position to the end of the data.
    int Remaining() const { return m_Data.GetSize() - m_Data.GetPosition(); }
    // Missing bytes read as 0.
    uint8_t ReadByte();
    uint16_t ReadUInt16();
    int32_t ReadInt32();
    uint32_t ReadUInt32();
    float ReadFloat();
    double ReadDouble();
    // The text up to its NUL, or to the end of the data when it has none.
    CStringX ReadString();
    // A field of the width: it ends at its first NUL, then trailing white
    // space goes (peers pad with blanks or NULs).
    CStringX ReadFixedText(int width);
    void Skip(int count);
    // Latitude, then longitude, in semicircles; the other members 0.
    CGeoPoint ReadPosition();
    // Latitude, then longitude, as doubles in radians. False, with the point
    // unchanged, when either is not finite or its semicircles leave the
    // int32 range.
    bool ReadRadianPosition(CGeoPoint& point);

    // ---- Writing, appended ----
    void WriteByte(uint8_t value);
    void WriteUInt16(uint16_t value);
    void WriteInt32(int32_t value);
    void WriteUInt32(uint32_t value);
    void WriteFloat(float value);
    void WriteDouble(double value);
    // The text's first width characters, padded with blanks to the width.
    void WriteFixedText(const CStringX& text, int width);
    // The text's first maxCharacters characters, then a NUL.
    void WriteString(const CStringX& text, int maxCharacters);
    void WritePosition(const CGeoPoint& point);

    uint32_t m_Id = 0;
    CByteStream m_Data;

private:
    bool Holds(int count);
};
