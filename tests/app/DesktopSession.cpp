/*
 * Helpers the desktop tests share: reading variables, checking for the window-manager session, and
 * formatting rectangles for messages. NoBrowser points PATH at an empty temporary folder and
 * clears desktop hints while it lives.
 */
#include "DesktopSession.h"

#include <QGuiApplication>

#include <cstdlib>
#include <sstream>

std::string Variable(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

bool OnWindowManagerDesktop()
{
    return QGuiApplication::platformName() == "xcb" && !Variable("TARNWICK_WINDOW_MANAGER").empty();
}

std::string Describe(const QRect& rect)
{
    std::ostringstream text;
    text << "(" << rect.x() << ", " << rect.y() << ") " << rect.width() << " x " << rect.height();
    return text.str();
}

NoBrowser::NoBrowser() : m_path(Variable("PATH"))
{
    // m_empty is declared before m_path, so its folder already exists when PATH is pointed at it.
    setenv("PATH", m_empty.Path().c_str(), 1);
    for (const char* name : {"BROWSER", "DEFAULT_BROWSER", "XDG_CURRENT_DESKTOP", "DESKTOP_SESSION",
                             "KDE_FULL_SESSION", "GNOME_DESKTOP_SESSION_ID"})
        unsetenv(name);
}

NoBrowser::~NoBrowser()
{
    // Only PATH is put back; the desktop variables cleared above stay unset.
    setenv("PATH", m_path.c_str(), 1);
}
