// Times as exchange files (GPX, TCX) write them: the XML Schema dateTime
// form, read without regard to the locale.
#pragma once

#include <string_view>

namespace tarnwick {

// "YYYY-MM-DD", then "T" or blanks and "hh:mm:ss" with an optional fraction,
// then an optional "Z" or "+hh:mm" / "-hhmm"; no zone means UTC and a date
// alone is midnight. Gives the time as a UTC OLE date, fraction of the second
// kept. False, with the date unchanged, for any other text, a year outside
// 100..9999 or a date or time that does not exist.
bool ParseXmlDateTime(std::string_view text, double& oleDate);

} // namespace tarnwick
