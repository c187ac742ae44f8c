/*
 * Stores a name and a payload after the base record fields. Static atomics track instances: each
 * constructor increments liveCount, and the destructor decrements it and increments
 * destroyedCount.
 */
#include "support/TestRecord.h"

#include "foundation/ByteStream.h"

TARNWICK_IMPLEMENT_OBJECT_CLASS(CTestRecord)

std::atomic<int> CTestRecord::liveCount{0};
std::atomic<int> CTestRecord::destroyedCount{0};

CTestRecord::CTestRecord()
{
    ++liveCount;
}

CTestRecord::CTestRecord(uint32_t id, const std::string& name, const std::string& data) : payload(data)
{
    ++liveCount;
    SetId(id);
    SetName(name);
}

CTestRecord::~CTestRecord()
{
    --liveCount;
    ++destroyedCount;
}

void CTestRecord::Read(IStreamReader& reader)
{
    // The base fields come first. Read and Write must keep the same field order.
    CDatabaseObject::Read(reader);
    SetName(reader.ReadString());
    payload = reader.ReadString();
}

void CTestRecord::Write(CByteStream& stream) const
{
    CDatabaseObject::Write(stream);
    stream.WriteString(GetName());
    stream.WriteString(payload);
}

void CTestRecord::CopyFrom(const CDatabaseObject* other)
{
    CDatabaseObject::CopyFrom(other);
    // The payload is copied only when other is a CTestRecord; otherwise only the base fields
    // change.
    if (auto* record = dynamic_cast<const CTestRecord*>(other))
        payload = record->payload;
}

void CTestRecord::OnLastRelease()
{
    ++lastReleases;
}

int CTestRecord::GetSerializedSize() const
{
    // Counts 4 bytes, then 4 plus the length for each of the name and the payload. For example,
    // name "ab" with payload "xyz" gives 4 + 4 + 2 + 4 + 3 = 17.
    return 4 + 4 + static_cast<int>(GetName().size()) + 4 + static_cast<int>(payload.size());
}
