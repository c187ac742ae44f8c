// The pictures of the tool-bar buttons, drawn by code at any size.
#pragma once

#include <QIcon>
#include <QImage>
#include <string_view>

namespace tarnwick {

// The picture named in the command table at size x size pixels; a null
// image for a name it does not know.
QImage DrawCommandIcon(std::string_view name, int size);
// The picture at the usual tool-bar sizes; a null icon for an unknown name.
QIcon CommandIcon(std::string_view name);
// The tool-bar picture size for a screen of this horizontal resolution: the
// larger pictures above 120 dots per inch.
int ToolBarIconSize(int logicalDpiX);

} // namespace tarnwick
