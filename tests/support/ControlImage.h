// Renders compared with control images: small PNG files made by our own code
// once a person has looked at the first render. Each channel may differ by a
// tolerance (4 levels unless given), and at most a share of the pixels (0.5 %
// unless given) by more.
// A failure writes the render and a difference image into the temporary
// folder; the environment variable TARNWICK_UPDATE_CONTROL_IMAGES=1 rewrites
// the control images instead.
#pragma once

#include <QImage>

#include <string>

// The full path of a control image: the folder (for example
// "tests/geodata/data") is relative to the source tree.
std::string ControlImagePath(const std::string& folder, const std::string& name);

// Empty when the render matches the control image; otherwise what differs and
// where the render and the difference image were written. The tolerance is
// per channel (4 levels unless given), and the share (0.5 % unless given) is
// that of the pixels allowed to differ by more.
std::string CompareWithControlImage(const QImage& render, const std::string& folder, const std::string& name,
                                    int tolerance = 4, double shareBeyond = 0.005);

// The close comparison of drawings that must stay as they were: no channel of
// any pixel more than one level off, and at most 0.1 % of the pixels off at all.
std::string CompareCloselyWithControlImage(const QImage& render, const std::string& folder, const std::string& name);
