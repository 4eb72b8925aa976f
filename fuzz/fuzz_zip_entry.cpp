// Outside data reaching the compression layer: ZIP archives searched for an entry, and compressed
// blocks inflated with a claimed size, both from arbitrary bytes.
//
// The statuses of calls on the fuzzed data are dropped on purpose ((void)): failing is an expected
// answer to random input, and the target looks for crashes, hangs and sanitizer reports.

#include "foundation/file/GSFile.h"
#include "foundation/file/GSFileCompressor.h"
#include "fuzz/FuzzSupport.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 4)
        return 0;
    // First byte: what to do; second: output size for blocks (in 256-byte steps); third: a length
    // adjustment.
    std::uint8_t mode = data[0];
    std::int64_t outputSize = static_cast<std::int64_t>(data[1]) * 256;
    std::int64_t adjustment = static_cast<std::int64_t>(data[2]) - 128;
    GSFile file(fuzz::Input(data + 3, size - 3).Bytes());

    if (mode % 2 == 0) {
        static const char* const names[] = {"xl/sharedStrings.xml", "a", "", "designmap.xml"};
        GSDynaArray<unsigned char> out;
        (void)file.ReadZipEntry(GSString(names[(mode / 2) % 4]), out, (mode / 8) % 2);
        if (out.Count() > 0)
            (void)out[out.Count() - 1];
    } else {
        GSFileCompressor compressor;
        std::int64_t claimed = static_cast<std::int64_t>(size - 3) + adjustment;
        int windowBits = (mode / 2) % 3 == 0 ? 0 : ((mode / 2) % 3 == 1 ? -15 : 15);
        if (compressor.BeginInflate(file, claimed, windowBits) == 0) {
            std::vector<unsigned char> out(static_cast<std::size_t>(outputSize) + 1);
            std::int64_t half = outputSize / 2;
            if (compressor.Inflate(file, out.data(), 1, half) == 0)
                (void)compressor.Inflate(file, out.data() + half, 1, outputSize - half + 1);
            (void)compressor.EndInflate(file);
        }
    }
    return 0;
}
