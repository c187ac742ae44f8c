/*
 * Resolves paths under a base folder one part at a time. It tries the exact spelling with a single
 * stat, then falls back to case-folded matches from cached folder listings. GetListing builds each
 * listing once and shares it as an immutable snapshot from a mutex-guarded map, so FindPart can
 * search one while other threads add more. Listings persist until Clear, even if the disk changes.
 */
#include "geodata/series/SeriesFolderIndex.h"

#include "foundation/CaseFold.h"
#include "foundation/StringXVector.h"
#include "foundation/Utilities.h"

#include <sys/stat.h>

namespace tarnwick {

namespace {

bool IsKind(const std::string& path, SeriesFolderIndex::Kind kind)
{
    struct stat info {};
    // A path that cannot be stat'ed counts as absent for every kind, so a broken link is never
    // found.
    if (::stat(path.c_str(), &info) != 0)
        return false;
    switch (kind) {
    case SeriesFolderIndex::Kind::File: return S_ISREG(info.st_mode);
    case SeriesFolderIndex::Kind::Folder: return S_ISDIR(info.st_mode);
    case SeriesFolderIndex::Kind::Any: return S_ISREG(info.st_mode) || S_ISDIR(info.st_mode);
    }
    return false;
}

std::string Joined(const std::string& folder, std::string_view name)
{
    std::string path = folder;
    // A separator is added only when missing, so "/maps/" plus "x" gives "/maps/x", not a double
    // slash.
    if (path.empty() || path.back() != '/')
        path += '/';
    path += name;
    return path;
}

} // namespace

std::string SeriesFolderIndex::Find(const std::string& base, const std::vector<std::string_view>& parts,
                                    Kind kind) const
{
    // An empty base never resolves, even with no parts.
    if (base.empty())
        return {};
    // The names as written are the common case: one test answers it.
    std::string exact = base;
    for (std::string_view part : parts)
        exact = Joined(exact, part);
    if (IsKind(exact, kind))
        return exact;

    std::string path = base;
    for (size_t i = 0; i < parts.size(); ++i) {
        // Intermediate parts must be folders; only the last part is tested as the requested kind.
        path = FindPart(path, parts[i], i + 1 == parts.size() ? kind : Kind::Folder);
        if (path.empty())
            return {};
    }
    // With no parts, the exact test above already checked base itself; if that failed, empty is
    // returned rather than base.
    return parts.empty() ? std::string() : path;
}

std::string SeriesFolderIndex::FindPart(const std::string& folder, std::string_view part, Kind kind) const
{
    std::shared_ptr<const Listing> listing = GetListing(folder);
    auto found = listing->find(FoldUtf8(part));
    if (found == listing->end())
        return {};
    // The name as written first, then its case variants in name order.
    std::vector<std::string> candidates{std::string(part)};
    // The listing's variants may hold an entry of the wrong kind, so each candidate is stat'ed in
    // turn until one fits.
    candidates.insert(candidates.end(), found->second.begin(), found->second.end());
    for (const std::string& name : candidates) {
        std::string path = Joined(folder, name);
        if (IsKind(path, kind))
            return path;
    }
    return {};
}

std::shared_ptr<const SeriesFolderIndex::Listing> SeriesFolderIndex::GetListing(const std::string& folder) const
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto found = m_listings.find(folder);
        if (found != m_listings.end())
            return found->second;
    }
    // Read outside the lock: other threads keep finding their files meanwhile.
    CStringXVector names;
    ListFolderEntries(folder, names);
    auto listing = std::make_shared<Listing>();
    for (size_t i = 0; i < names.size(); ++i)
        (*listing)[FoldUtf8(names[i])].push_back(names[i]);
    std::lock_guard<std::mutex> lock(m_mutex);
    // If another thread stored a listing for this folder meanwhile, try_emplace keeps that one and
    // this read is discarded, so every caller shares one listing per folder.
    return m_listings.try_emplace(folder, std::move(listing)).first->second;
}

void SeriesFolderIndex::Clear()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_listings.clear();
}

} // namespace tarnwick
