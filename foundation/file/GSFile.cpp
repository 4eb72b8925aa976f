// The file stream: construction, opening and closing, workers, queries, positions and raw bytes.

#include "foundation/file/GSFile.h"

#include "foundation/archive/GSFileObjectTable.h"
#include "platform/file/FileSystem.h"

#include <cassert>
#include <cstdio>
#include <memory>
#include <string>

namespace {

// The stream of a spec-less or spec-borrowed stream answers this spec.
const GSFileSpec& SharedEmptySpec()
{
    // Callers of GetFileSpec and GetActualFileSpec receive a reference, so the answer for a stream
    // without a worker must outlive the call; a function-local static does.
    static const GSFileSpec empty;
    return empty;
}

// Size in bytes of the stack buffer in CopyBytesTo, so raising it raises that method's stack use.
constexpr std::int64_t kCopyChunk = 8192;

} // namespace

// ---- construction ---------------------------------------------------------------------------------

// Constructors cannot report. The memory, stream and file forms attach a new worker, which
// cannot fail; a spec that gives no worker leaves a stream whose every operation fails.

GSFile::GSFile(const GSDynaArray<unsigned char>& bytes)
{
    (void)OpenBytes(bytes);
}

GSFile::GSFile(std::int64_t growthStep, std::int64_t initialSize)
{
    (void)OpenMemory(growthStep, initialSize);
}

GSFile::GSFile(const GSFileSpec& spec, int resolveLinks)
{
    (void)Open(spec, resolveLinks);
}

// Goes straight to AttachFileSpec rather than through Open, so links are not resolved, in-memory
// data of the spec is not looked for and the attribute dictionary is not filled.
GSFile::GSFile(const GSString& path)
{
    (void)AttachFileSpec(path);
}

GSFile::GSFile(platform::Stream* stream, std::int64_t length)
{
    (void)OpenIStream(stream, length);
}

GSFile::GSFile(platform::PosixFile* file, int deleteWithWorker)
{
    (void)OpenCFile(file, deleteWithWorker);
}

GSFile::~GSFile()
{
    // Close deletes a self-owning stream. With the flag still set, the Close below would run this
    // destructor a second time on the same object.
    m_flags &= ~kSelfOwning;
    // A session its user left open (an early return) ends with the stream: the table and the
    // objects it keeps alive go.
    delete m_objectTable;
    m_objectTable = nullptr;
    // A caller that needs the result of the close calls Close itself first.
    if (IsOpen())
        (void)Close(0);
    // Close leaves the worker attached, so the stream's hold on it has to be given up separately
    // here.
    DetachWorker();
    DeleteAttributes();
}

// ---- workers --------------------------------------------------------------------------------------

std::int32_t GSFile::SafetyFromFlags() const
{
    // The mode is kept as a signed 4-bit number, so nibbles 8 to 15 stand for -8 to -1. A mode of
    // -1 is stored as 15 and comes back as 15 - 16 = -1.
    std::int32_t nibble = (m_flags & kSafetyMask) >> kSafetyShift;
    return nibble >= 8 ? nibble - 16 : nibble;
}

void GSFile::SetSafetyFlags(std::int32_t mode)
{
    // Modes outside -8 to 7 lose their upper bits here without notice. Mode 3 becomes 0xC in the
    // flag word, and the other flags are kept.
    m_flags = (m_flags & ~kSafetyMask) | ((mode << kSafetyShift) & kSafetyMask);
}

void GSFile::SetSafetyMode(int mode)
{
    std::int32_t m = mode;
    // A backup requires the temporary file, so mode 2 is stored and handed on as 3.
    if (m & GSFileWorker::kSafetyKeepBackup)
        m |= GSFileWorker::kSafetyTemporaryFile;
    SetSafetyFlags(m);
    // The flag word keeps the mode even without a worker, and AttachWorker passes it to the next
    // one.
    if (m_worker)
        m_worker->SetSafetyMode(m);
}

std::int32_t GSFile::GetSafetyMode() const
{
    return SafetyFromFlags();
}

