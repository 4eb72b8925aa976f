// URL downloads through libcurl.

#include "foundation/thread/GSURLDownload.h"

#include "foundation/archive/GSDictionaryValues.h"
#include "foundation/object/GSNotificationCenter.h"
#include "foundation/thread/GSThreadedClockInterface.h"
#include "platform/file/FileSystem.h"

#include <curl/curl.h>

#include <cerrno>
#include <cstdio>
#include <mutex>
#include <string>

// A client session: one libcurl handle, reused for the transfers of its owner.
class GSInternetSession
{
public:
    GSInternetSession()
    {
        // curl_global_init must run once before libcurl is used; call_once also makes a second
        // thread that creates a session meanwhile wait until it is done.
        static std::once_flag initialised;
        std::call_once(initialised, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
        m_handle = curl_easy_init();
    }
    ~GSInternetSession()
    {
        if (m_handle)
            curl_easy_cleanup(m_handle);
    }
    GSInternetSession(const GSInternetSession&) = delete;
    GSInternetSession& operator=(const GSInternetSession&) = delete;

    CURL* Handle() const { return m_handle; }

private:
    CURL* m_handle = nullptr;
};

namespace {

// Reads are at most this long, with a cancel check before each.
constexpr long kReadSize = 1024;
constexpr long kMaxRedirects = 10;
// A transfer that moves nothing for this long has failed (seconds).
constexpr long kStallLimit = 60;
// How often a waiting transfer looks at the cancel request (milliseconds).
constexpr int kCancelCheckInterval = 50;

// Error numbers that would read as the results 1 and 2 are given as their nearest neighbours.
[[nodiscard]] GSStatus FileErrorResult(int error)
{
    if (error == EPERM)
        return EACCES;
    if (error == ENOENT)
        return ENOTDIR;
    // A failure reported with error 0 becomes EIO, since 0 would read as kDownloadDone.
    return error == 0 ? EIO : static_cast<GSStatus>(error);
}

struct Transfer
{
    std::FILE* stream = nullptr;
    GSThreadedClockInterface* progress = nullptr;
    bool cancelled = false;
    bool writeFailed = false;

