// CXmlParser: the program's own non-validating XML parser. It reads a whole
// document held in memory and reports it, in document order, to an
// IParserNotify handler; the internal subset of a document type declaration
// supplies content kinds, default attributes and entities.
#pragma once

#include "foundation/ParserNotify.h"
#include "foundation/StringX.h"
#include "foundation/StringXVector.h"
#include "foundation/XmlDtdDecl.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class CXmlParser {
public:
    // Deeper nesting of elements, content groups or conditional sections is an
    // error, so that a crafted document cannot exhaust memory or the stack.
    static constexpr int kMaxNestingDepth = 4096;
    // Entity replacement text may add at most this much plus a multiple of the
    // input's size, so that a small document whose entities refer to one
    // another cannot expand into gigabytes.
    static constexpr size_t kEntityExpansionAllowance = size_t{8} << 20;
    static constexpr size_t kEntityExpansionFactor = 16;

    CXmlParser();
    virtual ~CXmlParser();
    CXmlParser(const CXmlParser&) = delete;
    CXmlParser& operator=(const CXmlParser&) = delete;

    // Shows "Invalid xml document - " and the message, then raises
    // CUserException. Not marked noreturn: should an override return, the
    // parse still ends with CUserException.
    virtual void Error(const CStringX& message);
    // "Invalid xml document - " and the message: what the user is told of an error.
    static std::string ErrorText(std::string_view message);

    void SetHandler(IParserNotify* handler) { m_handler = handler; }
    IParserNotify* GetHandler() const { return m_handler; }

    // Parses the text; a length of 0 means the text is NUL-terminated. True when
    // no error was recorded; a syntax error leaves through CUserException.
    bool Parse(const char* text, int length);
    // The same for a buffer of exactly length bytes (0 is an empty document),
    // such as a mapped file that has no terminating NUL.
    bool ParseBuffer(const char* text, size_t length);

    int GetErrorCount() const { return static_cast<int>(m_errors.size()); }
    CStringX GetError(int index) const;

    // Declarations, valid while a document is being parsed.
    int GetElementKind(std::string_view element) const;
    const CXmlAttributeDeclList* GetDeclaredAttributes(std::string_view element) const;
    int GetAttributeType(std::string_view element, std::string_view attribute) const;
    CStringX GetAttributeDefault(std::string_view element, std::string_view attribute);
    int GetEntityKind(std::string_view name) const;
    CStringX GetEntityValue(std::string_view name) const;
    CStringX GetEntityPublicId(std::string_view name) const;
    CStringX GetEntitySystemId(std::string_view name) const;
    CStringX GetEntityNotation(std::string_view name) const;
    void AddInternalEntity(std::string_view name, std::string_view value);
    void ClearDeclarations();

private:
    // One open element.
    struct ElementFrame {
        std::string name;
        int kind = kXmlContentAny;
        bool xmlSpace = false;
    };

    // Reading.
    int PeekChar() const { return m_position < m_length ? m_input[m_position] : -1; }
    uint8_t NextChar()
    {
        if (m_position >= m_length)
            UnexpectedEnd();
        return m_input[m_position++];
    }
    void Advance()
    {
        if (m_position < m_length)
            ++m_position;
    }
    bool Follows(std::string_view text) const;
    bool TryConsume(char ch);
    bool TryConsumeString(std::string_view text);
    void Expect(char ch);
    void ExpectString(std::string_view text);
    void SkipWhitespace();
    void RequireWhitespace();
    std::string_view ReadName();
    void ReadUntil(std::string_view terminator, std::string& out);
    void AppendChecked(std::string& out, const uint8_t* bytes, size_t count);
    [[noreturn]] void Fail(const std::string& message);
    [[noreturn]] void UnexpectedEnd();
    static void Normalize(std::string& text);

    // Documents and elements.
    void NormalizeLineEnds();
    void CheckEncoding();
    void ParseMisc();
    void ParseProcessingInstruction();
    void ParseComment();
    void ParseElement();
    void ParseStartTag();
    void ParseAttribute();
    void ReportDefaultAttributes(const std::string& element);
    void ParseEndTag();
    void EndCurrentElement();
    void FlushText();
    void ReadLiteral(std::string& out, bool references, bool normalize);
    void ParseCharReference(std::string& out);
    void ParseEntityReference(std::string& out, bool inContent);
    void ReportProgress();

    // Document type declarations.
    void ParseDocTypeDecl();
    void ParseExternalId(std::string& publicId, std::string& systemId, bool notation);
    void ParseMarkupDecl(int depth);
    void ParseConditionalSection(int depth);
    void ParseContentSpec(const std::string& element);
    void ParseContentGroup(std::string& model, int depth);
    void ParseContentParticle(std::string& model, int depth);
    void ParseNameList(std::string& list);
    void ParseAttributeDef(const std::string& element);
    static int FindAttributeType(std::string_view keyword);
    static const CStringX& PreparedDefault(CXmlAttributeDecl& decl);
    CXmlElementDecl* FindElementDecl(std::string_view element) const;
    CXmlElementDecl& ElementDecl(std::string_view element);
    const CXmlAttributeDecl* FindAttributeDecl(std::string_view element, std::string_view attribute) const;
    const CXmlEntityDecl* FindEntityDecl(std::string_view name) const;
    void AddEntityDecl(std::string_view name, std::unique_ptr<CXmlEntityDecl> decl);
    void AddNotationDecl(std::string_view name, std::unique_ptr<CXmlNotationDecl> decl);

    IParserNotify* m_handler = nullptr;
    std::vector<CStringX> m_errors;
    std::vector<std::pair<CStringX, std::unique_ptr<CXmlElementDecl>>> m_elementDecls;
    std::vector<std::pair<CStringX, std::unique_ptr<CXmlEntityDecl>>> m_entityDecls;
    std::vector<std::pair<CStringX, std::unique_ptr<CXmlNotationDecl>>> m_notationDecls;
    CXmlDeclIndex m_elementIndex;
    CXmlDeclIndex m_entityIndex;
    CXmlDeclIndex m_notationIndex;

    // The attribute names of the current start tag (views into the input).
    std::vector<std::string_view> m_tagAttributes;
    std::string m_tagXmlSpace;
    // Per declared attribute of the current element: whether the tag gives it.
    std::vector<char> m_givenAttributes;
    bool m_tagHasXmlSpace = false;

    // The input is read in place, or from m_normalized when it held a CR; the
    // position counts the bytes consumed.
    const uint8_t* m_input = nullptr;
    std::string m_normalized;
    size_t m_position = 0;
    size_t m_length = 0;
    // Bytes of entity replacement text added so far in this document.
    size_t m_expandedBytes = 0;

    // Character data, comment and instruction text as it accumulates.
    std::string m_text;
    // Literal values, kept apart from the pending character data.
    std::string m_literal;
    std::string m_name;

    // Open elements; frames above m_depth are kept for their buffers.
    std::vector<ElementFrame> m_frames;
    size_t m_depth = 0;
    int m_contentKind = kXmlContentEmpty;
    bool m_inCData = false;
    bool m_xmlSpace = false;
};
