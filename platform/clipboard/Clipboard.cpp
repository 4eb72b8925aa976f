// The text clipboard: the in-process back end, the choice of back end and the text coding.

#include "platform/clipboard/Clipboard.h"

#include <cstdint>

namespace platform {

namespace {

// One UTF-16 unit, so it can overwrite a bad unit in place; in UTF-8 it takes three bytes.
constexpr char16_t kReplacement = 0xFFFD;

// Holds the installed back end, null when the choice is automatic. It is handed out by reference
// so that SetClipboardBackend can assign to it. The pointer is not owned: nothing here deletes it,
// so an installed back end must outlive its installation.
ClipboardBackend*& InstalledBackend()
{
    static ClipboardBackend* backend = nullptr;
    return backend;
}

bool IsHighSurrogate(char16_t unit)
{
    return unit >= 0xD800 && unit <= 0xDBFF;
}

bool IsLowSurrogate(char16_t unit)
{
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

// Code points from 0x10000 up become a surrogate pair carrying ten bits in each half. For 0x1F600,
// subtracting 0x10000 leaves 0xF600; the top bits 0x3D give 0xD83D and the low bits 0x200 give
// 0xDE00.
void AppendUtf16(std::u16string& out, std::uint32_t code)
{
    if (code < 0x10000) {
        out.push_back(char16_t(code));
        return;
    }
    code -= 0x10000;
    out.push_back(char16_t(0xD800 + (code >> 10)));
    out.push_back(char16_t(0xDC00 + (code & 0x3FF)));
}

// Picks the shortest form, from one to four bytes, and puts six bits in each continuation byte.
// 0x20AC becomes E2 82 AC. Surrogates are not checked here, so callers must have replaced them
// already.
void AppendUtf8(std::string& out, std::uint32_t code)
{
    if (code < 0x80) {
        out.push_back(char(code));
    } else if (code < 0x800) {
        out.push_back(char(0xC0 | (code >> 6)));
        out.push_back(char(0x80 | (code & 0x3F)));
    } else if (code < 0x10000) {
        out.push_back(char(0xE0 | (code >> 12)));
        out.push_back(char(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(char(0x80 | (code & 0x3F)));
    } else {
        out.push_back(char(0xF0 | (code >> 18)));
        out.push_back(char(0x80 | ((code >> 12) & 0x3F)));
        out.push_back(char(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(char(0x80 | (code & 0x3F)));
    }
}

} // namespace

ClipboardBackend::~ClipboardBackend() = default;

bool InProcessClipboard::SetText(ClipboardKind kind, const std::string& utf8)
{
    // An empty string is stored as a text, so GetText then answers an empty text and not none;
    // only Clear brings back none.
    m_texts[kind == ClipboardKind::Clipboard ? 0 : 1] = utf8;
    return true;
}

std::optional<std::string> InProcessClipboard::GetText(ClipboardKind kind)
{
    return m_texts[kind == ClipboardKind::Clipboard ? 0 : 1];
}

void InProcessClipboard::Clear()
{
    m_texts[0].reset();
    m_texts[1].reset();
}

InProcessClipboard& GetInProcessClipboard()
{
    static InProcessClipboard clipboard;
    return clipboard;
}

bool IsSdlClipboardUsable(); // SdlClipboard.cpp

// The caller gets the former pointer back, so a temporary installation can be undone by passing
// that pointer in again.
ClipboardBackend* SetClipboardBackend(ClipboardBackend* backend)
{
    ClipboardBackend* before = InstalledBackend();
    InstalledBackend() = backend;
    return before;
}

// The choice is made afresh on each call, so the answer can change once SDL's video starts or
// stops. Keeping the reference would pin an old choice.
ClipboardBackend& GetClipboard()
{
    if (ClipboardBackend* installed = InstalledBackend())
        return *installed;
    if (IsSdlClipboardUsable())
        return GetSdlClipboard();
    return GetInProcessClipboard();
}

bool SetClipboardText(const std::string& utf8, ClipboardKind kind)
{
    return GetClipboard().SetText(kind, utf8);
}

std::optional<std::string> GetClipboardText(ClipboardKind kind)
{
    return GetClipboard().GetText(kind);
}

std::u16string DecodeUtf8Text(std::string_view utf8)
{
    std::u16string out;
    // Enough for the whole result: each UTF-16 unit written uses up at least one byte, and a
    // surrogate pair uses four.
    out.reserve(utf8.size());
    const std::size_t n = utf8.size();
    std::size_t i = 0;
    while (i < n) {
        const std::uint8_t lead = std::uint8_t(utf8[i]);
        if (lead < 0x80) {
            out.push_back(lead == 0 ? kReplacement : char16_t(lead));
            ++i;
            continue;
        }
        // The length of the sequence and the range its second byte must lie in.
        std::size_t length = 0;
        // The narrower ranges for the second byte reject overlong forms (E0, F0), encoded
        // surrogates (ED) and values above 0x10FFFF (F4) before any code point is built.
        std::uint8_t low = 0x80, high = 0xBF;
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            if (lead == 0xE0)
                low = 0xA0;
            else if (lead == 0xED)
                high = 0x9F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            if (lead == 0xF0)
                low = 0x90;
            else if (lead == 0xF4)
                high = 0x8F;
        }
        // Continuation bytes, C0, C1 and F5 to FF cannot start a sequence; each is replaced on its
        // own.
        if (length == 0) {
            out.push_back(kReplacement);
            ++i;
            continue;
        }
        // Keeps the payload bits of the lead byte: for length 3 the mask is 0x0F, so E2 82 AC
        // starts at 0x2, grows to 0x82 and ends at 0x20AC.
        std::uint32_t code = lead & (0xFF >> (length + 1));
        std::size_t taken = 1;
        for (; taken < length && i + taken < n; ++taken) {
            const std::uint8_t byte = std::uint8_t(utf8[i + taken]);
            const std::uint8_t min = taken == 1 ? low : 0x80, max = taken == 1 ? high : 0xBF;
            if (byte < min || byte > max)
                break;
            code = (code << 6) | (byte & 0x3F);
        }
        if (taken == length)
            AppendUtf16(out, code);
        else
            out.push_back(kReplacement); // the maximal ill-formed part; the byte that broke it starts anew
        // A broken sequence advances only past the bytes that fitted. E2 82 41 gives one U+FFFD
        // for two bytes, then 41 is read as the letter A. Since taken is at least 1, the loop
        // always moves on.
        i += taken;
    }
    return out;
}

std::string EncodeUtf8Text(std::u16string_view utf16)
{
    std::string out;
    // Only a starting size: a single unit can need up to three bytes.
    out.reserve(utf16.size());
    for (std::size_t i = 0; i < utf16.size(); ++i) {
        const char16_t unit = utf16[i];
        if (IsHighSurrogate(unit) && i + 1 < utf16.size() && IsLowSurrogate(utf16[i + 1])) {
            AppendUtf8(out, 0x10000 + ((std::uint32_t(unit) - 0xD800) << 10) + (utf16[i + 1] - 0xDC00));
            // Skips the low half, which was consumed with the high one; otherwise it would be
            // taken for an unpaired surrogate.
            ++i;
        } else if (unit == 0 || IsHighSurrogate(unit) || IsLowSurrogate(unit)) {
            AppendUtf8(out, kReplacement);
        } else {
            AppendUtf8(out, unit);
        }
    }
    return out;
}

std::u16string CleanUtf16Text(std::u16string_view utf16)
{
    // Each replacement is one unit for one unit, so the length and all positions in the text stay
    // the same.
    std::u16string out(utf16);
    for (std::size_t i = 0; i < out.size(); ++i) {
        const char16_t unit = out[i];
        if (IsHighSurrogate(unit) && i + 1 < out.size() && IsLowSurrogate(out[i + 1]))
            ++i;
        else if (unit == 0 || IsHighSurrogate(unit) || IsLowSurrogate(unit))
            out[i] = kReplacement;
    }
    return out;
}

} // namespace platform
