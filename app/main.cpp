// The program tarnwick: the application object on a Qt widget application.
#include "app/shell/QuillonApp.h"
#include "foundation/DebugLog.h"
#include "platform/FaultHandler.h"
#include "platform/NumericLocale.h"
#include "platform/UiThread.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    QCoreApplication::setApplicationVersion(QStringLiteral(TARNWICK_VERSION));
    QGuiApplication::setDesktopFileName(QStringLiteral("tarnwick"));
    tarnwick::UseCNumericLocale();
    tarnwick::MarkUiThread();
    // Hardware faults are logged and end the program.
    tarnwick::FaultHandlerGuard faults(tarnwick::DebugLogPath());

    CQuillonApp theApp;
    return theApp.Run(QCoreApplication::arguments());
}
