// An XML parser handler that writes down every callback as one short text,
// so that tests compare a whole run of events at once.
#pragma once

#include "foundation/ParserNotify.h"

#include <string>
#include <vector>

class XmlEventRecorder : public IParserNotify {
public:
    std::vector<std::string> events;

    // The events joined by blanks, without StartDocument, EndDocument and
    // Progress unless asked for. Line breaks and tabs show as \n, \r and \t.
    std::string Joined(bool all = false) const;

    void DocTypeDecl(const char* name, const char* publicId, const char* systemId) override;
    void EntityDecl(const char* name, const char* publicId, const char* systemId, const char* notation) override;
    void NotationDecl(const char* name, const char* publicId, const char* systemId) override;
    void Attribute(const char* name, const char* value, bool specified) override;
    void ProcessingInstruction(const char* target, const char* data) override;
    CStringX QueryText(const char*, const char*, const char*) override { return CStringX(); }
    void EntityReference(const char* name, const char* publicId, const char* systemId, const char* notation) override;
    void StartTagDone(const char* name, bool* xmlSpace) override;
    void Progress(int percent) override;
    void StartDocument() override;
    void EndDocument() override;
    void CData(const char* text) override;
    void Characters(const char* text) override;
    void Comment(const char* text) override;
    void EndElement(const char* name) override;
    void StartElement(const char* name) override;
    void Whitespace(const char* text) override;

private:
    void Add(const std::string& name, std::initializer_list<std::string> arguments);
};
