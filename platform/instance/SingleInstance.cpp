// The single-instance socket and the hand-over of a command line.

#include "platform/instance/SingleInstance.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace platform {

namespace {

// The largest text a hand-over may carry; anything longer is refused as damaged.
constexpr std::uint32_t kLargestText = 1u << 20;
// The time a connection has to deliver its whole record; one that is slower is dropped. A
// hand-over writes its record at once, so only a client that is stuck or silent ever takes long.
constexpr std::chrono::milliseconds kRecordDeadline{2000};
// Connections served at the same time; more wait in the socket's queue until one ends.
constexpr std::size_t kMostConnections = 32;

bool MakeAddress(const std::string& path, sockaddr_un& address)
{
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return true;
}

// Waits until the descriptor is ready (events) or the deadline passes.
bool WaitFor(int descriptor, short events, std::chrono::steady_clock::time_point deadline)
{
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                                          std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return false;
        pollfd entry{descriptor, events, 0};
        int ready = ::poll(&entry, 1, int(std::min<std::int64_t>(left.count(), 1000)));
        if (ready > 0)
            return (entry.revents & (events | POLLHUP | POLLERR)) != 0;
        if (ready < 0 && errno != EINTR)
            return false;
    }
}

bool ReadAll(int descriptor, void* buffer, std::size_t size, std::chrono::steady_clock::time_point deadline)
{
    auto* bytes = static_cast<std::uint8_t*>(buffer);
    while (size > 0) {
        if (!WaitFor(descriptor, POLLIN, deadline))
            return false;
        ssize_t got = ::read(descriptor, bytes, size);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        bytes += got;
        size -= std::size_t(got);
    }
    return true;
}

bool WriteAll(int descriptor, const void* buffer, std::size_t size,
              std::chrono::steady_clock::time_point deadline)
{
    const auto* bytes = static_cast<const std::uint8_t*>(buffer);
    while (size > 0) {
        if (!WaitFor(descriptor, POLLOUT, deadline))
            return false;
        ssize_t put = ::send(descriptor, bytes, size, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (put < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK))
            continue;
        if (put <= 0)
            return false;
        bytes += put;
        size -= std::size_t(put);
    }
    return true;
}

void PutLittle(std::vector<std::uint8_t>& out, std::uint64_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(std::uint8_t(value >> (8 * i)));
}

std::uint64_t GetLittle(const std::uint8_t* in, int bytes)
{
    std::uint64_t value = 0;
    for (int i = 0; i < bytes; ++i)
        value |= std::uint64_t(in[i]) << (8 * i);
    return value;
}

// Connects to the socket: the descriptor, or -1 with errno set.
int Connect(const std::string& path)
{
    sockaddr_un address;
    if (!MakeAddress(path, address)) {
        errno = ENAMETOOLONG;
        return -1;
    }
    int descriptor = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (descriptor < 0)
        return -1;
    if (::connect(descriptor, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        int saved = errno;
        ::close(descriptor);
        errno = saved;
        return -1;
    }
    return descriptor;
}

// True when the process at the other end of a connected socket runs as this user: instances
// of other users are neither handed our command line nor allowed to hand us theirs.
bool PeerIsThisUser(int descriptor)
{
    ucred peer{};
    socklen_t length = sizeof peer;
    return ::getsockopt(descriptor, SOL_SOCKET, SO_PEERCRED, &peer, &length) == 0 && length == sizeof peer &&
           peer.uid == ::getuid();
}

// The private folder that holds the socket when there is no runtime folder: made for this user
// alone (0700). An existing one is used only when it is a real folder of this user that nobody
// else can enter; anything else there (a link, another user's folder) is refused.
bool PrivateSocketFolder(const std::string& folder, std::string* why)
{
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        *why = "cannot make " + folder + ": " + std::strerror(errno);
        return false;
    }
    struct stat info;
    if (::lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::getuid() ||
        (info.st_mode & 077) != 0) {
        *why = folder + " is not a private folder of this user";
        return false;
    }
    return true;
}

std::string FallbackFolder(const std::string& name)
{
    return "/tmp/" + name + "-" + std::to_string(::getuid());
}

} // namespace

struct InstanceListener::Impl
{
    int socket = -1;
    int stopPipe[2] = {-1, -1};
    dev_t device = 0;
    ino_t inode = 0;
    std::thread thread;
    std::function<void(const std::u16string&, std::uint64_t)> received;

    // A connection being served: its record as far as it has come.
    struct Connection
    {
        int descriptor = -1;
        std::chrono::steady_clock::time_point deadline;
        std::vector<std::uint8_t> bytes;
        std::size_t wanted = 12; // the header first, then the header and the text
    };

