// Archive sessions in memory: many small objects (a dictionary of numbers, texts and points
// under text keys), and one object with a large byte payload, written and read in compact and
// classic sessions. The payload should move at close to memory-copy speed: BM_PayloadMemcpy is
// the yardstick of writing on the same bytes. Reading is timed in turn with a copy of the payload
// into a warm block (one whose pages are already present, from the allocator of the read's
// arrays): "peer/ours" is the read's speed as a share of that copy's. The read's time includes
// the session around the payload and freeing the object it made. BM_PayloadIntoNewBlock shows
// what a fresh heap block costs instead (its pages provided by the system one by one as the copy
// first writes them); BM_PayloadMemcpyInPieces shows the yardstick copied in the read's pieces.

#include "bench/StatusCheck.h"
#include "foundation/archive/GSDictionaryValues.h"
#include "foundation/archive/GSObjectDictionary.h"
#include "foundation/file/GSFile.h"
#include "foundation/string/GSString.h"
#include "platform/memory/LargeBlock.h"

#include "bench/PairTiming.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr std::int64_t kPayloadSize = 64 << 20;

// A dictionary of n entries under text keys: numbers, doubles, texts and points in turn.
GSObjectDictionaryObject* NewSmallObjects(std::int64_t n)
{
    auto* holder = new GSObjectDictionaryObject();
    holder->Retain();
    GSObjectDictionary& dictionary = holder->Value();
    for (std::int64_t i = 0; i < n; ++i) {
        GSString key(("Entry " + std::to_string(i)).c_str());
        switch (i % 4) {
        case 0:
            dictionary.SetLong(key, static_cast<std::int32_t>(i));
            break;
        case 1:
            dictionary.SetDouble(key, static_cast<double>(i) / 3.0);
            break;
        case 2:
            dictionary.SetString(key, GSString(("Value of entry " + std::to_string(i)).c_str()));
            break;
        default:
            dictionary.SetRPoint(key, GSTPoint<float>{static_cast<float>(i), 0.5f});
            break;
        }
    }
    return holder;
}

GSBufferObject* NewPayload()
{
    GSDynaArray<unsigned char> bytes(0, -100);
    if (bytes.InsertRepeated(0, 0x5A, kPayloadSize) != 0)
        return nullptr;
    auto* payload = new GSBufferObject(bytes);
    payload->Retain();
    return payload;
}

// Writes one session holding the object into the stream (emptied first); 0, or 1 on failure.
[[nodiscard]] GSStatus WriteSession(GSFile& file, GSObject* object, int compact)
{
    file.ClearMemory();
    file.BeginWriteArchive(compact);
    GSStatus written = file.WriteObject(object);
    GSStatus ended = file.EndWriteArchive();
    return written != 0 || ended != 0 ? 1 : 0;
}

// Reads the session back; the object lives until the session ends. 0, or 1 on failure.
[[nodiscard]] GSStatus ReadSession(GSFile& file)
{
    if (file.Seek(0, 0) != 0 || file.BeginReadArchive() != 0)
        return 1;
    GSObject* object = file.ReadObject();
    benchmark::DoNotOptimize(object);
    file.EndReadArchive();
    return object ? 0 : 1;
}

void BM_WriteSmallObjects(benchmark::State& state)
{
    GSObjectDictionaryObject* objects = NewSmallObjects(state.range(0));
    GSFile file(-100, 0x100000);
    CheckStatus(state, file.OpenWorker(), "opening the stream failed");
    for (auto _ : state)
        CheckStatus(state, WriteSession(file, objects, static_cast<int>(state.range(1))), "writing failed");
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.SetBytesProcessed(state.iterations() * file.GetLength());
    objects->Release();
}
BENCHMARK(BM_WriteSmallObjects)->Args({10000, 1})->Args({10000, 0})->Unit(benchmark::kMillisecond);

void BM_ReadSmallObjects(benchmark::State& state)
{
    GSObjectDictionaryObject* objects = NewSmallObjects(state.range(0));
    GSFile file(-100, 0x100000);
    CheckStatus(state, file.OpenWorker(), "opening the stream failed");
    CheckStatus(state, WriteSession(file, objects, static_cast<int>(state.range(1))), "writing failed");
    for (auto _ : state)
        CheckStatus(state, ReadSession(file), "reading failed");
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.SetBytesProcessed(state.iterations() * file.GetLength());
    objects->Release();
}
BENCHMARK(BM_ReadSmallObjects)->Args({10000, 1})->Args({10000, 0})->Unit(benchmark::kMillisecond);

