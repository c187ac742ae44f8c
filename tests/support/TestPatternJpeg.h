// A test-pattern JPEG made with TurboJPEG: smooth gradients (red grows to the
// east, green to the south, blue along the diagonal), so that every pixel of a
// decode, at full size or scaled, can be checked against a formula.
#pragma once

#include <cstdint>
#include <string>

// Subsampling codes of TurboJPEG (TJSAMP_444 = 0, TJSAMP_420 = 2, TJSAMP_GRAY = 3).
std::string MakeTestPatternJpeg(int width, int height, int quality = 95, int subsampling = 0);

// The pattern's colour (0xRRGGBB) at a point of an image of the given size; x
// and y may be fractions, the centre of a pixel of a scaled decode.
uint32_t TestPatternColour(double x, double y, int width, int height);