    // Reads what a connection has sent; false when it is done (served, refused or gone).
    bool Advance(Connection& connection)
    {
        for (;;) {
            std::size_t have = connection.bytes.size();
            if (have == connection.wanted) {
                if (connection.wanted == 12) {
                    std::uint32_t size = std::uint32_t(GetLittle(connection.bytes.data() + 8, 4));
                    if (size < 2 || size > kLargestText || size % 2 != 0)
                        return false; // damaged: nothing is taken
                    connection.wanted = 12 + size;
                    continue;
                }
                Deliver(connection);
                return false;
            }
            connection.bytes.resize(connection.wanted);
            ssize_t got = ::recv(connection.descriptor, connection.bytes.data() + have,
                                 connection.wanted - have, MSG_DONTWAIT);
            connection.bytes.resize(have + std::size_t(got > 0 ? got : 0));
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
                return true; // more later
            if (got <= 0)
                return false; // closed before the record was whole, or failed
        }
    }

    // A whole record: it is answered first, and taken only when the answer reached the sender.
    // A sender that gave up has shut its end (or closed it), so the answer fails and the line is
    // not run; a sender that gets the answer ends, and the line runs here. Never both, never
    // neither.
    void Deliver(const Connection& connection)
    {
        const std::uint8_t* record = connection.bytes.data();
        std::uint64_t data = GetLittle(record, 8);
        std::uint32_t size = std::uint32_t(connection.bytes.size() - 12);
        // (size - 1) / 2 characters, the NUL left out.
        std::u16string text;
        text.reserve(size / 2);
        for (std::uint32_t i = 0; i < (size - 1) / 2; ++i)
            text += char16_t(GetLittle(record + 12 + 2 * i, 2));
        std::uint8_t answer = 1;
        ssize_t put;
        do {
            put = ::send(connection.descriptor, &answer, 1, MSG_NOSIGNAL | MSG_DONTWAIT);
        } while (put < 0 && errno == EINTR);
        if (put == 1 && received)
            received(text, data);
    }

    // Serves every connection at once, each with its own deadline, so that one that is slow or
    // silent holds up no other.
    void Run()
    {
        std::vector<Connection> connections;
        std::vector<pollfd> entries;
        for (;;) {
            auto now = std::chrono::steady_clock::now();
            // Connections past their deadline go.
            for (std::size_t i = 0; i < connections.size();) {
                if (connections[i].deadline <= now) {
                    ::close(connections[i].descriptor);
                    connections.erase(connections.begin() + std::ptrdiff_t(i));
                } else {
                    ++i;
                }
            }
            int timeout = -1;
            for (const Connection& connection : connections) {
                auto left = std::chrono::ceil<std::chrono::milliseconds>(connection.deadline - now).count();
                timeout = timeout < 0 ? int(left) : std::min(timeout, int(left));
            }
            entries.clear();
            entries.push_back({stopPipe[0], POLLIN, 0});
            // A full table takes no new connection until one ends; they wait in the queue.
            entries.push_back({connections.size() < kMostConnections ? socket : -1, POLLIN, 0});
            for (const Connection& connection : connections)
                entries.push_back({connection.descriptor, POLLIN, 0});
            int ready = ::poll(entries.data(), nfds_t(entries.size()), timeout);
            if (ready < 0 && errno == EINTR)
                continue;
            if (ready < 0 || (entries[0].revents & POLLIN))
                break;
            // The connections that have something to read (or have closed), in the order they came.
            std::vector<bool> done(connections.size(), false);
            for (std::size_t i = 0; i < connections.size(); ++i)
                if (entries[2 + i].revents != 0)
                    done[i] = !Advance(connections[i]);
            for (std::size_t i = connections.size(); i-- > 0;) {
                if (done[i]) {
                    ::close(connections[i].descriptor);
                    connections.erase(connections.begin() + std::ptrdiff_t(i));
                }
            }
            if (entries[1].revents & POLLIN) {
                int descriptor = ::accept4(socket, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
                if (descriptor >= 0) {
                    if (PeerIsThisUser(descriptor)) {
                        Connection connection;
                        connection.descriptor = descriptor;
                        connection.deadline = std::chrono::steady_clock::now() + kRecordDeadline;
                        connection.bytes.reserve(12);
                        connections.push_back(std::move(connection));
                    } else {
                        ::close(descriptor);
                    }
                }
            }
        }
        for (const Connection& connection : connections)
            ::close(connection.descriptor);
    }
};

std::string InstanceSocketPath(const std::string& name)
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && runtime[0] == '/')
        return std::string(runtime) + "/" + name + ".socket";
    return FallbackFolder(name) + "/" + name + ".socket";
}

