// The document and element grammar of CXmlParser; the document type
// declaration lives in XmlDtd.cpp.
#include "foundation/XmlParser.h"

#include "foundation/UserException.h"
#include "platform/MessageBox.h"

#include <charconv>
#include <cstring>

namespace {

constexpr const char* kApplicationTitle = "Tarnwick";

bool IsXmlWhitespace(int ch)
{
    return ch == ' ' || ch == '\t' || ch == '\n' || ch == '\r';
}

// Bytes that end a name. NUL is among them so that a stray NUL can never
// become part of a name handed on as a NUL-terminated text.
struct NameDelimiters {
    bool table[256] = {};
    constexpr NameDelimiters()
    {
        for (unsigned char ch : std::string_view(" \t\n\r\"'%&)*+,/;<=>?[|", 21))
            table[ch] = true;
        table[0] = true;
    }
};
constexpr NameDelimiters kNameDelimiters;

// The first '<' or '&' in [from, end), or end, in one pass over the bytes:
// eight at a time while none of them can be either, then byte by byte.
const uint8_t* FindMarkup(const uint8_t* from, const uint8_t* end)
{
    constexpr uint64_t kOnes = 0x0101010101010101ULL;
    constexpr uint64_t kHighBits = 0x8080808080808080ULL;
    constexpr uint64_t kLessThans = kOnes * '<';
    constexpr uint64_t kAmpersands = kOnes * '&';
    while (end - from >= 8) {
        uint64_t word;
        std::memcpy(&word, from, sizeof word);
        // A byte of x is zero exactly where the word holds the byte looked for;
        // (x - 1) & ~x has the high bit set in some byte iff x has a zero byte.
        const uint64_t lt = word ^ kLessThans;
        const uint64_t amp = word ^ kAmpersands;
        if ((((lt - kOnes) & ~lt) | ((amp - kOnes) & ~amp)) & kHighBits)
            break;
        from += 8;
    }
    while (from < end && *from != '<' && *from != '&')
        ++from;
    return from;
}

// The characters a document may contain, also through a character reference.
bool IsXmlChar(uint32_t ch)
{
    return ch == 0x9 || ch == 0xA || ch == 0xD || (ch >= 0x20 && ch <= 0xD7FF) ||
           (ch >= 0xE000 && ch <= 0xFFFD) || (ch >= 0x10000 && ch <= 0x10FFFF);
}

} // namespace

CXmlParser::CXmlParser()
{
    m_text.reserve(256);
    m_literal.reserve(256);
}

CXmlParser::~CXmlParser()
{
    ClearDeclarations();
}

std::string CXmlParser::ErrorText(std::string_view message)
{
    return "Invalid xml document - " + std::string(message);
}

void CXmlParser::Error(const CStringX& message)
{
    std::string text = ErrorText(message);
    tarnwick::ShowMessageBox(text, kApplicationTitle, tarnwick::MessageButtons::Ok);
    throw CUserException(text);
}

CStringX CXmlParser::GetError(int index) const
{
    if (index < 0 || index >= GetErrorCount())
        return CStringX(std::string("ERROR INDEX OUT OF BOUNDS"));
    return m_errors[static_cast<size_t>(index)];
}

bool CXmlParser::Parse(const char* text, int length)
{
    if (text == nullptr || length < 0) {
        m_errors.clear();
        m_errors.push_back(CStringX(std::string("Invalid memory Pointer")));
        return false;
    }
    return ParseBuffer(text, length == 0 ? std::strlen(text) : static_cast<size_t>(length));
}

