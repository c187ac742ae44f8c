// The Garmin waypoint symbols (code, name and picture in the symbol strip)
// and the 17 Garmin display colours, with their look-ups. Shared by the
// feature model, the GPX writer, the property dialogs and the GPS transfers.
#pragma once

#include "foundation/NameCodeVector.h"

#include <span>
#include <string_view>

struct GarminSymbol {
    int icon;         // picture index in the 16 x 16 symbol strip
    int code;         // Garmin symbol code as receivers and GPX files carry it
    const char* name; // shown to the user and written in GPX files
};

// The 245 rows in the order of the symbol lists shown to the user.
std::span<const GarminSymbol> GarminSymbols();
constexpr int kGarminSymbolCount = 245;
// The picture that the 24 "Custom" rows share.
constexpr int kCustomSymbolIcon = 221;

// The row of the first symbol with that code; -1 when none has it.
int GarminSymbolIndexFromCode(int code);
// The row of the first symbol whose name equals the text ignoring case; -1 when none.
int GarminSymbolIndexFromName(std::string_view text);
// The code of the named symbol; otherwise the value of a text of decimal
// digits (blanks around it ignored, an empty text is 0); -1 for anything else
// and for numbers beyond the int32 range.
int GarminSymbolCodeFromText(std::string_view text);
// The symbol's name; null when no row has the code.
const char* GarminSymbolName(int code);

// Display colours: index = the GPSColor value.
constexpr int kGarminColourCount = 17;
// The name the dialogs show ("Dark red"); null outside 0..16.
const char* GarminColourShownName(int index);
// The name GPX files carry ("DarkRed"); null outside 0..16.
const char* GarminColourGpxName(int index);
// The index of a GPX colour name (exact comparison; "LightGrey" and
// "DarkGrey" are taken as well as Garmin's "LightGray" and "DarkGray"); -1 when none.
int GarminColourIndexFromGpxName(std::string_view name);
// Empties the list, then adds every shown name with its index as the code.
void FillGarminColourList(CNameCodeVector& list);
