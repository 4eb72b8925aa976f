#pragma once
// The back ends of the file stream. A worker owns the real input and output and the open/closed
// state, translates line ends for text and carries the write-side deflate layer. Four kinds:
// - GSFileWorkerStream: a C stream on a disk file, with the safe-save protocol (write a temporary
//   file, replace the target when closing, optionally keep a backup);
// - GSFileWorkerMemory: a growable, copy-on-write byte array;
// - GSFileWorkerIStream: a read-only window on a platform stream;
// - GSFileWorkerCFile: a platform file object that another component opened.

#include "foundation/containers/GSDynaArray.h"
#include "foundation/file/GSFileSpec.h"
#include "foundation/object/GSObject.h"
#include "foundation/string/GSString.h"

#include <cstdint>
#include <cstdio>

namespace platform {
class Stream;
class PosixFile;
} // namespace platform

// The state of the deflate layer (zlib stream and output buffer), kept by the compression layer.
struct GSFileDeflateLayer;

class GSFileWorker : public GSObject
{
    GS_DECLARE_RUNTIME_CLASS(GSFileWorker)

public:
    // Mode bits.
    enum : std::int32_t { kModeRead = 1, kModeWrite = 2, kModeBinary = 4, kModeCreate = 8 };
    // Safety mode bits.
    enum : std::int32_t { kSafetyTemporaryFile = 1, kSafetyKeepBackup = 2 };
    // The most a worker copies into the caller's buffer at once. A large read into a fresh block
    // has the block's pages provided (and zeroed) by the system as the copy first writes them; a
    // piece that stays within a core's own cache is then overwritten there, where one copy of
    // many megabytes pushes the zeroed lines out to memory and fetches them back. On a block
    // already in use the pieces cost no more than one long copy.
    static constexpr std::int64_t kReadPiece = std::int64_t(256) << 10;

    GSFileWorker() = default;
    ~GSFileWorker() override;
    GSFileWorker(const GSFileWorker&) = delete;
    GSFileWorker& operator=(const GSFileWorker&) = delete;

    // ---- virtual operations --------------------------------------------------------------------

    virtual const GSFileSpec& GetFileSpec() const { return m_spec; }
    // The file really written: the temporary file during a safe save, else the spec.
    virtual const GSFileSpec& GetActualFileSpec() const { return GetFileSpec(); }
    virtual bool IsMemory() const { return false; }
    // The bytes of a memory worker; null for the others.
    virtual const unsigned char* GetMemoryBytes() const { return nullptr; }
    // Starts and finishes compressing everything written (zlib levels -1 to 9); 0 or 1.
    [[nodiscard]] virtual GSStatus BeginDeflate(int level);
    [[nodiscard]] virtual GSStatus EndDeflate();

    // Raw transfers: bytes read or written.
    virtual std::int64_t ReadRaw(void* buffer, std::int64_t n) = 0;
    // origin 0 start, 1 current, 2 end; 0 or 1.
    [[nodiscard]] virtual GSStatus SeekRaw(std::int64_t offset, int origin) = 0;
    virtual std::int64_t TellRaw() = 0;
    [[nodiscard]] virtual GSStatus FlushRaw() = 0;
    virtual bool IsEOF() = 0;
    virtual bool HasError() = 0;

    // Reads a line with line-end translation (whatever the mode): at most maxLength - 1
    // characters, up to and including a line feed. 0 at a line feed or a 0 byte, 1 at the end of
    // the data. The text is marked UTF-8 when its bytes are valid UTF-8, else 8-bit.
    [[nodiscard]] virtual GSStatus ReadLine(GSString& text, int maxLength);
    // Writes the text's bytes (line feeds translated in text mode) and, with newline, a line feed.
    [[nodiscard]] virtual GSStatus WriteText(const GSString& text, bool newline);
    // Decimal digits of a value, zero-padded to minDigits (at most 15), '-' in front.
    [[nodiscard]] virtual GSStatus WriteDecimal(std::int32_t value, int minDigits);
    // The text of GSString::AppendFloat(value, decimals).
    [[nodiscard]] virtual GSStatus WriteFloatText(float value, int decimals);
    // One byte; in text mode a line feed is written as 13, 10.
    [[nodiscard]] virtual GSStatus WriteChar(int character);
    // One byte 0-255, or -1 at the end; in text mode CR, LF, CR LF and LF CR read as one 10.
    virtual int ReadChar();