bool CXmlParser::ParseBuffer(const char* text, size_t length)
{
    m_errors.clear();
    if (text == nullptr) {
        m_errors.push_back(CStringX(std::string("Invalid memory Pointer")));
        return false;
    }
    m_xmlSpace = false;
    m_inCData = false;
    m_input = reinterpret_cast<const uint8_t*>(text);
    m_length = length;
    NormalizeLineEnds();
    m_position = 0;
    m_depth = 0;
    m_expandedBytes = 0;
    if (m_length > 2 && m_input[0] == 0xEF && m_input[1] == 0xBB && m_input[2] == 0xBF)
        m_position = 3;

    // A parser may be used again; declarations of an earlier document that
    // ended in an error must not leak into this one.
    ClearDeclarations();
    AddInternalEntity("amp", "&");
    AddInternalEntity("lt", "<");
    AddInternalEntity("gt", ">");
    AddInternalEntity("apos", "'");
    AddInternalEntity("quot", "\"");
    m_text.clear();
    m_contentKind = kXmlContentEmpty;

    if (m_handler)
        m_handler->StartDocument();
    CheckEncoding();
    ParseMisc();
    if (TryConsumeString("<!DOCTYPE")) {
        ParseDocTypeDecl();
        ParseMisc();
    }
    Expect('<');
    ParseElement();
    ParseMisc();
    if (m_handler)
        m_handler->EndDocument();
    ClearDeclarations();
    std::string().swap(m_normalized);
    return m_errors.empty();
}

// Every CR LF pair and every CR alone becomes one LF before anything is read,
// as an XML processor must: text, literals, comments and CDATA all see LF only,
// while a character reference (&#13;) still gives a CR. Input without a CR is
// read in place; only input that holds one is copied.
void CXmlParser::NormalizeLineEnds()
{
    if (m_length == 0 || !std::memchr(m_input, '\r', m_length)) {
        m_normalized.clear();
        return;
    }
    m_normalized.resize(m_length);
    char* out = m_normalized.data();
    for (size_t at = 0; at < m_length; ++at) {
        const uint8_t ch = m_input[at];
        if (ch != '\r') {
            *out++ = static_cast<char>(ch);
            continue;
        }
        *out++ = '\n';
        if (at + 1 < m_length && m_input[at + 1] == '\n')
            ++at;
    }
    m_normalized.resize(static_cast<size_t>(out - m_normalized.data()));
    m_input = reinterpret_cast<const uint8_t*>(m_normalized.data());
    m_length = m_normalized.size();
}

// Texts are passed on as narrow UTF-8 strings without conversion, so a UTF-16
// document would otherwise turn into garbage or a puzzling syntax error.
void CXmlParser::CheckEncoding()
{
    if (m_length - m_position < 2)
        return;
    uint8_t first = m_input[m_position];
    uint8_t second = m_input[m_position + 1];
    if ((first == 0xFF && second == 0xFE) || (first == 0xFE && second == 0xFF) ||
        (first == '<' && second == 0) || (first == 0 && second == '<'))
        Fail("Unsupported encoding UTF-16");
}

// ---- Reading ----

// An override of Error that returns must not let the parse go on.
void CXmlParser::Fail(const std::string& message)
{
    Error(CStringX(message));
    throw CUserException(ErrorText(message));
}

void CXmlParser::UnexpectedEnd()
{
    Fail("Unexpected end of file");
}

bool CXmlParser::Follows(std::string_view text) const
{
    return m_length - m_position >= text.size() &&
           std::memcmp(m_input + m_position, text.data(), text.size()) == 0;
}

bool CXmlParser::TryConsume(char ch)
{
    if (PeekChar() != static_cast<uint8_t>(ch))
        return false;
    ++m_position;
    return true;
}

bool CXmlParser::TryConsumeString(std::string_view text)
{
    if (!Follows(text))
        return false;
    m_position += text.size();
    return true;
}

void CXmlParser::Expect(char ch)
{
    if (NextChar() != static_cast<uint8_t>(ch))
        Fail("Expected string \"" + std::string(1, ch) + "\"");
}

void CXmlParser::ExpectString(std::string_view text)
{
    size_t available = std::min(text.size(), m_length - m_position);
    std::string_view read(reinterpret_cast<const char*>(m_input + m_position), available);
    m_position += available;
    if (read != text)
        Fail("Expected string \"" + std::string(text) + "\"");
}

void CXmlParser::SkipWhitespace()
{
    while (m_position < m_length && IsXmlWhitespace(m_input[m_position]))
        ++m_position;
}

