// Where a folder or file named by a unit's description lies below the unit's
// drive root. Descriptions name folders as the unit's own system does ("\"
// between names, letter case as it pleases), and a drive mounted here keeps
// its names as they are on the unit. Imports and exports both go through this
// join, and list the unit's folders through the scan here, so that neither
// reaches outside the unit.
#pragma once

#include "foundation/Utilities.h"

#include <optional>
#include <string>
#include <string_view>

namespace tarnwick {

// Whether a folder or file a unit's description names is followed at all: not
// when a name on the path is ".." or the path holds a ":" (a drive letter or
// a stream), on a drive and on a portable device alike.
bool IsFollowedPath(std::string_view relative);

// The path of the relative folder or file below the root: "\" taken as "/",
// each name matched to an existing entry of any letter case (one that does not
// exist yet kept as written), empty names passed over, a trailing separator
// kept. None when the path is not followed (above), or when a name on it is a
// link that leads off the unit or nowhere: a crafted description or unit
// would otherwise steer reads, writes and deletions off the unit.
std::optional<std::string> JoinDriveRoot(const std::string& root, std::string_view relative);

// ScanFolder on a folder of the unit, listing only regular files on the unit:
// links are followed and kept when they lead to one. A link leading off the
// unit or nowhere would otherwise hand a file from anywhere on the computer
// to the import, or its time to the upload; a pipe named like a GPS file
// would hand the readers something they cannot read.
void ScanUnitFolder(const std::string& root, const CStringX& folder, const CStringX& pattern, bool recurse,
                    CFileList& list);

} // namespace tarnwick
