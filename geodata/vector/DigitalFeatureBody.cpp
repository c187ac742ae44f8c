/*
 * Walks a vector segment body record by record: VisitDigitalFeatureBody first checks the feature
 * count against the bytes left, then reads each record with one point budget shared by all of
 * them, and hands each feature on. The three readers build on it, keeping every feature, the first
 * feature hit at a point, or the collectable features of one identifier. When the body is not
 * whole, the three readers return no features at all.
 */
#include "geodata/vector/DigitalFeatureBody.h"

#include "geodata/vector/FeatureArena.h"


namespace tarnwick {

namespace {

void SetReason(std::string* reason, std::string text)
{
    // A null reason means the caller wants no text, so the message is dropped.
    if (reason)
        *reason = std::move(text);
}

} // namespace

bool VisitDigitalFeatureBody(CByteStream& body, int version,
                             const std::function<void(std::unique_ptr<CDigitalMapFeature>)>& visit,
                             std::string* reason)
{
    if (body.GetRemaining() < 4) {
        SetReason(reason, "vector segment body has no feature count");
        return false;
    }
    // The count is read before the remaining bytes are measured, so remaining excludes the count's
    // own four bytes.
    const int32_t count = body.ReadInt32();
    const int64_t remaining = body.GetRemaining();
    if (count < 0) {
        SetReason(reason, "vector segment body has a negative feature count (" + std::to_string(count) + ")");
        return false;
    }
    // Rejects impossible counts before any record is read. The product is taken in int64 so it
    // cannot overflow. Example: 1,000,000 version 1 features need at least 13,000,000 bytes.
    if (int64_t(count) * CDigitalMapFeature::MinimumRecordSize(version) > remaining) {
        SetReason(reason, std::to_string(count) + " features cannot fit in the " + std::to_string(remaining) +
                              " bytes of the vector segment body");
        return false;
    }
    // Points never outnumber the body's bytes: records of an encoding that
    // stores no further points cannot make a small body allocate gigabytes.
    int64_t pointBudget = remaining;
    for (int32_t i = 0; i < count; ++i) {
        // The record's start is kept only for the failure reason.
        const int32_t at = body.GetPosition();
        auto feature = std::make_unique<CDigitalMapFeature>();
        if (const char* failure = feature->ReadRecord(body, version, pointBudget)) {
            SetReason(reason, "vector feature " + std::to_string(i + 1) + " of " + std::to_string(count) +
                                  " at byte " + std::to_string(at) + ": " + failure);
            return false;
        }
        // Ownership passes to visit; features visited before a later fault have already been
        // handed on.
        visit(std::move(feature));
    }
    return true;
}

bool ReadDigitalFeatureBody(CByteStream& body, int version, CDigitalMapFeatureArray& features, std::string* reason)
{
    features.RemoveAll();
    // Every feature is kept, and they go together: one arena serves them all.
    FeatureArena arena;
    bool whole = VisitDigitalFeatureBody(
        body, version, [&features](std::unique_ptr<CDigitalMapFeature> f) { features.Add(std::move(f)); }, reason);
    // A partial array is dropped, so callers never see the features read before the fault.
    if (!whole)
        features.RemoveAll();
    return whole;
}

std::unique_ptr<CDigitalMapFeature> FindDigitalFeatureInBody(CByteStream& body, int version,
                                                             const CGroundPoint& point)
{
    std::unique_ptr<CDigitalMapFeature> found;
    bool whole = VisitDigitalFeatureBody(body, version, [&](std::unique_ptr<CDigitalMapFeature> f) {
        // Only the first match is kept; later features are destroyed when the lambda returns.
        if (!found && f->m_nId != 0 && f->HitTest(point))
            found = std::move(f);
    });
    // A match is discarded if a later record fails.
    return whole ? std::move(found) : nullptr;
}

std::unique_ptr<CDigitalMapFeatureArray> ReadDigitalFeaturesByIdInBody(CByteStream& body, int version, int32_t id)
{
    auto features = std::make_unique<CDigitalMapFeatureArray>();
    bool whole = VisitDigitalFeatureBody(body, version, [&](std::unique_ptr<CDigitalMapFeature> f) {
        // Both conditions must hold; every other feature is destroyed as soon as it is visited.
        if (f->m_nId == id && f->m_bCollectable)
            features->Add(std::move(f));
    });
    if (!whole)
        features->RemoveAll();
    return features;
}

} // namespace tarnwick
