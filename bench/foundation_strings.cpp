// String building, comparison and encoding conversion, in bytes per second.

#include "bench/StatusCheck.h"
#include "foundation/containers/GSFixArray.h"
#include "foundation/string/GSString.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

// A mixed text: mostly ASCII words with some Latin-1 letters and a few CJK characters.
std::string SampleUTF8(std::size_t bytes)
{
    // The CJK word is spelled out as its UTF-8 bytes, three for each of its two characters.
    static const char* words[] = {
        "picture ",   "layer ", "gr\u00fc\u00dfe ", "caf\u00e9 ", "\xE7\x94\xBB\xE5\x83\x8F ", "document ",
        "Filter-42 ", "blend "};
    std::string s;
    // Since 7 is -1 modulo 8, the index runs 0, 7, 6, 5 and so on down to 1, using all eight words
    // before repeating. The loop overshoots the wanted size and the resize below cuts it back.
    for (std::size_t i = 0; s.size() < bytes; ++i)
        s += words[(i * 7) % 8];
    s.resize(bytes);
    // Do not end in the middle of a sequence.
    while (!s.empty() && (static_cast<unsigned char>(s.back()) & 0xC0) == 0x80)
        s.pop_back();
    // The loop above has removed trailing continuation bytes, so a lead byte left at the end has
    // lost its sequence and must go too. A complete final character is dropped as well: text
    // ending in C3 A9 loses both bytes. The result can thus be a little shorter than asked, which
    // is why callers count text.size().
    if (!s.empty() && static_cast<unsigned char>(s.back()) >= 0xC0)
        s.pop_back();
    return s;
}

// Builds the text in eight-byte pieces from an empty string, so growing the buffer is part of the
// timing. The argument should be a multiple of 8 for the byte count to be exact: 64 means 8
// appends, 1 << 20 means 131072.
void BM_AppendBytes(benchmark::State& state)
{
    const auto total = static_cast<std::size_t>(state.range(0));
    for (auto _ : state) {
        GSString s;
        GSStatus status = 0;
        for (std::size_t i = 0; i < total / 8; ++i)
            status |= s.AppendCString("abcdefgh");
        CheckStatus(state, status, "append failed");
        benchmark::DoNotOptimize(s.CString());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * total));
}
BENCHMARK(BM_AppendBytes)->Arg(64)->Arg(4096)->Arg(1 << 20);

void BM_AppendIntegers(benchmark::State& state)
{
    for (auto _ : state) {
        GSString s;
        GSStatus status = 0;
        for (int i = 0; i < 1000; ++i) {
            // The values run from -500000 to 7411081 and turn positive at i = 64, so both signs
            // and several digit counts are covered.
            status |= s.AppendInteger(i * 7919 - 500000);
            status |= s.AppendChar(';');
        }
        CheckStatus(state, status, "append failed");
        benchmark::DoNotOptimize(s.CString());
        // The length of the text is known only once it is built, so each iteration adds its own
        // bytes to the running total.
        state.SetBytesProcessed(state.bytes_processed() + s.Length());
    }
}
BENCHMARK(BM_AppendIntegers);

void BM_AppendDoubles(benchmark::State& state)
{
    for (auto _ : state) {
        GSString s;
        GSStatus status = 0;
        for (int i = 0; i < 1000; ++i) {
            // Runs from -777.5 up to about 2360.95, changing sign at i = 248, so negative and
            // positive values with fractions are both formatted.
            status |= s.AppendDouble(i * 3.14159265 - 777.5, 4);
            status |= s.AppendChar(' ');
        }
        CheckStatus(state, status, "append failed");
        benchmark::DoNotOptimize(s.CString());
        state.SetBytesProcessed(state.bytes_processed() + s.Length());
    }
}
BENCHMARK(BM_AppendDoubles);