GSStatus GSFile::AttachWorker(GSFileWorker* worker, int owned)
{
    // Detaching first could release the last hold on the very worker being attached. The owned
    // argument has no effect in this case, and the context stays.
    if (worker == m_worker)
        return m_worker ? 0 : 1;
    // This must come before the ownership flag is set: DetachWorker reads the flag to decide how
    // to let go of the old worker, and then clears it.
    DetachWorker();
    m_context = nullptr;
    if (owned)
        m_flags |= kWorkerOwned;
    else
        m_flags &= ~kWorkerOwned;
    if (worker) {
        worker->SetSafetyMode(SafetyFromFlags());
        // This hold is balanced by the Release or ReleaseNoDelete in DetachWorker.
        worker->Retain();
        m_worker = worker;
    }
    return m_worker ? 0 : 1;
}

void GSFile::DetachWorker()
{
    // The members are cleared before the worker is let go, so the stream never holds a pointer to
    // a worker that may already be gone.
    GSFileWorker* worker = m_worker;
    m_worker = nullptr;
    m_context = nullptr;
    bool owned = (m_flags & kWorkerOwned) != 0;
    m_flags &= ~kWorkerOwned;
    if (worker) {
        if (owned)
            worker->Release();
        else
            worker->ReleaseNoDelete();
    }
}

GSStatus GSFile::OpenMemory(std::int64_t growthStep, std::int64_t initialSize)
{
    return AttachWorker(new GSFileWorkerMemory(growthStep, initialSize), 1);
}

GSStatus GSFile::OpenBytes(const GSDynaArray<unsigned char>& bytes)
{
    return AttachWorker(new GSFileWorkerMemory(bytes), 1);
}

GSStatus GSFile::OpenIStream(platform::Stream* stream, std::int64_t length)
{
    return AttachWorker(new GSFileWorkerIStream(stream, length), 1);
}

GSStatus GSFile::OpenCFile(platform::PosixFile* file, int deleteWithWorker)
{
    return AttachWorker(new GSFileWorkerCFile(file, deleteWithWorker != 0), 1);
}

// ---- opening --------------------------------------------------------------------------------------

GSStatus GSFile::Open(const GSFileSpec& spec, int resolveLinks)
{
    const GSFileSpec* use = &spec;
    // A spec can carry its contents with it. Non-empty "GSFileData" bytes win over the in-memory
    // switch, and either one puts a memory worker in place that AttachFileSpec below then keeps
    // instead of making a stdio worker.
    if (spec.HasAttributes()) {
        GSDynaArray<unsigned char> data;
        spec.GetAttributeData(GSString("GSFileData"), data);
        // A new worker is attached in both cases: that cannot fail.
        if (data.Count() > 0) {
            (void)AttachWorker(new GSFileWorkerMemory(data), 1);
            m_worker->SetFileSpec(spec);
        } else if (spec.IsInMemory(GSFileSpec::kMemoryBySwitch)) {
            (void)OpenMemory(-100, 0x2000000);
            if (m_worker)
                m_worker->SetFileSpec(spec);
        }
    }
    // Declared at function level because use may point to it until AttachFileSpec has run.
    GSFileSpec resolved;
    if (resolveLinks && spec.ResolveLink(&resolved, nullptr))
        use = &resolved;
    GSStatus result = AttachFileSpec(*use);
    // The dictionary comes from the spec the caller gave, even when a link was resolved, whereas
    // the safety mode and version are read from the resolved spec. A spec without attributes
    // leaves the stream's present ones alone.
    if (spec.HasAttributes())
        TakeAttributesFrom(spec);
    return result;
}

GSStatus GSFile::AttachFileSpec(const GSFileSpec& spec)
{
    GSStatus result = 0;
    // A worker that is already attached is kept whatever its kind and merely gets the new spec.
    if (!m_worker)
        result = AttachWorker(new GSFileWorkerStream(), 1);
    if (!m_worker)
        return 1;
    m_worker->SetFileSpec(spec);
    // The stream's present mode is the default, so a spec without this attribute changes nothing.
    // The version below is handled the same way.
    std::int32_t m = spec.GetAttributeLong(GSString("GSFileSafetyMode"), SafetyFromFlags());
    if (m & GSFileWorker::kSafetyKeepBackup)
        m |= GSFileWorker::kSafetyTemporaryFile;
    SetSafetyFlags(m);
    m_worker->SetSafetyMode(m);
    m_archiveVersion = static_cast<std::uint32_t>(
        spec.GetAttributeLong(GSString("GSFileVersion"), static_cast<std::int32_t>(m_archiveVersion)));
    return result;
}

