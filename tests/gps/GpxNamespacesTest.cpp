// GPX elements known by their namespace and local name whatever prefix they
// carry, the document element that must be GPX's, and line ends read as LF.
#include "GpxReading.h"

#include "foundation/XmlObject.h"
#include "foundation/XmlObjectCollection.h"
#include "support/GpxDocumentWriter.h"
#include "support/MessageBoxRecorder.h"

#include <gtest/gtest.h>

#include <cctype>

namespace gpx_namespaces_test {

namespace {

using namespace tarnwick::test;

// Every element of a file: waypoint, track and route, with texts, positions,
// a Garmin extension and the program's own extension columns.
const char* const kBody =
    "<wpt lat=\"-41.5\" lon=\"174.25\"><ele>12</ele><name>Hut</name><cmt>Bunks</cmt><desc>Near</desc>"
    "<sym>Lodging</sym><url>http://hut.nz</url><extensions><gpxx:WaypointExtension><gpxx:Proximity>12.5"
    "</gpxx:Proximity></gpxx:WaypointExtension><Group1>G</Group1></extensions></wpt>"
    "<trk><name>T</name><trkseg><trkpt lat=\"-41.5\" lon=\"174.5\"><ele>5</ele><time>2024-01-02T03:04:05Z</time>"
    "</trkpt><trkpt lat=\"-41.6\" lon=\"174.6\"/></trkseg></trk>"
    "<rte><name>R</name><rtept lat=\"-41.5\" lon=\"174.5\"><name>A</name></rtept></rte>";

// The document with "g:" before every element name that has no prefix, and
// the GPX namespace bound to "g" in place of the default namespace.
std::string Prefixed(std::string plain, std::string_view gpxNamespace)
{
    // The default-namespace declaration becomes a binding of prefix g, so unprefixed names would
    // no longer belong to GPX.
    const std::string plainDeclaration = "xmlns=\"" + std::string(gpxNamespace) + "\"";
    const size_t declaration = plain.find(plainDeclaration);
    EXPECT_NE(declaration, std::string::npos);
    plain.replace(declaration, plainDeclaration.size(), "xmlns:g=\"" + std::string(gpxNamespace) + "\"");
    std::string prefixed;
    // Copies the text character by character; after each "<" or "</" it looks at the name that
    // follows.
    for (size_t at = 0; at < plain.size(); ++at) {
        prefixed += plain[at];
        if (plain[at] != '<')
            continue;
        size_t name = at + 1;
        if (name < plain.size() && plain[name] == '/')
            prefixed += plain[++at], ++name;
        size_t end = name;
        // A name runs over letters, digits and colons.
        while (end < plain.size() && (std::isalnum(static_cast<unsigned char>(plain[end])) || plain[end] == ':'))
            ++end;
        // Only a name that starts with a letter and has no colon gets "g:". Thus "</trkpt>"
        // becomes "</g:trkpt>", while "<?xml", "<!--" and gpxx:WaypointExtension stay as they are.
        if (end > name && std::isalpha(static_cast<unsigned char>(plain[name])) &&
            plain.substr(name, end - name).find(':') == std::string::npos)
            prefixed += "g:";
    }
    return prefixed;
}

TEST(GpxNamespaces, APrefixedFileReadsLikeThePlainFile)
{
    MessageBoxRecorder boxes;
    const struct {
        GpxForm form;
        const char* uri;
    } forms[] = {{GpxForm::Utf8Gpx11, "http://www.topografix.com/GPX/1/1"},
                 {GpxForm::Gpx10, "http://www.topografix.com/GPX/1/0"}};
    for (const auto& form : forms) {
        SCOPED_TRACE(form.uri);
        const std::string plain = GpxDocument(kBody, form.form);
        const std::string prefixed = Prefixed(plain, form.uri);
        // These checks confirm that both opening and closing tags were rewritten before the two
        // readings are compared.
        ASSERT_NE(prefixed.find("<g:gpx "), std::string::npos);
        ASSERT_NE(prefixed.find("</g:trkpt>"), std::string::npos);
        const GpxReadResult expected = ReadGpxText(plain);
        const GpxReadResult read = ReadGpxText(prefixed);
        ASSERT_TRUE(expected.parsed);
        ASSERT_TRUE(read.parsed);
        // There are three rows: the waypoint, the track and the route.
        ASSERT_EQ(expected.Features()->GetCount(), 3);
        // The dumps must match row for row, extension columns included, so the prefix changes
        // nothing.
        EXPECT_EQ(DumpRows(*read.Features()), DumpRows(*expected.Features()));
    }
    EXPECT_EQ(boxes.Count(), 0u);
}

TEST(GpxNamespaces, ElementsAreKnownByNamespaceNotByPrefix)
{
    // This is a GPX 1.1 document with a second namespace bound to o.
    const GpxReadResult read = ReadGpxText(
        "<gpx xmlns=\"http://www.topografix.com/GPX/1/1\" xmlns:o=\"http://example.com/other\">"
        // A waypoint that binds a prefix of its own to the GPX namespace.
        "<t:wpt xmlns:t=\"http://www.topografix.com/GPX/1/1\" lat=\"-41.5\" lon=\"174.5\"><t:name>A</t:name>"
        "<o:desc>not GPX's</o:desc><desc>D</desc></t:wpt>"
        // Out of that waypoint, "t" means nothing.
        "<t:wpt lat=\"-42\" lon=\"175\"/>"
        // Elements of another namespace with GPX's local names are not GPX's.
        "<o:wpt lat=\"-43\" lon=\"176\"><name>X</name></o:wpt>"
        "</gpx>");
    ASSERT_TRUE(read.parsed);
    // The only row is the first waypoint. Its t:name counts as GPX's, o:desc is skipped and the
    // plain desc fills Name, while the unbound t:wpt and the o:wpt add no rows.
    EXPECT_EQ(DumpRows(*read.Features()), "Name=D ShortName=A Type=Place Root{LA=-41.5 LO=174.5}");
}

TEST(GpxNamespaces, ADocumentElementOtherThanGpxsIsNotAGpxFile)
{
    MessageBoxRecorder boxes;
    // Refused: other document elements, gpx in a foreign namespace by default or by prefix, a
    // prefix with no binding, and an upper-case name.
    const char* const notGpx[] = {
        "<kml xmlns=\"http://www.opengis.net/kml/2.2\"><Document><Placemark/></Document></kml>",
        "<Quillon><UserFeatures><UserFeature><Name>A</Name></UserFeature></UserFeatures></Quillon>",
        "<gpx xmlns=\"http://example.com/gpx\"><wpt lat=\"-41.5\" lon=\"174.5\"/></gpx>",
        "<x:gpx xmlns:x=\"http://example.com/gpx\"><x:wpt lat=\"-41.5\" lon=\"174.5\"/></x:gpx>",
        "<x:gpx><x:wpt lat=\"-41.5\" lon=\"174.5\"/></x:gpx>",
        "<GPX><wpt lat=\"-41.5\" lon=\"174.5\"/></GPX>",
    };
    for (const char* text : notGpx) {
        SCOPED_TRACE(text);
        const GpxReadResult read = ReadGpxText(text);
        EXPECT_EQ(read.readerError, "not a GPX file");
        EXPECT_FALSE(read.parsed);
        EXPECT_EQ(read.Features(), nullptr);
    }
    // Accepted: gpx with no namespace, a prefix bound to the GPX 1.0 namespace, and the 1.1
    // default namespace.
    const char* const gpx[] = {
        "<gpx><wpt lat=\"-41.5\" lon=\"174.5\"/></gpx>",
        "<x:gpx xmlns:x=\"http://www.topografix.com/GPX/1/0\"><x:wpt lat=\"-41.5\" lon=\"174.5\"/></x:gpx>",
        "<gpx xmlns=\"http://www.topografix.com/GPX/1/1\"><wpt lat=\"-41.5\" lon=\"174.5\"/></gpx>",
    };
    for (const char* text : gpx) {
        SCOPED_TRACE(text);
        const GpxReadResult read = ReadGpxText(text);
        EXPECT_TRUE(read.parsed);
        ASSERT_NE(read.Features(), nullptr);
        EXPECT_EQ(DumpRows(*read.Features()), "Type=Place Root{LA=-41.5 LO=174.5}");
    }
    EXPECT_EQ(boxes.Count(), 0u);
}

TEST(GpxNamespaces, LineEndsOfEveryKindReadAsLf)
{
    std::string file = GpxDocument("<wpt lat=\"-41.5\" lon=\"174.5\">\n<name>Hut</name>\n"
                                   "<desc>Line 1\nLine 2\rLine 3</desc>\n</wpt>\n",
                                   GpxForm::Utf8Gpx11);
    std::string crlf;
    // Every LF becomes CRLF while the lone CR inside desc stays, so one file holds all three kinds
    // of line end.
    for (char ch : file)
        crlf += ch == '\n' ? std::string("\r\n") : std::string(1, ch);
    const GpxReadResult read = ReadGpxText(crlf);
    ASSERT_TRUE(read.parsed);
    ASSERT_EQ(read.Features()->GetCount(), 1);
    // The desc text lands in the Name column, with every line end read as LF.
    EXPECT_EQ(read.Features()->GetAt(0)->GetString("Name"), "Line 1\nLine 2\nLine 3");
}

} // namespace

} // namespace gpx_namespaces_test
