// The text clipboard: UTF-8 decoding with U+FFFD for each maximal ill-formed part, encoding and
// cleaning of UTF-16 with unpaired surrogates, the in-process back end and the choice of back end.

#include "platform/clipboard/Clipboard.h"

#include <gtest/gtest.h>

using namespace platform;

namespace {

// A part is the longest run that could still begin a valid sequence, and it gives one U+FFFD. E2
// 82 lacks only its last byte, so both bytes give one; in E0 80 AF the 80 cannot follow E0, so
// each byte stands alone and gives three.
TEST(ClipboardText, IllFormedUtf8BecomesOneReplacementPerMaximalPart)
{
    struct Case
    {
        const char* what;
        // A std::string, not a pointer, because the NUL case needs its explicit length of 3; built
        // from the literal alone it would end after "a".
        std::string bytes;
        std::u16string text;
    };
    const Case cases[] = {
        {"well-formed text of every length", "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80",
         u"a\u00E9\u20AC\U0001F600"},
        {"a stray continuation byte", "a\x80z", u"a\uFFFDz"},
        {"two stray continuation bytes", "\x80\xBF", u"\uFFFD\uFFFD"},
        {"a truncated sequence at the end", "ab\xE2\x82", u"ab\uFFFD"},
        {"a truncated sequence before ASCII", "\xF0\x9F\x98z", u"\uFFFDz"},
        {"an overlong two-byte form", "\xC0\xAF", u"\uFFFD\uFFFD"},
        {"an overlong three-byte form", "\xE0\x80\xAF", u"\uFFFD\uFFFD\uFFFD"},
        {"an encoded surrogate", "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},
        {"above U+10FFFF", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
        {"bytes that never start a sequence", "\xF5\xFF", u"\uFFFD\uFFFD"},
        {"a NUL byte", std::string("a\0b", 3), u"a\uFFFDb"},
        {"the largest code point", "\xF4\x8F\xBF\xBF", u"\U0010FFFF"},
    };
    // The case's description is printed on failure, since the raw bytes would be hard to
    // recognise.
    for (const Case& c : cases)
        EXPECT_EQ(DecodeUtf8Text(c.bytes), c.text) << c.what;
}

TEST(ClipboardText, UnpairedSurrogatesAndNulBecomeReplacements)
{
    // Holds a low surrogate without a high one before it, a proper pair, a high surrogate followed
    // by NUL, and a high surrogate at the very end. The NUL is appended as a character, so it
    // counts towards the length.
    const std::u16string text = std::u16string(u"a") + char16_t(0xDC00) + u"\U0001F600" + char16_t(0xD800) +
                                char16_t(0) + u"z" + char16_t(0xD83D);
    EXPECT_EQ(CleanUtf16Text(text), u"a\uFFFD\U0001F600\uFFFD\uFFFDz\uFFFD");
    // U+FFFD is EF BF BD in UTF-8, so each replaced unit takes three bytes.
    EXPECT_EQ(EncodeUtf8Text(text), "a\xEF\xBF\xBD\xF0\x9F\x98\x80\xEF\xBF\xBD\xEF\xBF\xBDz\xEF\xBF\xBD");
    // Encoding and decoding again must agree with cleaning directly, so both routes replace the
    // same units.
    EXPECT_EQ(DecodeUtf8Text(EncodeUtf8Text(text)), CleanUtf16Text(text));
}

TEST(Clipboard, InProcessBackEndKeepsBothSelectionsApart)
{
    InProcessClipboard clipboard;
    EXPECT_FALSE(clipboard.HasText(ClipboardKind::Clipboard));
    ASSERT_TRUE(clipboard.SetText(ClipboardKind::Clipboard, "copied"));
    ASSERT_TRUE(clipboard.SetText(ClipboardKind::PrimarySelection, "selected"));
    EXPECT_EQ(clipboard.GetText(ClipboardKind::Clipboard), "copied");
    EXPECT_EQ(clipboard.GetText(ClipboardKind::PrimarySelection), "selected");
    // An empty text is a text.
    ASSERT_TRUE(clipboard.SetText(ClipboardKind::Clipboard, ""));
    EXPECT_TRUE(clipboard.HasText(ClipboardKind::Clipboard));
    // Clear takes no kind: it must empty the primary selection as well as the clipboard.
    clipboard.Clear();
    EXPECT_FALSE(clipboard.GetText(ClipboardKind::PrimarySelection).has_value());

    // An installed back end takes the calls; uninstalled, the choice falls back to another.
    ClipboardBackend* before = SetClipboardBackend(&clipboard);
    ASSERT_TRUE(SetClipboardText("via the shorthand"));
    EXPECT_EQ(clipboard.GetText(ClipboardKind::Clipboard), "via the shorthand");
    (void)SetClipboardBackend(nullptr);
    // The back end is a local object, so it must be uninstalled before the test returns, or the
    // global choice would keep a pointer to a dead object.
    EXPECT_NE(&GetClipboard(), &clipboard);
    (void)SetClipboardBackend(before);
}

} // namespace
