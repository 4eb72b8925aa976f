// Outside text reaching the string class: construction from arbitrary bytes under every
// encoding rule, and the operations that read such text.
//
// The statuses of calls on the fuzzed data are dropped on purpose ((void)): failing is an expected
// answer to random input, and the target looks for crashes, hangs and sanitizer reports.

#include "foundation/string/GSString.h"
#include "fuzz/FuzzSupport.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const fuzz::Input input(data, size);
    if (input.Empty())
        return 0;
    int encoding = static_cast<int>(input.First() % 6) - 2; // -2 .. 3
    const char* bytes = reinterpret_cast<const char*>(input.Rest().data);
    auto length = static_cast<std::int64_t>(input.Rest().size);

    GSString counted = input.Rest().Text(encoding);
    (void)counted.IsValidUTF8();
    GSString copy = counted;
    (void)copy.InsertBytes(copy.Length() / 2, bytes, length);
    copy.SyncLengthAfterWrite();
    (void)copy.ByteAt(copy.Length());
    return 0;
}
