// The wait cursor of a window whose drawing code asks for it in nested pairs:
// shown over the application from the first Begin to the matching End. Only
// the application's thread changes the cursor; the pairs are counted on any.
#pragma once

namespace tarnwick {

class NestedWaitCursor {
public:
    void Begin();
    // One End too many is ignored.
    void End();
    bool IsShown() const { return m_depth > 0; }
    // How often it was shown (a first Begin), for tests.
    int GetShows() const { return m_shows; }

private:
    int m_depth = 0;
    int m_shows = 0;
};

} // namespace tarnwick
