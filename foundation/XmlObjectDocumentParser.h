// CXmlObjectDocumentParser: fills an XML object document from parse events:
// below the root, collections, their rows, the rows' values, and value
// elements that hold elements of their own as child collections.
#pragma once

#include "foundation/ParserNotify.h"
#include "foundation/ProcessItemStack.h"
#include "foundation/XmlParser.h"

#include <cstddef>

class CXmlObjectDocument;

class CXmlObjectDocumentParser : public IParserNotify {
public:
    explicit CXmlObjectDocumentParser(CXmlObjectDocument* document);

    // A length of 0 means the text is NUL-terminated.
    bool Parse(const char* text, int length);
    bool ParseBuffer(const char* text, size_t length);

    void DocTypeDecl(const char*, const char*, const char*) override {}
    void EntityDecl(const char*, const char*, const char*, const char*) override {}
    void NotationDecl(const char*, const char*, const char*) override {}
    void Attribute(const char*, const char*, bool) override {}
    void ProcessingInstruction(const char*, const char*) override {}
    CStringX QueryText(const char*, const char*, const char*) override { return CStringX(); }
    void EntityReference(const char*, const char*, const char*, const char*) override {}
    void StartTagDone(const char*, bool*) override {}
    void Progress(int) override {}
    void StartDocument() override {}
    void EndDocument() override {}
    void CData(const char*) override {}
    void Characters(const char* text) override;
    void Comment(const char*) override {}
    void EndElement(const char* name) override;
    void StartElement(const char* name) override;
    void Whitespace(const char*) override {}

private:
    enum Kind { kCollection = 3, kRow = 2, kValue = 4 };

    CXmlObjectDocument* m_document;
    CXmlParser m_parser;
    CProcessItemStack m_stack;
    int m_rootSeen = 0;
};
