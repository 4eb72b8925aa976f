// Writing tagged objects: headers, classic fields with batched length patches, compact fields
// collected by the field worker, and end marks.

#include "foundation/archive/GSTagWriter.h"

#include "foundation/file/GSFile.h"

#include <cassert>
#include <cstring>

GS_IMPLEMENT_ABSTRACT_RUNTIME_CLASS(GSTagWriteFileWorker, GSFileWorker)

namespace {

constexpr std::int64_t kClassicFieldLimit = 0x7FFFFFFF;

// The eight bytes of a 64-bit value as two big-endian 32-bit words, high word first.
void StoreBigEndian64(unsigned char* out, std::uint64_t value)
{
    for (int i = 7; i >= 0; --i) {
        out[i] = static_cast<unsigned char>(value & 0xFF);
        value >>= 8;
    }
}

} // namespace

// ---- GSTagWriteFileWorker ---------------------------------------------------------------------

GSTagWriteFileWorker::~GSTagWriteFileWorker()
{
    // The writer flushes an open field before the worker goes; a target left here is released.
    if (m_target) {
        m_target->Release();
        m_target = nullptr;
    }
}

// OpenRaw answers 1 for this worker, so it can never be opened the ordinary way; the open flag is
// set by hand instead. WriteHeader calls this once per compact object, before the first field.
void GSTagWriteFileWorker::Prepare(const char* modeText, std::int32_t safetyMode)
{
    SetMode(modeText);
    SetSafetyMode(safetyMode);
    m_open = 1;
}

GSStatus GSTagWriteFileWorker::BeginField(GSFile* file)
{
    GSFileWorker* target = file->GetWorker();
    if (!target)
        return 1;
    // The new target is retained before the old one is released, so the worker survives even when
    // both are the same object. This reference keeps it alive while the stream points at the field
    // worker.
    target->Retain();
    if (m_target)
        m_target->Release();
    m_target = target;
    m_file = file;
    // AttachWorker below is called with 0, so the ownership flag is read first; Flush needs it to
    // hand the worker back on the same terms.
    m_savedOwned = (file->GetFlags() & GSFile::kWorkerOwned) != 0;
    // The context pointer belongs to the stream's user, not to the worker: it survives the field.
    m_savedContext = file->GetContext();
    m_longForm = 0;
    m_bufferedCount = 0;
    // When attaching fails, m_target stays set. The field then still counts as open, and the
    // writer's destructor restores the stream through Flush.
    if (file->AttachWorker(this, 0) != 0)
        return 1;
    file->SetContext(m_savedContext);
    // When the target is already compressing, the long header goes out at once and nothing is
    // buffered for this field.
    if (target->IsDeflating())
        return SwitchToLongForm();
    return 0;
}

GSStatus GSTagWriteFileWorker::SwitchToLongForm()
{
    if (m_longForm)
        return 0;
    if (!m_target)
        return 1;
    // Set before the first write: if a write below fails, Flush sees a long field and does not add
    // a short header behind a half-written long one.
    m_longForm = 1;
    // An enclosing field still being buffered writes its header first.
    if (m_target->GetRuntimeClass() == &GSTagWriteFileWorker::s_runtimeClass) {
        if (static_cast<GSTagWriteFileWorker*>(m_target)->SwitchToLongForm() != 0)
            return 1;
    }
    unsigned char header[9];
    header[0] = static_cast<unsigned char>((m_writer->m_tag & 0x7F) | 0x80);
    // The length is not known yet, so eight zero bytes hold its place until EndTag seeks back and
    // overwrites them.
    StoreBigEndian64(header + 1, 0);
    if (m_target->Write(header, 9) != 9)
        return 1;
    // Told right after the header, so the position is that of the field's first data byte.
    // Subtracting the base offset puts it on the scale of the stream's Tell, with which EndTag
    // compares it. With the tag byte at 100, the length fills 101 to 108 and the start is 109.
    std::int64_t position = m_target->TellRaw();
    m_writer->m_longFieldStart = position < 0 ? -1 : position - m_file->GetBaseOffset();
    std::int64_t buffered = m_bufferedCount;
    m_bufferedCount = 0;
    if (buffered > 0 && m_target->Write(m_buffer, buffered) != buffered)
        return 1;
    return m_writer->m_longFieldStart < 0 ? 1 : 0;
}