InstanceListener::Claim InstanceListener::ClaimInstance(const std::string& name,
                                                        std::unique_ptr<InstanceListener>& out,
                                                        std::string* error)
{
    auto fail = [&](const std::string& why) {
        if (error)
            *error = why;
        return Claim::Failed;
    };
    const std::string path = InstanceSocketPath(name);
    sockaddr_un address;
    if (!MakeAddress(path, address))
        return fail("the socket path is too long: " + path);
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    std::string why;
    if (!(runtime && runtime[0] == '/') && !PrivateSocketFolder(FallbackFolder(name), &why))
        return fail(why);
    for (int attempt = 0; attempt < 2; ++attempt) {
        int descriptor = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (descriptor < 0)
            return fail(std::strerror(errno));
        if (::bind(descriptor, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
            ::listen(descriptor, 8) == 0) {
            std::unique_ptr<InstanceListener> listener(new InstanceListener());
            listener->m_path = path;
            listener->m_impl = std::make_unique<Impl>();
            listener->m_impl->socket = descriptor;
            struct stat info;
            if (::stat(path.c_str(), &info) == 0) {
                listener->m_impl->device = info.st_dev;
                listener->m_impl->inode = info.st_ino;
            }
            out = std::move(listener);
            return Claim::First;
        }
        int bindError = errno;
        ::close(descriptor);
        if (bindError != EADDRINUSE)
            return fail(std::string("cannot listen on ") + path + ": " + std::strerror(bindError));
        // Something is there: an instance that answers, or what a crashed one left.
        int probe = Connect(path);
        int connectError = errno;
        if (probe >= 0) {
            bool ours = PeerIsThisUser(probe);
            ::close(probe);
            if (!ours)
                return fail(path + " is answered by a process of another user");
            return Claim::Running;
        }
        struct stat info;
        if (::lstat(path.c_str(), &info) != 0 || !S_ISSOCK(info.st_mode))
            return fail(path + " is in the way and is not a socket");
        if (connectError != ECONNREFUSED && connectError != ENOENT && connectError != ECONNRESET)
            return fail(std::string("cannot reach ") + path + ": " + std::strerror(connectError));
        ::unlink(path.c_str()); // stale: its instance is gone
    }
    return fail("the socket " + path + " keeps coming back");
}

InstanceListener::~InstanceListener()
{
    if (!m_impl)
        return;
    if (m_impl->thread.joinable()) {
        char stop = 1;
        (void)!::write(m_impl->stopPipe[1], &stop, 1);
        m_impl->thread.join();
    }
    for (int descriptor : m_impl->stopPipe)
        if (descriptor >= 0)
            ::close(descriptor);
    if (m_impl->socket >= 0) {
        ::close(m_impl->socket);
        // Only the socket this listener made goes; a later instance's stays.
        struct stat info;
        if (::lstat(m_path.c_str(), &info) == 0 && info.st_dev == m_impl->device &&
            info.st_ino == m_impl->inode)
            ::unlink(m_path.c_str());
    }
}

bool InstanceListener::Start(std::function<void(const std::u16string&, std::uint64_t)> received)
{
    if (!m_impl || m_impl->thread.joinable())
        return false;
    if (::pipe2(m_impl->stopPipe, O_CLOEXEC) != 0)
        return false;
    m_impl->received = std::move(received);
    try {
        m_impl->thread = std::thread([impl = m_impl.get()] { impl->Run(); });
    } catch (const std::system_error&) {
        return false;
    }
    return true;
}

bool HandOverToRunningInstance(const std::string& name, const std::u16string& text, std::uint64_t data,
                               std::uint32_t timeout)
{
    const std::string path = InstanceSocketPath(name);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout);
    int descriptor = Connect(path);
    if (descriptor < 0)
        return false;
    if (!PeerIsThisUser(descriptor)) {
        ::close(descriptor);
        return false;
    }
    std::vector<std::uint8_t> record;
    PutLittle(record, data, 8);
    PutLittle(record, (std::uint64_t(text.size()) + 1) * 2, 4);
    for (char16_t unit : text)
        PutLittle(record, unit, 2);
    PutLittle(record, 0, 2);
    std::uint8_t answer = 0;
    if (text.size() >= kLargestText / 2 || !WriteAll(descriptor, record.data(), record.size(), deadline)) {
        ::close(descriptor);
        return false;
    }
    bool ok = ReadAll(descriptor, &answer, 1, deadline) && answer == 1;
    if (!ok) {
        // Giving up: once this end is shut for reading, an answer the instance has not sent yet
        // fails there (and its line is not run); one that came just before is still read here.
        ::shutdown(descriptor, SHUT_RD);
        ssize_t got;
        do {
            got = ::recv(descriptor, &answer, 1, MSG_DONTWAIT);
        } while (got < 0 && errno == EINTR);
        ok = got == 1 && answer == 1;
    }
    ::close(descriptor);
    return ok;
}

} // namespace platform
