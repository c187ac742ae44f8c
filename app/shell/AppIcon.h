// The program's icon, drawn by code at any size: the window icon and the
// icons installed for the desktop.
#pragma once

#include <QIcon>
#include <QImage>

namespace tarnwick {

// The icon at size x size pixels (transparent corners, ARGB).
QImage DrawAppIcon(int size);
// The window icon, drawn at the usual sizes.
QIcon AppIcon();

} // namespace tarnwick