GSStatus GSFile::AttachFileSpec(const GSString& path)
{
    return AttachFileSpec(GSFileSpec(path));
}

GSStatus GSFile::OpenWithMode(const GSFileSpec& spec, const char* signature, int forWrite)
{
    if (Open(spec, 0) != 0)
        return 1;
    return OpenStream(signature, forWrite);
}

GSStatus GSFile::OpenStream(const char* signature, int forWrite)
{
    // Reading sets no mode, so the worker opens with whatever mode it already has.
    if (!forWrite) {
        if (OpenWorker() != 0)
            return 1;
        if (signature && ExpectSignature(signature) != 0)
            return 1;
        return 0;
    }
    // The mode has to reach the worker before it opens. This call also supplies a stdio worker
    // when there is none.
    SetOpenMode("wb");
    if (OpenWorker() != 0)
        return 1;
    if (signature) {
        // The terminating NUL is part of the signature on disk: "ABC" is written as 4 bytes, which
        // is what ExpectSignature looks for when reading.
        std::int64_t n = static_cast<std::int64_t>(std::char_traits<char>::length(signature)) + 1;
        return WriteBytes(signature, n);
    }
    return 0;
}

GSStatus GSFile::OpenWorker()
{
    return m_worker ? m_worker->Open() : 1;
}

void GSFile::SetOpenMode(const char* mode)
{
    if (!m_worker)
        (void)AttachWorker(new GSFileWorkerStream(), 1); // a new worker: cannot fail
    if (m_worker)
        m_worker->SetMode(mode);
}

// ---- closing --------------------------------------------------------------------------------------

GSStatus GSFile::Close(int discard)
{
    // Stays 1 without a worker, although the state below is reset all the same. The worker, base
    // offset and safety mode survive a close.
    GSStatus result = 1;
    m_deflateCount = 0;
    if (m_worker)
        result = m_worker->Close(discard != 0);
    DeleteAttributes();
    m_archiveVersion = 0;
    m_flags &= ~(kRawFloats | kRawDoubles);
    m_context = nullptr;
    if (m_flags & kSelfOwning) {
        if (m_worker) {
            // The spec is copied while the worker still exists, and the file is deleted only after
            // the worker has been closed.
            GSFileSpec spec = m_worker->GetFileSpec();
            // Best effort: a temporary file left behind does not change the result of the close.
            (void)spec.Delete();
        }
        // No member may be touched after this, and callers must drop their pointer too. The result
        // is a local variable, so returning it is still valid.
        delete this;
    }
    return result;
}

GSFile* GSFile::NewTempFile(int named)
{
    // The unique_ptr frees the stream on each failure return. Once released, the stream belongs to
    // itself and ends through Close.
    std::unique_ptr<GSFile> file(new GSFile());
    if (!named) {
        std::FILE* anonymous = std::tmpfile();
        if (!anonymous)
            return nullptr;
        (void)file->AttachWorker(new GSFileWorkerStream(anonymous), 1); // a new worker: cannot fail
        file->m_worker->SetMode("wb+");
        file->m_flags |= kSelfOwning;
        return file.release();
    }
    // A new file made exclusively in the temporary folder, so that no other file can stand in
    // for it.
    std::string path;
    int descriptor = -1;
    if (platform::CreateUniqueFile(platform::TemporaryFolder(), "tmp", "", path, descriptor) != 0)
        return nullptr;
    int error = 0;
    std::FILE* stream = platform::StreamFromDescriptor(descriptor, "wb+", error);
    if (!stream) {
        (void)platform::RemoveFile(path); // best effort next to the failure answered
        return nullptr;
    }
    GSFileSpec spec(GSString(path.data(), static_cast<std::int64_t>(path.size()), -2));
    auto* worker = new GSFileWorkerStream(stream, spec);
    worker->SetMode("wb+");
    (void)file->AttachWorker(worker, 1); // a new worker: cannot fail
    file->m_flags |= kSelfOwning;
    return file.release();
}

