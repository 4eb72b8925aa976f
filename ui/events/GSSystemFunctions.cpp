// Run-time bound window-system and visual-styles functions.

#include "ui/events/GSSystemFunctions.h"

using namespace platform;

namespace {

// The cached function, bound by name while it is not bound yet; null while the function is missing.
template <class Function> Function Bound(void*& cache, const char* name)
{
    // Null stands both for "not tried" and for "not found", so a failed lookup leaves no trace and
    // the search is repeated by a later call.
    if (!cache)
        cache = GetUser32Proc(name);
    // The cast is unchecked: the function type named by each wrapper must match the real
    // signature, and the name must belong to the slot passed in.
    return reinterpret_cast<Function>(cache);
}

} // namespace

// A function-local static is built on first use, so the wrappers can also be called while other
// static objects are being constructed.
GSUser32Functions& GetUser32Functions()
{
    static GSUser32Functions functions;
    return functions;
}

// Does a full search on each call; the wrappers get their speed from the slot in Bound, so code
// that calls this directly should keep the result itself.
void* GetUser32Proc(const char* name)
{
    return FindSystemFunction("USER32", name);
}

// The pattern of the wrappers below: bind through the own slot, then forward the arguments
// unchanged. A 0 can mean a missing function as well as a failed call, and with a missing function
// the output records are not written.
std::int32_t GetTouchInputInfo(std::uint64_t touch, std::uint32_t count, TouchPointRecord* points,
                               std::int32_t recordSize)
{
    auto f = Bound<GetTouchInputInfoFunction>(GetUser32Functions().getTouchInputInfo, "GetTouchInputInfo");
    return f ? f(touch, count, points, recordSize) : 0;
}

// Shares its function type with CloseGestureInfoHandle, since both take one 64-bit handle, but has
// a slot of its own; mixing up the slots would compile and close the wrong kind of handle.
std::int32_t CloseTouchInputHandle(std::uint64_t touch)
{
    auto f = Bound<CloseHandleFunction>(GetUser32Functions().closeTouchInputHandle, "CloseTouchInputHandle");
    return f ? f(touch) : 0;
}

std::int32_t RegisterTouchWindow(WindowHandle window, std::uint32_t flags)
{
    auto f =
        Bound<RegisterTouchWindowFunction>(GetUser32Functions().registerTouchWindow, "RegisterTouchWindow");
    return f ? f(window, flags) : 0;
}

std::int32_t UnregisterTouchWindow(WindowHandle window)
{
    auto f = Bound<UnregisterTouchWindowFunction>(GetUser32Functions().unregisterTouchWindow,
                                                  "UnregisterTouchWindow");
    return f ? f(window) : 0;
}

std::int32_t SetLayeredWindowAttributes(WindowHandle window, std::uint32_t colorKey, std::uint32_t alpha,
                                        std::uint32_t flags)
{
    auto f = Bound<SetLayeredWindowAttributesFunction>(GetUser32Functions().setLayeredWindowAttributes,
                                                       "SetLayeredWindowAttributes");
    // The mask keeps the low byte and does not clamp: 255 stays 255, but 256 becomes 0 and 300
    // becomes 44.
    return f ? f(window, colorKey, std::uint8_t(alpha & 0xFF), flags) : 0;
}

std::int32_t UpdateLayeredWindow(WindowHandle window, const Rect* frame, const ConstPixelBuffer* pixels,
                                 std::uint8_t alpha, std::uint32_t flags)
{
    // Has to come before the call, because UpdateLayeredWindow works only on a window that has the
    // layered style. The style stays on afterwards, whatever the call returns.
    SetWindowLayered(window, true);
    auto f =
        Bound<UpdateLayeredWindowFunction>(GetUser32Functions().updateLayeredWindow, "UpdateLayeredWindow");
    return f ? f(window, frame, pixels, alpha, flags) : 0;
}

// On 0 from a missing function the record keeps what the caller had in it, so the result must be
// tested before the record is read.
std::int32_t GetGestureInfo(std::uint64_t gesture, GestureInfoRecord* info)
{
    auto f = Bound<GetGestureInfoFunction>(GetUser32Functions().getGestureInfo, "GetGestureInfo");
    return f ? f(gesture, info) : 0;
}

std::int32_t CloseGestureInfoHandle(std::uint64_t gesture)
{
    auto f =
        Bound<CloseHandleFunction>(GetUser32Functions().closeGestureInfoHandle, "CloseGestureInfoHandle");
    return f ? f(gesture) : 0;
}

