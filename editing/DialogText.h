// The program's texts (UTF-8 in CStringX) to and from the texts of the
// dialogs' widgets.
#pragma once

#include "foundation/QtText.h"
#include "foundation/StringX.h"

#include <QString>

namespace tarnwick {

inline CStringX FromQString(const QString& text)
{
    return CStringX(text.toStdString());
}

} // namespace tarnwick
