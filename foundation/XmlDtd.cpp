// The document type declaration of CXmlParser: the internal subset's
// element, attribute-list, entity and notation declarations, conditional
// sections, and the look-ups the element grammar makes in them.
#include "foundation/XmlParser.h"

#include "foundation/CaseFold.h"

namespace {

// Indexes 0 and 9 are the undeclared type and the enumeration, which have no keyword.
constexpr std::string_view kAttributeTypeKeywords[] = {
    "", "CDATA", "ID", "IDREF", "IDREFS", "ENTITY", "ENTITIES", "NMTOKEN", "NMTOKENS", "", "NOTATION",
};

// Returns the record for a name through its folded form, or null. Because the index is keyed by
// the folded name, "Para" and "PARA" find the same record. An empty list answers null before the
// name is folded.
template <typename List>
auto FindDecl(const List& list, const CXmlDeclIndex& index, std::string_view name) -> decltype(list.front().second.get())
{
    if (list.empty())
        return nullptr;
    auto found = index.find(tarnwick::XmlFoldedName(name));
    return found == index.end() ? nullptr : list[found->second].second.get();
}

// Indexes the folded name at the position the record is about to take, then stores the name as
// written. It does not look for an existing entry, so each caller checks for one first.
template <typename List, typename Decl>
void AppendDecl(List& list, CXmlDeclIndex& index, std::string_view name, std::unique_ptr<Decl> decl)
{
    index.emplace(tarnwick::XmlFoldedName(name), list.size());
    list.emplace_back(CStringX(name), std::move(decl));
}

} // namespace

// Every index key passes through here, so look-ups and insertions fold names the same way.
std::string tarnwick::XmlFoldedName(std::string_view name)
{
    return tarnwick::FoldUtf8(name);
}

// ---- Look-ups ----

CXmlElementDecl* CXmlParser::FindElementDecl(std::string_view element) const
{
    return FindDecl(m_elementDecls, m_elementIndex, element);
}

// Finds or creates the record. An element gets one on first mention, whether by <!ELEMENT or by
// <!ATTLIST. The returned reference stays good as the list grows, because each record is held by
// its own pointer.
CXmlElementDecl& CXmlParser::ElementDecl(std::string_view element)
{
    if (CXmlElementDecl* decl = FindElementDecl(element))
        return *decl;
    AppendDecl(m_elementDecls, m_elementIndex, element, std::make_unique<CXmlElementDecl>());
    return *m_elementDecls.back().second;
}

// Null when the element has no record or the attribute is not in its list.
const CXmlAttributeDecl* CXmlParser::FindAttributeDecl(std::string_view element, std::string_view attribute) const
{
    const CXmlElementDecl* decl = FindElementDecl(element);
    return decl ? FindDecl(decl->attributes, decl->attributeIndex, attribute) : nullptr;
}

const CXmlEntityDecl* CXmlParser::FindEntityDecl(std::string_view name) const
{
    return FindDecl(m_entityDecls, m_entityIndex, name);
}

// An element named only in an ATTLIST has a record whose kind stays undeclared, so this reports
// undeclared while GetDeclaredAttributes still finds its list.
int CXmlParser::GetElementKind(std::string_view element) const
{
    const CXmlElementDecl* decl = FindElementDecl(element);
    return decl ? decl->contentKind : kXmlContentUndeclared;
}

const CXmlAttributeDeclList* CXmlParser::GetDeclaredAttributes(std::string_view element) const
{
    const CXmlElementDecl* decl = FindElementDecl(element);
    return decl ? &decl->attributes : nullptr;
}

// kXmlAttrUndeclared (0) when either the element or the attribute is undeclared.
int CXmlParser::GetAttributeType(std::string_view element, std::string_view attribute) const
{
    const CXmlAttributeDecl* decl = FindAttributeDecl(element, attribute);
    return decl ? decl->type : kXmlAttrUndeclared;
}

