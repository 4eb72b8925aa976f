#pragma once
// Writing one object in the tagged archive format: a version, fields with a tag number and a
// length each, and an end mark. The encoding is the stream's: compact while a compact archive
// session is active on it, classic otherwise.
//
// Classic (big-endian): version as 16 bits (or 32 bits in the long form), per field a 32-bit tag
// and a 32-bit length patched in batches of 16 fields, end mark 0xFFFFFFFF.
// Compact: version as one byte (major << 4 | minor), per field a tag byte and a length byte for up
// to 255 data bytes, or the tag byte with bit 7 set and a 64-bit length for longer fields, end
// mark 0x7F. A compact field's bytes are collected by GSTagWriteFileWorker, which the writer puts
// in front of the stream's worker while the field is open, until the field's length is known.
//
// Usage, one chained condition that stops at the first failure:
//     GSTagWriter writer(file);
//     return writer.BeginObject(0x100) || writer.BeginTag(0) || file->WriteLong(m_value) ||
//            writer.EndTag() || writer.EndObject();

#include "foundation/file/GSFileWorker.h"
#include "foundation/object/GSObject.h"

#include <cstdint>

class GSFile;
class GSTagWriter;

// The stream worker of an open compact field: it buffers up to 255 bytes and, when the field
// grows longer (or the stream is sought, told, read or flushed, or compression starts), switches
// the field to the long form and passes everything on to the worker the stream had before.
class GSTagWriteFileWorker : public GSFileWorker
{
    GS_DECLARE_RUNTIME_CLASS(GSTagWriteFileWorker)

public:
    explicit GSTagWriteFileWorker(GSTagWriter* writer = nullptr) : m_writer(writer) {}
    ~GSTagWriteFileWorker() override;

    // Takes the stream's mode text and safety mode and counts as open, so that the stream's
    // operations behave as with the stream's own worker.
    void Prepare(const char* modeText, std::int32_t safetyMode);
    // Puts this worker in front of the stream's worker for a field; 1 without a worker.
    [[nodiscard]] GSStatus BeginField(GSFile* file);
    // Gives the stream its worker back and writes a short field's header and buffered bytes;
    // 1 without an open field or when a write failed.
    [[nodiscard]] GSStatus Flush();
    // Writes the long field header (enclosing buffered fields first) and the buffered bytes;
    // nothing when the field is long already.
    [[nodiscard]] GSStatus SwitchToLongForm();

    bool IsFieldOpen() const { return m_target != nullptr; }
    bool IsLongForm() const { return m_longForm != 0; }
    GSFileWorker* GetTarget() const { return m_target; }

    const GSFileSpec& GetFileSpec() const override;
    [[nodiscard]] GSStatus BeginDeflate(int level) override;
    [[nodiscard]] GSStatus EndDeflate() override;
    std::int64_t ReadRaw(void* buffer, std::int64_t n) override;
    [[nodiscard]] GSStatus SeekRaw(std::int64_t offset, int origin) override;
    std::int64_t TellRaw() override;
    [[nodiscard]] GSStatus FlushRaw() override;
    bool IsEOF() override;
    bool HasError() override;
    std::int64_t WriteRaw(const void* bytes, std::int64_t n) override;
    [[nodiscard]] GSStatus OpenRaw() override { return 1; }
    [[nodiscard]] GSStatus CloseRaw(bool) override { return 1; }

    static constexpr std::int32_t kBufferSize = 256;
    static constexpr std::int32_t kShortFieldLimit = 255;

private:
    GSTagWriter* m_writer;
    GSFile* m_file = nullptr;
    GSFileWorker* m_target = nullptr;
    bool m_savedOwned = false;
    void* m_savedContext = nullptr;
    std::uint16_t m_longForm = 0;
    unsigned char m_buffer[kBufferSize] = {};
    std::int32_t m_bufferedCount = 0;
};

class GSTagWriter
{
public:
    // Binds the writer to the stream; nothing is written.
    explicit GSTagWriter(GSFile* file);
    // A compact field still open after a failure is written out and the stream's worker restored.
    ~GSTagWriter();
    GSTagWriter(const GSTagWriter&) = delete;
    GSTagWriter& operator=(const GSTagWriter&) = delete;

    // The object header: major version in the high byte, minor (0-15) in the low byte. The long
    // form differs only in the classic encoding (32 bits). 1 for a version that cannot be read
    // back (major 0, minor above 15, or a major above 15 in the compact encoding).
    [[nodiscard]] GSStatus BeginObject(std::uint16_t version);
    [[nodiscard]] GSStatus BeginObjectLong(std::uint16_t version);
    // Opens a field; its data is written with the stream's ordinary operations. Tags count from
    // 0; the compact encoding stores tags 0 to 126 only (127 is the end mark), so larger or
    // negative tags answer 1.
    [[nodiscard]] GSStatus BeginTag(std::int32_t tag);
    // Closes the open field. In the classic encoding a field of 2^31 bytes or more answers 1.
    [[nodiscard]] GSStatus EndTag();
    // Patches the pending classic lengths and writes the end mark.
    [[nodiscard]] GSStatus EndObject();
    // Writes the pending classic lengths into their placeholders and returns to the position.
    [[nodiscard]] GSStatus PatchLengths();

    GSFile* GetFile() const { return m_file; }

    static constexpr std::int32_t kMaxPendingLengths = 16;
    static constexpr std::int32_t kCompactEndMark = 0x7F;
    static constexpr std::uint32_t kClassicEndMark = 0xFFFFFFFFu;

private:
    friend class GSTagWriteFileWorker;

    [[nodiscard]] GSStatus WriteHeader(std::uint16_t version, bool longForm);

    GSFile* m_file;
    std::int64_t m_pendingPositions[kMaxPendingLengths] = {};
    std::int64_t m_pendingLengths[kMaxPendingLengths] = {};
    std::int32_t m_pendingCount = 0;
    // Just behind the 64-bit length placeholder of the compact field in progress; -1 when that
    // field is short.
    std::int64_t m_longFieldStart = -1;
    GSTagWriteFileWorker m_fieldWorker;
    std::int32_t m_tag = 0;
};
