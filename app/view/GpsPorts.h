// The "GPSComPort" values every GPS command reads, and the message they give
// when no unit answers.
#pragma once

#include "foundation/QuillonOptions.h"
#include "platform/MessageBox.h"

namespace tarnwick {

// A mass-storage unit or the companion device only, the automatic search,
// USB; 1 and above a serial port.
constexpr int kPortMassStorage = CQuillonOptions::kPortMassStorage;
constexpr int kPortAutomatic = CQuillonOptions::kPortAutomatic;
constexpr int kPortUsb = CQuillonOptions::kPortUsb;

inline void ReportNoGps()
{
    ShowMessageBox("Could not find GPS after searching all ports\nCheck GPS connected and turned on", "Error",
                   MessageButtons::Ok, MessageIcon::Error);
}

} // namespace tarnwick
