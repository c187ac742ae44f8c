// The typefaces the program names after Windows fonts, mapped once onto DejaVu
// faces so that text looks the same on every machine.
#pragma once

namespace tarnwick {

// The face of vector-map labels and texts.
inline constexpr const char* kVectorLabelFamily = "Franklin Gothic Medium";

// "Verdana" becomes DejaVu Sans and the vector-label face DejaVu Sans
// Condensed. Runs its substitutions once however often it is called; call it
// at start, before any thread draws text.
void InstallFontSubstitutions();

} // namespace tarnwick