void CXmlParser::RequireWhitespace()
{
    if (!IsXmlWhitespace(PeekChar()))
        Fail("Whitespace expected at byte " + std::to_string(m_position));
    SkipWhitespace();
}

std::string_view CXmlParser::ReadName()
{
    size_t start = m_position;
    while (m_position < m_length && !kNameDelimiters.table[m_input[m_position]])
        ++m_position;
    return std::string_view(reinterpret_cast<const char*>(m_input + start), m_position - start);
}

// Text handed on as a NUL-terminated string must not hold a NUL: it would
// silently cut the text short.
void CXmlParser::AppendChecked(std::string& out, const uint8_t* bytes, size_t count)
{
    if (const void* nul = std::memchr(bytes, 0, count))
        Fail("Illegal NUL character at byte " + std::to_string(static_cast<const uint8_t*>(nul) - m_input));
    out.append(reinterpret_cast<const char*>(bytes), count);
}

void CXmlParser::ReadUntil(std::string_view terminator, std::string& out)
{
    std::string_view rest(reinterpret_cast<const char*>(m_input + m_position), m_length - m_position);
    size_t found = rest.find(terminator);
    if (found == std::string_view::npos) {
        AppendChecked(out, m_input + m_position, rest.size());
        m_position = m_length;
        UnexpectedEnd();
    }
    AppendChecked(out, m_input + m_position, found);
    m_position += found + terminator.size();
}

void CXmlParser::Normalize(std::string& text)
{
    size_t write = 0;
    bool pendingBlank = false;
    bool any = false;
    for (char ch : text) {
        if (IsXmlWhitespace(static_cast<uint8_t>(ch))) {
            pendingBlank = write > 0;
            any = true;
            continue;
        }
        if (pendingBlank)
            text[write++] = ' ';
        pendingBlank = false;
        text[write++] = ch;
    }
    if (write == 0 && any)
        text[write++] = ' ';
    text.resize(write);
}

// ---- Prolog, misc, instructions, comments ----

void CXmlParser::ParseMisc()
{
    for (;;) {
        SkipWhitespace();
        if (TryConsumeString("<?"))
            ParseProcessingInstruction();
        else if (TryConsumeString("<!--"))
            ParseComment();
        else
            return;
    }
}

void CXmlParser::ParseProcessingInstruction()
{
    std::string target(ReadName());
    if (!Follows("?>"))
        RequireWhitespace();
    ReadUntil("?>", m_text);
    if (m_handler)
        m_handler->ProcessingInstruction(target.c_str(), m_text.c_str());
    m_text.clear();
}

void CXmlParser::ParseComment()
{
    ReadUntil("-->", m_text);
    if (m_handler)
        m_handler->Comment(m_text.c_str());
    m_text.clear();
}

// ---- Elements ----

void CXmlParser::ReportProgress()
{
    if (!m_handler)
        return;
    uint64_t percent = m_length == 0 ? 100 : static_cast<uint64_t>(m_position) * 100 / m_length;
    m_handler->Progress(static_cast<int>(percent));
}