    // Latches the stop request in cancelled, so that DownloadToFile can tell a cancelled transfer
    // from a failed one after libcurl has returned.
    bool CancelRequested()
    {
        if (progress && progress->IsCancelled())
            cancelled = true;
        return cancelled;
    }
};

// libcurl calls this from within curl_multi_perform, on the downloading thread. A return value
// other than bytes makes it end the transfer with an error, so both stop cases return 0 and leave
// the reason in the Transfer's flags.
std::size_t WriteChunk(char* data, std::size_t size, std::size_t count, void* user)
{
    auto* transfer = static_cast<Transfer*>(user);
    std::size_t bytes = size * count;
    if (transfer->CancelRequested())
        return 0;
    // An empty chunk skips the write and returns 0, which equals bytes and counts as success.
    if (bytes > 0 && std::fwrite(data, 1, bytes, transfer->stream) != bytes) {
        transfer->writeFailed = true;
        return 0;
    }
    return bytes;
}

// Runs the transfer set up on the handle; cancelling is noticed within kCancelCheckInterval, also
// while nothing arrives.
CURLcode Perform(CURL* handle, Transfer& transfer)
{
    // The multi interface hands control back between steps, so the loop can look at the stop flag;
    // curl_easy_perform would block until the transfer ends.
    CURLM* multi = curl_multi_init();
    if (!multi)
        return CURLE_OUT_OF_MEMORY;
    CURLcode result = CURLE_OK;
    if (curl_multi_add_handle(multi, handle) != CURLM_OK) {
        curl_multi_cleanup(multi);
        return CURLE_OUT_OF_MEMORY;
    }
    int running = 1;
    bool done = false;
    while (running > 0) {
        if (transfer.CancelRequested())
            break;
        if (curl_multi_perform(multi, &running) != CURLM_OK) {
            result = CURLE_FAILED_INIT;
            break;
        }
        if (running == 0)
            break;
        if (curl_multi_poll(multi, nullptr, 0, kCancelCheckInterval, nullptr) != CURLM_OK) {
            result = CURLE_FAILED_INIT;
            break;
        }
    }
    int left = 0;
    // The transfer's own result arrives only as a message, and it is copied out here because
    // removing the handle below invalidates the message.
    while (CURLMsg* message = curl_multi_info_read(multi, &left)) {
        if (message->msg == CURLMSG_DONE && message->easy_handle == handle) {
            result = message->data.result;
            done = true;
        }
    }
    // Reached when the loop was left for a stop request: without a finished message, CURLE_OK must
    // not pass for success.
    if (!done && result == CURLE_OK)
        result = CURLE_ABORTED_BY_CALLBACK;
    curl_multi_remove_handle(multi, handle);
    curl_multi_cleanup(multi);
    return result;
}

} // namespace

// ---- the transfer ------------------------------------------------------------------------------------

GSStatus GSURLDownload::DownloadToFile(const GSString& url, const GSFileSpec& file,
                                       GSThreadedClockInterface* progress, GSInternetSession* session)
{
    std::string target = std::string(file.Path().ByteView());
    if (target.empty())
        return ENOTDIR;
    std::string folder = std::string(file.GetParentFolder().Path().ByteView());
    std::string temporary;
    int descriptor = -1;
    int error = platform::CreateUniqueFile(folder, ".tmp", ".download", temporary, descriptor);
    if (error != 0)
        return FileErrorResult(error);
    Transfer transfer;
    transfer.progress = progress;
    transfer.stream = platform::StreamFromDescriptor(descriptor, "wb", error);
    if (!transfer.stream) {
        (void)platform::RemoveFile(temporary); // best effort next to the failure reported
        return FileErrorResult(error);
    }

    GSInternetSession temporarySession;
    if (!session)
        session = &temporarySession;
    CURL* handle = session->Handle();
    // Keeps this value when the session has no handle or the URL is empty, so the code below
    // reports kDownloadFailed and removes the temporary file.
    CURLcode code = CURLE_FAILED_INIT;
    const char* address = url.CString();
    if (handle && address && *address) {
        // A reused session handle still carries options of its previous transfer.
        curl_easy_reset(handle);
        curl_slist* headers = nullptr;
        headers = curl_slist_append(headers, "Cache-Control: no-cache");
        headers = curl_slist_append(headers, "Pragma: no-cache");
        curl_easy_setopt(handle, CURLOPT_URL, address);
        curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(handle, CURLOPT_MAXREDIRS, kMaxRedirects);
        curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);
        // Without this, libcurl would treat a 404 as success and its error page would replace the
        // target.
        curl_easy_setopt(handle, CURLOPT_FAILONERROR, 1L);
        curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(handle, CURLOPT_BUFFERSIZE, kReadSize);
        curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers);
        curl_easy_setopt(handle, CURLOPT_USERAGENT, "Quillmere/" QUILLMERE_VERSION);
        // Together with the next option: a speed below 1 byte per second for 60 seconds ends the
        // transfer with a timeout.
        curl_easy_setopt(handle, CURLOPT_LOW_SPEED_LIMIT, 1L);
        curl_easy_setopt(handle, CURLOPT_LOW_SPEED_TIME, kStallLimit);
        curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &WriteChunk);
        curl_easy_setopt(handle, CURLOPT_WRITEDATA, &transfer);
        code = headers ? Perform(handle, transfer) : CURLE_OUT_OF_MEMORY;
        // The handle must not keep pointers to what goes away now.
        curl_easy_setopt(handle, CURLOPT_HTTPHEADER, nullptr);
        curl_easy_setopt(handle, CURLOPT_WRITEDATA, nullptr);
        curl_slist_free_all(headers);
    }

    // A stop also shows up as a libcurl error, so cancelled is tested first; otherwise it would be
    // reported as kDownloadFailed.
    GSStatus result = kDownloadDone;
    if (transfer.cancelled)
        result = kDownloadCancelled;
    else if (code != CURLE_OK || transfer.writeFailed)
        result = kDownloadFailed;
    // fclose writes out what is still buffered, so a full disk may show only here. It has to come
    // before the rename, or a short file could replace the target.
    if (std::fclose(transfer.stream) != 0 && result == kDownloadDone)
        result = kDownloadFailed;
    if (result == kDownloadDone) {
        error = platform::RenameReplacing(temporary, target);
        if (error != 0)
            result = FileErrorResult(error);
    }
    if (result != kDownloadDone)
        (void)platform::RemoveFile(temporary); // best effort next to the failure reported
    return result;
}