// The count and the record size describe the array behind configs and are passed on unchecked;
// both must match what the caller really holds.
std::int32_t SetGestureConfig(WindowHandle window, std::uint32_t reserved, std::uint32_t count,
                              const GestureConfigRecord* configs, std::uint32_t recordSize)
{
    auto f = Bound<SetGestureConfigFunction>(GetUser32Functions().setGestureConfig, "SetGestureConfig");
    return f ? f(window, reserved, count, configs, recordSize) : 0;
}

std::int32_t EnableMouseInPointer(std::int32_t enable)
{
    auto f = Bound<EnableMouseInPointerFunction>(GetUser32Functions().enableMouseInPointer,
                                                 "EnableMouseInPointer");
    return f ? f(enable) : 0;
}

// The three record queries for a pointer (pen, touch and general) differ only in slot and record
// type, and leave the record untouched when the function is missing.
std::int32_t GetPointerPenInfo(std::uint32_t pointerId, PointerPenRecord* info)
{
    auto f = Bound<GetPointerPenInfoFunction>(GetUser32Functions().getPointerPenInfo, "GetPointerPenInfo");
    return f ? f(pointerId, info) : 0;
}

std::int32_t GetPointerTouchInfo(std::uint32_t pointerId, PointerTouchRecord* info)
{
    auto f =
        Bound<GetPointerTouchInfoFunction>(GetUser32Functions().getPointerTouchInfo, "GetPointerTouchInfo");
    return f ? f(pointerId, info) : 0;
}

std::int32_t GetPointerInfo(std::uint32_t pointerId, PointerInfo* info)
{
    auto f = Bound<GetPointerInfoFunction>(GetUser32Functions().getPointerInfo, "GetPointerInfo");
    return f ? f(pointerId, info) : 0;
}

// When the function is missing the type is not written, so a caller should not read it after a 0.
std::int32_t GetPointerType(std::uint32_t pointerId, std::uint32_t* type)
{
    auto f = Bound<GetPointerTypeFunction>(GetUser32Functions().getPointerType, "GetPointerType");
    return f ? f(pointerId, type) : 0;
}

// Reads the whole extended style and changes one bit in it, so the window's other extended styles
// survive.
void SetWindowLayered(WindowHandle window, bool on)
{
    const std::uint32_t style = GetWindowExStyle(window);
    const std::uint32_t wanted = on ? (style | kExStyleLayered) : (style & ~kExStyleLayered);
    // Asking for the state the window already has costs one read and no write.
    if (wanted != style)
        (void)SetWindowExStyle(window, wanted); // fails only for a window that is gone
}

// Answers without looking up the layered-window functions, so true does not promise that they can
// be bound; their own results still have to be tested.
bool LayeredWindowsAvailable()
{
    return true;
}

// ---- visual styles ---------------------------------------------------------------------------------

namespace {

// A missing library or entry: "nothing done".
constexpr std::int32_t kNothingDone = 1;

} // namespace

// Only names the library to the base class; the entries are bound one at a time by the methods,
// each into its own member.
GSUxTheme::GSUxTheme() : GSDLLLoader("uxtheme.dll", true) {}

// The library's functions report success as 0 and errors as negative numbers. The 1 for a missing
// entry is neither, so callers that need to know whether something was done must compare with 0
// and not just test for a negative result.
std::int32_t GSUxTheme::EnableTheming(std::int32_t enable)
{
    auto f = CachedEntry<std::int32_t (*)(std::int32_t)>(m_enableTheming, "EnableTheming");
    return f ? f(enable) : kNothingDone;
}

std::int32_t GSUxTheme::EnableThemeDialogTexture(WindowHandle window, std::uint32_t flags)
{
    auto f = CachedEntry<std::int32_t (*)(WindowHandle, std::uint32_t)>(m_enableThemeDialogTexture,
                                                                        "EnableThemeDialogTexture");
    return f ? f(window, flags) : kNothingDone;
}

std::int32_t GSUxTheme::DrawThemeParentBackground(WindowHandle window, void* context, const Rect* rect)
{
    auto f = CachedEntry<std::int32_t (*)(WindowHandle, void*, const Rect*)>(m_drawThemeParentBackground,
                                                                             "DrawThemeParentBackground");
    return f ? f(window, context, rect) : kNothingDone;
}

// Null is also what the real function gives when the window has no matching theme data, so one
// null test covers both cases. A non-null result is to be given back through CloseThemeData.
void* GSUxTheme::OpenThemeData(WindowHandle window, const char16_t* classList)
{
    auto f = CachedEntry<void* (*)(WindowHandle, const char16_t*)>(m_openThemeData, "OpenThemeData");
    return f ? f(window, classList) : nullptr;
}

