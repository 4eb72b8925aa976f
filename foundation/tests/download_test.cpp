/*
 * Drives GSURLDownload against a loopback HTTP server that runs on its own thread inside the test
 * process. The fixture gives each test a server, a folder, an application object and an observer
 * of the finished notification. DownloadNow returns its result directly, while StartDownload works
 * in the background and its result reaches the observer once RunDeferredActions is called. Tests
 * that interrupt a transfer use a handshake: the server sends part of a body and blocks, the test
 * waits for that point, acts, then releases the server.
 */
#include "foundation/thread/GSURLDownload.h"

#include "foundation/archive/GSDictionaryValues.h"
#include "foundation/object/GSNotificationCenter.h"
#include "foundation/tests/TestApplication.h"
#include "platform/tests/TestFolder.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

namespace {

// A small HTTP/1.1 server on 127.0.0.1, one connection at a time, answering a few fixed paths.
class LocalHttpServer
{
public:
    // The order matters: the listener is bound and listening and the port is known before the
    // server thread starts, so Serve and Url never see a half-made server.
    LocalHttpServer()
    {
        m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
        int yes = 1;
        ::setsockopt(m_listener, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // Port zero lets the system pick a free port, so runs side by side do not collide;
        // getsockname below reads back the one chosen.
        address.sin_port = 0;
        ::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(m_listener, 8);
        socklen_t length = sizeof address;
        ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length);
        m_port = ntohs(address.sin_port);
        m_thread = std::thread([this] { Serve(); });
    }
    // Sets m_stop before releasing a stalled handler, so that Serve finds the loop over when
    // Handle returns. The shutdown wakes a thread blocked in accept, and the join comes last
    // because the thread uses the members until it ends.
    ~LocalHttpServer()
    {
        m_stop = true;
        ReleaseStall();
        ::shutdown(m_listener, SHUT_RDWR);
        ::close(m_listener);
        m_thread.join();
    }

    std::string Url(const std::string& path) const
    {
        return "http://127.0.0.1:" + std::to_string(m_port) + path;
    }
    // The flag stays set, so a release that comes before the stall is not lost, and calling this
    // again, as the destructor does, is harmless.
    void ReleaseStall()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_released = true;
        }
        m_changed.notify_all();
    }
    // Returns at once if the stall was already reached, and false after ten seconds, so a transfer
    // that never starts fails the test instead of hanging it. True means the partial body was
    // handed to the socket, not that the client has read it.
    bool WaitForStall()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::seconds(10), [this] { return m_stalled; });
    }
    // Returns a copy made under the lock, because the server thread may replace the string on the
    // next request.
    std::string LastRequest()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_lastRequest;
    }

    // Makes 100000 bytes cycling through a to z, ending in 'd' since 99999 % 26 is 3. The changing
    // pattern lets a comparison show lost or reordered pieces, which a run of one letter would
    // hide.
    static std::string BigBody()
    {
        std::string body;
        for (int i = 0; i < 100000; ++i)
            body += static_cast<char>('a' + i % 26);
        return body;
    }

private:
    // Connections are handled in turn on this one thread, so a stalled request holds up later ones
    // until ReleaseStall. A failing accept ends the loop, which is how the destructor gets the
    // thread out of its wait.
    void Serve()
    {
        while (!m_stop) {
            int connection = ::accept(m_listener, nullptr, nullptr);
            if (connection < 0)
                return;
            Handle(connection);
            ::close(connection);
        }
    }

    static void Send(int connection, const std::string& bytes)
    {
        std::size_t sent = 0;
        while (sent < bytes.size()) {
            // One call may take only part of the bytes, hence the loop. MSG_NOSIGNAL turns a write
            // to a connection the client has closed into an error return; otherwise SIGPIPE could
            // end the whole test process.
            ssize_t n = ::send(connection, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (n <= 0)
                return;
            sent += static_cast<std::size_t>(n);
        }
    }

    // Text in extra must be whole header lines, each with its own line end, because the blank line
    // that closes the headers follows directly. For "hello world" the stated length is 11.
    static std::string Response(const std::string& status, const std::string& body,
                                const std::string& extra = "")
    {
        return "HTTP/1.1 " + status + "\r\nContent-Length: " + std::to_string(body.size()) +
               "\r\nConnection: close\r\n" + extra + "\r\n" + body;
    }

    void Handle(int connection)
    {
        std::string request;
        char buffer[1024];
        // The end of the headers may be split between two reads, so the search covers everything
        // received so far, not just the latest piece.
        while (request.find("\r\n\r\n") == std::string::npos) {
            ssize_t n = ::recv(connection, buffer, sizeof buffer, 0);
            if (n <= 0)
                return;
            request.append(buffer, static_cast<std::size_t>(n));
        }
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_lastRequest = request;
        }
        // Takes the text between the first two spaces: in "GET /hello HTTP/1.1" start is 4, the
        // next space is at 10, and the 6 characters between are "/hello".
        std::size_t start = request.find(' ') + 1;
        std::string path = request.substr(start, request.find(' ', start) - start);
        if (path == "/hello")
            Send(connection, Response("200 OK", "hello world"));
        else if (path == "/big")
            Send(connection, Response("200 OK", BigBody()));
        else if (path == "/redirect")
            Send(connection, Response("302 Found", "", "Location: /hello\r\n"));
        else if (path == "/loop")
            Send(connection, Response("302 Found", "", "Location: /loop\r\n"));
        else if (path == "/to-file")
            Send(connection, Response("302 Found", "", "Location: file:///etc/hostname\r\n"));
        else if (path == "/stall") {
            // Promises 1000000 bytes but sends 5000, so the client is left waiting for the rest
            // with the connection open.
            Send(connection, "HTTP/1.1 200 OK\r\nContent-Length: 1000000\r\nConnection: close\r\n\r\n" +
                                 std::string(5000, 'x'));
            std::unique_lock<std::mutex> lock(m_mutex);
            m_stalled = true;
            m_changed.notify_all();
            // Waiting gives up the mutex, which lets WaitForStall see m_stalled and ReleaseStall
            // set m_released. Both directions share one condition variable, so each waiter checks
            // its own flag.
            m_changed.wait(lock, [this] { return m_released; });
        } else
            Send(connection, Response("404 Not Found", "no such page"));
    }

    int m_listener = -1;
    int m_port = 0;
    // Atomic because Serve reads it without taking m_mutex; the two flags and the request text
    // below are guarded by that mutex.
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_stalled = false;
    bool m_released = false;
    std::string m_lastRequest;
};

