// UUIDs: random version 4 identifiers and their text form.

#include "foundation/string/GSString.h"
#include "foundation/string/GSUUID.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <set>
#include <string>

namespace {

using UUID = std::array<std::uint8_t, 16>;

// Returns an owned copy, so the result doesn't depend on the lifetime of the text.
std::string Bytes(const GSString& text)
{
    return std::string(text.ByteView());
}

} // namespace

TEST(UUID, TextFormIsGroupedLowercaseHex)
{
    const UUID uuid = {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0,
                       0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF};
    // The prefix shows that AppendUUIDText adds behind existing text instead of replacing it.
    GSString text("uuid:");
    AppendUUIDText(uuid.data(), text);
    EXPECT_EQ(Bytes(text), "uuid:12345678-9abc-def0-0123-456789abcdef");

    UUID back{};
    // Substring(5) skips the five bytes of "uuid:".
    ASSERT_EQ(ParseUUIDText(back.data(), text.Substring(5)), 0);
    EXPECT_EQ(back, uuid);
    // Upper-case digits and other separators read the same.
    ASSERT_EQ(ParseUUIDText(back.data(), GSString("12345678_9ABC_DEF0_0123_456789ABCDEF}")), 0);
    // The closing brace was a 37th byte: text behind the 36 is accepted.
    EXPECT_EQ(back, uuid);
}

TEST(UUID, ParseRefusesShortAndNonHexTexts)
{
    UUID buffer;
    // A known fill makes any write by a refused parse visible.
    buffer.fill(0xEE);
    // The last text has all 36 bytes, so its space alone must cause the refusal.
    const char* bad[] = {
        "",
        "12345678-9abc-def0-0123-456789abcde",  // 35 bytes
        "1234567g-9abc-def0-0123-456789abcdef", // not a digit
        "12345678-9abc-def0-0123-456789abcd f",
    };
    for (const char* text : bad) {
        EXPECT_EQ(ParseUUIDText(buffer.data(), GSString(text)), 1) << text;
        for (std::uint8_t b : buffer)
            ASSERT_EQ(b, 0xEE) << text;
    }
}

TEST(UUID, CreatedUUIDsAreRandomVersion4)
{
    std::set<UUID> seen;
    for (int i = 0; i < 64; ++i) {
        UUID uuid{};
        ASSERT_EQ(CreateUUID(uuid.data()), 0);
        EXPECT_EQ(uuid[6] >> 4, 4);
        // The variant is the top two bits, binary 10: 0x80 to 0xBF all give 2.
        EXPECT_EQ(uuid[8] >> 6, 2);
        seen.insert(uuid);

        GSString text;
        AppendUUIDText(uuid.data(), text);
        ASSERT_EQ(text.Length(), 36);
        // Offset 14 follows 8 digits, a hyphen, 4 digits and a hyphen: the high digit of byte 6,
        // the version.
        EXPECT_EQ(text.ByteAt(14), static_cast<unsigned>('4'));
        UUID back{};
        ASSERT_EQ(ParseUUIDText(back.data(), text), 0);
        EXPECT_EQ(back, uuid);
    }
    // The set drops duplicates, so a repeated UUID would leave fewer than 64.
    EXPECT_EQ(seen.size(), 64u);
}
