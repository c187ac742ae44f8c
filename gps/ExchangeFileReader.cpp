/*
 * Runs one XML parse for the exchange-file readers. The bytes are converted to UTF-8 where needed,
 * and the parser's callbacks then feed a stack of open elements. The first start tag makes the
 * feature collection and the document state. Later tags inside an ignored or text element are
 * passed over; the rest go to OpenElement. Text runs are gathered while a text element is on top
 * and handed, trimmed, to ApplyText when that element ends.
 */
#include "gps/ExchangeFileReader.h"

#include "gps/XmlTextEncoding.h"

namespace tarnwick {

ExchangeFileReader::ExchangeFileReader(CXmlObjectDocument* document) : m_document(document) {}

ExchangeFileReader::~ExchangeFileReader() = default;

bool ExchangeFileReader::Parse(const char* text, size_t length)
{
    std::string converted;
    // converted holds any re-encoded bytes and must outlive the parse, since utf8 may view it.
    const std::string_view utf8 = XmlTextAsUtf8(text, length, converted);
    m_parser.SetHandler(this);
    // A null text gives the parser a null buffer rather than the converted view.
    return m_parser.ParseBuffer(text ? utf8.data() : nullptr, utf8.size());
}

void ExchangeFileReader::StartTagDone(const char* name, bool*)
{
    if (!m_inRoot) {
        CheckDocumentElement(name);
        m_collection = AddFeatureCollection(*m_document);
        m_inRoot = true;
        m_stack.Push(nullptr, kDocumentState);
        return;
    }
    const int top = m_stack.TopKind();
    // Nothing inside an element passed over or one of text is read.
    if (top == kIgnoredState || IsTextState(top))
        Push(nullptr, kIgnoredState);
    else
        OpenElement(top, name);
}

void ExchangeFileReader::Push(CXmlObject* row, int state)
{
    if (IsTextState(state))
        m_text.clear();
    m_stack.Push(state == kIgnoredState ? nullptr : row, state);
}

void ExchangeFileReader::CData(const char* text)
{
    Characters(text);
}

void ExchangeFileReader::Whitespace(const char* text)
{
    Characters(text);
}

void ExchangeFileReader::Characters(const char* text)
{
    if (m_inRoot && IsTextState(m_stack.TopKind()))
        m_text += text;
}

void ExchangeFileReader::EndElement(const char*)
{
    if (!m_inRoot)
        return;
    const int state = m_stack.TopKind();
    // Ignored elements carry no row, so their end only pops the stack.
    if (CXmlObject* row = TopRow()) {
        if (IsTextState(state))
            ApplyText(state, *row, TrimXmlSpace(m_text));
        else
            CloseElement(state, *row);
    }
    m_stack.Pop();
}

} // namespace tarnwick