// The declared default was read as a literal once (references expanded, white
// space normalised), so it is already the value to report. Reading it again
// would expand its references twice and break on a quote inside it.
CStringX CXmlParser::GetAttributeDefault(std::string_view element, std::string_view attribute)
{
    // Empty text for an unknown element or attribute, and for one with no literal default, such as
    // #REQUIRED or #IMPLIED.
    CXmlElementDecl* elementDecl = FindElementDecl(element);
    if (!elementDecl)
        return CStringX();
    CXmlAttributeDecl* decl = FindDecl(elementDecl->attributes, elementDecl->attributeIndex, attribute);
    return decl ? PreparedDefault(*decl) : CStringX();
}

// Fills the prepared default from the declared one on first use and keeps it for later calls. An
// empty declared default leaves it empty, so that case is simply checked again each time.
const CStringX& CXmlParser::PreparedDefault(CXmlAttributeDecl& decl)
{
    if (decl.preparedDefault.empty() && !decl.declaredDefault.empty())
        decl.preparedDefault = decl.declaredDefault;
    return decl.preparedDefault;
}

int CXmlParser::GetEntityKind(std::string_view name) const
{
    const CXmlEntityDecl* decl = FindEntityDecl(name);
    return decl ? decl->kind : kXmlEntityUndeclared;
}

CStringX CXmlParser::GetEntityValue(std::string_view name) const
{
    const CXmlEntityDecl* decl = FindEntityDecl(name);
    return decl ? decl->value : CStringX();
}

CStringX CXmlParser::GetEntityPublicId(std::string_view name) const
{
    const CXmlEntityDecl* decl = FindEntityDecl(name);
    return decl ? decl->publicId : CStringX();
}

CStringX CXmlParser::GetEntitySystemId(std::string_view name) const
{
    const CXmlEntityDecl* decl = FindEntityDecl(name);
    return decl ? decl->systemId : CStringX();
}

CStringX CXmlParser::GetEntityNotation(std::string_view name) const
{
    const CXmlEntityDecl* decl = FindEntityDecl(name);
    return decl ? decl->notationName : CStringX();
}

void CXmlParser::AddInternalEntity(std::string_view name, std::string_view value)
{
    auto decl = std::make_unique<CXmlEntityDecl>();
    decl->kind = kXmlEntityInternal;
    decl->value = CStringX(value);
    AddEntityDecl(name, std::move(decl));
}

// The first declaration of a name holds; later ones are dropped unreported.
void CXmlParser::AddEntityDecl(std::string_view name, std::unique_ptr<CXmlEntityDecl> decl)
{
    // Names are compared folded, so "Amp" after "amp" counts as a duplicate and is dropped.
    if (FindEntityDecl(name))
        return;
    // The record itself does not move when its pointer moves into the list, so this reference
    // stays usable for the handler call.
    const CXmlEntityDecl& added = *decl;
    AppendDecl(m_entityDecls, m_entityIndex, name, std::move(decl));
    // Internal entities are not reported to the handler. Parsed and unparsed external ones are,
    // under the name as stored in the list.
    if (m_handler && added.kind != kXmlEntityInternal) {
        m_handler->EntityDecl(m_entityDecls.back().first.c_str(), added.publicId.c_str(), added.systemId.c_str(),
                              added.notationName.c_str());
    }
}

// The same first-declaration-holds rule as for entities applies; every notation that is kept goes
// to the handler.
void CXmlParser::AddNotationDecl(std::string_view name, std::unique_ptr<CXmlNotationDecl> decl)
{
    if (FindDecl(m_notationDecls, m_notationIndex, name))
        return;
    const CXmlNotationDecl& added = *decl;
    AppendDecl(m_notationDecls, m_notationIndex, name, std::move(decl));
    if (m_handler)
        m_handler->NotationDecl(m_notationDecls.back().first.c_str(), added.publicId.c_str(), added.systemId.c_str());
}

// Lists and indexes are cleared together, since an index left over would point at positions that
// no longer exist.
void CXmlParser::ClearDeclarations()
{
    m_elementDecls.clear();
    m_entityDecls.clear();
    m_notationDecls.clear();
    m_elementIndex.clear();
    m_entityIndex.clear();
    m_notationIndex.clear();
}

// Matches the keyword against the table without regard to case and returns its position, which is
// the attribute type code. For example, "nmtokens" gives 8, and an unknown keyword gives -1.
int CXmlParser::FindAttributeType(std::string_view keyword)
{
    for (int index = 10; index >= 0; --index) {
        if (CStringX(kAttributeTypeKeywords[index]).CompareNoCase(keyword) == 0)
            return index;
    }
    return -1;
}

