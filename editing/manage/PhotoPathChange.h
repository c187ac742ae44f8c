// Moving the photos of user features to another folder: the start of each
// photo path that equals the old folder (ignoring letter case) becomes the
// new one, in one undo step that one Undo takes back.
#pragma once

#include "foundation/StringX.h"

#include <optional>

class CDatabaseObjectCollection;

namespace tarnwick {

class IManageFeaturesHost;

// Replaces the old start of the path by the new one; false, leaving the path,
// when the path does not start with the old text. An empty old text puts the
// new one in front of every path.
bool ReplacePathStart(CStringX& path, const CStringX& oldStart, const CStringX& newStart);

// Changes the photo paths of the loaded features; the features without
// photos are dropped from the collection and the rest are saved through the
// host, in one operation with a "features" step holding each changed feature
// as it was (no step when no path changed). Returns how many paths changed;
// nothing when the store refused the write, which took back the step and the
// changes and reported why.
std::optional<int> ChangePhotoPaths(IManageFeaturesHost& host, CDatabaseObjectCollection& features,
                                    const CStringX& oldStart, const CStringX& newStart);

} // namespace tarnwick