void GSFile::MoveWorkerTo(GSFile& to)
{
    if (&to == this)
        return;
    // The target's own stream is closed as its destructor would (a caller that needs that result
    // closes it first).
    (void)to.Close(0);
    // Copied after the target's Close, which clears the float flags and version, and before
    // AttachWorker, which hands the target's safety mode to the worker.
    to.m_flags = (to.m_flags & ~(kSafetyMask | kRawFloats | kRawDoubles)) |
                 (m_flags & (kSafetyMask | kRawFloats | kRawDoubles));
    to.m_archiveVersion = m_archiveVersion;
    to.m_baseOffset = m_baseOffset;
    GSFileWorker* worker = m_worker;
    if (worker) {
        (void)to.AttachWorker(worker, (m_flags & kWorkerOwned) ? 1 : 0); // a worker is given: always 0
    } else {
        to.DetachWorker();
    }
    // Set after AttachWorker, which resets the target's context, and before this stream's
    // DetachWorker, which clears the source's.
    to.m_context = m_context;
    // The target already has its own hold on the worker, so letting go here does not end it. This
    // stream keeps its flags, version and base offset but has no worker.
    DetachWorker();
}

GSStatus GSFile::ToMemoryFile(GSFile& target, GSFile*& out)
{
    // Set first, so that out names this stream when it is in memory already and also when the copy
    // fails.
    out = this;
    if (IsMemoryFile())
        return 0;
    std::int64_t position = Tell();
    // The whole data from the base offset, in an array sized to the length up front.
    GSDynaArray<unsigned char> bytes(0, -100);
    GSStatus result = ReadAll(bytes);
    // The copy is refused when this stream cannot be put back where it was.
    if (Seek(position, 0) != 0 || result != 0)
        return 1;
    (void)target.AttachWorker(new GSFileWorkerMemory(bytes), 1); // a new worker: cannot fail
    out = &target;
    return 0;
}

GSFile* GSFile::ToDiskFile(GSFile*& holder)
{
    if (!IsMemoryFile())
        return this;
    // The holder must be a self-owning stream such as NewTempFile makes: Close then deletes it,
    // which is why the pointer is cleared and not deleted.
    if (holder) {
        (void)holder->Close(1); // the previous copy is dropped: nothing in it is kept
        holder = nullptr;
    }
    GSFile* disk = NewTempFile(1);
    if (!disk)
        return nullptr;
    std::int64_t position = Tell();
    GSStatus result = Seek(0, 0);
    if (result == 0)
        result = CopyRestTo(*disk);
    // This stream goes back where it was; when it cannot, the copy is refused.
    if (Seek(position, 0) != 0)
        result = 1;
    if (result == 0)
        result = disk->Seek(position, 0);
    if (result != 0) {
        (void)disk->Close(1); // the unfinished copy is dropped
        return nullptr;
    }
    holder = disk;
    return disk;
}

// ---- queries --------------------------------------------------------------------------------------

bool GSFile::IsOpen() const
{
    return m_worker && m_worker->IsOpen();
}

bool GSFile::IsMemoryFile() const
{
    return m_worker && m_worker->IsMemory();
}

// Checks the class itself, where IsMemoryFile takes the worker's own answer. The casts to
// GSFileWorkerMemory in this file depend on this test.
bool GSFile::HasMemoryWorker() const
{
    return m_worker && m_worker->IsKindOfClass(&GSFileWorkerMemory::s_runtimeClass);
}

GSDynaArray<unsigned char>& GSFile::GetMemoryData()
{
    assert(HasMemoryWorker());
    return static_cast<GSFileWorkerMemory*>(m_worker)->Data();
}

const unsigned char* GSFile::GetMemoryBytes() const
{
    return m_worker ? m_worker->GetMemoryBytes() : nullptr;
}

void GSFile::ClearMemory()
{
    if (HasMemoryWorker())
        static_cast<GSFileWorkerMemory*>(m_worker)->Clear();
}

