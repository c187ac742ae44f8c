// The numeric-locale rule: number texts never depend on the user's locale.
#pragma once

namespace tarnwick {

// Takes the user's locale for everything but numbers, which stay in the "C"
// form (a '.' decimal point). Called where the program and the tests start.
void UseCNumericLocale();

} // namespace tarnwick
