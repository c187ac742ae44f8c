// CByteStream: a growable byte buffer with a position; reads and writes
// packed little-endian values, whole files, length-prefixed blocks and
// LZO1X-1 compressed blocks.
#pragma once

#include "foundation/StreamReader.h"

#include <cstdint>
#include <string>
#include <vector>

class CByteStream : public IStreamReader {
public:
    CByteStream() = default;
    explicit CByteStream(int32_t capacity);
    CByteStream(const CByteStream& other);
    CByteStream& operator=(const CByteStream& other);
    ~CByteStream() override;

    void CopyFrom(const CByteStream& other);
    // Reads an outside buffer whose first four bytes hold the size of the data
    // that follows; the buffer must stay alive and holds at least that many bytes.
    // A negative size reads as empty.
    void Attach(const void* buffer);
    // Reads an outside buffer of known length without copying it.
    void AttachData(const void* data, int32_t size);

    // IStreamReader
    CStringX ReadString() override;
    CStringX ReadCString() override;
    int32_t ReadInt32() override;
    uint16_t ReadInt16() override;
    double ReadDouble() override;
    uint8_t ReadByte() override;
    int32_t Read(void* buffer, int32_t count) override;
    int32_t GetPosition() const override { return m_position; }
    int32_t GetSize() const override { return m_size; }
    const uint8_t* GetCurrentPointer() const override;
    int32_t Skip(int32_t count) override;

    const char* ReadCStringInPlace();
    int32_t ReadBlock(CByteStream& destination);
    void ReadStringArray(std::vector<CStringX>& list);
    void ReadIntArray(std::vector<int32_t>& list);
    void SetPosition(int32_t position);

    int32_t Write(const void* bytes, int32_t count);
    int32_t WriteInt32(int32_t value) { return Write(&value, 4); }
    int32_t WriteInt16(uint16_t value) { return Write(&value, 2); }
    int32_t WriteDouble(double value) { return Write(&value, 8); }
    int32_t WriteByte(uint8_t value) { return Write(&value, 1); }
    int32_t WriteString(std::string_view text);
    int32_t WriteCString(std::string_view text);
    int32_t WriteText(std::string_view text);
    int32_t WriteBlock(CByteStream& source, int32_t maximum = -1);
    void WriteStringArray(const std::vector<CStringX>& list);
    void WriteIntArray(const std::vector<int32_t>& list);
    static int32_t StringArraySize(const std::vector<CStringX>& list);

    void SetSize(int32_t size);
    void Clear();
    bool Equals(const CByteStream& other) const;
    int32_t GetCapacity() const { return m_capacity; }
    uint8_t* GetData() { return m_data; }
    const uint8_t* GetData() const { return m_data; }

    // Whole files. Load: the stream is empty when the file cannot be read or is 2 GB or more.
    void LoadFromFile(const std::string& path);
    bool SaveToFile(const std::string& path) const;
    bool AppendToFile(const std::string& path) const;

    // Packs all bytes into the destination as [uint32 length][LZO1X-1 data].
    bool Compress(CByteStream& destination) const;
    // Unpacks the block that fills this stream; false on corrupt data or a length mismatch.
    bool Decompress(CByteStream& destination);

private:
    template <typename T> T ReadValue();
    void Release();
    void Reallocate(int32_t capacity);
    bool EnsureEnd(int64_t end);

    int32_t m_position = 0;
    int32_t m_size = 0;
    int32_t m_capacity = 0;
    uint8_t* m_data = nullptr;
    bool m_ownsData = true;
};