const GSFileSpec& GSFile::GetFileSpec() const
{
    return m_worker ? m_worker->GetFileSpec() : SharedEmptySpec();
}

const GSFileSpec& GSFile::GetActualFileSpec() const
{
    return m_worker ? m_worker->GetActualFileSpec() : SharedEmptySpec();
}

GSString GSFile::GetFileExtension() const
{
    return GetFileSpec().GetExtension();
}

GSStatus GSFile::GetFileInfo(GSFileInfo& info) const
{
    return GetFileSpec().GetFileInfo(info);
}

const char* GSFile::GetModeText() const
{
    return m_worker ? m_worker->GetModeText() : nullptr;
}

std::uint32_t GSFile::GetErrorOr(std::uint32_t defaultValue) const
{
    return m_archiveVersion ? m_archiveVersion : defaultValue;
}

bool GSFile::IsEOF() const
{
    // A stream without a worker counts as ended, so a loop that reads until the end stops.
    return m_worker ? m_worker->IsEOF() : true;
}

bool GSFile::HasError() const
{
    // No worker means no error here, so a failed attach shows in the returned statuses and not in
    // this query.
    return m_worker ? m_worker->HasError() : false;
}

GSStatus GSFile::Flush()
{
    return m_worker ? m_worker->FlushRaw() : 1;
}

void GSFile::SetRawFloats(bool floats, bool doubles)
{
    // The setting lasts until Close, which clears both flags.
    m_flags =
        (m_flags & ~(kRawFloats | kRawDoubles)) | (floats ? kRawFloats : 0) | (doubles ? kRawDoubles : 0);
}

// ---- positions ------------------------------------------------------------------------------------

std::int64_t GSFile::Tell() const
{
    if (!m_worker)
        return -1;
    std::int64_t position = m_worker->TellRaw();
    // A negative worker position is a failure and passes through unshifted. With base offset 100,
    // worker position 150 is reported as 50.
    return position < 0 ? position : position - m_baseOffset;
}

GSStatus GSFile::Seek(std::int64_t offset, int origin)
{
    if (!m_worker)
        return 1;
    // Only offsets from the start are shifted: with base offset 100, a seek to 20 goes to worker
    // position 120. The current position and the end do not depend on the base, so origins 1 and 2
    // pass unchanged.
    if (origin == 0) {
        if (offset < 0 || __builtin_add_overflow(offset, m_baseOffset, &offset))
            return 1;
    }
    return m_worker->SeekRaw(offset, origin);
}

std::int64_t GSFile::GetLength()
{
    if (!m_worker)
        return -1;
    // Raw worker positions are used throughout, so the base offset enters just once, in the
    // subtraction: an end at 1000 with base 100 gives 900.
    std::int64_t remembered = m_worker->TellRaw();
    std::int64_t length = -1;
    if (m_worker->SeekRaw(0, 2) == 0) {
        std::int64_t end = m_worker->TellRaw();
        if (end >= 0)
            length = end - m_baseOffset;
    }
    // A position that cannot be restored makes the answer a failure, as the position is kept.
    if (m_worker->SeekRaw(remembered, 0) != 0)
        return -1;
    return length;
}

std::int64_t GSFile::GetBytesLeft()
{
    std::int64_t length = GetLength();
    std::int64_t position = Tell();
    if (length < 0 || position < 0)
        return -1;
    // A position beyond the end leaves 0 bytes, not a negative number.
    return length > position ? length - position : 0;
}

// ---- raw bytes ------------------------------------------------------------------------------------

GSStatus GSFile::ReadBytes(void* buffer, std::int64_t n)
{
    if (!m_worker || n < 0)
        return 1;
    if (n == 0)
        return 0;
    // A short read is a failure, yet the buffer may be partly filled and the position moved.
    return m_worker->ReadRaw(buffer, n) == n ? 0 : 1;
}

GSStatus GSFile::WriteBytes(const void* bytes, std::int64_t n)
{
    if (!m_worker || n < 0)
        return 1;
    if (n == 0)
        return 0;
    return m_worker->Write(bytes, n) == n ? 0 : 1;
}

