#include "gps/RAPILibrary.h"

// No file name: the base loads nothing.
CRAPILibrary::CRAPILibrary() : CLibrary(CStringX()) {}
