// The program's texts (UTF-8 in CStringX) to and from the texts of the
// dialogs' widgets.
#pragma once

#include "foundation/StringX.h"

#include <QString>

namespace tarnwick {

inline QString ToQString(const CStringX& text)
{
    return QString::fromUtf8(text.c_str(), static_cast<qsizetype>(text.size()));
}

inline CStringX FromQString(const QString& text)
{
    return CStringX(text.toStdString());
}

} // namespace tarnwick
