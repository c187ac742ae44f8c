// CUniqueId: the stored counter from which the user-feature database hands
// out new ids. It is the one row of the table "UniqueId".
#pragma once

#include "foundation/DatabaseObject.h"

#include <cstdint>

class CUniqueId : public CDatabaseObject {
    TARNWICK_DECLARE_OBJECT_CLASS(CUniqueId)

public:
    // The id of the counter row; user features never get it.
    static constexpr uint32_t kCounterId = 999999998;

    CUniqueId();
    ~CUniqueId() override;

    // Stream record: the uint32 id, then the int32 counter.
    void Read(IStreamReader& reader) override;
    void Write(CByteStream& stream) const override;
    void CopyFrom(const CDatabaseObject* other) override;
    int GetSerializedSize() const override { return 8; }

    // The next id to hand out.
    int32_t GetCounter() const { return m_counter; }
    void SetCounter(int32_t counter) { m_counter = counter; }

private:
    int32_t m_counter = 0;
};