std::int64_t GSFile::ReadElements(void* buffer, std::int64_t size, std::int64_t count)
{
    std::int64_t total;
    // The product is checked for overflow, so a huge size and count cannot wrap around to a small
    // transfer.
    if (!m_worker || size <= 0 || count <= 0 || __builtin_mul_overflow(size, count, &total))
        return 0;
    // The division drops a partial last element: 18 bytes read with size 8 count as 2.
    return m_worker->ReadRaw(buffer, total) / size;
}

std::int64_t GSFile::WriteElements(const void* elements, std::int64_t size, std::int64_t count)
{
    std::int64_t total;
    if (!m_worker || size <= 0 || count <= 0 || __builtin_mul_overflow(size, count, &total))
        return 0;
    return m_worker->Write(elements, total) / size;
}

std::int64_t GSFile::ReadBytesAppending(GSDynaArray<unsigned char>& out, std::int64_t n)
{
    if (!m_worker || n < 0)
        return -1;
    if (n == 0)
        return 0;
    // The payload goes from the worker into its final place in one copy, without passing through
    // a buffer of its own.
    std::int64_t start = out.Count();
    // Subtracting from the maximum keeps the test itself from overflowing, which start + n could
    // do.
    if (n > GSMaxElementCount<unsigned char>() - start || out.SetMinimumCapacity(start + n) != 0)
        return -1;
    unsigned char* slots = out.AppendSlots(n);
    if (!slots)
        return -1;
    std::int64_t got = m_worker->ReadRaw(slots, n);
    if (got < 0)
        got = 0;
    // Cuts off the unfilled slots. With 10 bytes present, 100 requested and 30 read, 70 are
    // removed from index 40 and the count ends at 40.
    if (got < n)
        out.RemoveRange(start + got, n - got);
    return got;
}

GSStatus GSFile::ReadAll(GSDynaArray<unsigned char>& out)
{
    if (!m_worker)
        return 1;
    if (HasMemoryWorker()) {
        // Assignment replaces what the array held, while the path below appends to it. Neither the
        // base offset nor the stream's position plays a part here.
        out = static_cast<GSFileWorkerMemory*>(m_worker)->Data();
        return 0;
    }
    std::int64_t length = GetLength();
    // The position is not put back after reading; ToMemoryFile does that itself.
    if (length < 0 || Seek(0, 0) != 0)
        return 1;
    std::int64_t start = out.Count();
    std::int64_t got = ReadBytesAppending(out, length);
    if (got == length)
        return 0;
    // A short read leaves the array's count as it was.
    if (got > 0)
        out.RemoveRange(start, got);
    return 1;
}

GSStatus GSFile::CopyBytesTo(std::int64_t n, GSFile& to)
{
    if (n < 0)
        return 1;
    unsigned char buffer[kCopyChunk];
    while (n > 0) {
        // 20000 bytes go as 8192, 8192 and 3616.
        std::int64_t chunk = n < kCopyChunk ? n : kCopyChunk;
        // A chunk that cannot be read in full is not written, but chunks copied earlier stay in
        // the target.
        if (ReadBytes(buffer, chunk) != 0 || to.WriteBytes(buffer, chunk) != 0)
            return 1;
        n -= chunk;
    }
    return 0;
}

GSStatus GSFile::CopyRestTo(GSFile& to)
{
    std::int64_t left = GetBytesLeft();
    if (left < 0)
        return 1;
    return CopyBytesTo(left, to);
}

// ---- compression ----------------------------------------------------------------------------------

GSStatus GSFile::BeginDeflate(int level)
{
    if (!m_worker)
        return 1;
    GSStatus result = 0;
    // Only the outermost call starts the layer; the level given by a nested call is ignored.
    if (m_deflateCount == 0)
        result = m_worker->BeginDeflate(level);
    // Counted even when the worker refused, so each call made with a worker attached needs its own
    // EndDeflate.
    ++m_deflateCount;
    return result;
}

GSStatus GSFile::EndDeflate()
{
    if (!m_worker || m_deflateCount <= 0)
        return 1;
    // With two nested calls the count goes from 2 to 1 and answers 0; the second EndDeflate
    // reaches 0 and ends the layer in the worker.
    if (--m_deflateCount == 0)
        return m_worker->EndDeflate();
    return 0;
}
