/*
 * Builds the object model from parse events with a stack of open items: collections, rows, and a
 * value marker for the column being read. Elements under the root become collections, their
 * children rows, and the rows' children columns whose text is the value; an element inside a value
 * starts a child collection of that row.
 */
#include "foundation/XmlObjectDocumentParser.h"

#include "foundation/QuietXmlParser.h"
#include "foundation/XmlObjectDocument.h"

CXmlObjectDocumentParser::CXmlObjectDocumentParser(CXmlObjectDocument* document) : m_document(document) {}

bool CXmlObjectDocumentParser::Parse(const char* text, int length)
{
    m_parser.SetHandler(this);
    return m_parser.Parse(text, length);
}

bool CXmlObjectDocumentParser::ParseBuffer(const char* text, size_t length)
{
    m_parser.SetHandler(this);
    return m_parser.ParseBuffer(text, length);
}

bool CXmlObjectDocumentParser::ParseBufferQuietly(const char* text, size_t length)
{
    tarnwick::QuietXmlParser parser;
    parser.SetHandler(this);
    return parser.ParseBuffer(text, length);
}

void CXmlObjectDocumentParser::StartElement(const char* name)
{
    // The root element is only noted: nothing is pushed and the document's root name is not set
    // from it.
    if (!m_rootSeen) {
        m_rootSeen = 1;
        return;
    }
    switch (m_stack.TopKind()) {
    case 0: {
        auto* collection = new CXmlObjectCollection;
        collection->SetTagName(name);
        m_document->AddCollection(collection);
        m_stack.Push(collection, kCollection);
        break;
    }
    case kCollection: {
        auto* collection = static_cast<CXmlObjectCollection*>(m_stack.TopObject());
        CXmlObject* row = collection->AddRow();
        // Set on every row, so the last row's element name is the one the collection writes.
        collection->SetRowName(name);
        m_stack.Push(row, kRow);
        break;
    }
    case kRow:
        static_cast<CXmlObject*>(m_stack.TopObject())->SetCurrentColumn(name);
        m_stack.Push(nullptr, kValue);
        break;
    case kValue: {
        // The value element holds elements: it becomes a child collection of
        // the row, named like the value's column.
        m_stack.Pop();
        auto* row = static_cast<CXmlObject*>(m_stack.TopObject());
        // Re-pushed beneath the collection so that the value's end tag, meeting kCollection on
        // top, pops both; the stack then holds row, value, collection, child row.
        m_stack.Push(nullptr, kValue);
        auto* collection = new CXmlObjectCollection;
        collection->SetTagName(row->GetOwner()->GetColumnName(row->GetCurrentColumn()));
        m_stack.Push(collection, kCollection);
        row->GetCollections().Add(collection);
        CXmlObject* child = collection->AddRow();
        collection->SetRowName(name);
        m_stack.Push(child, kRow);
        break;
    }
    default:
        break;
    }
}

void CXmlObjectDocumentParser::Characters(const char* text)
{
    if (m_stack.TopKind() != kValue || !text || !*text)
        return;
    // The row sits just below the value marker.
    auto* row = static_cast<CXmlObject*>(m_stack[m_stack.size() - 2].object);
    row->SetCurrentValue(text);
}

void CXmlObjectDocumentParser::EndElement(const char*)
{
    switch (m_stack.TopKind()) {
    case kRow:
    case kValue:
        m_stack.Pop();
        break;
    case kCollection:
        m_stack.Pop();
        // A nested collection sits on its value marker, which the same end tag closes; a top-level
        // collection leaves the stack empty.
        if (!m_stack.empty())
            m_stack.Pop();
        break;
    default:
        break;
    }
}
