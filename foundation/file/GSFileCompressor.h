#pragma once
// One zlib-compressed block inside a GSFile. Deflating: Begin (optionally writing a 32-bit
// big-endian placeholder that End patches with the number of compressed bytes), any number of
// Deflate calls, End. Inflating: Begin with the block's compressed size, Inflate calls that each
// fill a caller's buffer completely, End, which skips whatever the decompressor left unread so that
// the stream stands right after the block. One block at a time; Begin on an active compressor
// fails, and the destructor ends an unfinished block.
//
// Results are 0 for success and 1 for failure; zlib's own codes are not passed on.

#include "foundation/object/GSObject.h"

#include <cstdint>

class GSFile;

class GSFileCompressor
{
public:
    enum : std::int32_t { kIdle = 0, kDeflate = 1, kDeflateWithLength = 2, kInflate = 3 };

    GSFileCompressor() = default;
    ~GSFileCompressor();
    GSFileCompressor(const GSFileCompressor&) = delete;
    GSFileCompressor& operator=(const GSFileCompressor&) = delete;

    // Starts a deflate block at a zlib level (-1 to 9); with withLength a length placeholder is
    // written first.
    [[nodiscard]] GSStatus BeginDeflate(GSFile& file, int withLength, int level);
    // Compresses size x count bytes; 1 when the compressor is not deflating, when zlib fails or
    // when compressed output could not be written.
    [[nodiscard]] GSStatus Deflate(GSFile& file, const void* data, std::int64_t size, std::int64_t count);
    // Finishes the zlib stream and patches the length placeholder. 0 and nothing written when no
    // deflate block is active.
    [[nodiscard]] GSStatus EndDeflate(GSFile& file);

    // Starts an inflate block of compressedSize bytes; windowBits 0 expects a zlib header, another
    // value is handed to zlib (-15: raw deflate data).
    [[nodiscard]] GSStatus BeginInflate(GSFile& file, std::int64_t compressedSize, int windowBits);
    // Fills exactly size x count bytes (fewer when the compressed stream ends first, which is not
    // a failure); 1 when the input runs out or is corrupt.
    [[nodiscard]] GSStatus Inflate(GSFile& file, void* data, std::int64_t size, std::int64_t count);
    // Ends the block and reads past its unconsumed compressed bytes; the result of that reading
    // (0 when nothing had to be skipped). 0 when no inflate block is active.
    [[nodiscard]] GSStatus EndInflate(GSFile& file);

    std::int32_t Mode() const { return m_mode; }
    bool IsActive() const { return m_state != nullptr; }

private:
    struct State;

    void FreeState() noexcept;

    GSFile* m_file = nullptr;
    std::int64_t m_lengthPosition = -1;
    std::int32_t m_mode = kIdle;
    State* m_state = nullptr;
};