// Keeps the latest notification and a running count. The fields have no lock: the tests read them
// on the thread that calls RunDeferredActions, where delivery is expected.
class FinishObserver : public GSNotificationDelegate
{
public:
    void HandleNotification(const GSString&, void* object, void* userInfo) override
    {
        sender = object;
        auto* code = static_cast<GSLongObject*>(static_cast<GSObject*>(userInfo));
        // A missing payload gives -1, the same as the starting value, so only count tells it from
        // no notification at all.
        result = code ? code->Value() : -1;
        ++count;
    }
    // Held for comparing addresses only; the download it names may already be destroyed when the
    // notification arrives.
    void* sender = nullptr;
    std::int32_t result = -1;
    int count = 0;
};

class DownloadTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Registered with no particular sender, since the downloads are created later, inside each
        // test.
        observer.Observe(GetDefaultNotificationCenter(), GSURLDownload::FinishedNotificationName(), nullptr);
    }
    void TearDown() override { observer.StopObservingAll(GetDefaultNotificationCenter()); }

    GSFileSpec Spec(const std::string& path) { return GSFileSpec(GSString(path.c_str())); }
    GSString Url(const std::string& path) { return GSString(server.Url(path).c_str()); }
    // Copies the path into a std::string, so it stays usable whatever happens to the file spec it
    // came from.
    std::string Written(const GSURLDownload& download) { return download.GetFileWritten().Path().CString(); }

    LocalHttpServer server;
    TestFolder folder;
    TestApplication application;
    FinishObserver observer;
};

} // namespace

TEST_F(DownloadTest, DownloadNowWithoutTargetWritesANewTemporaryFile)
{
    GSURLDownload download(Url("/hello"));
    EXPECT_EQ(download.DownloadNow(), GSURLDownload::kDownloadDone);
    // Stops the test here if no file was recorded, before an unset path is read and unlinked.
    ASSERT_TRUE(download.GetFileWritten().IsSet());
    std::string path = Written(download);
    EXPECT_EQ(TestFolder::ReadFile(path), "hello world");
    ::unlink(path.c_str());
    // Caches are bypassed.
    EXPECT_NE(server.LastRequest().find("Cache-Control: no-cache"), std::string::npos);
}

TEST_F(DownloadTest, ATargetIsReplacedOnlyByACompleteTransfer)
{
    std::string target = folder / "update.txt";
    TestFolder::WriteFile(target, "old");
    struct Case
    {
        const char* path;
        GSStatus result;
        std::string content;
    };
    // The rows share one target and run in order. The failing ones come first, while it still
    // holds "old"; a failing row placed after "/redirect" would have to expect "hello world"
    // instead.
    const Case cases[] = {
        {"/missing", GSURLDownload::kDownloadFailed, "old"}, // HTTP errors are failures
        {"/loop", GSURLDownload::kDownloadFailed, "old"},    // redirects are bounded
        {"/to-file", GSURLDownload::kDownloadFailed, "old"}, // only http and https, also by redirect
        {"/redirect", GSURLDownload::kDownloadDone, "hello world"},
        {"/big", GSURLDownload::kDownloadDone, LocalHttpServer::BigBody()},
    };
    for (const Case& c : cases) {
        GSURLDownload download(Url(c.path));
        download.SetTarget(Spec(target));
        EXPECT_EQ(download.DownloadNow(), c.result) << c.path;
        EXPECT_EQ(TestFolder::ReadFile(target), c.content) << c.path;
        // No partial file is left beside it.
        EXPECT_EQ(folder.Listing(), "update.txt ") << c.path;
    }
}

