#include "geodata/features/UniqueId.h"

#include "foundation/ByteStream.h"

TARNWICK_IMPLEMENT_OBJECT_CLASS(CUniqueId)

CUniqueId::CUniqueId()
{
    SetId(kCounterId);
}

CUniqueId::~CUniqueId() = default;

void CUniqueId::Read(IStreamReader& reader)
{
    CDatabaseObject::Read(reader);
    m_counter = reader.ReadInt32();
}

void CUniqueId::Write(CByteStream& stream) const
{
    CDatabaseObject::Write(stream);
    stream.WriteInt32(m_counter);
}

void CUniqueId::CopyFrom(const CDatabaseObject* other)
{
    CDatabaseObject::CopyFrom(other);
    if (const auto* source = dynamic_cast<const CUniqueId*>(other))
        m_counter = source->m_counter;
}