    virtual std::int64_t WriteRaw(const void* bytes, std::int64_t n) = 0;
    [[nodiscard]] virtual GSStatus OpenRaw() = 0;
    [[nodiscard]] virtual GSStatus CloseRaw(bool discard) = 0;

    // ---- non-virtual operations ----------------------------------------------------------------

    // 1 when already open; else OpenRaw, and the worker is open when that succeeds.
    [[nodiscard]] GSStatus Open();
    // 1 when not open; finishes an active deflate layer, then CloseRaw.
    [[nodiscard]] GSStatus Close(bool discard);
    // The archiving operations keep the object defaults: workers are never archived.
    using GSObject::Read;
    using GSObject::Write;
    // Bytes accepted: straight to WriteRaw, or through the compressor while the deflate layer is
    // active.
    std::int64_t Write(const void* bytes, std::int64_t n);
    // Parses an fopen-style mode text ("rb", "wb+", "a", ...).
    void SetMode(const char* mode);
    // The spec becomes a copy of the given one (path and attributes).
    void SetFileSpec(const GSFileSpec& spec);

    bool IsOpen() const { return m_open != 0; }
    const char* GetModeText() const { return m_modeText; }
    std::int32_t GetModeBits() const { return m_modeBits; }
    std::int32_t GetSafetyMode() const { return m_safetyMode; }
    void SetSafetyMode(std::int32_t mode) { m_safetyMode = mode; }
    bool IsDeflating() const { return m_deflate != nullptr; }

protected:
    // The compressing path of Write while the deflate layer is active.
    std::int64_t WriteDeflated(const void* bytes, std::int64_t n);
    // Frees an active deflate layer without writing anything (destruction).
    void DiscardDeflate() noexcept;

    GSFileSpec m_spec;
    char m_modeText[4] = {'r', 'b', 0, 0};
    std::int32_t m_modeBits = kModeRead | kModeBinary;
    std::int32_t m_safetyMode = 0;
    std::uint16_t m_open = 0;
    GSFileDeflateLayer* m_deflate = nullptr; // null while the deflate layer is inactive
};

// A C library stream on a disk file.
class GSFileWorkerStream : public GSFileWorker
{
public:
    GSFileWorkerStream() = default;
    // Wraps an already open C stream (the C library's anonymous temporary file); open when the
    // handle is not null. The worker closes it.
    explicit GSFileWorkerStream(std::FILE* stream);
    // Wraps an already open C stream on a file this worker made (a new temporary file): the
    // spec names it, and a failed or discarded close deletes it.
    GSFileWorkerStream(std::FILE* stream, const GSFileSpec& createdFile);
    // An open stream is closed (discarding: an unclosed write is not a finished save).
    ~GSFileWorkerStream() override;

    const GSFileSpec& GetActualFileSpec() const override;

    std::int64_t ReadRaw(void* buffer, std::int64_t n) override;
    [[nodiscard]] GSStatus SeekRaw(std::int64_t offset, int origin) override;
    std::int64_t TellRaw() override;
    [[nodiscard]] GSStatus FlushRaw() override;
    bool IsEOF() override;
    bool HasError() override;
    [[nodiscard]] GSStatus WriteChar(int character) override;
    std::int64_t WriteRaw(const void* bytes, std::int64_t n) override;
    [[nodiscard]] GSStatus OpenRaw() override;
    [[nodiscard]] GSStatus CloseRaw(bool discard) override;

    // The error number of the last failed open or close (0 when none failed).
    int LastError() const { return m_lastError; }
    std::FILE* Handle() const { return m_stream; }

private:
    // After a successful replacement: moves the previous version (now under the temporary
    // file's name) to the backup name; 0 or 1.
    [[nodiscard]] GSStatus KeepBackup();

    GSFileSpec m_actualSpec;
    // The file a safe save replaces: the spec, or the file it names when it is a symbolic link.
    GSFileSpec m_replaceTarget;
    std::FILE* m_stream = nullptr;
    int m_lastError = 0;
    // The open made the file named by the actual spec (it did not exist) or emptied it: a failed
    // or discarded close may delete it without losing anything that was there before.
    bool m_madeFile = false;
    // A safe save of a file that did not exist: there is no previous version to keep.
    bool m_targetIsNew = false;
};

