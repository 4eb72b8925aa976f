#pragma once
// The program's byte stream. A GSFile does no input or output itself: it holds one GSFileWorker
// back end (a C stream on a disk file, a memory buffer, a platform stream or file object) and
// offers on top of it positions relative to a base offset, big- and little-endian integers, the
// variable-length integers, counts and floats of the archive format, text lines and characters,
// signatures, objects and archive sessions, the write-side deflate layer and a dictionary of
// attributes that travels with the stream.
//
// Results are 16-bit statuses, 0 for success and 1 for failure, unless stated otherwise.

#include "foundation/containers/GSDynaArray.h"
#include "foundation/file/GSBadFile.h"
#include "foundation/file/GSFileSpec.h"
#include "foundation/file/GSFileWorker.h"
#include "foundation/object/GSObject.h"
#include "foundation/string/GSString.h"

#include <cstdint>

class GSFileObjectTable;
class GSObjectDictionary;

namespace platform {
class Stream;
class PosixFile;
} // namespace platform

class GSFile
{
public:
    // Flag word.
    enum : std::int32_t {
        kSelfOwning = 0x1,  // Close deletes the worker's file and the stream (temporary files)
        kWorkerOwned = 0x2, // detaching the worker releases it
        kSafetyMask = 0x3C, // bits 2-5: the safety mode handed to the worker
        kSafetyShift = 2,
        kRawFloats = 0x40,  // floats stored as raw IEEE bits (compact form)
        kRawDoubles = 0x80, // doubles stored as raw IEEE bits (compact form)
    };

    // ---- construction, opening and closing ------------------------------------------------------

    // No worker; flag word 6 (worker owned, safety mode 1).
    GSFile() = default;
    // A memory stream sharing the array's buffer (copied on the first write).
    explicit GSFile(const GSDynaArray<unsigned char>& bytes);
    // An empty memory stream with a growth step and an initial size: (1024, 0), (-100, 0x10000).
    GSFile(std::int64_t growthStep, std::int64_t initialSize);
    GSFile(const GSFileSpec& spec, int resolveLinks);
    explicit GSFile(const GSString& path);
    // A read-only window on a platform stream (length 0 or less: the stream's size).
    GSFile(platform::Stream* stream, std::int64_t length);
    // A platform file object; with deleteWithWorker the worker deletes it.
    GSFile(platform::PosixFile* file, int deleteWithWorker);
    // Closes an open worker (without discarding) and lets go of it.
    ~GSFile();
    GSFile(const GSFile&) = delete;
    GSFile& operator=(const GSFile&) = delete;

    // Attaches a worker and the spec (in-memory data of the spec, or a stdio worker); does not
    // open the worker.
    [[nodiscard]] GSStatus Open(const GSFileSpec& spec, int resolveLinks);
    // Open, then OpenStream: the usual way to open a file of the program's own formats.
    [[nodiscard]] GSStatus OpenWithMode(const GSFileSpec& spec, const char* signature, int forWrite);
    // Reading: opens the worker and checks the NUL-terminated signature when one is given.
    // Writing: mode "wb", opens the worker and writes the signature with its NUL.
    [[nodiscard]] GSStatus OpenStream(const char* signature, int forWrite);
    [[nodiscard]] GSStatus OpenWorker();
    // Hands an fopen-style mode to the worker (attaching a stdio worker when there is none).
    void SetOpenMode(const char* mode);
    [[nodiscard]] GSStatus AttachFileSpec(const GSFileSpec& spec);
    [[nodiscard]] GSStatus AttachFileSpec(const GSString& path);
    // Safety mode: bit 0 write through a temporary file, bit 1 keep a backup (implies bit 0).
    void SetSafetyMode(int mode);
    std::int32_t GetSafetyMode() const;
    // 1 when the stream has no worker afterwards, else 0.
    [[nodiscard]] GSStatus AttachWorker(GSFileWorker* worker, int owned);
    [[nodiscard]] GSStatus OpenMemory(std::int64_t growthStep, std::int64_t initialSize);
    [[nodiscard]] GSStatus OpenBytes(const GSDynaArray<unsigned char>& bytes);
    [[nodiscard]] GSStatus OpenIStream(platform::Stream* stream, std::int64_t length);
    [[nodiscard]] GSStatus OpenCFile(platform::PosixFile* file, int deleteWithWorker);
    void DetachWorker();
    // Closes the worker (with discard a written file is dropped), clears the attributes, the
    // archive version and the float flags. A self-owning stream then deletes its file and itself.
    // The worker's close result; 1 without worker.
    [[nodiscard]] GSStatus Close(int discard = 0);
    // A new self-owning stream on a new temporary file (named in the temporary folder, or an
    // anonymous one), open for writing and reading; null on failure. Close it, never delete it.
    static GSFile* NewTempFile(int named);
    // Hands this stream's worker, safety, float flags, version, base offset and context to `to`.
    void MoveWorkerTo(GSFile& to);
    // A memory copy of the data (this stream itself when it is in memory already): out receives
    // the stream to use. 0 or 1.
    [[nodiscard]] GSStatus ToMemoryFile(GSFile& target, GSFile*& out);
    // A disk copy of a memory stream, in a temporary file that `holder` receives; the stream to
    // use, positioned where this one is (this stream when it is not in memory); null on failure.
    GSFile* ToDiskFile(GSFile*& holder);

