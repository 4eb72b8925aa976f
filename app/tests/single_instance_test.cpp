// The single-instance rule: a second start hands its command line to the first, which runs it on
// its main thread; a socket left by a crashed instance is replaced; a foreign file is left alone.

#include "app/application/GSApplication.h"
#include "platform/instance/SingleInstance.h"
#include "platform/tests/TestFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// Each test gets a runtime folder of its own.
class SingleInstanceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const char* old = std::getenv("XDG_RUNTIME_DIR");
        m_saved = old ? old : "";
        m_hadOld = old != nullptr;
        setenv("XDG_RUNTIME_DIR", folder.Path().c_str(), 1);
    }
    void TearDown() override
    {
        if (m_hadOld)
            setenv("XDG_RUNTIME_DIR", m_saved.c_str(), 1);
        else
            unsetenv("XDG_RUNTIME_DIR");
    }

    // In the system's temporary folder: the socket's path must fit a socket address, however deep
    // the build folder lies.
    TestFolder folder{TestFolder::SystemTemporaryFolder()};

private:
    std::string m_saved;
    bool m_hadOld = false;
};

std::vector<std::string> Texts(const std::vector<GSString>& arguments)
{
    std::vector<std::string> out;
    for (const GSString& argument : arguments)
        out.push_back(argument.CString() ? argument.CString() : "");
    return out;
}

} // namespace

