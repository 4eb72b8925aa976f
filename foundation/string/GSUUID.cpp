// UUIDs and their text form.

#include "foundation/string/GSUUID.h"

#include "foundation/string/GSString.h"
#include "platform/system/SystemRandom.h"

#include <cstring>

namespace {

// Bytes per group of the text form.
constexpr int kGroupBytes[5] = {4, 2, 2, 2, 6};

} // namespace

GSStatus CreateUUID(std::uint8_t uuid[16])
{
    std::uint8_t bytes[16];
    if (platform::FillRandomBytes(bytes, sizeof bytes) != 0)
        return 1;
    // Version 4 (random) in the high nibble of byte 6, the RFC 4122 variant (binary 10) in the
    // high bits of byte 8.
    bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x40);
    bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80);
    std::memcpy(uuid, bytes, sizeof bytes);
    return 0;
}

void AppendUUIDText(const std::uint8_t uuid[16], GSString& text)
{
    // No result: a text that cannot be stored whole ends early.
    int index = 0;
    for (int group = 0; group < 5; ++group) {
        if (group > 0)
            (void)text.AppendChar('-');
        for (int i = 0; i < kGroupBytes[group]; ++i)
            (void)text.AppendHex(uuid[index++], 2, false);
    }
}

GSStatus ParseUUIDText(std::uint8_t uuid[16], const GSString& text)
{
    if (text.Length() < 36)
        return 1;
    std::uint8_t bytes[16];
    std::int64_t position = 0;
    int index = 0;
    for (int group = 0; group < 5; ++group) {
        for (int i = 0; i < kGroupBytes[group]; ++i) {
            unsigned high, low;
            if (!ParseHexDigit(static_cast<int>(text.ByteAt(position)), &high) ||
                !ParseHexDigit(static_cast<int>(text.ByteAt(position + 1)), &low))
                return 1;
            bytes[index++] = static_cast<std::uint8_t>((high << 4) | low);
            position += 2;
        }
        ++position; // the separator after each group, whatever it is
    }
    std::memcpy(uuid, bytes, sizeof bytes);
    return 0;
}
