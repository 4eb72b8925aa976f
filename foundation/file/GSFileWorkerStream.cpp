// The disk back end: a C library stream on a file, with the safe-save protocol. A write that
// empties or creates a file (a plain file that exists, or a new one) goes to a new temporary file
// in the same folder, which takes the target's place in one step when it is closed; the previous
// version is dropped or kept as a backup. So a save that fails half-way never leaves a partial
// file under the document's name, not even on its first save.
//
// The temporary file of doc.qmd is ".doc.qmd.<10 random characters>.qmtmp": hidden, and
// recognisable as doc.qmd's. It stays locked (flock) while it is written, so that a save that
// was killed half-way leaves a file that the next save of the same document can tell from one
// that another program is still writing, and removes. It reaches the disk (fsync) before it takes
// the target's name, and the folder after, so that a power loss leaves the old version or the new
// one, never an empty file under the document's name.

#include "foundation/file/GSFileWorker.h"

#include "platform/file/FileSystem.h"

#include <cerrno>
#include <cstdio>
#include <string>

namespace {

constexpr const char* kTemporarySuffix = ".qmtmp";

// The part of a temporary file's name before its random characters: "." + the document's file
// name + ".", the name cut (at a character boundary) so that the whole name stays within the
// 255 bytes a file name may have.
std::string TemporaryPrefix(const std::string& documentName)
{
    constexpr std::size_t kLongestName = 255 - 2 - 10 - 6;
    std::string name = documentName;
    if (name.size() > kLongestName) {
        std::size_t cut = kLongestName;
        while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80)
            --cut;
        name.resize(cut);
    }
    return "." + name + ".";
}

} // namespace

GSFileWorkerStream::GSFileWorkerStream(std::FILE* stream) : m_stream(stream)
{
    m_open = stream ? 1 : 0;
}

GSFileWorkerStream::GSFileWorkerStream(std::FILE* stream, const GSFileSpec& createdFile) : m_stream(stream)
{
    m_open = stream ? 1 : 0;
    m_spec = createdFile;
    m_actualSpec = createdFile;
    m_madeFile = stream != nullptr;
}

GSFileWorkerStream::~GSFileWorkerStream()
{
    // A stream still open here was not closed by its user: what it wrote is dropped.
    if (m_stream)
        (void)CloseRaw(true);
}

const GSFileSpec& GSFileWorkerStream::GetActualFileSpec() const
{
    return m_actualSpec.IsSet() ? m_actualSpec : m_spec;
}

GSStatus GSFileWorkerStream::OpenRaw()
{
    if (!m_spec.IsSet())
        return m_stream ? 0 : 1;
    if (m_stream)
        return 1;
    std::string target = std::string(m_spec.Path().ByteView());
    platform::FileStatus status;
    bool exists = platform::GetFileStatus(target, status) == 0;
    if ((m_modeBits & kModeWrite) && exists && status.readOnly) {
        m_lastError = EACCES;
        m_spec.ReportError(GSString(kMessageReadOnlyTarget), GSString());
        return 1;
    }
    m_actualSpec = m_spec;
    m_replaceTarget = m_spec;
    // Nothing of that name, not even a dangling link (whose target an open in place would make).
    const bool fresh = !exists && !platform::NameExists(target);
    m_targetIsNew = false;
    int error = 0;
    if ((m_modeBits & kModeCreate) && (m_safetyMode & kSafetyTemporaryFile) &&
        ((exists && status.isRegular) || fresh)) {
        // The file a link names is the one that gets replaced; the link stays a link.
        std::string finalPath;
        if (status.isSymbolicLink && platform::FinalPath(target, finalPath) == 0)
            m_replaceTarget = GSFileSpec(GSString::FromUtf8(finalPath));
        // A new temporary file beside the target, with the target's permissions; the ones of
        // the same document that earlier saves left behind go first.
        std::string folder = std::string(m_replaceTarget.GetParentFolder().Path().ByteView());
        std::string prefix = TemporaryPrefix(std::string(m_replaceTarget.GetFileName(true).ByteView()));
        platform::RemoveStaleUniqueFiles(folder, prefix, kTemporarySuffix);
        std::string temporary;
        int descriptor = -1;
        error = platform::CreateUniqueLockedFile(folder, prefix, kTemporarySuffix, temporary, descriptor);
        if (error == 0) {
            m_stream = platform::StreamFromDescriptor(descriptor, m_modeText, error);
            if (m_stream) {
                // Best effort: file systems without permission bits refuse this. A new file
                // keeps the permissions a new file gets.
                if (exists)
                    (void)platform::SetStreamPermissions(m_stream, status.permissions);
                m_targetIsNew = fresh;
                m_actualSpec = GSFileSpec(GSString::FromUtf8(temporary));
                m_madeFile = true;
            } else {
                (void)platform::RemoveFile(temporary); // best effort next to the failure answered
            }
        }
    } else {
        m_stream = platform::OpenFileStream(target, m_modeText, error);
        // Only a file this open made, or a plain file it emptied, may be deleted when the write
        // fails or is discarded; an appended or updated file keeps what it had, and a device or
        // pipe is never deleted.
        m_madeFile = m_stream && (m_modeBits & kModeWrite) &&
                     (!exists || ((m_modeBits & kModeCreate) && status.isRegular));
    }
    if (!m_stream) {
        m_lastError = error;
        m_actualSpec = GSFileSpec();
        return 1;
    }
    m_lastError = 0;
    return 0;
}

