// Malformed input, made by mutating and truncating valid documents, must end
// in the parser's error path (a message and CUserException) or parse: never a
// crash, a hang or another exception. Run under the sanitizers as well.
#include "foundation/ByteStream.h"
#include "foundation/UserException.h"
#include "foundation/XmlObjectDocument.h"
#include "foundation/XmlParser.h"
#include "platform/MessageBox.h"
#include "support/XmlEventRecorder.h"
#include "support/XmlMutations.h"

#include <gtest/gtest.h>
#include <random>

namespace xml_parser_fuzz_test {

namespace {

// Each seed is a well-formed document that the truncation and mutation tests cut or alter, so
// every input stays close to real markup and reaches deep into the parser. The first seed uses
// many internal-subset constructs, the second starts with a byte-order mark and uses CR LF line
// ends, and the third is one nested element tree with a default namespace.
const char* const kSeeds[] = {
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<!DOCTYPE gpx PUBLIC \"-//T//\" \"gpx.dtd\" [\n"
    "  <!ELEMENT gpx (wpt|trk)*> <!ELEMENT wpt (name?,desc?)> <!ELEMENT name (#PCDATA)>\n"
    "  <!ELEMENT desc (#PCDATA|b)*> <!ELEMENT e EMPTY> <!ELEMENT x ((a,b)?|(c*,d+))>\n"
    "  <!ATTLIST wpt lat CDATA #REQUIRED lon CDATA '0' kind (hut|camp) 'hut' xml:space (default|preserve) #IMPLIED>\n"
    "  <!ENTITY amp2 '&amp;&#38;'> <!ENTITY % pe 'x'> <!NOTATION gif PUBLIC 'g' 'viewer'>\n"
    "  <!ENTITY pic SYSTEM 'p.gif' NDATA gif> <![INCLUDE[ <!ENTITY in 'yes'> ]]> <![IGNORE[ <![ x ]]> ]]>\n"
    "  <!-- comment --> <?pi data?>\n"
    "]>\n"
    "<gpx><wpt lat=\"-41.2\" lon='174.7'><name>P&#x14D;neke &amp2; &in;</name><desc>a<b>b</b>&pic;</desc></wpt>\n"
    "<trk><![CDATA[ <raw> & ]]><!-- c --><?p q?><e/></trk></gpx>\n<!-- end -->",
    "\xEF\xBB\xBF<Quillon>\r\n<UserFeatures>\r\n<UserFeature>\r\n<Name>a&lt;b</Name>\r\n<Point>\r\n"
    "<Point>\r\n<East>1</East>\r\n</Point>\r\n</Point>\r\n</UserFeature>\r\n</UserFeatures>\r\n</Quillon>",
    "<TrainingCenterDatabase xmlns=\"http://www.garmin.com/xmlschemas/TrainingCenterDatabase/v2\">"
    "<Activities><Activity Sport=\"Biking\"><Id>2024-01-02T03:04:05Z</Id><Lap StartTime=\"x\">"
    "<Track><Trackpoint><Time>t</Time><Position><LatitudeDegrees>-41.2</LatitudeDegrees></Position>"
    "</Trackpoint></Track></Lap></Activity></Activities></TrainingCenterDatabase>",
};

// Parses with a recording handler and into the object model; returns how the
// parse ended and fails the test on anything but success or CUserException.
void ParseBoth(const std::string& text, int& errors)
{
    // Each input goes through two entry points: the event parser on the raw buffer, then the
    // object document loaded from a byte stream. Each pass can fail on its own, so `errors` can
    // grow by 0, 1 or 2 per call, and the message-box count must match that total.
    for (int pass = 0; pass < 2; ++pass) {
        try {
            if (pass == 0) {
                XmlEventRecorder recorder;
                CXmlParser parser;
                parser.SetHandler(&recorder);
                parser.ParseBuffer(text.data(), text.size());
            } else {
                CXmlObjectDocument document;
                CByteStream stream;
                // The stream's `Write` takes an `int32_t` length, so the size is narrowed. The
                // seeds and their mutations are far below that range.
                stream.Write(text.data(), static_cast<int32_t>(text.size()));
                document.LoadFromStream(stream);
            }
        } catch (const CUserException& error) {
            // `rfind` with position 0 can only match at the start, so this is a starts-with check.
            // It requires every user error to carry the common "Invalid xml document - " prefix.
            EXPECT_EQ(std::string(error.what()).rfind("Invalid xml document - ", 0), 0u);
            ++errors;
        } catch (const std::exception& error) {
            // Any other standard exception counts as a failure but does not stop the loop, so one
            // bad input does not hide the rest. Crashes and hangs are not caught here; the
            // sanitizers and the test time-out cover those.
            ADD_FAILURE() << "unexpected exception " << error.what() << " for input of " << text.size() << " bytes";
        }
    }
}

// Replaces the global message-box hook for the life of the object and counts each request. It
// answers Ok at once, so no dialog blocks the run.
class MessageBoxCounter {
public:
    MessageBoxCounter()
    {
        // The lambda captures `this`, so the counter must stay in place while the hook is
        // installed; it is a local that lives through the whole test.
        m_previous = tarnwick::SetMessageBoxHook([this](const tarnwick::MessageBoxRequest&) {
            ++count;
            return tarnwick::MessageAnswer::Ok;
        });
    }
    // Restores whichever hook was active before, so later tests in the same process get their old
    // behaviour back.
    ~MessageBoxCounter() { tarnwick::SetMessageBoxHook(m_previous); }
    int count = 0;

private:
    tarnwick::MessageBoxHook m_previous;
};

TEST(XmlParserFuzz, EveryTruncationEndsCleanly)
{
    MessageBoxCounter boxes;
    int errors = 0;
    for (const char* seed : kSeeds) {
        std::string text(seed);
        // Lengths run from 0 (empty input) up to one byte short of the whole seed, so the complete
        // document is never parsed here. For example, the third seed cut after its first tag
        // leaves an unclosed root.
        for (size_t length = 0; length < text.size(); ++length)
            ParseBoth(text.substr(0, length), errors);
    }
    // At least one truncation must fail, or the loop would prove nothing. Length 0 always gives
    // empty input, which the error cases expect to end in "Unexpected end of file".
    EXPECT_GT(errors, 0);
    // The error path must show exactly one message before it throws, never zero and never two.
    EXPECT_EQ(boxes.count, errors);
}

TEST(XmlParserFuzz, MutatedDocumentsEndCleanly)
{
    MessageBoxCounter boxes;
    // A fixed seed makes the 20000 mutated inputs the same on every run, so a failure can be
    // reproduced.
    std::mt19937 random(20261212);
    int errors = 0;
    // `round % std::size(kSeeds)` cycles through the seeds in turn, so each seed is mutated about
    // equally often.
    for (int round = 0; round < 20000; ++round)
        ParseBoth(tarnwick::test::MutatedXml(kSeeds[round % std::size(kSeeds)], random), errors);
    // Every failed parse showed exactly one message.
    EXPECT_EQ(boxes.count, errors);
    // Some mutation must break the document, or the test would only ever take the success path.
    EXPECT_GT(errors, 0);
}

} // namespace

} // namespace xml_parser_fuzz_test
