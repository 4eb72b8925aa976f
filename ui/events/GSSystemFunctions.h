#pragma once
// Optional platform functions of the user interface, bound by name at run time and called through
// cached pointers: touch, gesture and pointer input and layered windows (the window system's
// module, always present), and the visual-styles library (loaded on demand). A missing function
// gives its caller a neutral answer: 0 for the window-system functions, "nothing done" (1) or no
// theme data for the visual-styles functions.

#include "foundation/services/GSDLLLoader.h"
#include "platform/window/core/SystemFunctions.h"

#include <cstdint>

// The cached window-system functions (null: not bound yet).
struct GSUser32Functions
{
    void* getTouchInputInfo = nullptr;
    void* closeTouchInputHandle = nullptr;
    void* registerTouchWindow = nullptr;
    void* unregisterTouchWindow = nullptr;
    void* setLayeredWindowAttributes = nullptr;
    void* updateLayeredWindow = nullptr;
    void* getGestureInfo = nullptr;
    void* closeGestureInfoHandle = nullptr;
    void* setGestureConfig = nullptr;
    void* enableMouseInPointer = nullptr;
    void* getPointerPenInfo = nullptr;
    void* getPointerTouchInfo = nullptr;
    void* getPointerInfo = nullptr;
    void* getPointerType = nullptr;
};

GSUser32Functions& GetUser32Functions();
// The address of a window-system function by name, without caching; null when absent.
void* GetUser32Proc(const char* name);

// Wrappers with the functions' own parameters; 0 when the function is missing (looked up again on
// the next call).
[[nodiscard]] std::int32_t GetTouchInputInfo(std::uint64_t touch, std::uint32_t count,
                                             platform::TouchPointRecord* points, std::int32_t recordSize);
[[nodiscard]] std::int32_t CloseTouchInputHandle(std::uint64_t touch);
[[nodiscard]] std::int32_t RegisterTouchWindow(platform::WindowHandle window, std::uint32_t flags);
[[nodiscard]] std::int32_t UnregisterTouchWindow(platform::WindowHandle window);
// The alpha is masked to 8 bits.
[[nodiscard]] std::int32_t SetLayeredWindowAttributes(platform::WindowHandle window, std::uint32_t colorKey,
                                                      std::uint32_t alpha, std::uint32_t flags);
// Makes the window layered first (also when the function is missing).
[[nodiscard]] std::int32_t UpdateLayeredWindow(platform::WindowHandle window, const platform::Rect* frame,
                                               const platform::ConstPixelBuffer* pixels, std::uint8_t alpha,
                                               std::uint32_t flags);
[[nodiscard]] std::int32_t GetGestureInfo(std::uint64_t gesture, platform::GestureInfoRecord* info);
[[nodiscard]] std::int32_t CloseGestureInfoHandle(std::uint64_t gesture);
[[nodiscard]] std::int32_t SetGestureConfig(platform::WindowHandle window, std::uint32_t reserved,
                                            std::uint32_t count, const platform::GestureConfigRecord* configs,
                                            std::uint32_t recordSize);
[[nodiscard]] std::int32_t EnableMouseInPointer(std::int32_t enable);
[[nodiscard]] std::int32_t GetPointerPenInfo(std::uint32_t pointerId, platform::PointerPenRecord* info);
[[nodiscard]] std::int32_t GetPointerTouchInfo(std::uint32_t pointerId, platform::PointerTouchRecord* info);
[[nodiscard]] std::int32_t GetPointerInfo(std::uint32_t pointerId, platform::PointerInfo* info);
[[nodiscard]] std::int32_t GetPointerType(std::uint32_t pointerId, std::uint32_t* type);

// Adds or removes the layered style; the style is written only when it changes.
void SetWindowLayered(platform::WindowHandle window, bool on);
// Layered windows can always be used here.
bool LayeredWindowsAvailable();

// The visual-styles library "uxtheme.dll", loaded on first use and freed at exit. It does not
// exist here: every drawing function answers 1 (nothing done) and OpenThemeData no theme, so the
// callers draw unthemed.
class GSUxTheme : public GSDLLLoader
{
public:
    GSUxTheme();

    [[nodiscard]] std::int32_t EnableTheming(std::int32_t enable);
    [[nodiscard]] std::int32_t EnableThemeDialogTexture(platform::WindowHandle window, std::uint32_t flags);
    [[nodiscard]] std::int32_t DrawThemeParentBackground(platform::WindowHandle window, void* context,
                                                         const platform::Rect* rect);
    void* OpenThemeData(platform::WindowHandle window, const char16_t* classList);
    [[nodiscard]] std::int32_t CloseThemeData(void* theme);
    [[nodiscard]] std::int32_t DrawThemeBackground(void* theme, void* context, std::int32_t part,
                                                   std::int32_t state, const platform::Rect* rect,
                                                   const platform::Rect* clip);
    [[nodiscard]] std::int32_t DrawThemeEdge(void* theme, void* context, std::int32_t part,
                                             std::int32_t state, const platform::Rect* rect,
                                             std::uint32_t edge, std::uint32_t flags,
                                             platform::Rect* contentRect);
    [[nodiscard]] std::int32_t DrawThemeText(void* theme, void* context, std::int32_t part,
                                             std::int32_t state, const char16_t* text, std::int32_t length,
                                             std::uint32_t flags, std::uint32_t flags2,
                                             const platform::Rect* rect);
    [[nodiscard]] std::int32_t GetThemeMargins(void* theme, void* context, std::int32_t part,
                                               std::int32_t state, std::int32_t property,
                                               const platform::Rect* rect, platform::Insets* margins);
    [[nodiscard]] std::int32_t GetThemeBackgroundContentRect(void* theme, void* context, std::int32_t part,
                                                             std::int32_t state, const platform::Rect* bounds,
                                                             platform::Rect* content);
    [[nodiscard]] std::int32_t GetThemeColor(void* theme, std::int32_t part, std::int32_t state,
                                             std::int32_t property, std::uint32_t* color);
    [[nodiscard]] std::int32_t SetWindowTheme(platform::WindowHandle window, const char16_t* appName,
                                              const char16_t* idList);

private:
    std::atomic<void*> m_enableTheming{nullptr};
    std::atomic<void*> m_enableThemeDialogTexture{nullptr};
    std::atomic<void*> m_drawThemeParentBackground{nullptr};
    std::atomic<void*> m_openThemeData{nullptr};
    std::atomic<void*> m_unused{nullptr};
    std::atomic<void*> m_closeThemeData{nullptr};
    std::atomic<void*> m_drawThemeBackground{nullptr};
    std::atomic<void*> m_drawThemeEdge{nullptr};
    std::atomic<void*> m_drawThemeText{nullptr};
    std::atomic<void*> m_getThemeMargins{nullptr};
    std::atomic<void*> m_getThemeBackgroundContentRect{nullptr};
    std::atomic<void*> m_getThemeColor{nullptr};
    std::atomic<void*> m_setWindowTheme{nullptr};
};

GSUxTheme* GetUxTheme();
