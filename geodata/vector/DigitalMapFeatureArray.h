// CDigitalMapFeatureArray: an ordered list of vector map features that owns them.
#pragma once

#include "geodata/vector/DigitalMapFeature.h"

#include <memory>
#include <vector>

// Declaring the move operations leaves copying deleted, so an array can be moved but not copied.
// The features belong to the array: removing or clearing them destroys them.
class CDigitalMapFeatureArray {
public:
    CDigitalMapFeatureArray() = default;
    CDigitalMapFeatureArray(CDigitalMapFeatureArray&&) noexcept = default;
    CDigitalMapFeatureArray& operator=(CDigitalMapFeatureArray&&) noexcept = default;
    virtual ~CDigitalMapFeatureArray() = default;

    // The size is narrowed to int32_t to match the index type used by GetAt and Reserve.
    int32_t GetSize() const { return static_cast<int32_t>(m_features.size()); }
    bool IsEmpty() const { return m_features.empty(); }
    // at() throws std::out_of_range for an index outside 0..GetSize()-1. A negative index becomes
    // a huge size_t, so it throws as well. The pointer stays owned by the array and lives until
    // RemoveAll, TakeAll or destruction.
    CDigitalMapFeature* GetAt(int32_t i) const { return m_features.at(static_cast<size_t>(i)).get(); }
    void Add(std::unique_ptr<CDigitalMapFeature> feature) { m_features.push_back(std::move(feature)); }
    void Reserve(int32_t count) { m_features.reserve(static_cast<size_t>(count)); }
    void RemoveAll() { m_features.clear(); }
    // Hands the features over, leaving the array empty.
    std::vector<std::unique_ptr<CDigitalMapFeature>> TakeAll() { return std::move(m_features); }

    // Iteration yields const unique_ptr references (the owners), not raw pointers.
    auto begin() const { return m_features.begin(); }
    auto end() const { return m_features.end(); }

private:
    std::vector<std::unique_ptr<CDigitalMapFeature>> m_features;
};
