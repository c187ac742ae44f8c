#include "foundation/DefaultPlacement.h"

#include "foundation/KeepOnScreen.h"
#include "foundation/WinAppX.h"

#include <QGuiApplication>
#include <QLayout>
#include <QScreen>
#include <QWidget>

namespace tarnwick {

QSize MinimumWindowSize(const QWidget* window)
{
    QSize minimum = window->minimumSize();
    const QSize needed = window->minimumSizeHint();
    if (needed.isValid())
        minimum = minimum.expandedTo(needed);
    return minimum;
}

QSize DefaultWindowSize(const QWidget* window)
{
    // A window given a size when it was made (its form's) keeps that one.
    QSize size = window->testAttribute(Qt::WA_Resized) ? window->size() : window->sizeHint();
    if (!size.isValid())
        size = window->size();
    return size.expandedTo(MinimumWindowSize(window));
}

bool IsBelowMinimum(const QWidget* window, QSize size)
{
    const QSize minimum = MinimumWindowSize(window);
    return size.width() < minimum.width() || size.height() < minimum.height();
}

void PlaceAtDefault(QWidget* window)
{
    if (!window)
        return;
    // Its style and a layout not yet run would set the window's size as it
    // shows, after the window was centred at another.
    window->ensurePolished();
    if (QLayout* layout = window->layout())
        layout->activate();
    // The window's own area is centred and placed: the frame around it is
    // known only once the window manager has framed the window, and a
    // position given for the frame before that would put the window's area
    // off by the frame's size.
    QRect area(QPoint(), DefaultWindowSize(window));
    const CWinAppX* app = CWinAppX::GetApp();
    const QWidget* main = app ? app->GetMainWindow() : nullptr;
    if (main && main != window)
        area.moveCenter(main->geometry().center());
    else if (const QScreen* screen = QGuiApplication::primaryScreen())
        area.moveCenter(screen->availableGeometry().center());
    window->setGeometry(KeepAreaOnScreen(window, area));
}

} // namespace tarnwick
