// CLibrary: a shared library kept loaded while the object lives; the base of
// the wrappers of device libraries.
#pragma once

#include "foundation/StringX.h"

class CLibrary {
public:
    explicit CLibrary(const CStringX& fileName);
    virtual ~CLibrary();
    CLibrary(const CLibrary&) = delete;
    CLibrary& operator=(const CLibrary&) = delete;

    const CStringX& GetFileName() const { return m_fileName; }
    // Null when the library could not be loaded; derived classes check it
    // before resolving functions.
    void* GetModule() const { return m_module; }
    // The address of an exported symbol; null when there is none or no module.
    void* Resolve(const char* name) const;

private:
    CStringX m_fileName;
    void* m_module = nullptr;
};