// ---- Grammar ----

void CXmlParser::ParseDocTypeDecl()
{
    // Reads the root name, an optional external identifier and an optional bracketed internal
    // subset, then '>'. The handler hears of the doctype only after every declaration inside has
    // been read and reported.
    RequireWhitespace();
    std::string name(ReadName());
    SkipWhitespace();
    std::string publicId;
    std::string systemId;
    ParseExternalId(publicId, systemId, false);
    SkipWhitespace();
    // Each pass reads one declaration at conditional depth 0, until the closing ']'.
    if (TryConsume('[')) {
        for (;;) {
            SkipWhitespace();
            if (TryConsume(']'))
                break;
            ParseMarkupDecl(0);
        }
    }
    if (systemId.empty()) {
        SkipWhitespace();
        Expect('>');
    } else {
        // Declarations standing between the internal subset and '>' are accepted.
        for (;;) {
            SkipWhitespace();
            if (TryConsume('>'))
                break;
            ParseMarkupDecl(0);
        }
    }
    if (m_handler)
        m_handler->DocTypeDecl(name.c_str(), publicId.c_str(), systemId.c_str());
}

// Reads either PUBLIC with a public literal and a system literal, or SYSTEM with a system literal.
// With neither keyword, both ids stay empty and each caller decides whether that is allowed.
void CXmlParser::ParseExternalId(std::string& publicId, std::string& systemId, bool notation)
{
    if (TryConsumeString("PUBLIC")) {
        RequireWhitespace();
        ReadLiteral(publicId, false, true);
        // For a notation, the system literal after a public one is optional, so it is read only
        // when a quote follows.
        if (notation) {
            SkipWhitespace();
            int next = PeekChar();
            if (next == '"' || next == '\'')
                ReadLiteral(systemId, false, false);
        } else {
            RequireWhitespace();
            ReadLiteral(systemId, false, false);
        }
    } else if (TryConsumeString("SYSTEM")) {
        RequireWhitespace();
        ReadLiteral(systemId, false, false);
    }
}

// Dispatches on the keyword that opens the declaration. depth counts the conditional sections
// around it and is raised only by "<![".
void CXmlParser::ParseMarkupDecl(int depth)
{
    if (TryConsumeString("<!ELEMENT")) {
        RequireWhitespace();
        std::string name(ReadName());
        RequireWhitespace();
        ParseContentSpec(name);
        SkipWhitespace();
        Expect('>');
    } else if (TryConsumeString("<!ATTLIST")) {
        RequireWhitespace();
        std::string element(ReadName());
        RequireWhitespace();
        // Attribute definitions repeat until '>', which Advance then consumes.
        while (PeekChar() != '>') {
            ParseAttributeDef(element);
            SkipWhitespace();
        }
        Advance();
    } else if (TryConsumeString("<!ENTITY")) {
        RequireWhitespace();
        // A parameter entity is stored as "%" plus its name, so "%x" and "x" are separate entries
        // in the one entity list.
        bool parameter = TryConsume('%');
        if (parameter)
            RequireWhitespace();
        std::string name(ReadName());
        if (parameter)
            name.insert(0, "%");
        RequireWhitespace();
        auto decl = std::make_unique<CXmlEntityDecl>();
        int next = PeekChar();
        // A quoted value makes an internal entity. Otherwise an external identifier with a system
        // literal must follow, and NDATA turns the entity into an unparsed one that names its
        // notation.
        if (next == '"' || next == '\'') {
            decl->kind = kXmlEntityInternal;
            ReadLiteral(decl->value, true, true);
        } else {
            ParseExternalId(decl->publicId, decl->systemId, false);
            if (decl->systemId.empty())
                Fail("System identifier missing " + name);
            SkipWhitespace();
            if (TryConsumeString("NDATA")) {
                RequireWhitespace();
                decl->notationName = CStringX(ReadName());
                decl->kind = kXmlEntityUnparsed;
            } else {
                decl->kind = kXmlEntityExternalParsed;
            }
        }
        AddEntityDecl(name, std::move(decl));
        SkipWhitespace();
        Expect('>');
    } else if (TryConsumeString("<!NOTATION")) {
        RequireWhitespace();
        std::string name(ReadName());
        RequireWhitespace();
        auto decl = std::make_unique<CXmlNotationDecl>();
        ParseExternalId(decl->publicId, decl->systemId, true);
        // A notation needs at least one of its two identifiers.
        if (decl->publicId.empty() && decl->systemId.empty())
            Fail("External modifier missing " + name);
        AddNotationDecl(name, std::move(decl));
        SkipWhitespace();
        Expect('>');
    } else if (TryConsumeString("<?")) {
        ParseProcessingInstruction();
    } else if (TryConsumeString("<!--")) {
        ParseComment();
    } else if (TryConsumeString("<![")) {
        ParseConditionalSection(depth + 1);
    } else {
        Fail("Expected markup declaration");
    }
}

