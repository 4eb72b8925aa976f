#pragma once
// One running instance per user: the first instance listens on a Unix-domain socket in
// $XDG_RUNTIME_DIR (without it, in a folder of /tmp named with the user id that only this user
// may enter); a later start finds it there and hands its command line over instead of running.
// A socket that nobody answers on was left by an instance that crashed: it is replaced. Both
// ends check that the other runs as the same user.
//
// The hand-over carries the record of the platform's data-copy message, field by field in
// little-endian byte order: a 64-bit data word (the sender's show command), the 32-bit byte count
// of the text including its terminating NUL ((characters + 1) × 2), then the text in UTF-16 with
// its NUL. The receiver answers one byte, 1, and takes the text only when that answer could be
// sent: a sender that gives up waiting shuts its end for reading first, so that an answer not
// sent by then fails. A hand-over is thus either answered and run, or neither.
//
// The listener serves every connection at once, each with a short deadline for its record, so a
// client that connects and stays silent holds up no hand-over.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace platform {

// The socket's path for an instance name.
std::string InstanceSocketPath(const std::string& name);

class InstanceListener
{
public:
    enum class Claim { First, Running, Failed };
    // Claims the name: binds its socket (replacing a stale one). First: `out` holds the listener;
    // Running: another instance answers on the socket; Failed: `error` tells why.
    static Claim ClaimInstance(const std::string& name, std::unique_ptr<InstanceListener>& out,
                               std::string* error);
    // Stops listening and removes the socket (when it is still this listener's).
    ~InstanceListener();
    InstanceListener(const InstanceListener&) = delete;
    InstanceListener& operator=(const InstanceListener&) = delete;

    // Starts the listening thread; `received` is called on it with each handed-over text and the
    // sender's data word.
    [[nodiscard]] bool Start(std::function<void(const std::u16string& text, std::uint64_t data)> received);
    const std::string& Path() const { return m_path; }

    struct Impl;

private:
    InstanceListener() = default;
    std::string m_path;
    std::unique_ptr<Impl> m_impl;
};

// Hands a text to the instance that listens under the name; true when it confirmed. Gives up when
// no instance answers within the timeout (milliseconds).
[[nodiscard]] bool HandOverToRunningInstance(const std::string& name, const std::u16string& text,
                                             std::uint64_t data, std::uint32_t timeout);

} // namespace platform
