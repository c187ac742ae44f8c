// CGarminObjectArray: the waypoints, routes or tracks of one transfer, owned.
#pragma once

#include "gps/GarminObject.h"

#include <memory>
#include <vector>

class CGarminObjectArray {
public:
    CGarminObjectArray() = default;
    CGarminObjectArray(CGarminObjectArray&&) noexcept = default;
    CGarminObjectArray& operator=(CGarminObjectArray&&) noexcept = default;
    ~CGarminObjectArray();

    void Add(std::unique_ptr<CGarminObject> object);
    int GetSize() const { return static_cast<int>(m_objects.size()); }
    bool IsEmpty() const { return m_objects.empty(); }
    // Throws std::out_of_range outside the objects.
    CGarminObject& GetAt(int index) const { return *m_objects.at(static_cast<size_t>(index)); }
    // Takes the object at the index out of the array.
    std::unique_ptr<CGarminObject> Release(int index);
    // Deletes every object.
    void DeleteAll() { m_objects.clear(); }

    // Whether an object holds a point of that name, or is itself named so
    // (compared exactly).
    bool ContainsName(const char* name) const;
    // Whether two names collide on the unit: compared as they will be
    // written (macrons folded, in Windows-1252, cut to the limit as the
    // record writers cut it), without regard to case.
    bool HasDuplicateShortNames(int limit) const;

private:
    std::vector<std::unique_ptr<CGarminObject>> m_objects;
};
