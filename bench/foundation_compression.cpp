// The compression layer against plain zlib on the same data: compressing through a
// GSFileCompressor (into a memory stream, with its 4096-byte buffer) should cost no more than
// driving zlib directly into one large output buffer, and inflating a block back likewise.

#include "bench/StatusCheck.h"
#include "foundation/file/GSFile.h"
#include "foundation/file/GSFileCompressor.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdint>
#include <random>
#include <vector>

namespace {

// Picture-like data: smooth ramps with a little noise, which compresses moderately.
std::vector<unsigned char> SampleData(std::size_t n)
{
    std::vector<unsigned char> data(n);
    // The seed is fixed, so each call returns the same bytes for the same n, and the plain zlib
    // and compressor runs work on identical input.
    std::mt19937 random(1);
    // The sum is cut to its low byte, so the ramp wraps round. At i = 4100 it is 4100 / 7 = 585
    // plus 4100 >> 12 = 1, giving 586; with 0 to 3 of noise the stored byte is 74 to 77.
    for (std::size_t i = 0; i < n; ++i)
        data[i] = static_cast<unsigned char>((i / 7 + (i >> 12)) + (random() & 3));
    return data;
}

// Compresses the whole input with a single deflate call into a zlib stream. The inflate benchmarks
// also use it to make their input, outside the timed loop.
std::vector<unsigned char> ZlibCompress(const std::vector<unsigned char>& data, int level)
{
    z_stream stream{};
    deflateInit(&stream, level);
    // The bound depends on the settings deflateInit made, so it has to be asked for afterwards.
    // With that much output room, one Z_FINISH call can complete the stream without a loop.
    std::vector<unsigned char> out(deflateBound(&stream, static_cast<uLong>(data.size())));
    // The cast is only there for the type of next_in; deflate reads the input and does not write
    // to it.
    stream.next_in = const_cast<unsigned char*>(data.data());
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = out.data();
    stream.avail_out = static_cast<uInt>(out.size());
    deflate(&stream, Z_FINISH);
    // avail_out now holds the unused room: with a bound of 1000 bytes and 400 left over, the
    // stream is the first 600 bytes.
    out.resize(out.size() - stream.avail_out);
    deflateEnd(&stream);
    return out;
}

// 4,194,304 bytes. A piece size given to BM_DeflateFileCompressor must divide this, because its
// loop passes a full piece each time.
constexpr std::int64_t kSize = 4 << 20;
constexpr int kLevel = 6;

void BM_DeflatePlainZlib(benchmark::State& state)
{
    std::vector<unsigned char> data = SampleData(kSize);
    for (auto _ : state) {
        std::vector<unsigned char> out = ZlibCompress(data, kLevel);
        benchmark::DoNotOptimize(out.data());
    }
    // The rate counts uncompressed bytes here and in the other benchmarks of this group, so their
    // figures can be set side by side.
    state.SetBytesProcessed(state.iterations() * kSize);
}
BENCHMARK(BM_DeflatePlainZlib)->Unit(benchmark::kMillisecond);

void BM_DeflateFileCompressor(benchmark::State& state)
{
    std::vector<unsigned char> data = SampleData(kSize);
    // Bytes handed over per Deflate call: kSize makes one call per iteration, 4096 makes 1024
    // calls, which shows the cost of feeding in small pieces.
    const std::int64_t piece = state.range(0);
    for (auto _ : state) {
        GSFile file(-100, 0);
        GSFileCompressor compressor;
        // The statuses are combined with OR, so a failure in one step is still seen by the single
        // check after EndDeflate.
        GSStatus status = compressor.BeginDeflate(file, 1, kLevel);
        for (std::int64_t at = 0; at < kSize; at += piece)
            status |= compressor.Deflate(file, data.data() + at, 1, piece);
        status |= compressor.EndDeflate(file);
        CheckStatus(state, status, "deflating failed");
        benchmark::DoNotOptimize(file.GetMemoryBytes());
    }
    state.SetBytesProcessed(state.iterations() * kSize);
}
BENCHMARK(BM_DeflateFileCompressor)->Arg(kSize)->Arg(4096)->Unit(benchmark::kMillisecond);

// The same work driven through the file's own BeginDeflate, WriteBytes and EndDeflate, with no
// separate compressor object in the caller.
void BM_DeflateWorkerLayer(benchmark::State& state)
{
    std::vector<unsigned char> data = SampleData(kSize);
    for (auto _ : state) {
        GSFile file(-100, 0);
        GSStatus status = file.BeginDeflate(kLevel);
        status |= file.WriteBytes(data.data(), kSize);
        status |= file.EndDeflate();
        CheckStatus(state, status, "deflating failed");
        benchmark::DoNotOptimize(file.GetMemoryBytes());
    }
    state.SetBytesProcessed(state.iterations() * kSize);
}
BENCHMARK(BM_DeflateWorkerLayer)->Unit(benchmark::kMillisecond);

void BM_InflatePlainZlib(benchmark::State& state)
{
    std::vector<unsigned char> data = SampleData(kSize);
    std::vector<unsigned char> block = ZlibCompress(data, kLevel);
    std::vector<unsigned char> out(kSize);
    for (auto _ : state) {
        // uncompress reads length as the room available and overwrites it with the number of bytes
        // produced, so it is set again for each pass.
        uLongf length = static_cast<uLongf>(out.size());
        uncompress(out.data(), &length, block.data(), static_cast<uLong>(block.size()));
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(state.iterations() * kSize);
}
BENCHMARK(BM_InflatePlainZlib)->Unit(benchmark::kMillisecond);

void BM_InflateFileCompressor(benchmark::State& state)
{
    std::vector<unsigned char> data = SampleData(kSize);
    std::vector<unsigned char> compressed = ZlibCompress(data, kLevel);
    GSDynaArray<unsigned char> block;
    // The zlib stream is copied into the array type that a GSFile can be built on. This happens
    // once, before timing starts.
    CheckStatus(state,
                block.InsertElements(0, compressed.data(), static_cast<std::int64_t>(compressed.size())),
                "no block");
    std::vector<unsigned char> out(kSize);
    for (auto _ : state) {
        // A new file per iteration starts reading at the beginning of the block again.
        GSFile file(block);
        GSFileCompressor compressor;
        // The two calls take different sizes: the compressed byte count here, the uncompressed
        // kSize in Inflate.
        GSStatus status = compressor.BeginInflate(file, block.Count(), 0);
        status |= compressor.Inflate(file, out.data(), 1, kSize);
        status |= compressor.EndInflate(file);
        CheckStatus(state, status, "inflating failed");
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(state.iterations() * kSize);
}
BENCHMARK(BM_InflateFileCompressor)->Unit(benchmark::kMillisecond);

} // namespace
