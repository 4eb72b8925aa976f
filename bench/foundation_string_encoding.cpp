// Encoding conversions of GSString: the paths that file names and the text engine go through.

#include "bench/StatusCheck.h"
#include "foundation/string/GSString.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

// With ascii set the text cycles through a to z. Otherwise every third character, starting with
// the first, is U+00E9: 342 of 1024, each needing two bytes in UTF-8, so an ASCII shortcut cannot
// cover the text.
std::u16string WideText(bool ascii, int n)
{
    std::u16string text;
    for (int i = 0; i < n; ++i)
        text.push_back(ascii ? static_cast<char16_t>('a' + i % 26) : (i % 3 == 0 ? u'\u00E9' : u'x'));
    return text;
}

// The first argument is the number of UTF-16 units, the second chooses pure ASCII (1) or mixed
// text (0). BM_ToBSTR takes the same pair.
void BM_SetFromUTF16(benchmark::State& state)
{
    std::u16string text = WideText(state.range(1) != 0, static_cast<int>(state.range(0)));
    for (auto _ : state) {
        GSString s(text.data(), static_cast<std::int64_t>(text.size()));
        benchmark::DoNotOptimize(s.CString());
    }
    // Counts the UTF-16 input at two bytes per unit: 1024 units are 2048 bytes per iteration.
    state.SetBytesProcessed(state.iterations() * state.range(0) * 2);
}
BENCHMARK(BM_SetFromUTF16)->Args({32, 1})->Args({1024, 1})->Args({1024, 0});

void BM_ToBSTR(benchmark::State& state)
{
    std::u16string text = WideText(state.range(1) != 0, static_cast<int>(state.range(0)));
    GSString s(text.data(), static_cast<std::int64_t>(text.size()));
    for (auto _ : state) {
        std::u16string wide = s.ToBSTR();
        benchmark::DoNotOptimize(wide.data());
    }
    // Here the rate follows the length of the source string, not the size of the UTF-16 result.
    state.SetBytesProcessed(state.iterations() * s.Length());
}
BENCHMARK(BM_ToBSTR)->Args({32, 1})->Args({1024, 1})->Args({1024, 0});

void BM_ConvertEncoding(benchmark::State& state)
{
    // Windows-1252 text to UTF-8 and back; range(1) != 0 makes every eighth byte non-ASCII.
    std::string bytes(static_cast<std::size_t>(state.range(0)), 'k');
    // For 4096 bytes this replaces 512 of them. Each becomes two bytes in UTF-8, so the
    // intermediate text is 4608 bytes long.
    if (state.range(1) != 0)
        for (std::size_t i = 0; i < bytes.size(); i += 8)
            bytes[i] = static_cast<char>(0xE9);
    GSString latin(bytes.data(), static_cast<std::int64_t>(bytes.size()), GSString::kWindows1252);
    for (auto _ : state) {
        // ConvertEncoding changes the string in place, so each pass works on its own copy and
        // latin stays as the starting point.
        GSString s = latin;
        GSStatus status = s.ConvertEncoding(GSString::kUTF8);
        status |= s.ConvertEncoding(GSString::kWindows1252);
        CheckStatus(state, status, "conversion failed");
        benchmark::DoNotOptimize(s.CString());
    }
    // The factor 2 stands for the two conversions, each counted at the Windows-1252 size.
    state.SetBytesProcessed(state.iterations() * state.range(0) * 2);
}
BENCHMARK(BM_ConvertEncoding)->Args({64, 0})->Args({4096, 0})->Args({4096, 1});

void BM_IsValidUTF8(benchmark::State& state)
{
    std::string bytes(static_cast<std::size_t>(state.range(0)), 'v');
    // A valid two-byte sequence at the very end: the check has to get through the whole ASCII run
    // and then still handle a multi-byte character. The totals are therefore 66 and 4098 bytes.
    bytes += "\xC3\xA9";
    for (auto _ : state)
        benchmark::DoNotOptimize(IsValidUTF8Bytes(bytes.data(), static_cast<std::int64_t>(bytes.size())));
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
}
BENCHMARK(BM_IsValidUTF8)->Arg(64)->Arg(4096);

} // namespace
