#pragma once
// Bytes from the system's random source (the kernel's cryptographic generator).

#include <cstddef>

namespace platform {

// Fills the buffer with n random bytes; 0, or the error number when the source cannot give them
// (the buffer's contents are then unspecified).
[[nodiscard]] int FillRandomBytes(void* buffer, std::size_t n);

} // namespace platform
