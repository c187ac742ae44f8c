// JoinLines: one line made of two whose ends meet.
#pragma once

#include "geodata/vector/DigitalMapLine.h"

#include <memory>

// The two lines joined at the first pair of ends found within tolerance (in
// x and y), tried a.first-b.first, a.first-b.last, a.last-b.last,
// a.last-b.first; the shared end occurs once. An empty line when no ends meet
// or either line has no point.
std::unique_ptr<CDigitalMapLine> JoinLines(const CDigitalMapLine& a, const CDigitalMapLine& b, int tolerance);
