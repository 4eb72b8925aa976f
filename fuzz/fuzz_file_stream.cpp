// Outside bytes read through the file stream: numbers of every encoding, counts, variable-length
// integers, floats, decimal text, lines, characters and signatures, from a memory stream in text
// or binary mode. Every read must end without a crash, a hang or a large allocation.
//
// The statuses of calls on the fuzzed data are dropped on purpose ((void)): failing is an expected
// answer to random input, and the target looks for crashes, hangs and sanitizer reports.

#include "foundation/file/GSFile.h"
#include "fuzz/FuzzSupport.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2)
        return 0;
    const fuzz::Input input(data, size);
    const std::uint8_t control = input.First();
    GSFile file(input.Rest().Bytes());
    file.SetOpenMode((control & 1) ? "r" : "rb");
    if (file.OpenWorker() != 0)
        return 0;
    file.SetRawFloats(control & 2, control & 4);
    if (control & 8)
        file.SetBaseOffset(data[1] % 8);
    (void)file.Seek(0, 0);

    // Each step is chosen by the next byte of the data itself, so the fuzzer steers the mix.
    for (int step = 0; step < 4096 && !file.IsEOF(); ++step) {
        std::uint8_t op = 0;
        std::int64_t before = file.Tell();
        if (file.ReadChar(op) != 0)
            break;
        switch (op % 16) {
        case 0: {
            std::int64_t v;
            (void)file.ReadVarInt(v);
            break;
        }
        case 1: {
            std::int64_t count;
            if (file.ReadBoundedCount(count, 1 + op / 16) == 0 && count > 0)
                (void)file.Seek(count, 1);
            break;
        }
        case 2: {
            float f;
            (void)file.ReadFloat(f);
            break;
        }
        case 3: {
            double d;
            (void)file.ReadDouble(d);
            break;
        }
        case 4: {
            std::int64_t v;
            (void)file.ReadLongLong(v);
            break;
        }
        case 5: {
            std::int32_t a, b;
            (void)file.ReadLongPairLE(a, b);
            break;
        }
        case 6: {
            std::uint64_t v;
            (void)file.ReadUnsigned(v, op / 16);
            break;
        }
        case 7: {
            GSString line;
            (void)file.ReadLine(line, 1 + op);
            break;
        }
        case 8: {
            std::int32_t v;
            (void)file.ReadDecimal(v);
            break;
        }
        case 9:
            (void)file.SkipLine();
            break;
        case 10:
            file.SkipWhiteSpace();
            break;
        case 11:
            file.CheckSignature("QMD", op & 16);
            break;
        case 12:
            (void)file.ExpectSignature("8BPS");
            break;
        case 13:
            file.SkipUTF8BOM();
            break;
        case 14: {
            std::int32_t v;
            (void)file.ReadVarInt32(v);
            break;
        }
        default:
            file.ReadTextChar();
            break;
        }
        // Every step that reads consumes bytes or stops: no step may move the stream backwards
        // by more than the one character it looked at.
        fuzz::Check(file.Tell() >= before);
    }
    GSDynaArray<unsigned char> all;
    (void)file.ReadAll(all);
    return 0;
}