// depth is 1 for a section directly in the subset and grows by one for each INCLUDE section nested
// inside it.
void CXmlParser::ParseConditionalSection(int depth)
{
    if (depth > kMaxNestingDepth)
        Fail("Conditional sections nested too deeply at byte " + std::to_string(m_position));
    SkipWhitespace();
    // Declarations inside an INCLUDE section are read as if they stood outside it, until "]]>".
    if (TryConsumeString("INCLUDE")) {
        SkipWhitespace();
        Expect('[');
        for (;;) {
            SkipWhitespace();
            if (TryConsumeString("]]>"))
                break;
            ParseMarkupDecl(depth);
        }
    } else if (TryConsumeString("IGNORE")) {
        SkipWhitespace();
        Expect('[');
        // Nested sections are only counted, so the depth needs no limit here.
        for (size_t open = 1; open > 0;) {
            // Skips byte by byte: each "<![" opens one more level and each "]]>" closes one. So
            // "<![IGNORE[ <![x[ ]]> ]]>" ends only after the second "]]>".
            uint8_t ch = NextChar();
            if (ch == '<' && TryConsumeString("!["))
                ++open;
            else if (ch == ']' && TryConsumeString("]>"))
                --open;
        }
    } else {
        Fail("Conditional ection must begin with INCLUDE or IGNORE");
    }
}

// Reads EMPTY, ANY, mixed or element content and stores its kind with the model written without
// white space. For example, "( #PCDATA | em )*" becomes "(#PCDATA|em)*".
void CXmlParser::ParseContentSpec(const std::string& element)
{
    int kind;
    std::string model;
    if (TryConsumeString("EMPTY")) {
        kind = kXmlContentEmpty;
        model = "EMPTY";
    } else if (TryConsumeString("ANY")) {
        kind = kXmlContentAny;
        model = "ANY";
    } else {
        Expect('(');
        SkipWhitespace();
        model = "(";
        // Mixed content is either "(#PCDATA)" with an optional '*', or "(#PCDATA|name|...)", which
        // must end in ")*".
        if (TryConsumeString("#PCDATA")) {
            kind = kXmlContentMixed;
            model += "#PCDATA";
            SkipWhitespace();
            if (TryConsume(')')) {
                model += ')';
                if (TryConsume('*'))
                    model += '*';
            } else {
                for (;;) {
                    SkipWhitespace();
                    if (TryConsumeString(")*")) {
                        model += ")*";
                        break;
                    }
                    Expect('|');
                    SkipWhitespace();
                    model += '|';
                    model += ReadName();
                }
            }
        } else {
            kind = kXmlContentElements;
            ParseContentGroup(model, 1);
        }
    }
    // The record is written only after the whole model has been read. A second <!ELEMENT for the
    // same name overwrites kind and model but keeps the attributes already declared.
    CXmlElementDecl& decl = ElementDecl(element);
    decl.contentKind = kind;
    decl.contentModel = CStringX(std::move(model));
}

