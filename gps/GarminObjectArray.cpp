/*
 * Owns the objects of one transfer through unique pointers, drops null additions, and answers two
 * questions about names. The first is whether any object holds or bears a name. The second is
 * whether two names become equal once folded, converted to Windows-1252 and cut to the unit's
 * limit.
 */
#include "gps/GarminObjectArray.h"

#include "foundation/CaseFold.h"
#include "foundation/Latin1Text.h"
#include "gps/GarminRecordValues.h"

#include <algorithm>

CGarminObjectArray::~CGarminObjectArray() = default;

void CGarminObjectArray::Add(std::unique_ptr<CGarminObject> object)
{
    if (object)
        m_objects.push_back(std::move(object));
}

std::unique_ptr<CGarminObject> CGarminObjectArray::Release(int index)
{
    std::unique_ptr<CGarminObject> object = std::move(m_objects.at(static_cast<size_t>(index)));
    // The object is moved out before the slot is erased, so the caller owns it and the array
    // shrinks by one; a bad index, negative ones included, makes at() throw before anything
    // changes.
    m_objects.erase(m_objects.begin() + index);
    return object;
}

bool CGarminObjectArray::ContainsName(const char* name) const
{
    return std::any_of(m_objects.begin(), m_objects.end(), [name](const std::unique_ptr<CGarminObject>& object) {
        return object->ContainsName(name) || object->m_Name == name;
    });
}

bool CGarminObjectArray::HasDuplicateShortNames(int limit) const
{
    const size_t cut = static_cast<size_t>(tarnwick::garmin::NameLimit(limit));
    std::vector<std::string> written;
    written.reserve(m_objects.size());
    for (const auto& object : m_objects) {
        const std::string name = tarnwick::Utf8ToWindows1252(tarnwick::FoldUtf8(object->m_Name));
        // The cut counts Windows-1252 bytes, after folding, at NameLimit's value, so a limit of 0
        // or above 50 cuts at 50.
        written.push_back(name.substr(0, cut));
    }
    // Sorting puts equal cut names side by side, so adjacent_find sees any pair; with a limit of
    // 6, two names that differ only from their seventh byte on collide.
    std::sort(written.begin(), written.end());
    return std::adjacent_find(written.begin(), written.end()) != written.end();
}
