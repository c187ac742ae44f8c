/*
 * Registers two Qt font substitutions under a std::call_once flag, so repeated calls, even from
 * several threads, add them only once.
 */
#include "platform/FontSubstitutions.h"

#include <QFont>
#include <mutex>

namespace tarnwick {

void InstallFontSubstitutions()
{
    static std::once_flag once;
    std::call_once(once, [] {
        QFont::insertSubstitution(QStringLiteral("Verdana"), QStringLiteral("DejaVu Sans"));
        QFont::insertSubstitution(QString::fromLatin1(kVectorLabelFamily), QStringLiteral("DejaVu Sans Condensed"));
    });
}

} // namespace tarnwick
