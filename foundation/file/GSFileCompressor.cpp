// Compressed blocks inside a file stream, through zlib. Deflate output passes through one
// 4096-byte buffer per block, inflate input through one 64 KiB buffer; large caller buffers are
// handed to zlib in pieces, since its counters are 32-bit.

#include "foundation/file/GSFileCompressor.h"

#include "foundation/file/GSFile.h"
#include "foundation/file/GSFileCompressor_p.h"

#include <cstdlib>
#include <new>

struct GSFileCompressor::State
{
    z_stream stream{};
    unsigned char* buffer = nullptr;
    // Compressed bytes of the block not yet read (inflating only; may go below 0).
    std::int64_t remaining = 0;
    // A piece of compressed output could not be written: the block is lost.
    bool writeFailed = false;
};

namespace {

// Input buffer of an inflate block. Larger than the deflate buffer: zlib copies the last 32 KiB
// of output into its window after every call, so few large input pieces keep inflating as fast
// as a single zlib call over the whole block.
constexpr std::int64_t kInflateBufferSize = 64 * 1024;

// size x count as a byte count; false for negative or overflowing values.
[[nodiscard]] bool ByteCount(std::int64_t size, std::int64_t count, std::int64_t& total)
{
    if (size < 0 || count < 0)
        return false;
    return !__builtin_mul_overflow(size, count, &total);
}

} // namespace

GSFileCompressor::~GSFileCompressor()
{
    // A compressor left open by an early exit: a caller that needs the result ends it itself.
    if (m_state && m_file) {
        if (m_mode == kDeflate || m_mode == kDeflateWithLength)
            (void)EndDeflate(*m_file);
        else if (m_mode == kInflate)
            (void)EndInflate(*m_file);
    }
    FreeState();
}

void GSFileCompressor::FreeState() noexcept
{
    if (!m_state)
        return;
    std::free(m_state->buffer);
    delete m_state;
    m_state = nullptr;
}

// ---- deflating ------------------------------------------------------------------------------------

GSStatus GSFileCompressor::BeginDeflate(GSFile& file, int withLength, int level)
{
    if (m_state)
        return 1;
    m_mode = kDeflate;
    m_lengthPosition = -1;
    if (withLength) {
        m_lengthPosition = file.Tell();
        if (m_lengthPosition < 0 || file.WriteULong(0) != 0) {
            m_lengthPosition = -1;
            m_mode = kIdle;
            return 1;
        }
        m_mode = kDeflateWithLength;
    }
    m_state = new (std::nothrow) State;
    if (m_state)
        m_state->buffer = static_cast<unsigned char*>(std::malloc(gs::zip::kBufferSize));
    if (!m_state || !m_state->buffer || deflateInit(&m_state->stream, level) != Z_OK) {
        FreeState();
        m_mode = kIdle;
        return 1;
    }
    gs::zip::ResetOutput(m_state->stream, m_state->buffer);
    m_file = &file;
    return 0;
}

GSStatus GSFileCompressor::Deflate(GSFile& file, const void* data, std::int64_t size, std::int64_t count)
{
    if (!m_state || (m_mode != kDeflate && m_mode != kDeflateWithLength))
        return 1;
    m_file = &file;
    std::int64_t total;
    if (!ByteCount(size, count, total) || (total > 0 && !data))
        return 1;
    if (total == 0)
        return 0;
    int code = gs::zip::DeflateInput(m_state->stream, m_state->buffer, data, total,
                                     [&](auto* bytes, auto n) { return file.WriteBytes(bytes, n) == 0; });
    if (code == gs::zip::kWriteFailed)
        m_state->writeFailed = true;
    return code == Z_OK ? 0 : 1;
}