TEST_F(DownloadTest, OtherSchemesAndUnreachableServersFail)
{
    std::string target = folder / "out.bin";
    for (const char* url :
         {"file:///etc/hostname", "ftp://127.0.0.1/x", "http://127.0.0.1:1/", "", "no url"}) {
        // The braces are needed: with parentheses this line would declare a function taking a
        // GSString named url.
        GSURLDownload download{GSString(url)};
        download.SetTarget(Spec(target));
        EXPECT_EQ(download.DownloadNow(), GSURLDownload::kDownloadFailed) << url;
        EXPECT_FALSE(TestFolder::Exists(target)) << url;
    }
    // Without a target the new temporary file stays, empty.
    GSURLDownload download{GSString("http://127.0.0.1:1/")};
    EXPECT_EQ(download.DownloadNow(), GSURLDownload::kDownloadFailed);
    std::string path = Written(download);
    EXPECT_TRUE(TestFolder::Exists(path));
    EXPECT_EQ(TestFolder::ReadFile(path), "");
    ::unlink(path.c_str());
}

TEST_F(DownloadTest, AFileThatCannotBeCreatedGivesItsErrorNumber)
{
    GSURLDownload download(Url("/hello"));
    // Neither parent folder exists, so the output file cannot be created.
    download.SetTarget(Spec(folder / "missing/folder/out.txt"));
    GSStatus result = download.DownloadNow();
    // ENOENT would read as "cancelled": it is answered as ENOTDIR.
    EXPECT_EQ(result, ENOTDIR);
}

TEST_F(DownloadTest, AnAsynchronousDownloadReportsItsEndOnTheMainThread)
{
    std::string target = folder / "async.txt";
    GSURLDownload download(Url("/hello"));
    download.SetTarget(Spec(target));
    EXPECT_EQ(download.StartDownload(), 0);
    EXPECT_TRUE(download.IsDownloadHeld());
    // One asynchronous download per object until it is released.
    EXPECT_EQ(download.StartDownload(), 1);
    download.WaitForDownload();
    // Waiting ends the transfer but delivers nothing; the notification stays queued until the
    // deferred actions run.
    EXPECT_EQ(observer.count, 0);
    application.RunDeferredActions();
    EXPECT_EQ(observer.count, 1);
    EXPECT_EQ(observer.sender, &download);
    EXPECT_EQ(observer.result, GSURLDownload::kDownloadDone);
    EXPECT_EQ(TestFolder::ReadFile(target), "hello world");
    EXPECT_TRUE(download.IsDownloadHeld());
    // On a finished download this just releases it for another start. It adds no notification of
    // its own, as the final count of 2 shows.
    download.CancelDownload();
    EXPECT_FALSE(download.IsDownloadHeld());
    EXPECT_EQ(download.StartDownload(), 0);
    download.WaitForDownload();
    application.RunDeferredActions();
    EXPECT_EQ(observer.count, 2);
}

TEST_F(DownloadTest, CancellingAStalledTransferEndsItAndKeepsTheTarget)
{
    std::string target = folder / "stalled.bin";
    TestFolder::WriteFile(target, "old");
    GSURLDownload download(Url("/stall"));
    download.SetTarget(Spec(target));
    ASSERT_EQ(download.StartDownload(), 0);
    // Makes sure the cancel hits a transfer that is under way with part of its body sent, not one
    // that has yet to connect.
    ASSERT_TRUE(server.WaitForStall());
    download.CancelDownload(); // returns although the server sends nothing more
    application.RunDeferredActions();
    EXPECT_EQ(observer.result, GSURLDownload::kDownloadCancelled);
    EXPECT_EQ(TestFolder::ReadFile(target), "old");
    // Listing puts a space after each name, so this exact match also proves that no partial file
    // remains.
    EXPECT_EQ(folder.Listing(), "stalled.bin ");
    server.ReleaseStall();
}

// The inner scope runs the destructor while the server is still blocked. The release comes only
// afterwards, so the destructor has to end the transfer without any help from the server.
TEST_F(DownloadTest, DestroyingADownloadDuringATransferEndsItFirst)
{
    {
        GSURLDownload download(Url("/stall"));
        download.SetTarget(Spec(folder / "gone.bin"));
        ASSERT_EQ(download.StartDownload(), 0);
        ASSERT_TRUE(server.WaitForStall());
    }
    server.ReleaseStall();
    EXPECT_EQ(folder.Listing(), "");
    // The late notification names a download that is gone; it is delivered all the same.
    application.RunDeferredActions();
    EXPECT_EQ(observer.result, GSURLDownload::kDownloadCancelled);
}
