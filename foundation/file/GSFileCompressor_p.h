#pragma once
// What the compressed blocks, the worker's deflate layer and the ZIP reader share.

#include <zlib.h>

#include <cstdint>

namespace gs::zip {

// Bytes of the input and output buffer of each zlib stream.
constexpr std::int64_t kBufferSize = 4096;
// Largest piece of a caller's buffer handed to zlib at once (its counters are 32-bit).
constexpr std::int64_t kMaxPiece = std::int64_t{1} << 30;
// The code of DeflateInput and FinishDeflate when compressed output could not be written.
constexpr int kWriteFailed = Z_ERRNO;

// The next piece of `left` bytes for a zlib counter.
inline uInt PieceOf(std::int64_t left)
{
    return static_cast<uInt>(left < kMaxPiece ? left : kMaxPiece);
}

// Makes the whole output buffer free again after its bytes were handed on.
inline void ResetOutput(z_stream& stream, unsigned char* buffer)
{
    stream.next_out = buffer;
    stream.avail_out = static_cast<uInt>(kBufferSize);
}

// Compresses n bytes without flushing: a full output buffer goes to writeOut(bytes, count), which
// answers whether they were written. Z_OK when all input was taken, kWriteFailed when output
// could not be written, else zlib's error code.
template <class WriteOut>
[[nodiscard]] int DeflateInput(z_stream& stream, unsigned char* buffer, const void* data, std::int64_t n,
                               WriteOut writeOut)
{
    const auto* input = static_cast<const unsigned char*>(data);
    std::int64_t left = n;
    int code;
    do {
        if (stream.avail_out == 0) {
            // Output that could not be written stays in the buffer.
            if (!writeOut(buffer, kBufferSize))
                return kWriteFailed;
            ResetOutput(stream, buffer);
        }
        if (stream.avail_in == 0 && left > 0) {
            uInt piece = PieceOf(left);
            stream.next_in = const_cast<unsigned char*>(input);
            stream.avail_in = piece;
            input += piece;
            left -= piece;
        }
        code = deflate(&stream, Z_NO_FLUSH);
    } while (code == Z_OK && (stream.avail_in > 0 || left > 0));
    return code;
}

// Ends the compressed stream: a full output buffer first, then everything the finish produces,
// each through writeOut. Z_STREAM_END when the stream ended and every byte was written,
// kWriteFailed when output could not be written, else zlib's code. The stream stays initialised.
template <class WriteOut>
[[nodiscard]] int FinishDeflate(z_stream& stream, unsigned char* buffer, WriteOut writeOut)
{
    bool written = true;
    if (stream.avail_out == 0) {
        written = writeOut(buffer, kBufferSize);
        ResetOutput(stream, buffer);
    }
    int code;
    do {
        code = deflate(&stream, Z_FINISH);
        std::int64_t produced = kBufferSize - static_cast<std::int64_t>(stream.avail_out);
        if (produced > 0) {
            if (!writeOut(buffer, produced))
                code = kWriteFailed;
            ResetOutput(stream, buffer);
        }
    } while (code == Z_OK);
    return written || code != Z_STREAM_END ? code : kWriteFailed;
}

} // namespace gs::zip
