// QuietXmlParser: CXmlParser for readers whose caller tells the user of a
// failure itself, once and with the reason. A syntax error shows nothing and
// leaves as XmlSyntaxError, carrying the text CXmlParser would have shown.
#pragma once

#include "foundation/XmlParser.h"

#include <stdexcept>

namespace tarnwick {

class XmlSyntaxError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class QuietXmlParser : public CXmlParser {
public:
    void Error(const CStringX& message) override;
};

} // namespace tarnwick
