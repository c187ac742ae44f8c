// ExchangeFileReader: what the readers of XML exchange files (GPX, TCX) share:
// the bytes settled to UTF-8 for the parser, the feature collection made when
// the document element's start tag ends (its attributes read), the stack of open elements with the state each
// is to its reader, the text of an element gathered whole (CDATA too) and
// handed over trimmed when it ends, and the count of points read.
#pragma once

#include "foundation/IgnoringParserNotify.h"
#include "foundation/ProcessItemStack.h"
#include "foundation/QuietXmlParser.h"
#include "gps/ElementTransition.h"
#include "gps/FeatureRows.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

class CXmlObject;
class CXmlObjectCollection;
class CXmlObjectDocument;

namespace tarnwick {

class ExchangeFileReader : public IgnoringParserNotify {
public:
    static constexpr int64_t kMaxPoints = kMaxFilePoints;
    // The states every reader has: an element passed over with all it holds,
    // and the document element.
    static constexpr int kIgnoredState = 0;
    static constexpr int kDocumentState = 1;

    // The document stays the caller's; the reader adds its collection to it.
    explicit ExchangeFileReader(CXmlObjectDocument* document);
    ~ExchangeFileReader() override;
    ExchangeFileReader(const ExchangeFileReader&) = delete;
    ExchangeFileReader& operator=(const ExchangeFileReader&) = delete;

    // Points a file may hold; one more ends the parse.
    void SetMaxPoints(int64_t count) { m_points.SetLimit(count); }

    // Reads the file's bytes (UTF-8, UTF-16 or Windows-1252 as they declare);
    // true when the parser recorded no error. Nothing is shown: an XML error
    // leaves as XmlSyntaxError with the parser's text, the reader's own
    // failures (too many points, and what a reader adds) as
    // std::invalid_argument with the reason, so that the caller can say once
    // why the file could not be read. Rows read before either stay in the
    // document.
    bool Parse(const char* text, size_t length);

    // An element is taken up once its start tag is read, so a reader that
    // needs its attributes (namespaces, positions) has them by then.
    void StartTagDone(const char* name, bool* xmlSpace) final;
    void EndElement(const char* name) override;
    void Characters(const char* text) final;
    void CData(const char* text) final;
    void Whitespace(const char* text) final;

protected:
    // The document element opens: a reader that is not for it throws
    // std::invalid_argument with the reason.
    virtual void CheckDocumentElement(std::string_view /*name*/) {}
    // An element opens inside the top one (of state top): the reader pushes
    // its state and row with Push.
    virtual void OpenElement(int top, std::string_view element) = 0;
    // States whose element's text the reader takes.
    virtual bool IsTextState(int state) const = 0;
    // The whole text of an element of a text state, trimmed, as it ends.
    virtual void ApplyText(int state, CXmlObject& row, std::string_view text) = 0;
    // An element of another state ends.
    virtual void CloseElement(int /*state*/, CXmlObject& /*row*/) {}

    void Push(CXmlObject* row, int state);
    CXmlObject* TopRow() const { return static_cast<CXmlObject*>(m_stack.TopObject()); }
    int TopState() const { return m_stack.TopKind(); }
    bool IsInRoot() const { return m_inRoot; }
    CXmlObjectCollection& Features() const { return *m_collection; }
    // One more point; past the limit, std::invalid_argument.
    void TakePoint() { m_points.Take(); }

private:
    CXmlObjectDocument* m_document;
    CXmlObjectCollection* m_collection = nullptr;
    QuietXmlParser m_parser;
    CProcessItemStack m_stack;
    bool m_inRoot = false;
    // The text of the open text element, all its runs joined.
    std::string m_text;
    PointBudget m_points;
};

} // namespace tarnwick