// After the group's '('.
void CXmlParser::ParseContentGroup(std::string& model, int depth)
{
    // Reads one group from after its '(' to its ')', appending to the model. depth grows by one
    // for each '(' nested inside.
    if (depth > kMaxNestingDepth)
        Fail("Content model nested too deeply at byte " + std::to_string(m_position));
    SkipWhitespace();
    ParseContentParticle(model, depth);
    SkipWhitespace();
    uint8_t ch = NextChar();
    // The first separator fixes the group's kind: "(a,b,c)" is accepted, while "(a,b|c)" fails at
    // '|'.
    if (ch == ',' || ch == '|') {
        const uint8_t separator = ch;
        for (;;) {
            model += static_cast<char>(ch);
            SkipWhitespace();
            ParseContentParticle(model, depth);
            SkipWhitespace();
            ch = NextChar();
            if (ch == ')')
                break;
            if (ch != separator)
                Fail("Bad eparator in content model " + std::string(1, static_cast<char>(ch)));
        }
    } else if (ch != ')') {
        Fail("Bad eparator in content model " + std::string(1, static_cast<char>(ch)));
    }
    model += ')';
    // An occurrence mark '?', '*' or '+' may follow the group's ')' and is kept in the model.
    int next = PeekChar();
    if (next == '?' || next == '*' || next == '+') {
        model += static_cast<char>(next);
        Advance();
    }
}

void CXmlParser::ParseContentParticle(std::string& model, int depth)
{
    // A nested group recurses one level deeper; a name may carry its own occurrence mark, as in
    // "b+".
    if (TryConsume('(')) {
        model += '(';
        ParseContentGroup(model, depth + 1);
        return;
    }
    model += ReadName();
    int next = PeekChar();
    if (next == '?' || next == '*' || next == '+') {
        model += static_cast<char>(next);
        Advance();
    }
}

// After the list's '(': names separated by '|' up to ')'.
void CXmlParser::ParseNameList(std::string& list)
{
    // White space is dropped, so "( a | b )" becomes "(a|b)".
    SkipWhitespace();
    list = "(";
    list += ReadName();
    for (;;) {
        SkipWhitespace();
        if (TryConsume(')'))
            break;
        Expect('|');
        SkipWhitespace();
        list += '|';
        list += ReadName();
    }
    list += ')';
}

// Reads the name, type and default of one attribute and stores it under its element.
void CXmlParser::ParseAttributeDef(const std::string& element)
{
    std::string name(ReadName());
    RequireWhitespace();
    auto decl = std::make_unique<CXmlAttributeDecl>();
    // A '(' right after the name begins an enumeration, while NOTATION takes a bracketed name list
    // after white space.
    if (TryConsume('(')) {
        decl->type = kXmlAttrEnumeration;
        ParseNameList(decl->enumeration);
    } else {
        std::string_view keyword = ReadName();
        int type = FindAttributeType(keyword);
        if (type < 0)
            Fail("Illegal attribute type '" + std::string(keyword) + "'");
        decl->type = type;
        if (type == kXmlAttrNotation) {
            RequireWhitespace();
            Expect('(');
            ParseNameList(decl->enumeration);
        }
    }
    RequireWhitespace();
    // #FIXED carries a literal, while #REQUIRED and #IMPLIED carry none; a bare literal is a plain
    // default.
    if (TryConsume('#')) {
        if (TryConsumeString("FIXED")) {
            RequireWhitespace();
            ReadLiteral(decl->declaredDefault, true, true);
            decl->defaultKind = kXmlDefaultFixed;
        } else if (TryConsumeString("REQUIRED")) {
            decl->defaultKind = kXmlDefaultRequired;
        } else if (TryConsumeString("IMPLIED")) {
            decl->defaultKind = kXmlDefaultImplied;
        } else {
            Fail("Illegal keyword for attribute default value");
        }
    } else {
        ReadLiteral(decl->declaredDefault, true, true);
        decl->defaultKind = kXmlDefaultValue;
    }

    // Unlike entities, a later definition of the same attribute name (folded) replaces the earlier
    // record. It keeps the name as first written and its position in the list.
    CXmlElementDecl& elementDecl = ElementDecl(element);
    auto found = elementDecl.attributeIndex.find(tarnwick::XmlFoldedName(name));
    if (found != elementDecl.attributeIndex.end())
        elementDecl.attributes[found->second].second = std::move(decl);
    else
        AppendDecl(elementDecl.attributes, elementDecl.attributeIndex, name, std::move(decl));
}
