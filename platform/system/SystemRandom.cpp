// The system's random source through getrandom, which blocks only until the kernel's generator
// has been seeded once after boot.

#include "platform/system/SystemRandom.h"

#include <cerrno>
#include <sys/random.h>

namespace platform {

int FillRandomBytes(void* buffer, std::size_t n)
{
    auto* bytes = static_cast<unsigned char*>(buffer);
    while (n > 0) {
        ssize_t got = ::getrandom(bytes, n, 0);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        bytes += got;
        n -= static_cast<std::size_t>(got);
    }
    return 0;
}

} // namespace platform