    // ---- queries --------------------------------------------------------------------------------

    bool IsOpen() const;
    bool IsMemoryFile() const;
    bool HasMemoryWorker() const;
    // The memory worker's array (only when HasMemoryWorker).
    GSDynaArray<unsigned char>& GetMemoryData();
    const unsigned char* GetMemoryBytes() const;
    // Empties the memory worker's buffer (capacity kept) and rewinds it.
    void ClearMemory();
    const GSFileSpec& GetFileSpec() const;
    const GSFileSpec& GetActualFileSpec() const;
    GSString GetFileExtension() const;
    [[nodiscard]] GSStatus GetFileInfo(GSFileInfo& info) const;
    const char* GetModeText() const;
    // The archive version, or the default when it is 0.
    std::uint32_t GetErrorOr(std::uint32_t defaultValue) const;
    std::uint32_t GetArchiveVersion() const { return m_archiveVersion; }
    void SetArchiveVersion(std::uint32_t version) { m_archiveVersion = version; }
    bool IsEOF() const;
    bool HasError() const;
    [[nodiscard]] GSStatus Flush();
    GSFileWorker* GetWorker() const { return m_worker; }
    std::int32_t GetFlags() const { return m_flags; }
    // Sets or clears the raw float and double flags (users with a layout of their own).
    void SetRawFloats(bool floats, bool doubles);
    void* GetContext() const { return m_context; }
    void SetContext(void* context) { m_context = context; }

    // ---- positions ------------------------------------------------------------------------------

    // The worker position minus the base offset; -1 without worker.
    std::int64_t Tell() const;
    // origin 0 from the stream's start (negative offsets fail), 1 from the current position, 2
    // from the end.
    [[nodiscard]] GSStatus Seek(std::int64_t offset, int origin);
    // The length from the base offset to the end, the position kept; -1 without worker.
    std::int64_t GetLength();
    void SetBaseOffset(std::int64_t offset) { m_baseOffset = offset; }
    std::int64_t GetBaseOffset() const { return m_baseOffset; }
    // The bytes from the position to the end; -1 when the length cannot be told.
    std::int64_t GetBytesLeft();

    // ---- raw bytes ------------------------------------------------------------------------------

    [[nodiscard]] GSStatus ReadBytes(void* buffer, std::int64_t n);
    [[nodiscard]] GSStatus WriteBytes(const void* bytes, std::int64_t n);
    // Whole elements transferred.
    std::int64_t ReadElements(void* buffer, std::int64_t size, std::int64_t count);
    std::int64_t WriteElements(const void* elements, std::int64_t size, std::int64_t count);
    // Reads up to n bytes straight into n slots appended to the array (made exactly large enough
    // when it must grow) and answers how many arrived: the array keeps those and no more. -1,
    // with the array unchanged, when no room could be made.
    std::int64_t ReadBytesAppending(GSDynaArray<unsigned char>& out, std::int64_t n);
    // The whole data: shared with a memory worker, else read from the stream's start and
    // appended.
    [[nodiscard]] GSStatus ReadAll(GSDynaArray<unsigned char>& out);
    [[nodiscard]] GSStatus CopyBytesTo(std::int64_t n, GSFile& to);
    [[nodiscard]] GSStatus CopyRestTo(GSFile& to);
    // One deflate-compressed entry of a ZIP archive that fills the stream.
    [[nodiscard]] GSStatus ReadZipEntry(const GSString& name, GSDynaArray<unsigned char>& out, int loose);

    // ---- numbers (BE = big-endian, LE = little-endian) -----------------------------------------

