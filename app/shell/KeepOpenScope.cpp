#include "app/shell/KeepOpenScope.h"

#include <algorithm>
#include <vector>

namespace tarnwick {
namespace {

// The scopes alive, on the UI thread; scopes may end in any order (a
// window's copy ends while a transfer started later still runs).
std::vector<const KeepOpenScope*>& LiveScopes()
{
    static std::vector<const KeepOpenScope*> scopes;
    return scopes;
}

} // namespace

KeepOpenScope::KeepOpenScope() : KeepOpenScope(std::function<bool()>()) {}

KeepOpenScope::KeepOpenScope(std::function<bool()> working) : m_working(std::move(working))
{
    LiveScopes().push_back(this);
}

KeepOpenScope::~KeepOpenScope()
{
    std::vector<const KeepOpenScope*>& scopes = LiveScopes();
    scopes.erase(std::remove(scopes.begin(), scopes.end(), this), scopes.end());
}

bool KeepOpenScope::IsKeeping()
{
    return std::any_of(LiveScopes().begin(), LiveScopes().end(),
                       [](const KeepOpenScope* scope) { return !scope->m_working || scope->m_working(); });
}

} // namespace tarnwick
