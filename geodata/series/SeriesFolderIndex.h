// Finds a series' files as Windows would: a name that is missing as written
// matches an entry whose name differs only in the case of its letters. Folder
// listings are read once and kept, so that a look-up of a segment that does
// not exist (the sea) scans no folder again. Safe to use from several threads.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tarnwick {

class SeriesFolderIndex {
public:
    enum class Kind { File, Folder, Any };

    // The path of base/parts[0]/parts[1]/... as it lies on disk, or empty when
    // it does not exist as that kind. The base folder is taken as written; each
    // part is matched exactly first, else without regard to case (the
    // first such entry in name order), one part at a time.
    std::string Find(const std::string& base, const std::vector<std::string_view>& parts, Kind kind) const;

    // Forgets every folder listing read so far.
    void Clear();

private:
    // The entries of one folder by their case-folded names, each with the
    // names that fold to it in name order.
    using Listing = std::unordered_map<std::string, std::vector<std::string>>;

    std::shared_ptr<const Listing> GetListing(const std::string& folder) const;
    std::string FindPart(const std::string& folder, std::string_view part, Kind kind) const;

    mutable std::mutex m_mutex;
    mutable std::unordered_map<std::string, std::shared_ptr<const Listing>> m_listings;
};

} // namespace tarnwick
