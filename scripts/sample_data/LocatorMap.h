// The search dialogs' small map of New Zealand: the islands of the Micro World
// Data Bank II (a .PNT file of marble-qt-data) drawn in NZMG into the box the
// dialogs' locator covers, as "Locator.png" in the data folder.
#pragma once

#include <QImage>
#include <QSize>

#include <string>
#include <utility>
#include <vector>

namespace tarnwick::sample {

// The file the search dialogs read.
constexpr const char* kLocatorFile = "Locator.png";
// The locator's NZMG box: west and north edges, width and height in metres.
constexpr double kLocatorWest = 1980000.0;
constexpr double kLocatorNorth = 6800000.0;
constexpr double kLocatorWidth = 1040000.0;
constexpr double kLocatorHeight = 1500000.0;
// Drawn at 2 km a pixel; the dialogs stretch it to their locator once.
constexpr int kLocatorPixelWidth = 520;
constexpr int kLocatorPixelHeight = 750;

using PntOutline = std::vector<std::pair<double, double>>; // latitude, longitude in degrees

// Reads a .PNT file: little-endian int16 triples of a code, a latitude and a
// longitude in arc-minutes; a code of 1000 or more starts an outline. False,
// with a reason, for a file that cannot be read, is cut inside a triple or
// does not start with an outline.
bool ReadPntOutlines(const std::string& path, std::vector<PntOutline>& outlines, std::string* reason);

// The outlines that lie wholly in New Zealand's mainland area (34 to 48
// degrees south, 166 to 179 east): the North, South and Stewart Islands.
std::vector<PntOutline> NewZealandOutlines(const std::vector<PntOutline>& outlines);

// Sea, the outlines filled as land with their coast drawn, in NZMG over the
// locator's box.
QImage DrawLocatorMap(const std::vector<PntOutline>& outlines, QSize size);

// The picture as PNG bytes.
std::string PngBytes(const QImage& image);

} // namespace tarnwick::sample
