/*
 * Turns each parser callback into one text of its name and arguments and keeps these texts in
 * order in the public events list, which Joined then glues together with blanks. Add builds every
 * text: a bare name when there are no arguments, otherwise "Name(a,b,...)" with each argument
 * passed through Visible first, so that a whole recorded run stays on one line. Flags are written
 * as "1" or "0" and the progress percent in decimal. QueryText records nothing and answers with a
 * default CStringX.
 */
#include "support/XmlEventRecorder.h"

namespace {

// Rewrites line feed, carriage return and tab as a backslash followed by n, r or t; every other
// byte, blanks included, passes unchanged, so "a<tab>b" becomes the four characters a, backslash,
// t, b.
std::string Visible(const std::string& text)
{
    std::string out;
    for (char ch : text) {
        switch (ch) {
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default: out += ch;
        }
    }
    return out;
}

} // namespace

// With all false the document bounds and every progress step are dropped, so an expected run lists
// only the markup events and does not depend on how often the parser reports progress.
std::string XmlEventRecorder::Joined(bool all) const
{
    std::string joined;
    for (const std::string& event : events) {
        // rfind from position 0 only tests for the prefix "Progress(", which every recorded
        // Progress event has because Progress always passes one argument.
        if (!all && (event == "StartDocument" || event == "EndDocument" || event.rfind("Progress(", 0) == 0))
            continue;
        // A blank goes before every event but the first, so there is no leading or trailing blank,
        // and no events give an empty string.
        if (!joined.empty())
            joined += ' ';
        joined += event;
    }
    return joined;
}

void XmlEventRecorder::Add(const std::string& name, std::initializer_list<std::string> arguments)
{
    std::string event = name;
    // Events without arguments get no parentheses, so StartDocument is recorded as just
    // "StartDocument".
    if (arguments.size() > 0) {
        event += '(';
        bool first = true;
        for (const std::string& argument : arguments) {
            if (!first)
                event += ',';
            // Arguments are separated by bare commas, with no blank after them.
            event += Visible(argument);
            first = false;
        }
        event += ')';
    }
    events.push_back(event);
}

void XmlEventRecorder::DocTypeDecl(const char* name, const char* publicId, const char* systemId)
{
    Add("DocTypeDecl", {name, publicId, systemId});
}

void XmlEventRecorder::EntityDecl(const char* name, const char* publicId, const char* systemId, const char* notation)
{
    Add("EntityDecl", {name, publicId, systemId, notation});
}

void XmlEventRecorder::NotationDecl(const char* name, const char* publicId, const char* systemId)
{
    Add("NotationDecl", {name, publicId, systemId});
}

void XmlEventRecorder::Attribute(const char* name, const char* value, bool specified)
{
    Add("Attribute", {name, value, specified ? "1" : "0"});
}

void XmlEventRecorder::ProcessingInstruction(const char* target, const char* data)
{
    Add("PI", {target, data});
}

void XmlEventRecorder::EntityReference(const char* name, const char* publicId, const char* systemId,
                                       const char* notation)
{
    Add("EntityReference", {name, publicId, systemId, notation});
}

void XmlEventRecorder::StartTagDone(const char* name, bool* xmlSpace)
{
    // xmlSpace is read through the pointer, so the caller must pass a valid one; its flag shows as
    // 1 or 0.
    Add("StartTagDone", {name, *xmlSpace ? "1" : "0"});
}

void XmlEventRecorder::Progress(int percent)
{
    // A percent of 42 is recorded as "Progress(42)".
    Add("Progress", {std::to_string(percent)});
}

void XmlEventRecorder::StartDocument()
{
    Add("StartDocument", {});
}

void XmlEventRecorder::EndDocument()
{
    Add("EndDocument", {});
}

void XmlEventRecorder::CData(const char* text)
{
    Add("CData", {text});
}

void XmlEventRecorder::Characters(const char* text)
{
    Add("Characters", {text});
}

void XmlEventRecorder::Comment(const char* text)
{
    Add("Comment", {text});
}

void XmlEventRecorder::EndElement(const char* name)
{
    Add("EndElement", {name});
}

void XmlEventRecorder::StartElement(const char* name)
{
    Add("StartElement", {name});
}

void XmlEventRecorder::Whitespace(const char* text)
{
    Add("Whitespace", {text});
}
