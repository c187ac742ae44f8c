// The fill-pattern tiles of vector map areas: three bitmaps of our own from
// resources/ and eleven tiles drawn at 256 pixels, each made on first use
// and kept for the whole run.
#pragma once

#include <QImage>

namespace tarnwick {

constexpr int kPatternTileCount = 14;

// The tile of index 0..13 (a null image for any other index), made under
// TexturedDrawingLock() on first use. The copy shares the pixels and is safe
// to use on any thread without the lock.
QImage PatternTile(int index);

// Drops every tile made so far; the next use makes it again.
void ReleasePatternTiles();

// How many tiles are made at present.
int PatternTilesMade();

} // namespace tarnwick
