#pragma once
// The text clipboard: the clipboard the user copies to and pastes from, and the primary selection
// of X11 desktops (the text last selected, pasted with the middle button). Text travels as UTF-8,
// as the desktop carries it; what a back end hands out is not checked, so readers decode it with
// DecodeUtf8Text.
//
// Back ends: an in-process one (tests and headless runs; nothing leaves the process) and SDL's
// clipboard and primary selection while SDL's video is running. The active back end is the one
// installed with SetClipboardBackend, else SDL's when its video is up, else the in-process one.
// Main thread only.

#include <optional>
#include <string>
#include <string_view>

namespace platform {

enum class ClipboardKind { Clipboard, PrimarySelection };

class ClipboardBackend
{
public:
    virtual ~ClipboardBackend();
    // Offers a text; false when the back end could not take it.
    [[nodiscard]] virtual bool SetText(ClipboardKind kind, const std::string& utf8) = 0;
    // The text on offer, none when there is no text.
    virtual std::optional<std::string> GetText(ClipboardKind kind) = 0;
    virtual bool HasText(ClipboardKind kind) { return GetText(kind).has_value(); }
};

// Keeps both texts in the process.
class InProcessClipboard final : public ClipboardBackend
{
public:
    [[nodiscard]] bool SetText(ClipboardKind kind, const std::string& utf8) override;
    std::optional<std::string> GetText(ClipboardKind kind) override;
    void Clear();

private:
    std::optional<std::string> m_texts[2];
};

// The process's in-process clipboard (the fallback back end).
InProcessClipboard& GetInProcessClipboard();
// SDL's clipboard and primary selection; usable while SDL's video is initialised.
ClipboardBackend& GetSdlClipboard();
// Installs a back end (null: choose again by the rule above); answers the one installed before.
ClipboardBackend* SetClipboardBackend(ClipboardBackend* backend);
// The back end the next call goes to.
ClipboardBackend& GetClipboard();

// Shorthands on the active back end.
[[nodiscard]] bool SetClipboardText(const std::string& utf8, ClipboardKind kind = ClipboardKind::Clipboard);
std::optional<std::string> GetClipboardText(ClipboardKind kind = ClipboardKind::Clipboard);

// ---- text coding ----------------------------------------------------------------------------------

// UTF-8 to UTF-16. Every ill-formed sequence (a stray continuation byte, a truncated or overlong
// sequence, an encoded surrogate, a value above U+10FFFF) becomes one U+FFFD for each maximal
// ill-formed part, as the Unicode standard recommends; so does a NUL byte.
std::u16string DecodeUtf8Text(std::string_view utf8);
// UTF-16 to UTF-8; an unpaired surrogate and a NUL unit become U+FFFD.
std::string EncodeUtf8Text(std::u16string_view utf16);
// The same units with every unpaired surrogate and NUL unit replaced by U+FFFD.
std::u16string CleanUtf16Text(std::u16string_view utf16);

} // namespace platform
