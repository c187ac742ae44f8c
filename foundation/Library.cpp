/*
 * Loads the library with dlopen on construction, resolves symbols through dlsym and unloads it on
 * destruction; an empty name or a failed load leaves m_module null.
 */
#include "foundation/Library.h"

#include <dlfcn.h>

CLibrary::CLibrary(const CStringX& fileName) : m_fileName(fileName)
{
    if (!m_fileName.IsEmpty())
        m_module = dlopen(m_fileName.c_str(), RTLD_NOW | RTLD_LOCAL);
}

CLibrary::~CLibrary()
{
    if (m_module)
        dlclose(m_module);
}

void* CLibrary::Resolve(const char* name) const
{
    return m_module && name ? dlsym(m_module, name) : nullptr;
}