// ---- the asynchronous download --------------------------------------------------------------------

GSURLDownload::DownloadActionObject::DownloadActionObject(GSURLDownload* owner, const GSString& url,
                                                          const GSFileSpec& file)
    : m_owner(owner), m_url(url), m_file(file)
{
}

GSURLDownload::DownloadActionObject::~DownloadActionObject() = default;

// Runs on the private worker and reads the session through m_owner, so the owner has to outlive
// this call; its destructor stops the worker first. The result object is retained across the post
// and released afterwards.
void GSURLDownload::DownloadActionObject::Execute()
{
    GSThreadedClockInterface progress;
    progress.SetThreadAction(this);
    GSStatus result = DownloadToFile(m_url, m_file, &progress, m_owner->m_session);
    auto* code = new GSLongObject(result);
    code->Retain();
    GetDefaultNotificationCenter()->PostFromAnyThread(FinishedNotificationName(), m_owner,
                                                      static_cast<GSObject*>(code),
                                                      GSNotificationCenter::kHandOverUserInfo);
    code->Release();
}

const GSString& GSURLDownload::FinishedNotificationName()
{
    static const GSString name("GSURLDownloadDidFinish");
    return name;
}

GSURLDownload::GSURLDownload(const GSString& url) : m_url(url), m_session(new GSInternetSession()) {}

GSURLDownload::~GSURLDownload()
{
    // The worker may be using the session: it ends before the session goes.
    if (m_download && m_pool.GetWorkerCount() > 0 && m_pool.IsBusy())
        m_download->Cancel();
    m_pool.StopThreads();
    ReleaseObjectField(m_download);
    delete m_session;
}

GSStatus GSURLDownload::PrepareTarget()
{
    if (m_target.IsSet()) {
        m_fileWritten = m_target;
        return 0;
    }
    std::string path;
    int descriptor = -1;
    int error = platform::CreateUniqueFile(platform::TemporaryFolder(), "tmp", "", path, descriptor);
    if (error != 0)
        return FileErrorResult(error);
    // The file is left empty on disk to reserve its name. DownloadToFile writes to another
    // temporary file and renames that one over it.
    std::FILE* stream = platform::StreamFromDescriptor(descriptor, "wb", error);
    if (stream)
        std::fclose(stream);
    m_fileWritten = GSFileSpec(GSString(path.c_str()));
    return 0;
}

GSStatus GSURLDownload::DownloadNow()
{
    GSStatus prepared = PrepareTarget();
    if (prepared != 0)
        return prepared;
    // No action is bound to this interface, so the transfer cannot be stopped through it. The null
    // session gives the transfer a libcurl handle of its own, apart from m_session, which the
    // worker may be using at the same moment.
    GSThreadedClockInterface progress;
    return DownloadToFile(m_url, m_fileWritten, &progress, nullptr);
}

GSStatus GSURLDownload::StartDownload()
{
    // Stays set after the transfer has ended, as Execute does not clear it; a finished download
    // answers 1 here until CancelDownload releases it.
    if (m_download)
        return 1;
    GSStatus prepared = PrepareTarget();
    if (prepared != 0)
        return prepared;
    // A single worker runs the queued transfers one after another, so the session's one handle is
    // not in two transfers at a time.
    if (m_pool.GetWorkerCount() == 0)
        m_pool.StartThreads(1);
    auto* download = new DownloadActionObject(this, m_url, m_fileWritten);
    // This reference belongs to m_download; CancelDownload or the destructor gives it back.
    download->Retain();
    m_download = download;
    m_pool.EnqueueOnThread(0, download);
    return 0;
}

void GSURLDownload::CancelDownload()
{
    if (!m_download)
        return;
    if (m_pool.GetWorkerCount() > 0 && m_pool.IsBusy()) {
        m_download->Cancel();
        m_pool.WaitWorkerIdle(0);
    }
    ReleaseObjectField(m_download);
}

void GSURLDownload::WaitForDownload()
{
    // Without workers no transfer has been queued and there is nothing to wait for. The download
    // stays held afterwards.
    if (m_pool.GetWorkerCount() > 0)
        m_pool.WaitWorkerIdle(0);
}
