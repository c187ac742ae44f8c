// Finding a file by name whatever the case of its letters: files copied from
// Windows discs come in either case.
#pragma once

#include "foundation/StringX.h"

// The path of the folder's file whose name equals the name ignoring case
// (the exact name first); empty when none does.
CStringX FindFileNoCase(const CStringX& folder, const CStringX& name);
