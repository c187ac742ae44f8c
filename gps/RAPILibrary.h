// CRAPILibrary: the entry points of the Windows CE remote API, through which
// the program once reached handheld devices. Linux has no such library, so
// nothing is loaded and every entry point stays null: callers check each one
// before they use it, as they would for a library missing on Windows.
#pragma once

#include "foundation/Library.h"

class CRAPILibrary : public CLibrary {
public:
    CRAPILibrary();

    // Each entry point of the remote API; null when it is not there.
    void* CeRapiInit = nullptr;
    void* CeRapiUninit = nullptr;
    void* CeRapiInvoke = nullptr;
    void* CeGetLastError = nullptr;
    void* CeRapiInitEx = nullptr;
    void* CeRegCreateKeyEx = nullptr;
    void* CeRegCloseKey = nullptr;
    void* CeRegSetValueEx = nullptr;
    void* CeRegOpenKeyEx = nullptr;
    void* CeRegDeleteValue = nullptr;
    void* CeDeleteFile = nullptr;
    void* CeCreateFile = nullptr;
    void* CeWriteFile = nullptr;
    void* CeCloseHandle = nullptr;
    void* CeCreateProcess = nullptr;
    void* CeGetVersionEx = nullptr;
};
