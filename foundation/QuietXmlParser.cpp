/*
 * Turns each parser syntax error into a thrown XmlSyntaxError, showing nothing.
 */
#include "foundation/QuietXmlParser.h"

namespace tarnwick {

void QuietXmlParser::Error(const CStringX& message)
{
    throw XmlSyntaxError(ErrorText(message));
}

} // namespace tarnwick