    [[nodiscard]] GSStatus ReadChar(std::uint8_t& value);
    [[nodiscard]] GSStatus WriteChar(int value); // the low byte
    [[nodiscard]] GSStatus ReadSignedByte(std::int16_t& value);
    [[nodiscard]] GSStatus WriteSignedByte(int value);
    [[nodiscard]] GSStatus ReadShort(std::int16_t& value); // BE
    [[nodiscard]] GSStatus WriteShort(std::int16_t value);
    [[nodiscard]] GSStatus ReadUShort(std::uint16_t& value);
    [[nodiscard]] GSStatus WriteUShort(std::uint16_t value);
    [[nodiscard]] GSStatus WriteShortValue(int value); // the low 16 bits, BE
    [[nodiscard]] GSStatus ReadShortAsLong(std::int32_t& value);
    [[nodiscard]] GSStatus ReadUShortAsLong(std::int32_t& value);
    [[nodiscard]] GSStatus ReadLong(std::int32_t& value); // BE
    [[nodiscard]] GSStatus ReadULong(std::uint32_t& value);
    [[nodiscard]] GSStatus WriteLong(std::int32_t value);
    [[nodiscard]] GSStatus WriteULong(std::uint32_t value);
    // Two BE 32-bit words, high word first.
    [[nodiscard]] GSStatus ReadLongLong(std::int64_t& value);
    [[nodiscard]] GSStatus WriteLongLong(std::int64_t value);
    [[nodiscard]] GSStatus ReadLongNative(std::int32_t& value); // LE
    [[nodiscard]] GSStatus WriteLongLE(std::int32_t value);
    [[nodiscard]] GSStatus ReadShortLE(std::int16_t& value);
    [[nodiscard]] GSStatus WriteShortLE(std::int16_t value);
    [[nodiscard]] GSStatus ReadLongPairLE(std::int32_t& first, std::int32_t& second);
    // Variable-length integers: 1 to 10 bytes.
    [[nodiscard]] GSStatus ReadVarInt(std::int64_t& value);
    [[nodiscard]] GSStatus ReadVarInt64(std::int64_t& value) { return ReadVarInt(value); }
    [[nodiscard]] GSStatus WriteVarInt(std::int64_t value);
    [[nodiscard]] GSStatus ReadVarInt32(std::int32_t& value); // the low 32 bits
    [[nodiscard]] GSStatus WriteVarInt32(std::int32_t value);
    // Inside a compact archive session a variable-length integer, otherwise 4 bytes BE.
    [[nodiscard]] GSStatus ReadCount(std::int64_t& count);
    [[nodiscard]] GSStatus WriteCount(std::int64_t count);
    // ReadCount that also fails for a negative count and for one whose elements, at least
    // bytesPerElement each, could not fit in the bytes left: readers check a count this way
    // before they allocate for it.
    [[nodiscard]] GSStatus ReadBoundedCount(std::int64_t& count, std::int64_t bytesPerElement);
    [[nodiscard]] GSStatus ReadFloat(float& value);
    [[nodiscard]] GSStatus WriteFloat(float value);
    [[nodiscard]] GSStatus ReadDouble(double& value);
    [[nodiscard]] GSStatus WriteDouble(double value);
    [[nodiscard]] GSStatus WriteRawFloat(float value);
    [[nodiscard]] GSStatus WriteRawDouble(double value);
    // n = 0-8 bytes BE into 64 bits (8: two words, high first).
    [[nodiscard]] GSStatus ReadUnsigned(std::uint64_t& value, int n);
    [[nodiscard]] GSStatus ReadUnsigned32(std::int32_t& value, int n);

    // ---- text -----------------------------------------------------------------------------------

    [[nodiscard]] GSStatus ReadLine(GSString& text, int maxLength);
    [[nodiscard]] GSStatus WriteText(const GSString& text, int newline);
    // The next byte with line ends translated in text mode; -1 at the end or without worker.
    int ReadTextChar();
    [[nodiscard]] GSStatus WriteTextChar(int character);
    [[nodiscard]] GSStatus WriteDecimal(std::int32_t value);
    [[nodiscard]] GSStatus WriteFloatText(float value, int decimals);
    [[nodiscard]] GSStatus ReadDecimal(std::int32_t& value);
    [[nodiscard]] GSStatus SkipLine();
    void SkipWhiteSpace();
    // 1 when the text follows (and, with skipWhiteSpace, white space after it is skipped), else 0.
    int CheckSignature(const char* text, int skipWhiteSpace);
    // 0 when the text and a NUL byte follow, else 1.
    [[nodiscard]] GSStatus ExpectSignature(const char* text);
    // 1 when the text and a NUL byte follow, else 0 (and with restore the position goes back).
    int IsSignatureAt(const char* text, int restore);
    // 1 when EF BB BF were at the position (now after them), else 0 with the position unchanged.
    int SkipUTF8BOM();
    [[nodiscard]] GSStatus WriteUTF8BOM();

