// Decompression throughput of our compressed blocks beside a plain
// lzo1x_decompress_safe loop over the same blocks, and the per-field cost of
// the string conversions that table and text readers call.
#include "foundation/ByteStream.h"
#include "foundation/StringX.h"

#include <benchmark/benchmark.h>
#include <lzo/lzo1x.h>
#include <random>
#include <vector>

namespace {

// Blocks of about the size of a vector segment: repetitive feature data.
const std::vector<CByteStream>& Blocks()
{
    // Built on the first call only: sixteen blocks, each of 40,000 records of a 4-byte and a
    // 2-byte value, 240,000 bytes unpacked, which is the size of the plain loop's output buffer.
    static const std::vector<CByteStream> blocks = [] {
        std::vector<CByteStream> result;
        std::mt19937 random(1);
        for (int b = 0; b < 16; ++b) {
            CByteStream source;
            for (int i = 0; i < 40000; ++i) {
                // Values close to 5,400,000 and below 50, so the records repeat often and the
                // blocks compress well.
                source.WriteInt32(static_cast<int32_t>(5400000 + random() % 2000));
                source.WriteInt16(static_cast<uint16_t>(random() % 50));
            }
            CByteStream packed;
            source.Compress(packed);
            result.push_back(packed);
        }
        return result;
    }();
    return blocks;
}

void BM_ByteStreamDecompress(benchmark::State& state)
{
    auto blocks = Blocks();
    CByteStream out;
    int64_t bytes = 0;
    for (auto _ : state) {
        for (auto& block : blocks) {
            block.Decompress(out);
            // Summed over every iteration, so SetBytesProcessed reports unpacked bytes per second.
            bytes += out.GetSize();
        }
        benchmark::DoNotOptimize(out.GetData());
    }
    state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_ByteStreamDecompress);

void BM_PlainLzoDecompress(benchmark::State& state)
{
    lzo_init();
    const auto& blocks = Blocks();
    std::vector<unsigned char> out(240000);
    int64_t bytes = 0;
    for (auto _ : state) {
        for (const auto& block : blocks) {
            // Reset for every block, because lzo1x_decompress_safe takes this as the buffer's room
            // and writes the unpacked length back into it.
            lzo_uint length = out.size();
            lzo1x_decompress_safe(block.GetData() + 4, static_cast<lzo_uint>(block.GetSize() - 4), out.data(),
                                  &length, nullptr);
            bytes += static_cast<int64_t>(length);
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_PlainLzoDecompress);

std::vector<CStringX> Fields(bool decimals)
{
    std::vector<CStringX> fields;
    std::mt19937 random(2);
    for (int i = 0; i < 1000; ++i)
        fields.emplace_back(decimals ? CStringX::GeneralForm((random() % 2000000) / 1000.0 - 1000.0, 9)
                                     : CStringX(static_cast<int>(random() % 20000000) - 10000000));
    return fields;
}

void BM_ToInt(benchmark::State& state)
{
    auto fields = Fields(false);
    for (auto _ : state)
        for (const auto& field : fields)
            benchmark::DoNotOptimize(field.ToInt());
    // Counted per field, so the rate is conversions per second.
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(fields.size()));
}
BENCHMARK(BM_ToInt);

void BM_ToDouble(benchmark::State& state)
{
    auto fields = Fields(true);
    for (auto _ : state)
        for (const auto& field : fields)
            benchmark::DoNotOptimize(field.ToDouble());
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(fields.size()));
}
BENCHMARK(BM_ToDouble);

} // namespace
