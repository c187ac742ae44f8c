/*
 * Holds the registered classes in one map keyed by name, guarded by one mutex that both Register
 * and Find take, so either may run from any thread.
 */
#include "foundation/ClassRegistry.h"

#include <map>
#include <mutex>
#include <string>

namespace tarnwick {
namespace {

// Function-local so that registrations from other units' static initialisers find it built.
std::map<std::string, const ObjectClass*>& Classes()
{
    static std::map<std::string, const ObjectClass*> classes;
    return classes;
}

std::mutex& ClassesLock()
{
    static std::mutex lock;
    return lock;
}

} // namespace

void ClassRegistry::Register(const ObjectClass* objectClass)
{
    if (!objectClass || !objectClass->name)
        return;
    std::lock_guard guard(ClassesLock());
    // The key copies the name's text; a repeated name overwrites the earlier entry.
    Classes()[objectClass->name] = objectClass;
}

const ObjectClass* ClassRegistry::Find(const CStringX& name)
{
    std::lock_guard guard(ClassesLock());
    auto found = Classes().find(name);
    return found == Classes().end() ? nullptr : found->second;
}

} // namespace tarnwick