GSStatus GSFileCompressor::EndDeflate(GSFile& file)
{
    if (!m_state || (m_mode != kDeflate && m_mode != kDeflateWithLength))
        return 0;
    int code = gs::zip::FinishDeflate(m_state->stream, m_state->buffer,
                                      [&](auto* bytes, auto n) { return file.WriteBytes(bytes, n) == 0; });
    deflateEnd(&m_state->stream);
    GSStatus result = (code == Z_STREAM_END && !m_state->writeFailed) ? 0 : 1;
    FreeState();
    if (result == 0 && m_mode == kDeflateWithLength) {
        // The placeholder receives the number of compressed bytes behind it.
        std::int64_t end = file.Tell();
        std::int64_t compressed = end - m_lengthPosition - 4;
        if (end < 0 || compressed < 0 || compressed > 0xFFFFFFFFLL) {
            result = 1;
        } else {
            result = file.Seek(m_lengthPosition, 0);
            if (result == 0)
                result = file.WriteULong(static_cast<std::uint32_t>(compressed));
            GSStatus back = file.Seek(end, 0);
            if (result == 0)
                result = back;
        }
    }
    m_file = nullptr;
    m_mode = kIdle;
    m_lengthPosition = -1;
    return result;
}

// ---- inflating ------------------------------------------------------------------------------------

GSStatus GSFileCompressor::BeginInflate(GSFile& file, std::int64_t compressedSize, int windowBits)
{
    if (m_state)
        return 1;
    m_mode = kInflate;
    m_state = new (std::nothrow) State;
    if (m_state) {
        m_state->remaining = compressedSize;
        m_state->buffer = static_cast<unsigned char*>(std::malloc(kInflateBufferSize));
    }
    bool ready = m_state && m_state->buffer;
    if (ready) {
        int code =
            windowBits != 0 ? inflateInit2(&m_state->stream, windowBits) : inflateInit(&m_state->stream);
        ready = code == Z_OK;
    }
    if (!ready) {
        FreeState();
        m_mode = kIdle;
        return 1;
    }
    m_file = &file;
    return 0;
}

GSStatus GSFileCompressor::Inflate(GSFile& file, void* data, std::int64_t size, std::int64_t count)
{
    if (!m_state || m_mode != kInflate)
        return 1;
    m_file = &file;
    std::int64_t total;
    if (!ByteCount(size, count, total) || (total > 0 && !data))
        return 1;
    if (total == 0)
        return 0;
    State& state = *m_state;
    z_stream& stream = state.stream;
    auto* output = static_cast<unsigned char*>(data);
    std::int64_t left = total;
    stream.avail_out = 0;
    do {
        if (stream.avail_out == 0) {
            uInt piece = gs::zip::PieceOf(left);
            stream.next_out = output;
            stream.avail_out = piece;
            output += piece;
            left -= piece;
        }
        if (stream.avail_in == 0) {
            // The rest of the block when it fits, else a full buffer; a block of unknown or used-up
            // size goes on in 4096-byte steps.
            std::int64_t chunk = state.remaining < 1                    ? gs::zip::kBufferSize
                                 : state.remaining < kInflateBufferSize ? state.remaining
                                                                        : kInflateBufferSize;
            std::int64_t got = file.ReadElements(state.buffer, 1, chunk);
            if (got <= 0)
                return 1;
            state.remaining -= got;
            stream.next_in = state.buffer;
            stream.avail_in = static_cast<uInt>(got);
        }
        int code = inflate(&stream, Z_NO_FLUSH);
        if (code == Z_STREAM_END)
            return 0;
        if (code != Z_OK)
            return 1;
    } while (stream.avail_out > 0 || left > 0);
    return 0;
}

GSStatus GSFileCompressor::EndInflate(GSFile& file)
{
    if (!m_state || m_mode != kInflate)
        return 0;
    State& state = *m_state;
    inflateEnd(&state.stream);
    // Whatever the decompressor did not ask for is read and dropped, so that the stream stands
    // right after the block.
    GSStatus result = 0;
    while (state.remaining > 0) {
        std::int64_t chunk = state.remaining < kInflateBufferSize ? state.remaining : kInflateBufferSize;
        std::int64_t got = file.ReadElements(state.buffer, 1, chunk);
        if (got > 0)
            state.remaining -= got;
        if (got < chunk) {
            result = 1;
            break;
        }
    }
    FreeState();
    m_file = nullptr;
    m_mode = kIdle;
    return result;
}