std::int32_t GSUxTheme::CloseThemeData(void* theme)
{
    auto f = CachedEntry<std::int32_t (*)(void*)>(m_closeThemeData, "CloseThemeData");
    return f ? f(theme) : kNothingDone;
}

std::int32_t GSUxTheme::DrawThemeBackground(void* theme, void* context, std::int32_t part, std::int32_t state,
                                            const Rect* rect, const Rect* clip)
{
    auto f =
        CachedEntry<std::int32_t (*)(void*, void*, std::int32_t, std::int32_t, const Rect*, const Rect*)>(
            m_drawThemeBackground, "DrawThemeBackground");
    return f ? f(theme, context, part, state, rect, clip) : kNothingDone;
}

// The content rectangle is written only by the library itself; on 1 from a missing entry it still
// holds the caller's value.
std::int32_t GSUxTheme::DrawThemeEdge(void* theme, void* context, std::int32_t part, std::int32_t state,
                                      const Rect* rect, std::uint32_t edge, std::uint32_t flags,
                                      Rect* contentRect)
{
    auto f =
        CachedEntry<std::int32_t (*)(void*, void*, std::int32_t, std::int32_t, const Rect*, std::uint32_t,
                                     std::uint32_t, Rect*)>(m_drawThemeEdge, "DrawThemeEdge");
    return f ? f(theme, context, part, state, rect, edge, flags, contentRect) : kNothingDone;
}

// The text length may be -1 for a null-terminated text, as the library defines it; it is passed on
// as it is.
std::int32_t GSUxTheme::DrawThemeText(void* theme, void* context, std::int32_t part, std::int32_t state,
                                      const char16_t* text, std::int32_t length, std::uint32_t flags,
                                      std::uint32_t flags2, const Rect* rect)
{
    auto f = CachedEntry<std::int32_t (*)(void*, void*, std::int32_t, std::int32_t, const char16_t*,
                                          std::int32_t, std::uint32_t, std::uint32_t, const Rect*)>(
        m_drawThemeText, "DrawThemeText");
    return f ? f(theme, context, part, state, text, length, flags, flags2, rect) : kNothingDone;
}

// The margins are not cleared when the entry is missing, so a caller should preset them or test
// the result.
std::int32_t GSUxTheme::GetThemeMargins(void* theme, void* context, std::int32_t part, std::int32_t state,
                                        std::int32_t property, const Rect* rect, Insets* margins)
{
    auto f = CachedEntry<std::int32_t (*)(void*, void*, std::int32_t, std::int32_t, std::int32_t, const Rect*,
                                          Insets*)>(m_getThemeMargins, "GetThemeMargins");
    return f ? f(theme, context, part, state, property, rect, margins) : kNothingDone;
}

// A missing entry does not copy bounds to content; the caller has to choose its own content
// rectangle on a non-zero result.
std::int32_t GSUxTheme::GetThemeBackgroundContentRect(void* theme, void* context, std::int32_t part,
                                                      std::int32_t state, const Rect* bounds, Rect* content)
{
    auto f = CachedEntry<std::int32_t (*)(void*, void*, std::int32_t, std::int32_t, const Rect*, Rect*)>(
        m_getThemeBackgroundContentRect, "GetThemeBackgroundContentRect");
    return f ? f(theme, context, part, state, bounds, content) : kNothingDone;
}

// The colour is written by the library alone, so it needs a fallback value when the result is not
// 0.
std::int32_t GSUxTheme::GetThemeColor(void* theme, std::int32_t part, std::int32_t state,
                                      std::int32_t property, std::uint32_t* color)
{
    auto f = CachedEntry<std::int32_t (*)(void*, std::int32_t, std::int32_t, std::int32_t, std::uint32_t*)>(
        m_getThemeColor, "GetThemeColor");
    return f ? f(theme, part, state, property, color) : kNothingDone;
}

std::int32_t GSUxTheme::SetWindowTheme(WindowHandle window, const char16_t* appName, const char16_t* idList)
{
    auto f = CachedEntry<std::int32_t (*)(WindowHandle, const char16_t*, const char16_t*)>(m_setWindowTheme,
                                                                                           "SetWindowTheme");
    return f ? f(window, appName, idList) : kNothingDone;
}

// The result is not null even when the library cannot be used; that shows only in the answers of
// the methods. The object belongs to this function and must not be deleted.
GSUxTheme* GetUxTheme()
{
    static GSUxTheme theme;
    return &theme;
}
