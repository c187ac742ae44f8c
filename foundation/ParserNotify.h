// IParserNotify: the callbacks through which CXmlParser reports a document.
// Every text is a NUL-terminated narrow (UTF-8) string that lives only for
// the call.
#pragma once

#include "foundation/StringX.h"

class IParserNotify {
public:
    virtual ~IParserNotify() = default;

    virtual void DocTypeDecl(const char* name, const char* publicId, const char* systemId) = 0;
    virtual void EntityDecl(const char* name, const char* publicId, const char* systemId,
                            const char* notationName) = 0;
    virtual void NotationDecl(const char* name, const char* publicId, const char* systemId) = 0;
    // Given attributes come with specified true, in document order; then the
    // declared attributes the tag lacks, with their defaults and specified false.
    virtual void Attribute(const char* name, const char* value, bool specified) = 0;
    virtual void ProcessingInstruction(const char* target, const char* data) = 0;
    // Never called by the parser.
    virtual CStringX QueryText(const char* first, const char* second, const char* third) = 0;
    virtual void EntityReference(const char* name, const char* publicId, const char* systemId,
                                 const char* notationName) = 0;
    // After the attributes of a start tag; the handler may change the flag.
    virtual void StartTagDone(const char* name, bool* xmlSpace) = 0;
    virtual void Progress(int percent) = 0;
    virtual void StartDocument() = 0;
    virtual void EndDocument() = 0;
    virtual void CData(const char* text) = 0;
    virtual void Characters(const char* text) = 0;
    virtual void Comment(const char* text) = 0;
    virtual void EndElement(const char* name) = 0;
    virtual void StartElement(const char* name) = 0;
    virtual void Whitespace(const char* text) = 0;
};
