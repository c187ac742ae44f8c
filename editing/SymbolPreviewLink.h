// Keeps a symbol preview in step with a symbol list, as the point and bulk
// property dialogs pair them.
#pragma once

class CGarminSymbolComboBox;
class CGarminSymbolStatic;
class QString;

namespace tarnwick {

// A text of decimal digits (an empty one is code 0) shows the symbol of that
// code, or nothing when no symbol has it; any other text leaves the preview.
void ShowSymbolPreviewForText(CGarminSymbolStatic& preview, const QString& text);

// From now on the preview follows what the user types into the combo and
// the entry the user picks. The dialog sets the first preview itself.
void KeepSymbolPreviewInStep(CGarminSymbolComboBox& combo, CGarminSymbolStatic& preview);

} // namespace tarnwick
