// What a window manager tells a window it does not manage yet while it
// answers the program's request for the window's frame extents: openbox
// pretends to manage the window to work its frame out, and sends it a
// synthetic ConfigureNotify placing it inside a frame at the screen's top
// left corner, at the size the window had on the server when the request
// came. The program asks before it places the window, so for a window just
// made that is the size Qt made it at (100 x 30 for a dialog). Qt takes such
// a notice for the window's geometry: when it came after the area the
// program gave the window, the window had a wrong area until the next notice,
// and a window that sizes itself to its size (the page navigator, the print
// previews) made that area its own and stored it.
#pragma once

#include <cstdint>

namespace tarnwick {

// From now until the window manager takes the X window in (reparents it into
// its frame, or maps it), synthetic ConfigureNotify events for it are dropped
// before Qt sees them; the notices of the server itself still come. For the
// window whose frame extents are about to be asked for.
void DropNoticesUntilManaged(uint32_t window);

} // namespace tarnwick