// Elements are kept on an explicit stack rather than the call stack; the
// stack is bounded all the same.
void CXmlParser::ParseElement()
{
    const size_t base = m_depth;
    const int outerKind = m_contentKind;
    ParseStartTag();
    while (m_depth > base) {
        switch (m_contentKind) {
        case kXmlContentAny:
        case kXmlContentMixed: {
            // The run ends at the first '<' or '&', whichever comes first: a
            // search for '<' alone would read to the next tag at every reference.
            const uint8_t* start = m_input + m_position;
            const size_t run = static_cast<size_t>(FindMarkup(start, m_input + m_length) - start);
            AppendChecked(m_text, start, run);
            m_position += run;
            break;
        }
        case kXmlContentElements:
            while (m_position < m_length && IsXmlWhitespace(m_input[m_position]))
                m_text.push_back(static_cast<char>(m_input[m_position++]));
            break;
        default:
            break;
        }

        uint8_t ch = NextChar();
        if (ch == '&') {
            if (TryConsume('#'))
                ParseCharReference(m_text);
            else
                ParseEntityReference(m_text, true);
            continue;
        }
        if (ch != '<')
            continue; // text where the element may hold none is dropped

        ch = NextChar();
        FlushText();
        if (ch == '!') {
            uint8_t next = NextChar();
            if (next == '-') {
                Expect('-');
                ParseComment();
            } else if (next == '[') {
                ExpectString("CDATA[");
                m_inCData = true;
                ReadUntil("]]>", m_text);
                FlushText();
                m_inCData = false;
            } else {
                Fail("Expected comment or CDATA ection (" + std::string(1, static_cast<char>(next)) + ")");
            }
        } else if (ch == '/') {
            ParseEndTag();
        } else if (ch == '?') {
            ParseProcessingInstruction();
        } else {
            --m_position;
            ParseStartTag();
        }
    }
    m_contentKind = outerKind;
}

void CXmlParser::ParseStartTag()
{
    if (m_depth >= static_cast<size_t>(kMaxNestingDepth))
        Fail("Elements nested too deeply at byte " + std::to_string(m_position));
    const bool outerXmlSpace = m_depth > 0 ? m_frames[m_depth - 1].xmlSpace : m_xmlSpace;
    if (m_frames.size() <= m_depth)
        m_frames.emplace_back();
    ElementFrame& frame = m_frames[m_depth++];
    frame.name.assign(ReadName());
    int declared = GetElementKind(frame.name);
    frame.kind = declared == kXmlContentUndeclared ? kXmlContentAny : declared;
    frame.xmlSpace = outerXmlSpace;
    m_contentKind = frame.kind;

    if (m_handler)
        m_handler->StartElement(frame.name.c_str());

    m_tagAttributes.clear();
    m_tagHasXmlSpace = false;
    SkipWhitespace();
    for (int next = PeekChar(); next != '/' && next != '>'; next = PeekChar()) {
        ParseAttribute();
        SkipWhitespace();
    }
    ReportDefaultAttributes(frame.name);

    std::string xmlSpace;
    if (m_tagHasXmlSpace)
        xmlSpace = m_tagXmlSpace;
    else
        xmlSpace = GetAttributeDefault(frame.name, "xml:space");
    if (xmlSpace == "preserve" || xmlSpace == "default")
        frame.xmlSpace = true;

    if (m_handler)
        m_handler->StartTagDone(frame.name.c_str(), &frame.xmlSpace);

    if (NextChar() == '/') {
        Expect('>');
        EndCurrentElement();
    }
}

void CXmlParser::ParseAttribute()
{
    std::string_view name = ReadName();
    SkipWhitespace();
    Expect('=');
    SkipWhitespace();
    m_literal.clear();
    ReadLiteral(m_literal, true, true);
    m_name.assign(name);
    if (m_handler)
        m_handler->Attribute(m_name.c_str(), m_literal.c_str(), true);
    m_tagAttributes.push_back(name);
    if (name == "xml:space") {
        m_tagHasXmlSpace = true;
        m_tagXmlSpace = m_literal;
    }
}

void CXmlParser::ReportDefaultAttributes(const std::string& element)
{
    if (!m_handler)
        return;
    CXmlElementDecl* elementDecl = FindElementDecl(element);
    if (!elementDecl)
        return;
    // The given names are found through the index, so that a tag with many
    // attributes costs no more than reading them; defaults are passed on
    // without copies.
    m_givenAttributes.assign(elementDecl->attributes.size(), 0);
    for (std::string_view tagName : m_tagAttributes) {
        auto found = elementDecl->attributeIndex.find(tarnwick::XmlFoldedName(tagName));
        if (found != elementDecl->attributeIndex.end())
            m_givenAttributes[found->second] = 1;
    }
    for (size_t index = 0; index < elementDecl->attributes.size(); ++index) {
        if (m_givenAttributes[index])
            continue;
        auto& [name, decl] = elementDecl->attributes[index];
        m_handler->Attribute(name.c_str(), PreparedDefault(*decl).c_str(), false);
    }
}

