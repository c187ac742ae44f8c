// What the desktop tests share beside the frames: whether this run is inside
// the desktop session (tests/desktop_session.sh: openbox on Xvfb, xcb), the
// session's variables, and a search path on which no browser is found.
#pragma once

#include "support/TempFolder.h"

#include <QRect>

#include <string>

// The variable's value; empty when it is not set.
std::string Variable(const char* name);

// Whether the tests run on the xcb platform under the session's window manager.
bool OnWindowManagerDesktop();

// "(x, y) w x h", for messages.
std::string Describe(const QRect& rect);

// No launcher, browser or desktop is found on an empty search path while one
// of these lives, so help says it cannot be shown rather than starting a browser.
class NoBrowser {
public:
    NoBrowser();
    ~NoBrowser();
    NoBrowser(const NoBrowser&) = delete;
    NoBrowser& operator=(const NoBrowser&) = delete;

private:
    TempFolder m_empty;
    std::string m_path;
};