// Closes the field on the worker's side only: a long field's length stays 0 here, because EndTag
// patches it afterwards through the restored stream. The stream gets its worker back before
// anything is written, so it is restored even when a write fails.
GSStatus GSTagWriteFileWorker::Flush()
{
    if (!m_target)
        return 1;
    GSFileWorker* target = m_target;
    GSStatus result = m_file->AttachWorker(target, m_savedOwned ? 1 : 0);
    m_file->SetContext(m_savedContext);
    if (!m_longForm) {
        unsigned char header[2] = {static_cast<unsigned char>(m_writer->m_tag & 0x7F),
                                   static_cast<unsigned char>(m_bufferedCount)};
        // Tells EndTag that there is no 64-bit length to patch; otherwise the start left by an
        // earlier long field would be used.
        m_writer->m_longFieldStart = -1;
        std::int64_t buffered = m_bufferedCount;
        if (target->Write(header, 2) != 2 || (buffered > 0 && target->Write(m_buffer, buffered) != buffered))
            result = 1;
    }
    m_bufferedCount = 0;
    m_target = nullptr;
    // Dropped only after the last write, since this reference may be what keeps the target alive.
    target->Release();
    m_longForm = 0;
    return result;
}

const GSFileSpec& GSTagWriteFileWorker::GetFileSpec() const
{
    return m_target ? m_target->GetFileSpec() : m_spec;
}

// Compression acts on the target, so the header and the bytes buffered so far must reach it first,
// uncompressed.
GSStatus GSTagWriteFileWorker::BeginDeflate(int level)
{
    if (SwitchToLongForm() != 0)
        return 1;
    return m_target->BeginDeflate(level);
}

GSStatus GSTagWriteFileWorker::EndDeflate()
{
    return m_target ? m_target->EndDeflate() : 1;
}

std::int64_t GSTagWriteFileWorker::ReadRaw(void* buffer, std::int64_t n)
{
    if (SwitchToLongForm() != 0)
        return 0;
    return m_target->ReadRaw(buffer, n);
}

// Seeking, telling, reading and flushing all concern the target's real position, which lags behind
// by the buffered bytes. Each therefore switches the field to the long form first, and even a mere
// position query costs a short field its compact header.
GSStatus GSTagWriteFileWorker::SeekRaw(std::int64_t offset, int origin)
{
    if (SwitchToLongForm() != 0)
        return 1;
    return m_target->SeekRaw(offset, origin);
}

std::int64_t GSTagWriteFileWorker::TellRaw()
{
    if (SwitchToLongForm() != 0)
        return -1;
    return m_target->TellRaw();
}

GSStatus GSTagWriteFileWorker::FlushRaw()
{
    if (SwitchToLongForm() != 0)
        return 1;
    return m_target->FlushRaw();
}

// While the field is still buffered, the target is not asked: the answer is end of file here, and
// no error in HasError.
bool GSTagWriteFileWorker::IsEOF()
{
    return m_longForm && m_target ? m_target->IsEOF() : true;
}

bool GSTagWriteFileWorker::HasError()
{
    return m_longForm && m_target ? m_target->HasError() : false;
}

std::int64_t GSTagWriteFileWorker::WriteRaw(const void* bytes, std::int64_t n)
{
    if (!m_target || n < 0)
        return 0;
    if (!m_longForm) {
        // The limit is 255 rather than the buffer's 256 because the count must fit the single
        // length byte. With 200 bytes buffered, 55 more stay short; 56 would make 256 and switch
        // the field.
        if (m_bufferedCount + n <= kShortFieldLimit) {
            if (n > 0)
                std::memcpy(m_buffer + m_bufferedCount, bytes, static_cast<std::size_t>(n));
            m_bufferedCount += static_cast<std::int32_t>(n);
            return n;
        }
        if (SwitchToLongForm() != 0)
            return 0;
    }
    // The switch has already emptied the buffer into the target, so these bytes follow in order
    // without passing through it.
    return m_target->Write(bytes, n);
}

// ---- GSTagWriter ------------------------------------------------------------------------------

GSTagWriter::GSTagWriter(GSFile* file) : m_file(file), m_fieldWorker(this) {}

GSTagWriter::~GSTagWriter()
{
    // The stream still points at m_fieldWorker, a member about to be destroyed; Flush puts the
    // former worker back first.
    if (m_fieldWorker.IsFieldOpen())
        // A field left open by an early exit: its failure has been reported by what left early.
        (void)m_fieldWorker.Flush();
}

