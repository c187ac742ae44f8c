// A dialog's rectangle kept as a record of the application state, with any
// further values the dialog keeps beside it in the same block.
#pragma once

#include <functional>
#include <string_view>

class CDialogF;
class CParameterStreamer;

namespace tarnwick {

// Writes the dialog's rectangle, then what more adds, as the record; nothing
// without an application.
void SaveRectRecord(const CDialogF& dialog, std::string_view record,
                    const std::function<void(CParameterStreamer&)>& more = {});
// Restores the dialog's rectangle from the record, then lets more read the
// rest; false when there is no application (the dialog as it is) or no record
// (the dialog at its default size, centred on the main window).
bool RestoreRectRecord(CDialogF& dialog, std::string_view record,
                       const std::function<void(const CParameterStreamer&)>& more = {});

} // namespace tarnwick
