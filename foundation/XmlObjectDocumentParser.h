// CXmlObjectDocumentParser: fills an XML object document from parse events:
// below the root, collections, their rows, the rows' values, and value
// elements that hold elements of their own as child collections.
#pragma once

#include "foundation/IgnoringParserNotify.h"
#include "foundation/ProcessItemStack.h"
#include "foundation/XmlParser.h"

#include <cstddef>

class CXmlObjectDocument;

class CXmlObjectDocumentParser : public tarnwick::IgnoringParserNotify {
public:
    explicit CXmlObjectDocumentParser(CXmlObjectDocument* document);

    // A length of 0 means the text is NUL-terminated.
    bool Parse(const char* text, int length);
    bool ParseBuffer(const char* text, size_t length);
    // The same for a caller that says itself why a file could not be read:
    // a syntax error shows nothing and leaves as tarnwick::XmlSyntaxError.
    bool ParseBufferQuietly(const char* text, size_t length);

    // Of the parser's events only elements and their text build the model.
    void StartElement(const char* name) override;
    void Characters(const char* text) override;
    void EndElement(const char* name) override;

private:
    enum Kind { kCollection = 3, kRow = 2, kValue = 4 };

    CXmlObjectDocument* m_document;
    CXmlParser m_parser;
    CProcessItemStack m_stack;
    int m_rootSeen = 0;
};