GSStatus GSTagWriter::WriteHeader(std::uint16_t version, bool longForm)
{
    // Version 0x0102 is major 1, minor 2: the compact byte is 0x12, the classic short form 0x0102
    // and the classic long form 0x00010002. The minor limit of 15 comes from the compact half byte
    // but applies to every encoding.
    int major = version >> 8;
    int minor = version & 0xFF;
    if (major < 1 || minor > 15)
        return 1;
    if (m_file->IsCompactArchive()) {
        if (major > 15)
            return 1;
        if (m_file->WriteChar((major << 4) | minor) != 0)
            return 1;
        // The field worker behaves as the stream's own worker would.
        if (GSFileWorker* worker = m_file->GetWorker())
            m_fieldWorker.Prepare(worker->GetModeText(), m_file->GetSafetyMode());
        return 0;
    }
    if (longForm)
        return m_file->WriteULong(static_cast<std::uint32_t>(major) << 16 |
                                  static_cast<std::uint32_t>(minor));
    return m_file->WriteUShort(version);
}

GSStatus GSTagWriter::BeginObject(std::uint16_t version)
{
    return WriteHeader(version, false);
}

GSStatus GSTagWriter::BeginObjectLong(std::uint16_t version)
{
    return WriteHeader(version, true);
}

GSStatus GSTagWriter::BeginTag(std::int32_t tag)
{
    assert(!m_fieldWorker.IsFieldOpen());
    if (tag < 0)
        return 1;
    if (m_file->IsCompactArchive()) {
        if (tag >= kCompactEndMark)
            return 1;
        m_tag = tag;
        return m_fieldWorker.BeginField(m_file);
    }
    assert(m_pendingCount < kMaxPendingLengths);
    if (m_file->WriteLong(tag) != 0)
        return 1;
    std::int64_t position = m_file->Tell();
    if (position < 0)
        return 1;
    // The slot is filled but not counted; EndTag advances the count once the length is known. A
    // classic field must therefore be closed before the same writer opens the next one.
    m_pendingPositions[m_pendingCount] = position;
    return m_file->WriteLong(0);
}

GSStatus GSTagWriter::EndTag()
{
    if (m_fieldWorker.IsFieldOpen() || m_file->IsCompactArchive()) {
        // Without an open field Flush answers 1, so a stray EndTag in a compact archive fails
        // here.
        if (m_fieldWorker.Flush() != 0)
            return 1;
        if (m_longFieldStart > 0) {
            std::int64_t end = m_file->Tell();
            // The 64-bit length sits in the eight bytes before the data. With a start of 109 and
            // an end of 409, the seek goes to 101 and the value written is 300.
            if (end < m_longFieldStart || m_file->Seek(m_longFieldStart - 8, 0) != 0)
                return 1;
            GSStatus result = m_file->WriteLongLong(end - m_longFieldStart);
            // The stream returns to the end even when the patch failed, so later writes do not
            // land inside the field.
            if (m_file->Seek(end, 0) != 0)
                result = 1;
            return result;
        }
        return 0;
    }
    std::int64_t position = m_file->Tell();
    // The stored position is that of the length placeholder, whose own 4 bytes do not count. With
    // the placeholder at 24 and the stream at 38, the length is 10.
    std::int64_t length = position - m_pendingPositions[m_pendingCount] - 4;
    // The length field holds 31 bits for readers that take it as signed.
    if (position < 0 || length < 0 || length > kClassicFieldLimit)
        return 1;
    m_pendingLengths[m_pendingCount] = length;
    // Emptying the batch as soon as it is full leaves a free slot for the next BeginTag.
    if (++m_pendingCount == kMaxPendingLengths)
        return PatchLengths();
    return 0;
}

GSStatus GSTagWriter::PatchLengths()
{
    if (m_pendingCount == 0)
        return 0;
    std::int64_t position = m_file->Tell();
    GSStatus result = position < 0 ? 1 : 0;
    // The first failure ends the loop, yet the batch is dropped and the position restored all the
    // same; lengths not reached keep their 0 placeholder.
    for (std::int32_t i = 0; i < m_pendingCount && result == 0; ++i) {
        result = m_file->Seek(m_pendingPositions[i], 0);
        if (result == 0)
            result = m_file->WriteULong(static_cast<std::uint32_t>(m_pendingLengths[i]));
    }
    m_pendingCount = 0;
    if (position >= 0 && m_file->Seek(position, 0) != 0)
        result = 1;
    return result;
}

GSStatus GSTagWriter::EndObject()
{
    // No lengths are pending here, since each compact field was completed by its own EndTag.
    if (m_file->IsCompactArchive())
        return m_file->WriteChar(kCompactEndMark);
    if (PatchLengths() != 0)
        return 1;
    return m_file->WriteULong(kClassicEndMark);
}
