// The picture archive read from arbitrary bytes: the inline picture chunk, the pixel store chunk
// inside an archive session, their headers, raw, deflated and older zlib rows, byte orders and
// compressed copies (JPEG, PNG). Whatever is read is decoded, written again as raw and deflated
// rows and read back, which must give the same pixels.
//
// The statuses of calls on the fuzzed data are dropped on purpose ((void)): failing is an expected
// answer to random input, and the target looks for crashes, hangs and sanitizer reports.

#include "foundation/file/GSFile.h"
#include "fuzz/FuzzSupport.h"
#include "picture/core/GSMemPicData.h"
#include "picture/core/PIC.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

// Pictures up to this many pixels are decoded and written again (larger ones are only read).
constexpr std::int64_t kTouchLimit = std::int64_t{1} << 22;

bool SamePixels(const PIC& a, const PIC& b)
{
    if (a.GetSize() != b.GetSize() || a.GetType() != b.GetType())
        return false;
    std::int64_t packed = a.GetPackedRowBytes();
    for (std::int32_t y = 0; y < a.GetHeight(); ++y) {
        const std::uint8_t* ra = a.GetRow(y);
        const std::uint8_t* rb = b.GetRow(y);
        if (!ra || !rb || std::memcmp(ra, rb, static_cast<std::size_t>(packed)) != 0)
            return false;
    }
    return true;
}

void Exercise(PIC& pic)
{
    if (!pic.HasStore())
        return;
    GSPixelPoint size = pic.GetSize();
    if (size.x <= 0 || size.y <= 0 || static_cast<std::int64_t>(size.x) * size.y > kTouchLimit)
        return;
    // Decoding produces rows for every line; a damaged copy leaves white rows, never none.
    for (std::int32_t y = 0; y < size.y; ++y)
        fuzz::Check(pic.GetRow(y) != nullptr);
    for (std::int16_t kind : {0, 1}) {
        GSFile out(-100, 0);
        fuzz::Check(pic.Write(&out, kind, 0) == 0);
        GSFile in(out.GetMemoryData());
        PIC back;
        fuzz::Check(back.Read(&in, 0) == 0 && SamePixels(pic, back));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const fuzz::Input input(data, size);
    if (input.Empty())
        return 0;
    const std::uint8_t mode = input.First();
    GSFile file(input.Rest().Bytes());
    switch (mode % 3) {
    case 0: {
        PIC pic;
        (void)pic.Read(&file, mode & 0x80 ? 1 : 0); // fuzzed data: failing is an expected answer
        Exercise(pic);
        break;
    }
    case 1: {
        // A session: the store chunk behind an object reference.
        if (file.BeginReadArchive() != 0)
            break;
        PIC pic;
        (void)pic.Read(&file, mode & 0x80 ? 1 : 0); // fuzzed data: failing is an expected answer
        file.EndReadArchive();
        Exercise(pic);
        break;
    }
    default: {
        PIC pic;
        pic.AdoptStore(new GSMemPicData());
        if (pic.GetStore()->ReadChunk(&file) == 0) {
            pic.AdoptStore(pic.GetStore());
            Exercise(pic);
        }
        break;
    }
    }
    return 0;
}
