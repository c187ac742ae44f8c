// A parser handler that ignores every event, for handlers that want only a few.
#pragma once

#include "foundation/ParserNotify.h"

namespace tarnwick {

// Every override has an empty body, so a handler derived from this class overrides only the events
// it needs and the rest have no effect.
class IgnoringParserNotify : public IParserNotify {
public:
    void DocTypeDecl(const char*, const char*, const char*) override {}
    void EntityDecl(const char*, const char*, const char*, const char*) override {}
    void NotationDecl(const char*, const char*, const char*) override {}
    void Attribute(const char*, const char*, bool) override {}
    void ProcessingInstruction(const char*, const char*) override {}
    // Answers every query with an empty CStringX, whatever the three arguments are.
    CStringX QueryText(const char*, const char*, const char*) override { return CStringX(); }
    void EntityReference(const char*, const char*, const char*, const char*) override {}
    // The flag it is passed is never written, so it keeps the value the caller set.
    void StartTagDone(const char*, bool*) override {}
    void Progress(int) override {}
    void StartDocument() override {}
    void EndDocument() override {}
    void CData(const char*) override {}
    void Characters(const char*) override {}
    void Comment(const char*) override {}
    void EndElement(const char*) override {}
    void StartElement(const char*) override {}
    void Whitespace(const char*) override {}
};

} // namespace tarnwick
