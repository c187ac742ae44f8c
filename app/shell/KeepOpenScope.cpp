#include "app/shell/KeepOpenScope.h"

#include "app/shell/MainFrame.h"
#include "app/shell/QuillonApp.h"

namespace tarnwick {

KeepOpenScope::KeepOpenScope()
{
    CQuillonApp* app = GetApp();
    CMainFrame* frame = app ? app->GetMainFrame() : nullptr;
    m_closeWasAllowed = !frame || frame->IsCloseAllowed();
    if (app)
        app->AllowClose(false);
}

KeepOpenScope::~KeepOpenScope()
{
    if (CQuillonApp* app = GetApp())
        app->AllowClose(m_closeWasAllowed);
}

} // namespace tarnwick
