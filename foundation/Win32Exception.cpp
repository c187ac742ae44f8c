#include "foundation/Win32Exception.h"

// Anchors the class's virtual table in one object file.
CWin32Exception::~CWin32Exception() = default;
