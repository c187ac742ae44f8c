/*
 * Tells the user, in a modal error box, that a print job was not sent, adding the printer's last
 * error text.
 */
#include "tools/print/PrintMessages.h"

#include "foundation/Printer.h"
#include "platform/MessageBox.h"

namespace tarnwick {

void ReportJobNotSent(const CPrinter& printer)
{
    ShowMessageBox("The printout could not be sent to the printer: " + printer.GetLastError(), "Error",
                   MessageButtons::Ok, MessageIcon::Error);
}

} // namespace tarnwick