// A growable byte array in memory.
class GSFileWorkerMemory : public GSFileWorker
{
    GS_DECLARE_RUNTIME_CLASS(GSFileWorkerMemory)

public:
    // The factory form: growth step -100 and 32 KiB of capacity.
    GSFileWorkerMemory();
    // An empty array with that growth step and capacity; capacity 0 reserves step bytes (8192
    // for a negative step).
    GSFileWorkerMemory(std::int64_t growthStep, std::int64_t initialCapacity);
    // Shares the array's block (copied on the first write) and takes its growth step.
    explicit GSFileWorkerMemory(const GSDynaArray<unsigned char>& data);

    bool IsMemory() const override { return true; }
    const unsigned char* GetMemoryBytes() const override { return m_data.Elements(); }

    std::int64_t ReadRaw(void* buffer, std::int64_t n) override;
    [[nodiscard]] GSStatus SeekRaw(std::int64_t offset, int origin) override;
    std::int64_t TellRaw() override { return m_position; }
    [[nodiscard]] GSStatus FlushRaw() override { return 0; }
    bool IsEOF() override { return m_position == m_data.Count(); }
    bool HasError() override { return false; }
    // Overwrites from the position on and appends what does not fit; throws gs::bad_index for a
    // position outside the data.
    std::int64_t WriteRaw(const void* bytes, std::int64_t n) override;
    [[nodiscard]] GSStatus OpenRaw() override;
    [[nodiscard]] GSStatus CloseRaw(bool) override { return 0; }

    const GSDynaArray<unsigned char>& Data() const { return m_data; }
    GSDynaArray<unsigned char>& Data() { return m_data; }
    // Shares that array's block; position 0.
    void SetData(const GSDynaArray<unsigned char>& data);
    // At least that capacity, unshared; position 0.
    void Reserve(std::int64_t capacity);
    // Count 0, unshared, capacity kept; position 0.
    void Clear();
    // Drops the block; position 0.
    void ReleaseData();

private:
    GSDynaArray<unsigned char> m_data;
    std::int64_t m_position = 0;
};

// A read-only window on a platform stream, from its start to a length. The stream is borrowed:
// the caller keeps it alive.
class GSFileWorkerIStream : public GSFileWorker
{
public:
    // A length above 0 is used directly, otherwise the stream's size. The stream is moved to its
    // start so that its position and the worker's agree.
    GSFileWorkerIStream(platform::Stream* stream, std::int64_t length);

    std::int64_t ReadRaw(void* buffer, std::int64_t n) override;
    // The position is held inside 0..length (1 when it had to be held), and the stream is moved
    // to exactly that position.
    [[nodiscard]] GSStatus SeekRaw(std::int64_t offset, int origin) override;
    std::int64_t TellRaw() override { return m_position; }
    [[nodiscard]] GSStatus FlushRaw() override { return 0; }
    bool IsEOF() override { return m_position == m_length; }
    bool HasError() override { return false; }
    std::int64_t WriteRaw(const void*, std::int64_t) override { return 0; }
    [[nodiscard]] GSStatus OpenRaw() override { return 0; }
    [[nodiscard]] GSStatus CloseRaw(bool) override { return 0; }

    std::int64_t Length() const { return m_length; }

private:
    platform::Stream* m_stream;
    std::int64_t m_length = 0;
    std::int64_t m_position = 0;
};

// A platform file object that another component opened; the worker is open from the start.
class GSFileWorkerCFile : public GSFileWorker
{
public:
    // The spec is the file object's path; with deleteWithWorker the worker deletes the object
    // when it is destroyed.
    GSFileWorkerCFile(platform::PosixFile* file, bool deleteWithWorker);
    ~GSFileWorkerCFile() override;

    std::int64_t ReadRaw(void* buffer, std::int64_t n) override;
    [[nodiscard]] GSStatus SeekRaw(std::int64_t offset, int origin) override;
    std::int64_t TellRaw() override;
    [[nodiscard]] GSStatus FlushRaw() override;
    bool IsEOF() override { return m_eof != 0; }
    bool HasError() override { return false; }
    // Bytes the file object accepted.
    std::int64_t WriteRaw(const void* bytes, std::int64_t n) override;
    [[nodiscard]] GSStatus OpenRaw() override { return 0; }
    [[nodiscard]] GSStatus CloseRaw(bool) override { return 0; }

private:
    platform::PosixFile* m_file;
    std::uint16_t m_deleteWithWorker;
    std::uint16_t m_eof = 0;
};
