/*
 * Takes every category from the environment, then resets LC_NUMERIC to C.
 */
#include "platform/NumericLocale.h"

#include <clocale>

namespace tarnwick {

void UseCNumericLocale()
{
    std::setlocale(LC_ALL, "");
    std::setlocale(LC_NUMERIC, "C");
}

} // namespace tarnwick
