#pragma once
// Universally unique identifiers: 16 bytes in the RFC 4122 byte order (the first three fields
// big-endian), made from the system's random source (version 4), and their text form
// "xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx" in lowercase hexadecimal digits.

#include "foundation/object/GSObject.h"

#include <cstdint>

class GSString;

// A new random UUID; 0, or 1 when the system cannot give random bytes.
[[nodiscard]] GSStatus CreateUUID(std::uint8_t uuid[16]);
// Appends the 36-character text form to the string (which is not emptied first).
void AppendUUIDText(const std::uint8_t uuid[16], GSString& text);
// Reads the text form (groups of 8, 4, 4, 4 and 12 hexadecimal digits, each followed by one
// separator character of any kind). 1 when the text is shorter than 36 bytes or a digit pair is
// not hexadecimal (the buffer is then unchanged), else 0.
[[nodiscard]] GSStatus ParseUUIDText(std::uint8_t uuid[16], const GSString& text);
