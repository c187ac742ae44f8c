/*
 * Saves and restores a dialog's rectangle through one parameter block stored in the application
 * under the record's name; the caller's extra values follow the rectangle, so more must read them
 * back in the order it wrote them.
 */
#include "foundation/DialogRectRecord.h"

#include "foundation/ByteStream.h"
#include "foundation/DefaultPlacement.h"
#include "foundation/DialogF.h"
#include "foundation/ParameterStreamer.h"
#include "foundation/WinAppX.h"

namespace tarnwick {

void SaveRectRecord(const CDialogF& dialog, std::string_view record,
                    const std::function<void(CParameterStreamer&)>& more)
{
    CWinAppX* app = CWinAppX::GetApp();
    // Without an application nothing is written and more is never called.
    if (!app)
        return;
    CByteStream stream;
    {
        // The block is complete once the streamer is gone.
        CParameterStreamer block(stream, CParameterStreamer::modeWrite);
        dialog.SaveRect(block);
        if (more)
            more(block);
    }
    app->SetStream(record, stream);
}

bool RestoreRectRecord(CDialogF& dialog, std::string_view record,
                       const std::function<void(const CParameterStreamer&)>& more)
{
    CWinAppX* app = CWinAppX::GetApp();
    CByteStream* stream = app ? app->GetStream(record) : nullptr;
    if (!stream) {
        if (app)
            PlaceAtDefault(&dialog);
        return false;
    }
    // Reading starts at the beginning of the record whatever position the stored stream was left
    // at.
    stream->SetPosition(0);
    CParameterStreamer block(*stream, CParameterStreamer::modeRead);
    dialog.RestoreRect(block);
    if (more)
        more(block);
    return true;
}

} // namespace tarnwick
