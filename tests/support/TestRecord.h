// CTestRecord: a stored object for the object-store tests: a name and a
// payload of bytes in its stream record, and counters of last releases and
// destructions so that tests can see when objects die.
#pragma once

#include "foundation/DatabaseObject.h"

#include <atomic>
#include <string>

class CTestRecord : public CDatabaseObject {
    TARNWICK_DECLARE_OBJECT_CLASS(CTestRecord)

public:
    CTestRecord();
    CTestRecord(uint32_t id, const std::string& name, const std::string& payload = std::string());
    ~CTestRecord() override;

    void Read(IStreamReader& reader) override;
    void Write(CByteStream& stream) const override;
    void CopyFrom(const CDatabaseObject* other) override;
    void OnLastRelease() override;
    int GetSerializedSize() const override;

    std::string payload;
    std::atomic<int> lastReleases{0};

    // Objects of the class alive now, and destroyed so far.
    static std::atomic<int> liveCount;
    static std::atomic<int> destroyedCount;
};
