// The XML parser's events, declarations and errors, checked through a handler
// that records every callback.
#include "foundation/IgnoringParserNotify.h"
#include "foundation/UserException.h"
#include "foundation/XmlParser.h"
#include "support/MessageBoxRecorder.h"
#include "support/XmlEventRecorder.h"

#include <gtest/gtest.h>

namespace xml_parser_test {

namespace {

// One parameterised event test. `name` becomes the test's name suffix through the generator lambda
// at instantiation.
struct EventCase {
    const char* name;
    std::string input;
    std::string expected; // events without StartDocument, EndDocument and Progress
};

// Lets gtest print a failing case by name rather than as raw bytes.
std::ostream& operator<<(std::ostream& out, const EventCase& c)
{
    return out << c.name;
}

// Parses the whole buffer with the recording handler and requires success. With `all` set, the
// joined string also holds StartDocument, Progress and EndDocument, which the table cases leave
// out.
std::string Parsed(const std::string& input, bool all = false)
{
    XmlEventRecorder recorder;
    CXmlParser parser;
    parser.SetHandler(&recorder);
    EXPECT_TRUE(parser.ParseBuffer(input.data(), input.size()));
    return recorder.Joined(all);
}

// Declares four attributes on `a` with every default kind. `x` has a literal default; `y` is
// implied and so produces no event when absent; `z` is required and is reported empty when absent;
// `w` uses lower-case `cdata` and a default built from a named and a character reference.
const std::string kDefaultsDoctype =
    "<!DOCTYPE a [<!ATTLIST a x CDATA \"1\" y CDATA #IMPLIED z CDATA #REQUIRED w cdata '&lt;&#x41;'>]>";

// In the expected strings, Attribute(name,value,1) is a value given in the tag and 0 a value
// supplied from a declaration. StartTagDone's second field is the xml:space flag in effect. A
// newline, tab or CR in event text is recorded as a backslash escape such as \n. DocTypeDecl comes
// after the declarations inside it, so declaration events precede it.
const EventCase kEventCases[] = {
    {"EmptyElement", "<a/>", "StartElement(a) StartTagDone(a,0) EndElement(a)"},
    {"WhitespaceBetweenChildrenOfUndeclaredElement", "<a>\n  <b/>\n</a>",
     "StartElement(a) StartTagDone(a,0) Characters(\\n  ) StartElement(b) StartTagDone(b,0) EndElement(b) "
     "Characters(\\n) EndElement(a)"},
    {"AttributesNormalised", "<a x=\"  a   b  \" y='   ' z=\"l1\nl2\r\n\" e=\"\"/>",
     "StartElement(a) Attribute(x,a b,1) Attribute(y, ,1) Attribute(z,l1 l2,1) Attribute(e,,1) StartTagDone(a,0) "
     "EndElement(a)"},
    {"CharacterReferences", "<a>&#65;x&#x42;y&#8364;&#x1F600;&#9;</a>",
     "StartElement(a) StartTagDone(a,0) Characters(AxBy\xE2\x82\xAC\xF0\x9F\x98\x80\\t) EndElement(a)"},
    {"PredefinedEntitiesIgnoreCase", "<a>&lt;&GT;&AMP;&apos;&quot;</a>",
     "StartElement(a) StartTagDone(a,0) Characters(<>&'\") EndElement(a)"},
    {"NamedReferencesInAttributes", "<a href=\"a?x=1&amp;y=2\" t='&lt;&#x20AC;&quot;'/>",
     "StartElement(a) Attribute(href,a?x=1&y=2,1) Attribute(t,<\xE2\x82\xAC\",1) StartTagDone(a,0) EndElement(a)"},
    {"TextAfterRootIgnored", "<a/>xyz", "StartElement(a) StartTagDone(a,0) EndElement(a)"},
    {"ByteOrderMarkSkipped", "\xEF\xBB\xBF<a>\xC4\x81</a>",
     "StartElement(a) StartTagDone(a,0) Characters(\xC4\x81) EndElement(a)"},
    {"Prolog", "<?xml version=\"1.0\"?>\n<!-- c -->\n<?pi?><a/>\n<!--after--><?end x?>",
     "PI(xml,version=\"1.0\") Comment( c ) PI(pi,) StartElement(a) StartTagDone(a,0) EndElement(a) Comment(after) "
     "PI(end,x)"},
    {"CommentInstructionAndCDataInContent", "<a>t<!--c--><?p d?><![CDATA[<x>&]]>u</a>",
     "StartElement(a) StartTagDone(a,0) Characters(t) Comment(c) PI(p,d) CData(<x>&) Characters(u) EndElement(a)"},
    {"TextRunsWholeAcrossReferences", "<a>one &amp; two</a>",
     "StartElement(a) StartTagDone(a,0) Characters(one & two) EndElement(a)"},
    {"EndTagWithBlanks", "<a><b></b  ></a >",
     "StartElement(a) StartTagDone(a,0) StartElement(b) StartTagDone(b,0) EndElement(b) EndElement(a)"},
    {"EmptyElementDropsText", "<!DOCTYPE a [<!ELEMENT a EMPTY>]><a>text &amp; more<![CDATA[x]]></a>",
     "DocTypeDecl(a,,) StartElement(a) StartTagDone(a,0) EndElement(a)"},
    {"ElementContentReportsWhitespaceOnly", "<!DOCTYPE a [<!ELEMENT a (b)*>]><a> x <b/>\n</a>",
     "DocTypeDecl(a,,) StartElement(a) StartTagDone(a,0) Whitespace(  ) StartElement(b) StartTagDone(b,0) "
     "EndElement(b) Whitespace(\\n) EndElement(a)"},
    {"ElementContentCData", "<!DOCTYPE a [<!ELEMENT a (b?)>]><a><![CDATA[x]]></a>",
     "DocTypeDecl(a,,) StartElement(a) StartTagDone(a,0) Whitespace(x) EndElement(a)"},
    {"MixedContent", "<!DOCTYPE a [<!ELEMENT a (#PCDATA|b)*><!ELEMENT b (#PCDATA)>]><a>x<b>y</b></a>",
     "DocTypeDecl(a,,) StartElement(a) StartTagDone(a,0) Characters(x) StartElement(b) StartTagDone(b,0) "
     "Characters(y) EndElement(b) EndElement(a)"},
    {"InternalEntity", "<!DOCTYPE a [<!ENTITY e 'x y'>]><a>&e;</a>",
     "DocTypeDecl(a,,) StartElement(a) StartTagDone(a,0) Characters(x y) EndElement(a)"},
    {"InternalEntityNormalised", "<!DOCTYPE a [<!ENTITY e '  x   y '>]><a>&E;</a>",
     "DocTypeDecl(a,,) StartElement(a) StartTagDone(a,0) Characters(x y) EndElement(a)"},
    {"EntityTextNotParsedAgain", "<!DOCTYPE a [<!ENTITY e \"&#60;b>\">]><a>&e;</a>",
     "DocTypeDecl(a,,) StartElement(a) StartTagDone(a,0) Characters(<b>) EndElement(a)"},
    {"EntityInAttribute", "<!DOCTYPE a [<!ENTITY e \"v\">]><a x='[&e;]'/>",
     "DocTypeDecl(a,,) StartElement(a) Attribute(x,[v],1) StartTagDone(a,0) EndElement(a)"},
    {"FirstEntityDeclarationHolds", "<!DOCTYPE a [<!ENTITY e '1'><!ENTITY e '2'><!ENTITY lt 'x'>]><a>&e;&lt;</a>",
     "DocTypeDecl(a,,) StartElement(a) StartTagDone(a,0) Characters(1<) EndElement(a)"},
    {"DefaultAttributes", kDefaultsDoctype + "<a y='2'/>",
     "DocTypeDecl(a,,) StartElement(a) Attribute(y,2,1) Attribute(x,1,0) Attribute(z,,0) Attribute(w,<A,0) "
     "StartTagDone(a,0) EndElement(a)"},
    {"GivenAttributeNamesIgnoreCase", kDefaultsDoctype + "<a X='2' Y='3' Z='4' W='5'/>",
     "DocTypeDecl(a,,) StartElement(a) Attribute(X,2,1) Attribute(Y,3,1) Attribute(Z,4,1) Attribute(W,5,1) "
     "StartTagDone(a,0) EndElement(a)"},
    {"AttributeRedeclaredInPlace",
     "<!DOCTYPE a [<!ATTLIST a x CDATA '1' y CDATA '2'><!ATTLIST a x CDATA '3'><!ELEMENT a EMPTY>]><a/>",
     "DocTypeDecl(a,,) StartElement(a) Attribute(x,3,0) Attribute(y,2,0) StartTagDone(a,0) EndElement(a)"},
    {"DefaultWithQuoteAndReference", "<!DOCTYPE a [<!ATTLIST a q CDATA '\"&amp;lt;\"' f CDATA #FIXED ' 1  2 '>]><a/>",
     "DocTypeDecl(a,,) StartElement(a) Attribute(q,\"&lt;\",0) Attribute(f,1 2,0) StartTagDone(a,0) EndElement(a)"},
    {"EnumerationAndNotationTypes",
     "<!DOCTYPE a [<!NOTATION n PUBLIC 'p'><!ATTLIST a e ( x | y ) 'y' n NOTATION (n) #IMPLIED>]><a/>",
     "NotationDecl(n,p,) DocTypeDecl(a,,) StartElement(a) Attribute(e,y,0) Attribute(n,,0) StartTagDone(a,0) "
     "EndElement(a)"},
    {"ExternalDeclarations",
     "<!DOCTYPE a [<!NOTATION gif SYSTEM 'viewer'><!NOTATION gif SYSTEM 'other'>"
     "<!ENTITY pic SYSTEM 'p.gif' NDATA gif><!ENTITY ext PUBLIC '-//x//  y' 'e.xml'>"
     "<!ENTITY % pe SYSTEM 'pe.dtd'>]><a>&pic;&ext;</a>",
     "NotationDecl(gif,,viewer) EntityDecl(pic,,p.gif,gif) EntityDecl(ext,-//x// y,e.xml,) "
     "EntityDecl(%pe,,pe.dtd,) DocTypeDecl(a,,) StartElement(a) StartTagDone(a,0) "
     "EntityReference(pic,,p.gif,gif) EndElement(a)"},
    {"SystemDoctypeNotRead", "<!DOCTYPE a PUBLIC '-//T//' '/nonexistent/a.dtd' [<!ENTITY e '1'>] <!ENTITY f '2'> ><a>&e;&f;</a>",
     "DocTypeDecl(a,-//T//,/nonexistent/a.dtd) StartElement(a) StartTagDone(a,0) Characters(12) EndElement(a)"},
    {"ConditionalSections",
     "<!DOCTYPE a [<![ INCLUDE [ <!ENTITY e 'in'> <![INCLUDE[<!ENTITY f 'deep'>]]> ]]>"
     "<![IGNORE[ <!ENTITY g 'no'> <![ IGNORE [ x ]]> <![INCLUDE[ <!ENTITY g 'no'> ]]> ]]>"
     "<!ENTITY g 'yes'>]><a>&e;&f;&g;</a>",
     "DocTypeDecl(a,,) StartElement(a) StartTagDone(a,0) Characters(indeepyes) EndElement(a)"},
    {"DeclarationsAmongCommentsAndInstructions", "<!DOCTYPE a [ <!-- c --> <?p x?> ]><a/>",
     "Comment( c ) PI(p,x) DocTypeDecl(a,,) StartElement(a) StartTagDone(a,0) EndElement(a)"},
    {"XmlSpaceInherited", "<a xml:space='preserve'><b/><c xml:space='keep'/></a>",
     "StartElement(a) Attribute(xml:space,preserve,1) StartTagDone(a,1) StartElement(b) StartTagDone(b,1) "
     "EndElement(b) StartElement(c) Attribute(xml:space,keep,1) StartTagDone(c,1) EndElement(c) EndElement(a)"},
    {"XmlSpaceDefaultKeywordAndDeclaredDefault",
     "<!DOCTYPE a [<!ATTLIST b xml:space (default|preserve) 'default'>]><a><b/><c XML:SPACE='preserve'/></a>",
     "DocTypeDecl(a,,) StartElement(a) StartTagDone(a,0) StartElement(b) Attribute(xml:space,default,0) "
     "StartTagDone(b,1) EndElement(b) StartElement(c) Attribute(XML:SPACE,preserve,1) StartTagDone(c,0) "
     "EndElement(c) EndElement(a)"},
    // Line ends become LF before parsing: CR LF and a lone CR alike, in text,
    // CDATA, comments and instructions; a character reference keeps its CR.
    {"LineEndsNormalisedInText", "<a>1\r\n2\r3\n\r\n4\r</a>",
     "StartElement(a) StartTagDone(a,0) Characters(1\\n2\\n3\\n\\n4\\n) EndElement(a)"},
    {"LineEndsNormalisedInCDataCommentsAndInstructions",
     "<?p x\r\ny?>\r\n<a><![CDATA[c\r\nd\re]]><!--m\r\nn--></a>",
     "PI(p,x\\ny) StartElement(a) StartTagDone(a,0) CData(c\\nd\\ne) Comment(m\\nn) EndElement(a)"},
    {"CarriageReturnByReferenceKept", "<a>x&#13;&#10;y&#xD;</a>",
     "StartElement(a) StartTagDone(a,0) Characters(x\\r\\ny\\r) EndElement(a)"},
    {"LineEndInAttributeIsOneBlank", "<a v=\"l1\r\nl2\rl3\" />",
     "StartElement(a) Attribute(v,l1 l2 l3,1) StartTagDone(a,0) EndElement(a)"},
    {"NamesKeepDigitsColonsAndHighBytes", "<g:x-1.\xC4\x81 a:b='1'/>",
     "StartElement(g:x-1.\xC4\x81) Attribute(a:b,1,1) StartTagDone(g:x-1.\xC4\x81,0) EndElement(g:x-1.\xC4\x81)"},
};

// Fixture so that each EventCase in kEventCases runs as its own named test.
class XmlParserEvents : public testing::TestWithParam<EventCase> {};

TEST_P(XmlParserEvents, ReportsEventsInDocumentOrder)
{
    // A successful parse must never show a message box, even for documents with odd but accepted
    // markup.
    MessageBoxRecorder boxes;
    EXPECT_EQ(Parsed(GetParam().input), GetParam().expected);
    EXPECT_EQ(boxes.Count(), 0u);
}

// The lambda turns each case's name into the test name suffix, so names must be unique valid
// identifiers.
INSTANTIATE_TEST_SUITE_P(Cases, XmlParserEvents, testing::ValuesIn(kEventCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(XmlParser, FullEventSequenceWithProgress)
{
    // A single element yields one Progress event of 100 when the root closes.
    EXPECT_EQ(Parsed("<a/>", true),
              "StartDocument StartElement(a) StartTagDone(a,0) EndElement(a) Progress(100) EndDocument");
    // Progress is the share of the input consumed when each element ends.
    EXPECT_EQ(Parsed("<a><b/></a>", true),
              "StartDocument StartElement(a) StartTagDone(a,0) StartElement(b) StartTagDone(b,0) EndElement(b) "
              "Progress(63) EndElement(a) Progress(100) EndDocument");
}

// StartTagDone receives a pointer to the element's xml:space flag. A handler that writes it
// changes the flag for that element's descendants only.
TEST(XmlParser, HandlerMayChangeXmlSpaceForItsChildren)
{
    struct Handler : XmlEventRecorder {
        void StartTagDone(const char* name, bool* xmlSpace) override
        {
            // Setting the flag on `a` makes `b` inherit 1. The sibling `c` falls back to the
            // root's 0, so the change ends with `a`.
            if (std::string(name) == "a")
                *xmlSpace = true;
            XmlEventRecorder::StartTagDone(name, xmlSpace);
        }
    } handler;
    CXmlParser parser;
    parser.SetHandler(&handler);
    // Throughout these tests, a length of 0 is passed for NUL-terminated text, and the parse still
    // reads the whole string.
    ASSERT_TRUE(parser.Parse("<r><a><b/></a><c/></r>", 0));
    EXPECT_EQ(handler.Joined(), "StartElement(r) StartTagDone(r,0) StartElement(a) StartTagDone(a,1) "
                                "StartElement(b) StartTagDone(b,1) EndElement(b) EndElement(a) StartElement(c) "
                                "StartTagDone(c,0) EndElement(c) EndElement(r)");
}

// The declaration tables are queried from inside the DocTypeDecl callback. By then the whole
// internal subset has been read, and the queries are answered before the root element starts.
TEST(XmlParser, KeepsDeclarationsWhileParsing)
{
    struct Handler : XmlEventRecorder {
        CXmlParser* parser = nullptr;
        void DocTypeDecl(const char* name, const char* publicId, const char* systemId) override
        {
            XmlEventRecorder::DocTypeDecl(name, publicId, systemId);
            // Element kinds in order: 0 for undeclared, 1 for ANY, 2 for EMPTY, 3 for mixed, 4 for
            // a children model. `E1` matches its declaration in any case.
            EXPECT_EQ(parser->GetElementKind("e0"), 0);
            EXPECT_EQ(parser->GetElementKind("E1"), 1);
            EXPECT_EQ(parser->GetElementKind("e2"), 2);
            EXPECT_EQ(parser->GetElementKind("e3"), 3);
            EXPECT_EQ(parser->GetElementKind("e4"), 4);
            // Index in this array equals the expected type code. "u" is never declared and gives
            // 0; the rest follow the ATTLIST order. The lower-case `nmtokens` shows type keywords
            // are matched ignoring case.
            const char* types[] = {"u", "c", "id", "ir", "irs", "en", "ens", "nt", "nts", "enum", "nota"};
            for (int code = 0; code <= 10; ++code)
                EXPECT_EQ(parser->GetAttributeType("e0", types[code]), code) << types[code];
            ASSERT_NE(parser->GetDeclaredAttributes("e0"), nullptr);
            // Ten attributes are declared; "u" is not among them. Index 8 is `enum` and index 0 is
            // `c` in declaration order.
            EXPECT_EQ(parser->GetDeclaredAttributes("e0")->size(), 10u);
            EXPECT_EQ(parser->GetDeclaredAttributes("nothing"), nullptr);
            // The enumeration is kept with its blanks removed, as the ATTLIST writes it as
            // `(x|y)`.
            EXPECT_EQ((*parser->GetDeclaredAttributes("e0"))[8].second->enumeration, "(x|y)");
            EXPECT_EQ((*parser->GetDeclaredAttributes("e0"))[8].second->defaultKind, kXmlDefaultRequired);
            EXPECT_EQ((*parser->GetDeclaredAttributes("e0"))[0].second->defaultKind, kXmlDefaultFixed);
            // The attribute name is looked up ignoring case, so "C" finds the default of `c`.
            EXPECT_EQ(parser->GetAttributeDefault("e0", "C"), "v");
            EXPECT_EQ(parser->GetEntityKind("int"), kXmlEntityInternal);
            EXPECT_EQ(parser->GetEntityKind("un"), kXmlEntityUnparsed);
            EXPECT_EQ(parser->GetEntityKind("ext"), kXmlEntityExternalParsed);
            // A parameter entity is stored under its name with a leading '%'.
            EXPECT_EQ(parser->GetEntityKind("%par"), kXmlEntityInternal);
            EXPECT_EQ(parser->GetEntityKind("none"), kXmlEntityUndeclared);
            EXPECT_EQ(parser->GetEntityNotation("un"), "n");
            EXPECT_EQ(parser->GetEntitySystemId("ext"), "x.xml");
            EXPECT_EQ(parser->GetEntityPublicId("ext"), "p");
            EXPECT_EQ(parser->GetEntityValue("int"), "v");
        }
    } handler;
    // One ATTLIST declares every attribute type with different default kinds, and each kind of
    // element, notation and entity declaration appears once. The root gives the required `enum`
    // and the fixed `c` value.
    const std::string text =
        "<!DOCTYPE e0 [<!ATTLIST e0 c CDATA #FIXED 'v' id ID #IMPLIED ir IDREF #IMPLIED irs IDREFS #IMPLIED "
        "en ENTITY #IMPLIED ens ENTITIES #IMPLIED nt NMTOKEN #IMPLIED nts nmtokens #IMPLIED "
        "enum (x|y) #REQUIRED nota NOTATION ( n ) #IMPLIED>"
        "<!ELEMENT E1 ANY><!ELEMENT e2 EMPTY><!ELEMENT e3 (#PCDATA)*><!ELEMENT e4 ((a|b)+,(c?,d*)*)>"
        "<!NOTATION n SYSTEM 's'><!ENTITY int 'v'><!ENTITY un SYSTEM 'u' NDATA n>"
        "<!ENTITY ext PUBLIC 'p' 'x.xml'><!ENTITY % par 'pv'>]><e0 c='v' enum='x'/>";
    CXmlParser parser;
    handler.parser = &parser;
    parser.SetHandler(&handler);
    ASSERT_TRUE(parser.Parse(text.c_str(), static_cast<int>(text.size())));
    // The callback ran, so all its checks above took effect.
    EXPECT_NE(handler.Joined().find("DocTypeDecl(e0,,)"), std::string::npos);
    // Declarations end with the document.
    EXPECT_EQ(parser.GetElementKind("e2"), 0);
}

// A null pointer or a negative length is rejected before any event or message. Instead, an entry
// goes into the parser's own error list.
TEST(XmlParser, MissingTextIsRecordedWithoutCallsOrMessages)
{
    MessageBoxRecorder boxes;
    XmlEventRecorder recorder;
    CXmlParser parser;
    parser.SetHandler(&recorder);
    // Each parse clears the error list. The single entry left therefore comes from the negative
    // length alone, which is reported with the same text as a null pointer.
    EXPECT_FALSE(parser.Parse(nullptr, 0));
    EXPECT_FALSE(parser.Parse("<a/>", -1));
    ASSERT_EQ(parser.GetErrorCount(), 1);
    EXPECT_EQ(parser.GetError(0), "Invalid memory Pointer");
    // Out-of-range indexes on either side return a fixed text instead of failing.
    EXPECT_EQ(parser.GetError(1), "ERROR INDEX OUT OF BOUNDS");
    EXPECT_EQ(parser.GetError(-1), "ERROR INDEX OUT OF BOUNDS");
    EXPECT_TRUE(recorder.events.empty());
    EXPECT_EQ(boxes.Count(), 0u);
    // The error list is cleared by the next parse.
    EXPECT_TRUE(parser.Parse("<a/>", 0));
    EXPECT_EQ(parser.GetErrorCount(), 0);
}

// Declarations, defaults, an unparsed entity reference and nested elements must all go through
// without a handler to call.
TEST(XmlParser, WorksWithoutHandler)
{
    CXmlParser parser;
    const std::string text = "<!DOCTYPE a [<!ATTLIST a x CDATA '1'><!ENTITY e SYSTEM 'u' NDATA n>]><a>&e;<b/></a>";
    EXPECT_TRUE(parser.Parse(text.c_str(), 0));
}

// Crafted documents may declare very many names; every look-up must still find
// the same declaration as a search in list order, at the cost of reading them.
TEST(XmlParser, ManyDeclarationsAndAttributes)
{
    // With 20000 names in each table, a lookup that scanned every declaration would grow
    // quadratically. The test still checks that each lookup picks the same declaration a scan in
    // list order would find.
    const int count = 20000;
    std::string text = "<!DOCTYPE r [";
    for (int i = 0; i < count; ++i)
        text += "<!ENTITY e" + std::to_string(i) + " 'v" + std::to_string(i) + "'>";
    // `E0` matches `e0` ignoring case, so as a second declaration of the same entity it is
    // ignored. `&E0;` must expand to "v0", not "second".
    text += "<!ENTITY E0 'second'><!ATTLIST a";
    for (int i = 0; i < count; ++i)
        text += " x" + std::to_string(i) + " CDATA 'd" + std::to_string(i) + "'";
    // A redeclared attribute replaces the existing one in place rather than adding another. If it
    // were added, a second default entry would appear among the defaults checked below.
    text += "><!ATTLIST a X1 CDATA 'redeclared'>";
    for (int i = 0; i < count; ++i)
        text += "<!ELEMENT k" + std::to_string(i) + " EMPTY>";
    // The `a` tag is inside the root `r`, so default filling happens for a child element.
    text += "<!ELEMENT a ANY>]><r><a";
    // The tag gives every declared attribute but the last, so one default follows.
    for (int i = 0; i + 1 < count; ++i)
        text += " X" + std::to_string(i) + "=''";
    // The tag names are upper-case `X0`…`X19998`, which match the declared lower-case names, so
    // only `x19999` is filled from its default.
    text += ">&e" + std::to_string(count - 1) + ";&E0;</a>";
    for (int i = 0; i < count; ++i)
        text += "<K" + std::to_string(count - 1) + ">t</K" + std::to_string(count - 1) + ">";
    text += "</r>";

    // Only attributes and text are recorded. The handler derives from the ignoring notifier so
    // that every other callback does nothing.
    struct Handler : tarnwick::IgnoringParserNotify {
        int given = 0;
        std::vector<std::string> defaults;
        std::string text;
        void Attribute(const char* name, const char* value, bool specified) override
        {
            if (specified)
                ++given;
            else
                defaults.push_back(std::string(name) + "=" + value);
        }
        void Characters(const char* characters) override { text += characters; }
    } handler;
    CXmlParser parser;
    parser.SetHandler(&handler);
    ASSERT_TRUE(parser.ParseBuffer(text.data(), text.size()));
    // 19999 attributes given in the tag, and one default, for `x19999`.
    EXPECT_EQ(handler.given, count - 1);
    const std::string last = std::to_string(count - 1);
    EXPECT_EQ(handler.defaults, std::vector<std::string>{"x" + last + "=d" + last});
    // The element declared EMPTY drops its text; the first entity declaration holds.
    EXPECT_EQ(handler.text, "v" + last + "v0");
}

// Entities that refer to one another, or one long entity referred to very
// often, must not blow a small document up without bound.
TEST(XmlParser, EntityExpansionIsBounded)
{
    // Nine levels of ten references each would expand to 10 GB.
    std::string laughs = "<!DOCTYPE r [<!ENTITY l0 'xxxxxxxxxx'>";
    // Level n holds ten references to level n−1, so `l9` expands to 10 × 10⁹ bytes. Only a cap on
    // expansion lets the parse end.
    for (int level = 1; level <= 9; ++level) {
        laughs += "<!ENTITY l" + std::to_string(level) + " '";
        for (int i = 0; i < 10; ++i)
            laughs += "&l" + std::to_string(level - 1) + ";";
        laughs += "'>";
    }
    // The same in an attribute value.
    const std::string laughsInAttribute = laughs + "]><r a='&l9;'/>";
    // The same entity tree is referenced once from content and once from an attribute value, since
    // the two expand through different paths.
    laughs += "]><r>&l9;</r>";
    // 500 KB referring to a 4 KB entity would give 400 MB of text.
    const std::string entity = "<!DOCTYPE r [<!ENTITY big '" + std::string(4096, 'x') + "'>]><r>";
    std::string often = entity;
    // Each reference adds 4096 bytes, so 100000 references would produce about 409.6 MB.
    for (int i = 0; i < 100000; ++i)
        often += "&big;";
    often += "</r>";

    const std::string* const texts[] = {&laughs, &laughsInAttribute, &often};
    for (const std::string* text : texts) {
        // The recorder is created afresh for each input, so the count of 1 is per document.
        // Exactly one message must appear, starting with the expansion-limit prefix.
        MessageBoxRecorder boxes;
        tarnwick::IgnoringParserNotify handler;
        CXmlParser parser;
        parser.SetHandler(&handler);
        EXPECT_THROW(parser.ParseBuffer(text->data(), text->size()), CUserException);
        ASSERT_EQ(boxes.Count(), 1u);
        EXPECT_EQ(boxes.Requests()[0].text.rfind("Invalid xml document - Entity expansion too large at byte ", 0), 0u)
            << boxes.Requests()[0].text;
    }

    // Within the allowance entities expand as usual.
    struct Counter : tarnwick::IgnoringParserNotify {
        size_t characters = 0;
        // The text may arrive in several Characters calls, so the sizes are summed rather than
        // taken from one call.
        void Characters(const char* text) override { characters += std::string_view(text).size(); }
    } counter;
    std::string fair = entity;
    // 1000 references give 4,096,000 bytes, which must stay under the limit and expand in full.
    for (int i = 0; i < 1000; ++i)
        fair += "&big;";
    fair += "</r>";
    CXmlParser parser;
    parser.SetHandler(&counter);
    ASSERT_TRUE(parser.ParseBuffer(fair.data(), fair.size()));
    EXPECT_EQ(counter.characters, 1000u * 4096u);
}

// A reference-dense text (as in a long escaped HTML description) and its
// plain expansion, built together from a fixed mix of references and letters.
struct DenseText {
    std::string raw;
    std::string expanded;
};

// Builds `pieces` random pieces. Each piece appends a reference to `raw` and its expansion to
// `expanded`, so the two strings match by construction.
DenseText MakeDenseText(size_t pieces, bool declaredEntity, unsigned seed)
{
    static const std::pair<const char*, const char*> kPieces[] = {
        {"&amp;", "&"},      {"&#257;", "\xC4\x81"}, {"&#x41;", "A"}, {"&LT;", "<"}, {"&gt;", ">"},
        {"&quot;", "\""},    {"&apos;", "'"},         {"x", "x"},      {"&#8364;", "\xE2\x82\xAC"},
        {"&e;", "\xC5\x8D!"}, // declared in the internal subset
    };
    // `&e;` is the last entry, so leaving it out only needs the count cut by one. Without an
    // internal subset it would be an undeclared entity.
    const size_t kinds = std::size(kPieces) - (declaredEntity ? 0 : 1);
    DenseText text;
    for (size_t i = 0; i < pieces; ++i) {
        // A linear congruential step. The same seed always gives the same text, and the high bits
        // select the piece because they vary more than the low ones.
        seed = seed * 1103515245u + 12345u;
        const auto& piece = kPieces[(seed >> 16) % kinds];
        text.raw += piece.first;
        text.expanded += piece.second;
    }
    return text;
}

// Text and attribute values dense with character, named and entity references
// are read in time linear in their length (ctest's time-out guards this), and
// the events hold exactly the plain expansion of the references.
TEST(XmlParser, TextDenseWithReferencesExpandsLikeAPlainExpansion)
{
    for (bool declared : {false, true}) {
        SCOPED_TRACE(declared ? "with an internal subset" : "without an internal subset");
        // Different seeds keep the content, attribute and tail texts from repeating one another.
        const DenseText text = MakeDenseText(500000, declared, 1);
        const DenseText attribute = MakeDenseText(100000, declared, 2);
        const DenseText tail = MakeDenseText(1000, declared, 3);
        // The entity value and the attribute default are literals dense with references too.
        const DenseText entityValue = MakeDenseText(50000, false, 4);
        const DenseText defaultValue = MakeDenseText(50000, false, 5);
        std::string document;
        std::string expected;
        if (declared) {
            document = "<!DOCTYPE r [<!ENTITY e '&#x14D;!'><!ENTITY long \"" + entityValue.raw +
                       "\"><!ATTLIST r d CDATA \"" + defaultValue.raw + "\">]>";
            expected = "DocTypeDecl(r,,) ";
        }
        // The tail text and `&long;` sit next to each other in content and must come out as one
        // Characters event, as in the TextRunsWholeAcrossReferences case.
        document += "<r a=\"" + attribute.raw + "\">" + text.raw + "<b c='" + tail.raw + "'/>" + tail.raw +
                    (declared ? "&long;" : "") + "</r>";
        expected += "StartElement(r) Attribute(a," + attribute.expanded + ",1) " +
                    (declared ? "Attribute(d," + defaultValue.expanded + ",0) " : "") + "StartTagDone(r,0) Characters(" +
                    text.expanded + ") StartElement(b) Attribute(c," + tail.expanded +
                    ",1) StartTagDone(b,0) EndElement(b) Characters(" + tail.expanded +
                    (declared ? entityValue.expanded : "") + ") EndElement(r)";
        // The comparison uses EXPECT_TRUE rather than EXPECT_EQ, so a failure does not print two
        // strings of several megabytes.
        EXPECT_TRUE(Parsed(document) == expected) << "the events differ from the plain expansion";
    }
}

// Comments, instructions and CDATA sections full of near-terminators are read
// whole, in one pass.
TEST(XmlParser, LongMarkupWithNearTerminators)
{
    std::string comment;
    std::string instruction;
    std::string cdata;
    // Each repeat holds a dash, question mark or bracket run that starts like the matching
    // terminator but does not complete it. This makes a scanner that restarts from each candidate
    // do extra work.
    for (int i = 0; i < 100000; ++i) {
        comment += "- -- ->";
        instruction += "? ?? >";
        cdata += "] ]] ]>";
    }
    const std::string document =
        "<r><!--" + comment + "--><?p " + instruction + "?><![CDATA[" + cdata + "]]></r>";
    // Again a plain boolean, so a failure does not dump the 700 KB pieces.
    EXPECT_TRUE(Parsed(document) == "StartElement(r) StartTagDone(r,0) Comment(" + comment + ") PI(p," + instruction +
                                        ") CData(" + cdata + ") EndElement(r)");
}

// One parameterised error test: the input, and the message expected after the common prefix.
struct ErrorCase {
    const char* name;
    std::string input;
    std::string message;
};

// Prints only the case name when gtest reports a failing parameter.
std::ostream& operator<<(std::ostream& out, const ErrorCase& c)
{
    return out << c.name;
}

// Repeats `open` `count` times and appends `rest`; builds inputs at and just beyond the nesting
// limit.
std::string Nested(const std::string& open, int count, const std::string& rest = "")
{
    std::string text;
    for (int i = 0; i < count; ++i)
        text += open;
    return text + rest;
}

const std::string kDepthLimit = std::to_string(CXmlParser::kMaxNestingDepth);

// Byte offsets in messages are zero-based positions in the input. In "<a>x\0y</a>" the NUL is at
// 4. "<!DOCTYPE>" lacks a blank at 9, where '>' stands. Each "<a>" is 3 bytes, so the tag one past
// the limit has its name at depth×3+1. "<!DOCTYPE a [" plus "<!ELEMENT e " is 25 bytes, so the
// model's depth+1 parentheses end at 25+depth+1.
const ErrorCase kErrorCases[] = {
    {"EmptyInput", "", "Unexpected end of file"},
    {"OnlyByteOrderMark", "\xEF\xBB\xBF", "Unexpected end of file"},
    {"OnlyWhitespaceAndComment", " \n<!-- x -->", "Unexpected end of file"},
    {"UnclosedRoot", "<a><b/>", "Unexpected end of file"},
    {"UnclosedTag", "<a x='1'", "Unexpected end of file"},
    {"UnclosedComment", "<a><!-- x", "Unexpected end of file"},
    {"UnclosedCData", "<a><![CDATA[ x ]]", "Unexpected end of file"},
    {"UnclosedCharReference", "<a>&#65", "Unexpected end of file"},
    {"NoElement", "text", "Expected string \"<\""},
    {"AttributeWithoutValue", "<a x>", "Expected string \"=\""},
    {"EmptyTagWithoutGreaterThan", "<a/ >", "Expected string \">\""},
    {"UnquotedAttribute", "<a x=1/>", "Expected \" or '"},
    {"BadMarkupInContent", "<a><!x></a>", "Expected comment or CDATA ection (x)"},
    {"CDataMisspelt", "<a><![CDATX[x]]></a>", "Expected string \"CDATA[\""},
    {"MismatchedEndTag", "<a></b>", "Mismatched end tag \"b\""},
    {"EndTagCaseDiffers", "<a></A>", "Mismatched end tag \"A\""},
    {"EntityWithoutSemicolon", "<a>&amp</a>", "Expected \";\"  Probably due to an unescaped reserved symbol"},
    {"UnescapedAmpersand", "<a>AT&T</a>", "Expected \";\"  Probably due to an unescaped reserved symbol"},
    {"UnescapedAmpersandInAttribute", "<a href='x?a=1&b=2'/>",
     "Expected \";\"  Probably due to an unescaped reserved symbol"},
    {"UndeclaredEntity", "<a>&nope;</a>", "Reference to undeclared entity nope"},
    {"UndeclaredEntityInAttribute", "<a x='&nope;'/>", "Reference to undeclared entity nope"},
    {"NulReference", "<a>&#0;</a>", "Illegal character reference &#0;"},
    {"ControlReference", "<a>&#x1;</a>", "Illegal character reference &#x1;"},
    {"SurrogateReference", "<a x='&#xD800;'/>", "Illegal character reference &#xD800;"},
    {"BeyondUnicodeReference", "<a>&#x110000;</a>", "Illegal character reference &#x110000;"},
    {"HugeReference", "<a>&#99999999999999999999;</a>", "Illegal character reference &#99999999999999999999;"},
    {"NegativeReference", "<a>&#-65;</a>", "Illegal character reference &#-65;"},
    {"NonDigitReference", "<a>&#6x;</a>", "Illegal character reference &#6x;"},
    {"EmptyReference", "<a>&#;</a>", "Illegal character reference &#;"},
    {"NulInText", std::string("<a>x\0y</a>", 10), "Illegal NUL character at byte 4"},
    {"NulInAttribute", std::string("<a x='\0'/>", 10), "Illegal NUL character at byte 6"},
    {"NulInComment", std::string("<a><!--\0--></a>", 15), "Illegal NUL character at byte 7"},
    {"NulInName", std::string("<a\0/>", 5), "Expected string \"=\""},
    {"Utf16LittleEndian", std::string("\xFF\xFE<\0a\0/\0>\0", 10), "Unsupported encoding UTF-16"},
    {"Utf16BigEndian", std::string("\xFE\xFF\0<\0a\0/\0>", 10), "Unsupported encoding UTF-16"},
    {"Utf16WithoutMark", std::string("<\0a\0/\0>\0", 8), "Unsupported encoding UTF-16"},
    {"DoctypeWithoutBlank", "<!DOCTYPE>", "Whitespace expected at byte 9"},
    {"PublicWithoutSystem", "<!DOCTYPE a PUBLIC 'p'><a/>", "Whitespace expected at byte 22"},
    {"UnclosedDoctype", "<!DOCTYPE a x><a/>", "Expected string \">\""},
    {"UnknownDeclaration", "<!DOCTYPE a [<!FOO>]><a/>", "Expected markup declaration"},
    {"ParameterEntityReference", "<!DOCTYPE a [%pe;]><a/>", "Expected markup declaration"},
    {"UnclosedInternalSubset", "<!DOCTYPE a [<!ENTITY e 'x'>", "Expected markup declaration"},
    {"IllegalAttributeType", "<!DOCTYPE a [<!ATTLIST a x STRING #IMPLIED>]><a/>", "Illegal attribute type 'STRING'"},
    {"DefaultKeywordCase", "<!DOCTYPE a [<!ATTLIST a x CDATA #implied>]><a/>",
     "Illegal keyword for attribute default value"},
    {"AttributeDefaultUnquoted", "<!DOCTYPE a [<!ATTLIST a x CDATA 1>]><a/>", "Expected \" or '"},
    {"SystemIdentifierMissing", "<!DOCTYPE a [<!ENTITY e SYSTEM ''>]><a/>", "System identifier missing e"},
    {"EntityWithoutValue", "<!DOCTYPE a [<!ENTITY e >]><a/>", "System identifier missing e"},
    {"ExternalModifierMissing", "<!DOCTYPE a [<!NOTATION n >]><a/>", "External modifier missing n"},
    {"ConditionalKeyword", "<!DOCTYPE a [<![FOO[ ]]>]><a/>", "Conditional ection must begin with INCLUDE or IGNORE"},
    {"ConditionalKeywordCase", "<!DOCTYPE a [<![include[ ]]>]><a/>",
     "Conditional ection must begin with INCLUDE or IGNORE"},
    {"UnclosedIgnore", "<!DOCTYPE a [<![IGNORE[ <![IGNORE[ ]]> ", "Unexpected end of file"},
    {"MixedSeparators", "<!DOCTYPE a [<!ELEMENT e (a,b|c)>]><a/>", "Bad eparator in content model |"},
    {"MissingSeparator", "<!DOCTYPE a [<!ELEMENT e (a b)>]><a/>", "Bad eparator in content model b"},
    {"MixedWithoutStar", "<!DOCTYPE a [<!ELEMENT e (#PCDATA|a)>]><a/>", "Expected string \"|\""},
    {"ElementsTooDeep", Nested("<a>", CXmlParser::kMaxNestingDepth + 1),
     "Elements nested too deeply at byte " + std::to_string(CXmlParser::kMaxNestingDepth * 3 + 1)},
    {"ContentModelTooDeep", "<!DOCTYPE a [<!ELEMENT e " + Nested("(", CXmlParser::kMaxNestingDepth + 1),
     "Content model nested too deeply at byte " + std::to_string(25 + CXmlParser::kMaxNestingDepth + 1)},
    {"ConditionalSectionsTooDeep", "<!DOCTYPE a [" + Nested("<![INCLUDE[", CXmlParser::kMaxNestingDepth + 1),
     "Conditional sections nested too deeply at byte " +
         std::to_string(13 + 3 + 11 * CXmlParser::kMaxNestingDepth)},
};

// Fixture so that each ErrorCase in kErrorCases runs as its own named test.
class XmlParserErrors : public testing::TestWithParam<ErrorCase> {};

TEST_P(XmlParserErrors, ShowsMessageThenRaisesUserException)
{
    MessageBoxRecorder boxes;
    XmlEventRecorder recorder;
    CXmlParser parser;
    parser.SetHandler(&recorder);
    const std::string& input = GetParam().input;
    // Every malformed document must both show the message and throw. The message box is checked
    // separately below.
    EXPECT_THROW(parser.ParseBuffer(input.data(), input.size()), CUserException);
    auto requests = boxes.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].text, "Invalid xml document - " + GetParam().message);
    EXPECT_EQ(requests[0].caption, "Tarnwick");
    EXPECT_EQ(requests[0].buttons, tarnwick::MessageButtons::Ok);
    // Parsing has begun, since StartDocument was sent, but the failure stops it before
    // EndDocument.
    ASSERT_FALSE(recorder.events.empty());
    EXPECT_EQ(recorder.events.front(), "StartDocument");
    EXPECT_NE(recorder.events.back(), "EndDocument");
    // Thrown errors are not stored in the error list, which holds only the null or negative-length
    // failures.
    EXPECT_EQ(parser.GetErrorCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, XmlParserErrors, testing::ValuesIn(kErrorCases),
                         [](const auto& info) { return std::string(info.param.name); });

// One parser object is reused across a failed parse, a second failed parse and a clean parse.
TEST(XmlParser, ReusableAfterError)
{
    MessageBoxRecorder boxes;
    XmlEventRecorder recorder;
    CXmlParser parser;
    parser.SetHandler(&recorder);
    EXPECT_THROW(parser.Parse("<!DOCTYPE a [<!ENTITY e 'old'>]><a>&e;<b></a>", 0), CUserException);
    recorder.events.clear();
    // The declarations of the failed document are gone.
    EXPECT_THROW(parser.Parse("<a>&e;</a>", 0), CUserException);
    EXPECT_EQ(boxes.Requests().back().text, "Invalid xml document - Reference to undeclared entity e");
    recorder.events.clear();
    EXPECT_TRUE(parser.Parse("<a>x</a>", 0));
    EXPECT_EQ(recorder.Joined(), "StartElement(a) StartTagDone(a,0) Characters(x) EndElement(a)");
}

// Error is virtual. An override that only collects the text suppresses the message box, but the
// parse still ends with CUserException.
TEST(XmlParser, OverriddenErrorThatReturnsStillEndsTheParse)
{
    struct QuietParser : CXmlParser {
        std::vector<std::string> messages;
        void Error(const CStringX& message) override { messages.push_back(message); }
    };
    MessageBoxRecorder boxes;
    XmlEventRecorder recorder;
    QuietParser parser;
    parser.SetHandler(&recorder);
    EXPECT_THROW(parser.Parse("<a><b></a>", 0), CUserException);
    // The `b` end tag is missing, so the parser meets `</a>` while `b` is open and names `a` as
    // the mismatched tag.
    EXPECT_EQ(parser.messages, std::vector<std::string>{"Mismatched end tag \"a\""});
    EXPECT_EQ(boxes.Count(), 0u);
    // No EndElement follows: the parse stops at the error and does not unwind the open elements.
    EXPECT_EQ(recorder.events.back(), "StartTagDone(b,0)");
}

TEST(XmlParser, DeepButAllowedNestingParses)
{
    const int depth = CXmlParser::kMaxNestingDepth;
    std::string text = Nested("<a>", depth) + Nested("</a>", depth);
    XmlEventRecorder recorder;
    CXmlParser parser;
    parser.SetHandler(&recorder);
    ASSERT_TRUE(parser.Parse(text.c_str(), 0));
    // Two document events plus four per element: StartElement, StartTagDone, EndElement and
    // Progress.
    EXPECT_EQ(recorder.events.size(), static_cast<size_t>(2 + 4 * depth));
}

} // namespace

} // namespace xml_parser_test