void BM_CompareEqual(benchmark::State& state)
{
    std::string text = SampleUTF8(static_cast<std::size_t>(state.range(0)));
    // Both strings are built from the bytes separately, not copied from one another. Their
    // contents are equal, so no difference can end the comparison early.
    GSString a(text.c_str(), static_cast<std::int64_t>(text.size()), -2);
    GSString b(text.c_str(), static_cast<std::int64_t>(text.size()), -2);
    for (auto _ : state)
        benchmark::DoNotOptimize(a.Compare(b));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
// The 32-byte sample is "picture blend Filter-42 document", pure ASCII; accented and CJK
// characters appear only in the larger one. The same holds for BM_CompareNoCase.
BENCHMARK(BM_CompareEqual)->Arg(32)->Arg(4096);

void BM_CompareNoCase(benchmark::State& state)
{
    std::string text = SampleUTF8(static_cast<std::size_t>(state.range(0)));
    std::string upper = text;
    // Only ASCII letters change, by the fixed distance of 32 ('a' 97 to 'A' 65). Bytes of
    // multi-byte sequences lie outside a to z and stay as they are, so the text remains valid and
    // keeps its length.
    for (char& c : upper)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 32);
    GSString a(text.c_str(), static_cast<std::int64_t>(text.size()), -2);
    GSString b(upper.c_str(), static_cast<std::int64_t>(upper.size()), -2);
    for (auto _ : state)
        benchmark::DoNotOptimize(a.CompareNoCase(b));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_CompareNoCase)->Arg(32)->Arg(4096);

void BM_CompareNatural(benchmark::State& state)
{
    // The names agree through the date and up to the last number, so the comparison passes one
    // equal run of digits before it reaches 0099 against 0100.
    GSString a("IMG_20231105_picture-0099.jpg");
    GSString b("IMG_20231105_picture-0100.jpg");
    for (auto _ : state)
        benchmark::DoNotOptimize(a.CompareNatural(b, true));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * a.Length()));
}
BENCHMARK(BM_CompareNatural);

void BM_UTF8ToUTF16(benchmark::State& state)
{
    std::string text = SampleUTF8(static_cast<std::size_t>(state.range(0)));
    GSString s(text.c_str(), static_cast<std::int64_t>(text.size()), -2);
    for (auto _ : state) {
        std::u16string wide = s.ToBSTR();
        benchmark::DoNotOptimize(wide.data());
    }
    // Counts the UTF-8 side, as BM_UTF16ToUTF8 does, so the two directions can be compared.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_UTF8ToUTF16)->Arg(64)->Arg(65536);

void BM_UTF16ToUTF8(benchmark::State& state)
{
    std::string text = SampleUTF8(static_cast<std::size_t>(state.range(0)));
    // The UTF-16 input is prepared once from the same sample, outside the timing.
    std::u16string wide = GSString(text.c_str(), static_cast<std::int64_t>(text.size()), -2).ToBSTR();
    for (auto _ : state) {
        // Starting from an empty string each time makes every pass include the storage for the
        // result.
        GSString s;
        s.SetFromUTF16(wide.data(), static_cast<std::int64_t>(wide.size()));
        benchmark::DoNotOptimize(s.CString());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_UTF16ToUTF8)->Arg(64)->Arg(65536);

void BM_ConvertUTF8ToWindows1252(benchmark::State& state)
{
    std::string text = SampleUTF8(static_cast<std::size_t>(state.range(0)));
    GSString source(text.c_str(), static_cast<std::int64_t>(text.size()), -2);
    for (auto _ : state) {
        // The conversion works in place; without a new copy, later passes would start from text
        // that is already converted.
        GSString s = source;
        // 1 is the expected answer: the sample holds characters Windows-1252 has no byte for.
        (void)s.ConvertEncoding(GSString::kWindows1252);
        benchmark::DoNotOptimize(s.CString());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ConvertUTF8ToWindows1252)->Arg(64)->Arg(65536);

void BM_Find(benchmark::State& state)
{
    // None of the sample words contains the needle, so its only occurrence is at the very end and
    // each search has to cross the whole text.
    std::string text = SampleUTF8(65536) + "needle-in-the-text";
    GSString hay(text.c_str(), static_cast<std::int64_t>(text.size()), -2);
    GSString needle("needle-in-the-text");
    for (auto _ : state)
        benchmark::DoNotOptimize(hay.Find(needle, GSRange(0, hay.Length())));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_Find);

} // namespace
