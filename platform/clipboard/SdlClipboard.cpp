// SDL's clipboard and primary selection as a clipboard back end.

#include "platform/clipboard/Clipboard.h"

#include <SDL.h>

namespace platform {

namespace {

class SdlClipboard final : public ClipboardBackend
{
public:
    // The round trip through UTF-16 also replaces ill-formed sequences, but only in a text that
    // holds a NUL byte; other texts reach SDL unchanged.
    bool SetText(ClipboardKind kind, const std::string& utf8) override
    {
        // SDL takes NUL-terminated text: a NUL byte would cut it short, so it goes as U+FFFD.
        const std::string text =
            utf8.find('\0') == std::string::npos ? utf8 : EncodeUtf8Text(DecodeUtf8Text(utf8));
        const int status = kind == ClipboardKind::Clipboard ? SDL_SetClipboardText(text.c_str())
                                                            : SDL_SetPrimarySelectionText(text.c_str());
        return status == 0;
    }
    std::optional<std::string> GetText(ClipboardKind kind) override
    {
        // SDL reports no text for an empty one, so an empty text reads as none here, unlike in the
        // in-process back end.
        const bool has =
            kind == ClipboardKind::Clipboard ? SDL_HasClipboardText() : SDL_HasPrimarySelectionText();
        if (!has)
            return std::nullopt;
        char* text =
            kind == ClipboardKind::Clipboard ? SDL_GetClipboardText() : SDL_GetPrimarySelectionText();
        if (!text)
            return std::nullopt;
        // SDL hands over an allocated string that the caller must release with SDL_free, so it is
        // copied first.
        std::string result(text);
        SDL_free(text);
        return result;
    }
    bool HasText(ClipboardKind kind) override
    {
        return kind == ClipboardKind::Clipboard ? SDL_HasClipboardText() : SDL_HasPrimarySelectionText();
    }
};

} // namespace

// GetClipboard asks this on each call, before it picks SDL's back end.
bool IsSdlClipboardUsable()
{
    return SDL_WasInit(SDL_INIT_VIDEO) != 0;
}

// The object holds no text of its own, so it can be created before SDL's video is up; its calls
// need the video running.
ClipboardBackend& GetSdlClipboard()
{
    static SdlClipboard clipboard;
    return clipboard;
}

} // namespace platform
