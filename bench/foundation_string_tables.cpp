// String tables and the string archive form: lookups in a translation table of the program's
// size, reading a table text file, and strings written and read in both archive encodings.

#include "bench/StatusCheck.h"
#include "foundation/file/GSFile.h"
#include "foundation/string/GSStringTable.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

// Must stay at or below 10007 for the keys made by Keys() to be distinct.
constexpr int kEntries = 4000;

std::vector<GSString> Keys()
{
    std::vector<GSString> keys;
    for (int i = 0; i < kEntries; ++i) {
        // 10007 is prime and does not divide 7919, so the numbers do not repeat within the table
        // and come out scattered: i = 1 gives 7919, i = 2 gives 15838 - 10007 = 5831, i = 3 gives
        // 3743.
        std::string key = "Menu entry number " + std::to_string(i * 7919 % 10007);
        keys.emplace_back(key.c_str());
    }
    return keys;
}

// Each key is stored with itself as its text. Argument 0 times Lookup, 1 times LookupQuick.
void BM_StringTableLookup(benchmark::State& state)
{
    std::vector<GSString> keys = Keys();
    GSStringTable table(kEntries, -100);
    for (const GSString& key : keys)
        table.SetString(key, key);
    bool quick = state.range(0) != 0;
    std::size_t i = 0;
    for (auto _ : state) {
        // The index wraps round, so the lookups go through all keys in insertion order and each
        // one asks for a key that was set.
        const GSString& key = keys[i++ % keys.size()];
        // Taking the address of the returned reference keeps a string copy out of the timing.
        benchmark::DoNotOptimize(quick ? &table.LookupQuick(key) : &table.Lookup(key));
    }
}
BENCHMARK(BM_StringTableLookup)->Arg(0)->Arg(1);

void BM_StringTableReadText(benchmark::State& state)
{
    // The source table gets the numbers 10000 to 13999 and is written out once; only reading is
    // timed.
    GSNumericStringTable source(kEntries, -100);
    for (int i = 0; i < kEntries; ++i)
        source.SetString(10000 + i, GSString("A user-interface text of ordinary length"));
    GSFile out(1 << 20, 0);
    CheckStatus(state, source.WriteTextStream(out), "writing failed");
    GSDynaArray<unsigned char> bytes = out.GetMemoryData();
    for (auto _ : state) {
        // Each pass needs a fresh file, to read from the start, and an empty table, so that it
        // does the full work of filling one.
        GSFile in(bytes);
        GSNumericStringTable table(kEntries, -100);
        CheckStatus(state, table.ReadTextStream(in), "reading failed");
        benchmark::DoNotOptimize(table.GetCount());
    }
}
BENCHMARK(BM_StringTableReadText)->Unit(benchmark::kMillisecond);

// Writes the same string 1000 times and reads it back 1000 times. Argument 1 brackets both halves
// with the archive calls, argument 0 leaves them out; writer and reader must agree on this.
void BM_StringArchiveRoundTrip(benchmark::State& state)
{
    GSString text("A layer name of ordinary length");
    bool compact = state.range(0) != 0;
    for (auto _ : state) {
        GSFile file(1 << 16, 0);
        GSStatus status = 0;
        if (compact)
            file.BeginWriteArchive(1);
        for (int i = 0; i < 1000; ++i)
            status |= text.Write(file);
        if (compact)
            status |= file.EndWriteArchive();
        // The bytes are fetched only after EndWriteArchive, once the archive has been closed.
        GSDynaArray<unsigned char> bytes = file.GetMemoryData();
        GSFile in(bytes);
        if (compact)
            status |= in.BeginReadArchive();
        // One string takes all 1000 reads, each replacing the previous value.
        GSString back;
        for (int i = 0; i < 1000; ++i)
            status |= back.Read(in);
        CheckStatus(state, status, "round trip failed");
        if (compact)
            in.EndReadArchive();
        benchmark::DoNotOptimize(back.Length());
    }
}
BENCHMARK(BM_StringArchiveRoundTrip)->Arg(0)->Arg(1);

} // namespace
