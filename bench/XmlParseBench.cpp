// Parsing a large GPX file (about 50 MB, made by the fixture writer): our
// parser with no handler and with a handler that ignores every event, and
// through the XML object model, beside expat parsing the same bytes with no
// handlers.
// Throughput is reported as bytes per second, peak heap use as peak_heap_MB.
// Also a GPX file whose descriptions are escaped HTML dense with references
// (1 MB and 10 MB), through our parser and expat on the same bytes: the time
// must grow with the input, not faster.
#include "foundation/IgnoringParserNotify.h"
#include "foundation/XmlObjectDocument.h"
#include "foundation/XmlObjectDocumentParser.h"
#include "foundation/XmlParser.h"
#include "support/LargeGpxWriter.h"

#include "HeapCounting.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <expat.h>
#include <string>

namespace {

using bench::CountedFree;
using bench::CountedMalloc;
using bench::CountedRealloc;
using bench::HeapPeak;

const std::string& LargeGpx()
{
    static const std::string text = tarnwick::test::MakeLargeGpx(50u << 20).text;
    return text;
}

// Waypoints whose names and descriptions are escaped HTML, as exported from a
// web page: nearly every other character is a reference. One description is a
// single long text run; an entity of the internal subset is used throughout.
std::string DenseGpx(size_t megabytes)
{
    const size_t size = megabytes << 20;
    std::string gpx;
    gpx.reserve(size + 4096);
    gpx += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<!DOCTYPE gpx [<!ENTITY hut \"P&#x14D;neke &amp; Te &#x100;whio\">]>\n"
           "<gpx version=\"1.1\" creator=\"Tarnwick bench\">\n"
           "  <metadata><desc>";
    const char* const chunk = "&lt;p&gt;&lt;b&gt;&hut;&lt;/b&gt; &amp;amp; camp &#257;&#x14D;&#8364; "
                              "&quot;bunks&quot;&#x3A;&#32;12&lt;/p&gt;\n";
    while (gpx.size() < size / 2)
        gpx += chunk;
    gpx += "</desc></metadata>\n";
    char line[128];
    for (int i = 0; gpx.size() < size; ++i) {
        std::snprintf(line, sizeof line, "  <wpt lat=\"%.6f\" lon=\"%.6f\" ", -41.0 - i * 1e-4, 174.0 + i * 1e-4);
        gpx += line;
        gpx += "name=\"&hut; &#x23;&#49;&#50; &lt;&amp;&gt;&apos;&quot;\">\n    <desc>";
        for (int k = 0; k < 8; ++k)
            gpx += chunk;
        gpx += "</desc>\n  </wpt>\n";
    }
    gpx += "</gpx>\n";
    return gpx;
}

const std::string& DenseGpxOf(int64_t megabytes)
{
    static const std::string small = DenseGpx(1);
    static const std::string large = DenseGpx(10);
    return megabytes == 1 ? small : large;
}

void FinishDense(benchmark::State& state, const std::string& text)
{
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
    state.counters["input_MB"] = static_cast<double>(text.size()) / (1024.0 * 1024.0);
}

void BM_Expat_DenseReferences(benchmark::State& state)
{
    const std::string& text = DenseGpxOf(state.range(0));
    for (auto _ : state) {
        XML_Parser parser = XML_ParserCreate(nullptr);
        if (XML_Parse(parser, text.data(), static_cast<int>(text.size()), 1) != XML_STATUS_OK)
            state.SkipWithError(XML_ErrorString(XML_GetErrorCode(parser)));
        XML_ParserFree(parser);
    }
    FinishDense(state, text);
}
BENCHMARK(BM_Expat_DenseReferences)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);

void BM_XmlParser_DenseReferences(benchmark::State& state)
{
    const std::string& text = DenseGpxOf(state.range(0));
    for (auto _ : state) {
        CXmlParser parser;
        if (!parser.ParseBuffer(text.data(), text.size()))
            state.SkipWithError("parse failed");
    }
    FinishDense(state, text);
}
BENCHMARK(BM_XmlParser_DenseReferences)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);

using IgnoringHandler = tarnwick::IgnoringParserNotify;

void Finish(benchmark::State& state, const HeapPeak& peak)
{
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(LargeGpx().size()));
    state.counters["peak_heap_MB"] = peak.Megabytes();
    state.counters["input_MB"] = static_cast<double>(LargeGpx().size()) / (1024.0 * 1024.0);
}

void BM_Expat_NoHandlers(benchmark::State& state)
{
    const std::string& gpx = LargeGpx();
    XML_Memory_Handling_Suite memory{CountedMalloc, CountedRealloc, CountedFree};
    HeapPeak peak;
    for (auto _ : state) {
        XML_Parser parser = XML_ParserCreate_MM(nullptr, &memory, nullptr);
        if (XML_Parse(parser, gpx.data(), static_cast<int>(gpx.size()), 1) != XML_STATUS_OK)
            state.SkipWithError(XML_ErrorString(XML_GetErrorCode(parser)));
        XML_ParserFree(parser);
    }
    Finish(state, peak);
}
BENCHMARK(BM_Expat_NoHandlers)->Unit(benchmark::kMillisecond);

void BM_XmlParser_NoHandler(benchmark::State& state)
{
    const std::string& gpx = LargeGpx();
    HeapPeak peak;
    for (auto _ : state) {
        CXmlParser parser;
        if (!parser.Parse(gpx.data(), static_cast<int>(gpx.size())))
            state.SkipWithError("parse failed");
    }
    Finish(state, peak);
}
BENCHMARK(BM_XmlParser_NoHandler)->Unit(benchmark::kMillisecond);

void BM_XmlParser_IgnoringHandler(benchmark::State& state)
{
    const std::string& gpx = LargeGpx();
    IgnoringHandler handler;
    HeapPeak peak;
    for (auto _ : state) {
        CXmlParser parser;
        parser.SetHandler(&handler);
        if (!parser.Parse(gpx.data(), static_cast<int>(gpx.size())))
            state.SkipWithError("parse failed");
    }
    Finish(state, peak);
}
BENCHMARK(BM_XmlParser_IgnoringHandler)->Unit(benchmark::kMillisecond);

void BM_XmlObjectDocument_Load(benchmark::State& state)
{
    const std::string& gpx = LargeGpx();
    HeapPeak peak;
    for (auto _ : state) {
        CXmlObjectDocument document;
        CXmlObjectDocumentParser parser(&document);
        if (!parser.Parse(gpx.data(), static_cast<int>(gpx.size())))
            state.SkipWithError("parse failed");
        benchmark::DoNotOptimize(document.GetCollections().GetSize());
    }
    Finish(state, peak);
}
BENCHMARK(BM_XmlObjectDocument_Load)->Unit(benchmark::kMillisecond);

} // namespace
