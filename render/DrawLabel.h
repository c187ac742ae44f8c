// Drawing one map label: its lines along the box's baseline, upright on the
// map, with an optional white halo.
#pragma once

class CMapLabel;
class QPainter;

// The painter's world transform maps ground units to pixels of the target.
// Flipped is for targets whose rows run from south to north (bottom-up
// images): the text turns the other way, so it reads correctly there. Lines
// of five pixels or less are drawn only when drawTinyText is set (printing
// and previews).
void DrawLabel(QPainter& painter, const CMapLabel& label, int halo, bool flipped, bool drawTinyText);
