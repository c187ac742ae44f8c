#include "foundation/DefaultPlacement.h"

#include "foundation/KeepOnScreen.h"
#include "foundation/WinAppX.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLayout>
#include <QScreen>
#include <QStyle>
#include <QWidget>

#include <algorithm>

namespace tarnwick {

namespace {

// The icon and the three buttons of a title bar, and the padding around
// them and the title, in squares of the bar's height.
constexpr int kTitleBarSquares = 5;

} // namespace

QSize MinimumWindowSize(const QWidget* window)
{
    QSize minimum = window->minimumSize();
    const QSize needed = window->minimumSizeHint();
    if (needed.isValid())
        minimum = minimum.expandedTo(needed);
    return minimum;
}

int TitleBarWidth(const QWidget* window)
{
    // The window manager draws the title in a font of its theme that a program
    // cannot ask for. The closest we know is the title-bar font Qt has (the
    // platform theme's, else the application's), taken bold as most themes
    // draw titles. Beside the title the bar holds the window's icon and its
    // buttons, each about a square of the bar's height; the bar is taken no
    // lower than the font. A window without a title of its own (the manager
    // shows the program's name there) asks for no width.
    const QString title = window->windowTitle();
    if (title.isEmpty())
        return 0;
    QFont font = QApplication::font("QMdiSubWindowTitleBar");
    font.setBold(true);
    const QFontMetrics metrics(font);
    const int bar = std::max(window->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, window),
                             metrics.height());
    return metrics.horizontalAdvance(title) + kTitleBarSquares * bar;
}

QSize DefaultWindowSize(const QWidget* window)
{
    // A window given a size when it was made (its form's) keeps that one.
    QSize size = window->testAttribute(Qt::WA_Resized) ? window->size() : window->sizeHint();
    if (!size.isValid())
        size = window->size();
    return size.expandedTo(MinimumWindowSize(window)).expandedTo(QSize(TitleBarWidth(window), 0));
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
    QRect area(QPoint(), DefaultWindowSize(window));
    const CWinAppX* app = CWinAppX::GetApp();
    const QWidget* main = app ? app->GetMainWindow() : nullptr;
    if (main && main != window)
        area.moveCenter(main->geometry().center());
    else if (const QScreen* screen = QGuiApplication::primaryScreen())
        area.moveCenter(screen->availableGeometry().center());
    PlaceArea(window, area);
}

void PlaceArea(QWidget* window, const QRect& area)
{
    // The window's own area is placed: the frame around it is known only once
    // the window manager has framed the window, and a position given for the
    // frame before that would put the window's area off by the frame's size.
    window->setGeometry(KeepAreaOnScreen(window, area));
}

} // namespace tarnwick
