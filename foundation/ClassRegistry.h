// The classes of stored objects by name: each class that the object store
// may create registers a factory under its name, so that a manager can make
// an object of the class a table holds and a collection can clone its
// elements.
#pragma once

#include "foundation/StringX.h"

class CDatabaseObject;

namespace tarnwick {

// One registered class. Instances live for the whole run (statics made by
// the registration macro), so pointers to them may be kept anywhere.
struct ObjectClass {
    const char* name;
    CDatabaseObject* (*create)();

    // A new object of the class with no references, or null for a class that cannot be made.
    CDatabaseObject* CreateObject() const { return create ? create() : nullptr; }
};

class ClassRegistry {
public:
    // Registers a class under its name; a later registration of the same name replaces the earlier.
    static void Register(const ObjectClass* objectClass);
    // The class registered under the name (case-sensitive), or null.
    static const ObjectClass* Find(const CStringX& name);
};

} // namespace tarnwick

// In the class body: the class's descriptor and its GetRuntimeClass override
// (leaves the body in public access).
#define TARNWICK_DECLARE_OBJECT_CLASS(Class)                                                                  \
public:                                                                                                       \
    static const tarnwick::ObjectClass ClassInfo;                                                             \
    const tarnwick::ObjectClass* GetRuntimeClass() const override { return &Class::ClassInfo; }

// In one source file: defines the descriptor and registers it at start-up.
#define TARNWICK_IMPLEMENT_OBJECT_CLASS(Class)                                                                \
    const tarnwick::ObjectClass Class::ClassInfo{#Class, []() -> CDatabaseObject* { return new Class(); }};  \
    namespace {                                                                                               \
    const bool Class##Registered = (tarnwick::ClassRegistry::Register(&Class::ClassInfo), true);              \
    }
