// Parsing a large GPX file (about 50 MB, generated here): our parser with no
// handler and with a handler that ignores every event, and through the XML
// object model, beside expat parsing the same bytes with no handlers.
// Throughput is reported as bytes per second, peak heap use as peak_heap_MB.
// Also a GPX file whose descriptions are escaped HTML dense with references
// (1 MB and 10 MB), through our parser and expat on the same bytes: the time
// must grow with the input, not faster.
#include "foundation/IgnoringParserNotify.h"
#include "foundation/XmlObjectDocument.h"
#include "foundation/XmlObjectDocumentParser.h"
#include "foundation/XmlParser.h"

#include <atomic>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <expat.h>
#include <malloc.h>
#include <new>
#include <string>

namespace {

// Heap in use and its peak, counted for operator new (our code) and for
// expat's own allocator hooks.
std::atomic<int64_t> g_heapInUse{0};
std::atomic<int64_t> g_heapPeak{0};

void CountAllocation(void* block)
{
    if (!block)
        return;
    int64_t now = g_heapInUse += static_cast<int64_t>(malloc_usable_size(block));
    int64_t peak = g_heapPeak.load();
    while (now > peak && !g_heapPeak.compare_exchange_weak(peak, now)) {
    }
}

void CountRelease(void* block)
{
    if (block)
        g_heapInUse -= static_cast<int64_t>(malloc_usable_size(block));
}

void* CountedMalloc(size_t size)
{
    void* block = std::malloc(size);
    CountAllocation(block);
    return block;
}

void* CountedRealloc(void* block, size_t size)
{
    CountRelease(block);
    void* moved = std::realloc(block, size);
    CountAllocation(moved ? moved : block);
    return moved;
}

void CountedFree(void* block)
{
    CountRelease(block);
    std::free(block);
}

// Peak heap growth above what was in use when the measurement started.
class HeapPeak {
public:
    HeapPeak() : m_base(g_heapInUse.load()) { g_heapPeak = m_base; }
    double Megabytes() const { return static_cast<double>(g_heapPeak.load() - m_base) / (1024.0 * 1024.0); }

private:
    int64_t m_base;
};

const std::string& LargeGpx()
{
    static const std::string text = [] {
        std::string gpx;
        gpx.reserve(54 << 20);
        gpx += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
               "<gpx version=\"1.1\" creator=\"Tarnwick bench\" xmlns=\"http://www.topografix.com/GPX/1/1\" "
               "xmlns:gpxtpx=\"http://www.garmin.com/xmlschemas/TrackPointExtension/v1\">\n"
               "  <metadata><name>Generated</name><link href=\"http://example.org/a?x=1&amp;y=2\"/></metadata>\n";
        char line[512];
        for (int i = 0; i < 2000; ++i) {
            std::snprintf(line, sizeof line,
                          "  <wpt lat=\"%.9f\" lon=\"%.9f\">\n    <ele>%d</ele>\n"
                          "    <name>Hut %d &amp; P\xC5\x8Dneke &lt;camp&gt;</name>\n"
                          "    <desc><![CDATA[Shelter <%d>]]></desc>\n    <sym>Lodge</sym>\n  </wpt>\n",
                          -41.0 - i * 1e-4, 174.0 + i * 1e-4, 100 + i % 900, i, i);
            gpx += line;
        }
        gpx += "  <trk>\n    <name>Long track</name>\n    <trkseg>\n";
        for (int i = 0; gpx.size() < (50u << 20); ++i) {
            std::snprintf(line, sizeof line,
                          "      <trkpt lat=\"%.9f\" lon=\"%.9f\">\n        <ele>%.1f</ele>\n"
                          "        <time>2024-01-%02dT%02d:%02d:%02dZ</time>\n"
                          "        <extensions><gpxtpx:TrackPointExtension><gpxtpx:hr>%d</gpxtpx:hr>"
                          "</gpxtpx:TrackPointExtension></extensions>\n      </trkpt>\n",
                          -41.2 - i * 1e-6, 174.7 + i * 1.3e-6, 10 + (i % 5000) * 0.1, 1 + i / 86400 % 28,
                          i / 3600 % 24, i / 60 % 60, i % 60, 90 + i % 90);
            gpx += line;
        }
        gpx += "    </trkseg>\n  </trk>\n</gpx>\n";
        return gpx;
    }();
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

void* operator new(size_t size)
{
    void* block = std::malloc(size ? size : 1);
    if (!block)
        throw std::bad_alloc();
    CountAllocation(block);
    return block;
}

void operator delete(void* block) noexcept
{
    CountedFree(block);
}

void operator delete(void* block, size_t) noexcept
{
    CountedFree(block);
}