void CXmlParser::ParseEndTag()
{
    std::string_view name = ReadName();
    const ElementFrame& frame = m_frames[m_depth - 1];
    if (name != frame.name)
        Fail("Mismatched end tag \"" + std::string(name) + "\"");
    SkipWhitespace();
    Expect('>');
    EndCurrentElement();
}

void CXmlParser::EndCurrentElement()
{
    if (m_handler)
        m_handler->EndElement(m_frames[m_depth - 1].name.c_str());
    ReportProgress();
    --m_depth;
    m_contentKind = m_depth > 0 ? m_frames[m_depth - 1].kind : kXmlContentEmpty;
}

void CXmlParser::FlushText()
{
    if (m_text.empty())
        return;
    if (m_handler) {
        switch (m_contentKind) {
        case kXmlContentAny:
        case kXmlContentMixed:
            if (m_inCData)
                m_handler->CData(m_text.c_str());
            else
                m_handler->Characters(m_text.c_str());
            break;
        case kXmlContentElements:
            m_handler->Whitespace(m_text.c_str());
            break;
        default:
            break;
        }
    }
    m_text.clear();
}

// ---- Literals and references ----

void CXmlParser::ReadLiteral(std::string& out, bool references, bool normalize)
{
    uint8_t quote = NextChar();
    if (quote != '"' && quote != '\'')
        Fail("Expected \" or '");
    for (;;) {
        uint8_t ch = NextChar();
        if (ch == quote)
            break;
        if (ch == '\r' || ch == '\n') {
            out.push_back(' ');
        } else if (ch == '&' && references) {
            if (TryConsume('#'))
                ParseCharReference(out);
            else
                ParseEntityReference(out, false);
        } else if (ch == 0) {
            Fail("Illegal NUL character at byte " + std::to_string(m_position - 1));
        } else {
            out.push_back(static_cast<char>(ch));
        }
    }
    if (normalize)
        Normalize(out);
}

// The referenced character is appended as UTF-8; characters that XML does not
// allow in a document are refused rather than written into a text.
void CXmlParser::ParseCharReference(std::string& out)
{
    bool hex = TryConsume('x');
    size_t start = m_position;
    while (NextChar() != ';') {
    }
    std::string_view digits(reinterpret_cast<const char*>(m_input + start), m_position - 1 - start);
    std::string_view number = tarnwick::TrimSpaces(digits);
    uint32_t value = 0;
    auto result = std::from_chars(number.data(), number.data() + number.size(), value, hex ? 16 : 10);
    bool valid = !number.empty() && result.ec == std::errc() && result.ptr == number.data() + number.size() &&
                 IsXmlChar(value);
    if (!valid)
        Fail("Illegal character reference &#" + std::string(hex ? "x" : "") + std::string(digits) + ";");
    tarnwick::AppendUtf8(out, static_cast<char32_t>(value));
}

void CXmlParser::ParseEntityReference(std::string& out, bool inContent)
{
    std::string_view name = ReadName();
    if (NextChar() != ';')
        Fail("Expected \";\"  Probably due to an unescaped reserved symbol");
    const CXmlEntityDecl* decl = FindEntityDecl(name);
    if (!decl)
        Fail("Reference to undeclared entity " + std::string(name));
    switch (decl->kind) {
    case kXmlEntityInternal:
        m_expandedBytes += decl->value.size();
        if (m_expandedBytes > kEntityExpansionAllowance + kEntityExpansionFactor * m_length)
            Fail("Entity expansion too large at byte " + std::to_string(m_position));
        out += decl->value;
        break;
    case kXmlEntityUnparsed:
        if (inContent && m_handler) {
            std::string entity(name);
            m_handler->EntityReference(entity.c_str(), decl->publicId.c_str(), decl->systemId.c_str(),
                                       decl->notationName.c_str());
        }
        break;
    default:
        break; // external parsed entities are not read
    }
}