TEST_F(SingleInstanceTest, ASecondStartHandsItsCommandLineToTheFirst)
{
    GSApplication first;
    ASSERT_TRUE(first.ClaimSingleInstance("", 2000));
    EXPECT_TRUE(TestFolder::Exists(platform::InstanceSocketPath(GSApplication::SingleInstanceName())));

    // The second start runs in another process in life; here another thread stands in for it.
    bool secondGoesOn = true;
    std::thread second([&] {
        secondGoesOn = !platform::HandOverToRunningInstance(
            GSApplication::SingleInstanceName(), u"\"/home/me/My Pictures/a b.qmd\" -browse \u00e9t\u00e9", 1,
            2000);
    });
    second.join();
    EXPECT_FALSE(secondGoesOn);
    // The line waits for the first instance's main thread.
    for (int i = 0; i < 200 && first.CountDeferredActions() == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    first.RunDeferredActions();
    ASSERT_EQ(first.ForwardedArguments().size(), 1u);
    EXPECT_EQ(Texts(first.ForwardedArguments()[0]),
              (std::vector<std::string>{"/home/me/My Pictures/a b.qmd", "-browse", "\xc3\xa9t\xc3\xa9"}));
}

TEST_F(SingleInstanceTest, AStaleSocketIsReplacedAndAForeignFileIsLeftAlone)
{
    const std::string path = platform::InstanceSocketPath(GSApplication::SingleInstanceName());
    // What a crashed instance leaves: a bound socket nobody listens on.
    int orphan = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
    ASSERT_EQ(::bind(orphan, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ::close(orphan);
    // Nothing answers there: a hand-over fails at once and the start goes on on its own.
    EXPECT_FALSE(platform::HandOverToRunningInstance(GSApplication::SingleInstanceName(), u"x", 1, 2000));
    {
        GSApplication first;
        EXPECT_TRUE(first.ClaimSingleInstance("", 2000));
        EXPECT_FALSE(first.ForwardAttempted());
        // A damaged record (a text length of 4 GiB) is refused without harm ...
        int damaged = ::socket(AF_UNIX, SOCK_STREAM, 0);
        ASSERT_EQ(::connect(damaged, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        const unsigned char record[12] = {1, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF};
        ASSERT_EQ(::write(damaged, record, sizeof record), 12);
        char answer = 0;
        EXPECT_EQ(::read(damaged, &answer, 1), 0); // closed without an answer
        ::close(damaged);
        // ... and the next hand-over still arrives (the listener queues it once its answer is out).
        EXPECT_TRUE(platform::HandOverToRunningInstance(GSApplication::SingleInstanceName(), u"x", 1, 2000));
        for (int i = 0; i < 200 && first.CountDeferredActions() == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        EXPECT_EQ(first.CountDeferredActions(), 1);
    }
    // The instance took its socket along.
    EXPECT_FALSE(TestFolder::Exists(path));

    TestFolder::WriteFile(path, "not a socket");
    std::unique_ptr<platform::InstanceListener> listener;
    std::string error;
    EXPECT_EQ(
        platform::InstanceListener::ClaimInstance(GSApplication::SingleInstanceName(), listener, &error),
        platform::InstanceListener::Claim::Failed);
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(TestFolder::ReadFile(path), "not a socket");
}

// Without a runtime folder the socket lives in a folder of /tmp that only this user may enter;
// a folder there that others can enter, or a link in its place, is refused rather than used.
TEST_F(SingleInstanceTest, WithoutARuntimeFolderTheSocketFolderIsPrivate)
{
    unsetenv("XDG_RUNTIME_DIR");
    const std::string name = "quillmere-test-" + std::to_string(::getpid());
    const std::string socketPath = platform::InstanceSocketPath(name);
    const std::string privateFolder = socketPath.substr(0, socketPath.rfind('/'));
    ASSERT_EQ(privateFolder.rfind("/tmp/", 0), 0u);
    {
        std::unique_ptr<platform::InstanceListener> listener;
        std::string error;
        ASSERT_EQ(platform::InstanceListener::ClaimInstance(name, listener, &error),
                  platform::InstanceListener::Claim::First)
            << error;
        struct stat info;
        ASSERT_EQ(::lstat(privateFolder.c_str(), &info), 0);
        EXPECT_TRUE(S_ISDIR(info.st_mode));
        EXPECT_EQ(info.st_mode & 0777, 0700u);
        ASSERT_TRUE(listener->Start([](const std::u16string&, std::uint64_t) {}));
        // A start of the same user is answered and hands over.
        EXPECT_TRUE(platform::HandOverToRunningInstance(name, u"x", 1, 2000));
    }
    struct Case
    {
        const char* what;
        bool link;
        mode_t mode;
    };
    for (const Case& c : {Case{"open to others", false, 0755}, Case{"a link", true, 0700}}) {
        ASSERT_EQ(::rmdir(privateFolder.c_str()), 0) << c.what;
        if (c.link) {
            ASSERT_EQ(::symlink(folder.Path().c_str(), privateFolder.c_str()), 0);
        } else {
            ASSERT_EQ(::mkdir(privateFolder.c_str(), c.mode), 0);
            ASSERT_EQ(::chmod(privateFolder.c_str(), c.mode), 0);
        }
        std::unique_ptr<platform::InstanceListener> listener;
        std::string error;
        EXPECT_EQ(platform::InstanceListener::ClaimInstance(name, listener, &error),
                  platform::InstanceListener::Claim::Failed)
            << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
        EXPECT_FALSE(TestFolder::Exists(folder.Path() + "/" + name + ".socket")) << c.what;
        if (c.link) {
            ASSERT_EQ(::unlink(privateFolder.c_str()), 0);
            ASSERT_EQ(::mkdir(privateFolder.c_str(), 0700), 0);
        }
    }
    EXPECT_EQ(::rmdir(privateFolder.c_str()), 0);
}

// Clients that connect and say nothing hold up no hand-over: a real one is answered at once and
// its line runs once. A client that sends its line but is gone before the answer (it gave up and
// starts on its own) does not have its line run as well.
TEST_F(SingleInstanceTest, SilentClientsHoldUpNoHandOverAndAnUnansweredLineIsNotRun)
{
    GSApplication first;
    ASSERT_TRUE(first.ClaimSingleInstance("", 2000));
    const std::string path = platform::InstanceSocketPath(GSApplication::SingleInstanceName());
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
    auto connectTo = [&] {
        int descriptor = ::socket(AF_UNIX, SOCK_STREAM, 0);
        EXPECT_EQ(::connect(descriptor, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        return descriptor;
    };

    // More silent clients than the socket's queue holds.
    std::vector<int> silent;
    for (int i = 0; i < 10; ++i)
        silent.push_back(connectTo());
    // One that sends a whole line and leaves without waiting for the answer.
    int leaving = connectTo();
    const unsigned char record[] = {1, 0, 0, 0, 0, 0, 0, 0, 4, 0, 0, 0, 'y', 0, 0, 0};
    ASSERT_EQ(::write(leaving, record, sizeof record), ssize_t(sizeof record));
    ::close(leaving);

    // Well within the time a silent client is given.
    EXPECT_TRUE(platform::HandOverToRunningInstance(GSApplication::SingleInstanceName(), u"x", 1, 1000));
    for (int i = 0; i < 200 && first.CountDeferredActions() == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // The silent clients are dropped after their deadline; nothing else arrives meanwhile.
    for (int descriptor : silent) {
        char answer = 0;
        EXPECT_EQ(::read(descriptor, &answer, 1), 0); // closed without an answer
        ::close(descriptor);
    }
    EXPECT_EQ(first.CountDeferredActions(), 1);
    first.RunDeferredActions();
    ASSERT_EQ(first.ForwardedArguments().size(), 1u);
    EXPECT_EQ(Texts(first.ForwardedArguments()[0]), (std::vector<std::string>{"x"}));
}