void BM_WritePayload(benchmark::State& state)
{
    GSBufferObject* payload = NewPayload();
    GSFile file(-100, kPayloadSize + 4096);
    CheckStatus(state, payload && file.OpenWorker() == 0 ? 0 : 1, "no payload or stream");
    for (auto _ : state)
        CheckStatus(state, WriteSession(file, payload, static_cast<int>(state.range(0))), "writing failed");
    state.SetBytesProcessed(state.iterations() * kPayloadSize);
    if (payload)
        payload->Release();
}
BENCHMARK(BM_WritePayload)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

// A block of the payload's size from the same allocator as the arrays the read makes (2 MiB
// aligned, in huge pages where the system gives them), so that the yardstick's memory is of the
// same kind as the read's, and only its freshness differs. Filled once before any timing.
struct LargeBytes
{
    unsigned char* bytes = static_cast<unsigned char*>(platform::AllocateLargeBlock(kPayloadSize));

    explicit LargeBytes(unsigned char fill)
    {
        if (bytes)
            std::memset(bytes, fill, kPayloadSize);
    }
    ~LargeBytes() { platform::FreeLargeBlock(bytes, kPayloadSize); }
    LargeBytes(const LargeBytes&) = delete;
    LargeBytes& operator=(const LargeBytes&) = delete;
};

// A copy of the payload's bytes into a block that stays, written once before any timing.
struct WarmCopy
{
    LargeBytes source{0x5A};
    LargeBytes target{0};

    bool IsReady() const { return source.bytes && target.bytes; }

    void operator()()
    {
        std::memcpy(target.bytes, source.bytes, kPayloadSize);
        benchmark::DoNotOptimize(target.bytes);
    }
};

void BM_ReadPayload(benchmark::State& state)
{
    GSBufferObject* payload = NewPayload();
    GSFile file(-100, kPayloadSize + 4096);
    CheckStatus(state, payload && file.OpenWorker() == 0 ? 0 : 1, "no payload or stream");
    if (payload)
        CheckStatus(state, WriteSession(file, payload, static_cast<int>(state.range(0))), "writing failed");
    WarmCopy copy;
    CheckStatus(state, copy.IsReady() ? 0 : 1, "no blocks for the yardstick");
    bench::RunPair(
        state, "memcpy into a warm block", [&] { CheckStatus(state, ReadSession(file), "reading failed"); },
        copy);
    state.SetBytesProcessed(state.iterations() * kPayloadSize);
    if (payload)
        payload->Release();
}
BENCHMARK(BM_ReadPayload)->Arg(1)->Arg(0)->UseManualTime()->Unit(benchmark::kMillisecond);

// The yardstick: one copy of the payload's bytes into a buffer of their own.
void BM_PayloadMemcpy(benchmark::State& state)
{
    std::vector<unsigned char> source(kPayloadSize, 0x5A);
    std::vector<unsigned char> target(kPayloadSize);
    for (auto _ : state) {
        std::memcpy(target.data(), source.data(), source.size());
        benchmark::DoNotOptimize(target.data());
    }
    state.SetBytesProcessed(state.iterations() * kPayloadSize);
}
BENCHMARK(BM_PayloadMemcpy)->Unit(benchmark::kMillisecond);

// The read's yardstick copied the way a memory stream reads: in pieces of 256 KiB.
// Beside BM_PayloadMemcpy it shows how much the piece size alone changes the copy's speed.
void BM_PayloadMemcpyInPieces(benchmark::State& state)
{
    constexpr std::int64_t kPiece = 256 << 10;
    WarmCopy copy;
    CheckStatus(state, copy.IsReady() ? 0 : 1, "no blocks for the yardstick");
    for (auto _ : state) {
        for (std::int64_t done = 0; done < kPayloadSize; done += kPiece)
            std::memcpy(copy.target.bytes + done, copy.source.bytes + done,
                        static_cast<std::size_t>(std::min(kPiece, kPayloadSize - done)));
        benchmark::DoNotOptimize(copy.target.bytes);
    }
    state.SetBytesProcessed(state.iterations() * kPayloadSize);
}
BENCHMARK(BM_PayloadMemcpyInPieces)->Unit(benchmark::kMillisecond);

// The yardstick of a read, which makes a new array each time: a fresh block, then one copy.
void BM_PayloadIntoNewBlock(benchmark::State& state)
{
    std::vector<unsigned char> source(kPayloadSize, 0x5A);
    for (auto _ : state) {
        std::unique_ptr<unsigned char[]> target(new unsigned char[kPayloadSize]);
        std::memcpy(target.get(), source.data(), source.size());
        benchmark::DoNotOptimize(target.get());
    }
    state.SetBytesProcessed(state.iterations() * kPayloadSize);
}
BENCHMARK(BM_PayloadIntoNewBlock)->Unit(benchmark::kMillisecond);

} // namespace