    // ---- objects and archive sessions -----------------------------------------------------------
    // The session header, object table and references are the archive sessions' format; these
    // operations hand over to the object table while a session is open.

    GSObject* ReadObject();
    [[nodiscard]] GSStatus ReadObject(GSObject*& object);
    GSObject* ReadSessionObject();
    [[nodiscard]] GSStatus ReadObjectDirect(GSObject*& object);
    [[nodiscard]] GSStatus SkipObject();
    [[nodiscard]] GSStatus SkipObjectData();
    [[nodiscard]] GSStatus WriteObject(GSObject* object);
    [[nodiscard]] GSStatus WriteObjectDirect(GSObject* object);
    [[nodiscard]] GSStatus WriteObjectReference(GSObject* object);
    // Throws gs::bad_file when a session is open already.
    [[nodiscard]] GSStatus BeginReadArchive();
    void BeginWriteArchive(int compact);
    // Throw gs::bad_file without an open session. Ending a write session writes the object
    // table: 1 when that failed.
    void EndReadArchive();
    [[nodiscard]] GSStatus EndWriteArchive();
    bool IsCompactArchive() const;
    // Reports a class name that no registered class answers to.
    void ReportUnknownClass(const GSString& className);
    GSFileObjectTable* GetObjectTable() const { return m_objectTable; }

    // ---- compression ----------------------------------------------------------------------------

    [[nodiscard]] GSStatus BeginDeflate(int level);
    [[nodiscard]] GSStatus EndDeflate();

    // ---- attributes -----------------------------------------------------------------------------
    // A GSObjectDictionary with string keys, made on first need.

    // The dictionary (null when there is none); GetAttributes makes an empty one when needed.
    const GSObjectDictionary* Attributes() const { return m_attributes; }
    GSObjectDictionary& GetAttributes();
    // The attributes become a copy of the given dictionary (none when it is empty).
    void SetAttributes(const GSObjectDictionary& attributes);
    // The value object under a key, or null; a null value removes the key.
    GSObject* GetAttribute(const GSString& key) const;
    void SetAttribute(const GSString& key, GSObject* value);
    std::int32_t GetLongAttribute(const GSString& key, std::int32_t defaultValue) const;
    // The value 0x80000000 removes the key.
    void SetLongAttribute(const GSString& key, std::int32_t value);
    // The text of a string value, else empty.
    void GetStringAttribute(GSString& out, const GSString& key) const;
    // An empty text removes the key.
    void SetStringAttribute(const GSString& key, const GSString& text);
    // Shares the byte array's buffer.
    void GetDataAttribute(GSDynaArray<unsigned char>& out, const GSString& key) const;
    // An empty array removes the key.
    void SetDataAttribute(const GSString& key, const GSDynaArray<unsigned char>& bytes);
    void RemoveAttribute(const GSString& key);
    // The "GSFileBaseFileSpec" value when it has a path, else the stream's own spec.
    GSFileSpec GetBaseFileSpec() const;
    void SetBaseFileSpec(const GSFileSpec& spec);
    // "GSFileDataName", or the file name with extension of the stream's spec.
    void GetDataName(GSString& out) const;

private:
    // The safety mode of the flag word as a signed 4-bit value.
    std::int32_t SafetyFromFlags() const;
    void SetSafetyFlags(std::int32_t mode);
    // The attributes become a copy of the spec's (deleted when it has none).
    void TakeAttributesFrom(const GSFileSpec& spec);
    void DeleteAttributes() noexcept;
    [[nodiscard]] GSStatus ReadBigEndian(std::uint64_t& value, int n);
    [[nodiscard]] GSStatus WriteBigEndian(std::uint64_t value, int n);
    // One byte back, for a byte read too far; the status of the seek.
    [[nodiscard]] GSStatus StepBack();

    std::int32_t m_flags = kWorkerOwned | (1 << kSafetyShift);
    std::uint32_t m_archiveVersion = 0;
    std::int32_t m_deflateCount = 0;
    GSFileObjectTable* m_objectTable = nullptr;
    GSFileWorker* m_worker = nullptr;
    std::int64_t m_baseOffset = 0;
    GSObjectDictionary* m_attributes = nullptr;
    void* m_context = nullptr;
};