GSStatus GSFileWorkerStream::CloseRaw(bool discard)
{
    if (!m_stream)
        return 0;
    bool same = m_actualSpec.IsSameFile(m_spec);
    bool failed = (m_modeBits & kModeWrite) && std::ferror(m_stream);
    // A temporary file that is to take the target's place is on the disk before it does.
    if (!same && !failed && !discard) {
        int error = std::fflush(m_stream) == 0 ? platform::SyncFile(fileno(m_stream)) : errno;
        if (error != 0) {
            failed = true;
            m_lastError = error;
        }
    }
    if (std::fclose(m_stream) != 0) {
        failed = true;
        m_lastError = errno;
    }
    m_stream = nullptr;
    GSStatus result = failed ? 1 : 0;

    if (!same && !failed) {
        if (discard) {
            // Best effort: a temporary file left behind never replaces the target.
            (void)platform::RemoveFile(std::string(m_actualSpec.Path().ByteView()));
            m_actualSpec = GSFileSpec();
            m_madeFile = false;
            return 0;
        }
        GSString errorText;
        bool keepOld = (m_safetyMode & kSafetyKeepBackup) != 0 && !m_targetIsNew;
        if (m_actualSpec.Replace(m_replaceTarget, !keepOld, &errorText) != 0) {
            result = 1;
        } else {
            // The temporary file is now the target; what its name holds is the previous version
            // (with a backup wanted) or nothing.
            m_madeFile = keepOld;
            if (keepOld)
                result = KeepBackup();
            // The new name (and the backup's) outlast a power loss. The save itself is complete
            // here: a folder that cannot be synced only leaves the rename less lasting.
            (void)platform::SyncFolder(std::string(m_replaceTarget.GetParentFolder().Path().ByteView()));
        }
    }

    // Best effort: the failure or the discard is what is answered.
    if ((result != 0 || (discard && (m_modeBits & kModeWrite))) && m_madeFile && m_actualSpec.IsSet())
        (void)m_actualSpec.Delete();
    m_actualSpec = GSFileSpec();
    m_madeFile = false;
    return result;
}

GSStatus GSFileWorkerStream::KeepBackup()
{
    // doc.qmd keeps its previous version as doc.qmdbak, else doc.qmdbak1 ... doc.qmdbak999.
    GSString base = m_replaceTarget.Path();
    if (base.AppendCString("bak") != 0)
        return 1;
    GSFileSpec previous = m_actualSpec;
    for (int counter = 0; counter < 1000; ++counter) {
        GSString candidatePath = base;
        if (counter > 0 && candidatePath.AppendInteger(counter) != 0)
            return 1;
        GSFileSpec candidate(candidatePath);
        if (platform::NameExists(std::string(candidate.Path().ByteView()))) {
            GSString errorText;
            if (candidate.Delete(&errorText) != 0) {
                candidate.ReportError(GSString(kMessageDeleteFailed), errorText);
                continue;
            }
        }
        GSString errorText;
        if (previous.Rename(candidate.GetFileName(true), &errorText) != 0) {
            previous.ReportError(GSString(kMessageBackupFailed), errorText);
            return 1;
        }
        m_madeFile = false;
        return 0;
    }
    // No backup name could be freed: the previous version goes.
    GSString errorText;
    if (previous.Delete(&errorText) != 0)
        previous.ReportError(GSString(kMessageDeleteFailed), errorText);
    m_madeFile = false;
    return 0;
}

std::int64_t GSFileWorkerStream::ReadRaw(void* buffer, std::int64_t n)
{
    if (!m_stream || n <= 0)
        return 0;
    // In pieces (see kReadPiece), stopping at a short piece.
    auto* bytes = static_cast<unsigned char*>(buffer);
    std::int64_t total = 0;
    while (total < n) {
        std::int64_t piece = n - total < kReadPiece ? n - total : kReadPiece;
        std::size_t got = std::fread(bytes + total, 1, static_cast<std::size_t>(piece), m_stream);
        total += static_cast<std::int64_t>(got);
        if (static_cast<std::int64_t>(got) < piece)
            break;
    }
    return total;
}

std::int64_t GSFileWorkerStream::WriteRaw(const void* bytes, std::int64_t n)
{
    if (!m_stream || n <= 0)
        return 0;
    return static_cast<std::int64_t>(std::fwrite(bytes, 1, static_cast<std::size_t>(n), m_stream));
}

GSStatus GSFileWorkerStream::SeekRaw(std::int64_t offset, int origin)
{
    if (!m_stream)
        return 1;
    std::clearerr(m_stream);
    int whence = origin == 0 ? SEEK_SET : origin == 1 ? SEEK_CUR : SEEK_END;
    return fseeko(m_stream, static_cast<off_t>(offset), whence) == 0 ? 0 : 1;
}

std::int64_t GSFileWorkerStream::TellRaw()
{
    if (!m_stream)
        return -1;
    return static_cast<std::int64_t>(ftello(m_stream));
}

GSStatus GSFileWorkerStream::FlushRaw()
{
    return m_stream && std::fflush(m_stream) == 0 ? 0 : 1;
}

bool GSFileWorkerStream::IsEOF()
{
    return !m_stream || std::feof(m_stream);
}

bool GSFileWorkerStream::HasError()
{
    return !m_stream || std::ferror(m_stream);
}

GSStatus GSFileWorkerStream::WriteChar(int character)
{
    if (!m_stream)
        return 1;
    // The C stream is binary: no line-end translation.
    return std::fputc(static_cast<unsigned char>(character), m_stream) == EOF ? 1 : 0;
}
