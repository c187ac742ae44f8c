// What the map-image manager will copy or delete, worked out before anything
// is touched: the files and folders of the chosen series, each copy's target
// under the hard-drive folder, and the refusal of a deletion that would reach
// outside that folder.
#pragma once

#include "app/mapimages/MapImageJob.h"
#include "foundation/StringX.h"

#include <string>
#include <vector>

class CSourceMap;

namespace tarnwick {

// The folder without trailing separators ("/" stays).
std::string WithoutTrailingSeparator(std::string folder);
// Both name the same folder on disk (links and ".." resolved); false when either is missing.
bool IsSameFolder(const std::string& a, const std::string& b);

// The series' files under the DVD folder and their targets under the
// hard-drive folder, with every folder they need.
MapImagePlan PlanCopy(const std::vector<const CSourceMap*>& series, const std::string& dvdFolder,
                      const std::string& hardDriveFolder);

// The folder (or packed file) of a hard-drive series that may be deleted, or
// empty with the reason: its "sSeriesPath" is empty, absolute or holds "..",
// or it resolves to the hard-drive folder itself or to anything outside it.
std::string DeletableSeriesPath(const CSourceMap& series, const std::string& hardDriveFolder, std::string& why);

// The files and folders of the series that may be deleted (a packed series
// its file only); each refused series adds its name and why to refused.
MapImagePlan PlanDelete(const std::vector<const CSourceMap*>& series, const std::string& hardDriveFolder,
                        std::vector<std::string>& refused);

// The names after "; " each, without the first "; ", at most 500 characters:
// the list the confirmation question shows.
CStringX ConfirmationList(const std::vector<CStringX>& names);

} // namespace tarnwick
