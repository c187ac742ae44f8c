// What the print previews and the page navigator ask of the map view: its
// commands, a page viewport for a ground point, the printing and previewing
// of a navigator page, and word when they close. The view answers; tests fake it.
#pragma once

#include "geodata/geometry/Geometry.h"

#include <memory>

class CBaseQuillonViewPort;
class CPreviewRectangle;
class QWidget;

namespace tarnwick {

class IPrintViewLink {
public:
    virtual ~IPrintViewLink() = default;

    // Queues one of the view's commands (the orientation toggle, Print map).
    virtual void PostViewCommand(int command) = 0;
    // A new page viewport on the map printer for the ground point; none when
    // the printer has no page.
    virtual std::unique_ptr<CBaseQuillonViewPort> CreatePrintViewport(CGroundPoint centre) = 0;
    // A preview window (1 screen centred, 2 from the navigator, 3 in 3D) closed.
    virtual void OnPreviewClosed(int previewId) = 0;
    // True while a page prints.
    virtual bool IsPrinting() const = 0;
    // An open print window asks to be built again for the printer and the map as they are now.
    virtual void RefreshPrintWindow(QWidget* window) = 0;

    // The page navigator closed, or asks for a page to be printed (false when
    // it was not: cancelled in its progress window, or refused) or
    // previewed, or tells that a previewed page moved: the preview window
    // showing it, if any.
    virtual void OnNavigatorClosed() = 0;
    virtual bool OnNavigatorPrint(const CPreviewRectangle& page) = 0;
    virtual QWidget* OnNavigatorPreview(const CPreviewRectangle& page) = 0;
    virtual QWidget* OnNavigatorRefresh(const CPreviewRectangle& page) = 0;
};

} // namespace tarnwick
