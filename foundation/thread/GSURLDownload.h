#pragma once
// Downloads one URL into a file, either on the calling thread (DownloadNow) or on a private
// worker thread (StartDownload), which reports the end with the notification
// "GSURLDownloadDidFinish" (sender: the download; user info: a GSLongObject holding the result).
//
// Only http and https are fetched, redirects are followed a bounded number of times, TLS
// certificates are verified, caches are bypassed and HTTP error statuses count as failures. The
// data goes to a new file beside the target, which replaces the target only when the whole
// transfer succeeded; a failed or cancelled transfer leaves the target as it was. Cancelling works
// also while the server sends nothing.
//
// Results: 0 done, 1 failed, 2 cancelled, any other value the error number of creating or
// placing the file (EPERM and ENOENT, which would read as 1 and 2, are answered as EACCES and
// ENOTDIR).

#include "foundation/file/GSFileSpec.h"
#include "foundation/object/GSObject.h"
#include "foundation/string/GSString.h"
#include "foundation/thread/GSGenericThreadActionObject.h"
#include "foundation/thread/GSThreadActionObject.h"

class GSInternetSession;
class GSThreadedClockInterface;

class GSURLDownload
{
public:
    enum : GSStatus { kDownloadDone = 0, kDownloadFailed = 1, kDownloadCancelled = 2 };

    // The transfer of one asynchronous download, on the private worker.
    class DownloadActionObject : public GSThreadActionObject
    {
    public:
        DownloadActionObject(GSURLDownload* owner, const GSString& url, const GSFileSpec& file);
        ~DownloadActionObject() override;
        // Downloads with a progress interface bound to this action (so that Cancel ends the
        // transfer), then posts "GSURLDownloadDidFinish".
        void Execute() override;

    private:
        GSURLDownload* m_owner;
        GSString m_url;
        GSFileSpec m_file;
    };

    // The name of the notification of an asynchronous download's end.
    static const GSString& FinishedNotificationName();

    explicit GSURLDownload(const GSString& url);
    // Cancels a running download and waits for it, stops the worker, then closes the session.
    ~GSURLDownload();
    GSURLDownload(const GSURLDownload&) = delete;
    GSURLDownload& operator=(const GSURLDownload&) = delete;

    const GSString& GetURL() const { return m_url; }
    // The file to write; empty (the default) means a new temporary file.
    void SetTarget(const GSFileSpec& target) { m_target = target; }
    const GSFileSpec& GetTarget() const { return m_target; }
    // The file actually written (set by PrepareTarget).
    const GSFileSpec& GetFileWritten() const { return m_fileWritten; }

    // The target becomes the file to write; for an empty target a new, empty temporary file is
    // made. 0, or the error number when no temporary file could be made.
    [[nodiscard]] GSStatus PrepareTarget();
    // PrepareTarget, then the transfer on the calling thread; the result.
    [[nodiscard]] GSStatus DownloadNow();
    // 1 while a download is held; else PrepareTarget (its error number when it fails), then
    // queues the transfer on the private worker (started when needed); 0.
    [[nodiscard]] GSStatus StartDownload();
    // When a download is held: cancels it and waits for it when it still runs, then releases it.
    void CancelDownload();
    // Waits until the private worker is idle.
    void WaitForDownload();
    bool IsDownloadHeld() const { return m_download != nullptr; }

    // The transfer: the URL into the file. The progress interface's bound action cancels it
    // (null: not cancellable); without a session a temporary one is used.
    [[nodiscard]] static GSStatus DownloadToFile(const GSString& url, const GSFileSpec& file,
                                                 GSThreadedClockInterface* progress,
                                                 GSInternetSession* session);

private:
    GSString m_url;
    GSFileSpec m_target;
    GSFileSpec m_fileWritten;
    GSGenericThreadActionObject m_pool;
    DownloadActionObject* m_download = nullptr;
    GSInternetSession* m_session = nullptr;
};
