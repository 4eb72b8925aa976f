#pragma once
// The toolkit side of a native dialog window: it holds the panel that the dialog reports to (its
// GSDialogDelegate), the title, the modal state and its switches, and turns the native window's
// life cycle, default keys and modal runs into delegate calls and notifications:
//   "GSWindowDidOpen", "GSWindowWillClose", "GSWindowWillDestroy" (sender: the window), and
//   "GSDialogWindowModal" with the user info 1 when a modal run begins and 0 when it has ended.
// Modal result codes: 0 confirmed, 1 cancelled, 2 the third choice.

#include "foundation/string/GSString.h"
#include "platform/window/core/WindowSystem.h"
#include "ui/toolkit/GSWindow.h"

#include <cstdint>
#include <string>

class GSDialogWindow;
struct GSEvent;
class GSMenuDelegate;

// What a dialog window tells its panel. Every operation has a neutral default.
class GSDialogDelegate
{
public:
    virtual ~GSDialogDelegate() = default;
    virtual void DialogDidOpen(GSDialogWindow* window, CWnd* parent);
    virtual void DialogWillClose(GSDialogWindow* window);
    virtual void DialogWillDestroy(GSDialogWindow* window);
    virtual void DialogDidDestroy(GSDialogWindow* window);
    virtual void DialogDidMove(GSDialogWindow* window, const platform::Rect& frame);
    // Edges: 1 left, 2 right, 4 top, 8 bottom.
    virtual platform::Rect DialogWillResize(GSDialogWindow* window, std::int32_t edges,
                                            const platform::Rect& current, const platform::Rect& proposed);
    virtual void DialogDidResize(GSDialogWindow* window, const platform::Rect& frame, CWnd* nativeWindow);
    virtual bool DialogWillActivate(GSDialogWindow* window, bool active, std::int32_t flag);
    virtual void DialogDidActivate(GSDialogWindow* window, bool active, std::int32_t state);
    virtual bool DialogHandleEvent(GSDialogWindow* window, GSEvent& event);
    virtual GSString DialogToolTipText(GSDialogWindow* window, std::int32_t controlNumber);
    virtual GSString DialogHelpTopic(GSDialogWindow* window, platform::Point point);
    virtual bool DialogHandleDefaultKey(GSDialogWindow* window, bool isReturn);
    virtual GSMenuDelegate* DialogEditHandler(GSDialogWindow* window);
    virtual void* DialogQueryInterface(GSDialogWindow* window, const char* name);
    virtual void DialogWillCollapse(GSDialogWindow* window);
    virtual void DialogDidExpand(GSDialogWindow* window);
};

class GSDialogWindow : public GSWindow
{
public:
    GSDialogWindow();
    ~GSDialogWindow() override;

    void* QueryInterface(const char* name) override;
    void SetTitle(const GSString& text) override;
    GSString GetTitle() const override;

    virtual platform::Rect GetScreenFrame() const;
    virtual void SetTransparencyMode(std::uint32_t mode);
    // The native dialog classes run the modal loop; a bare window answers cancelled.
    virtual std::int16_t RunModal() { return 1; }
    virtual void EndModal(std::int32_t code) { (void)code; }

    GSDialogDelegate* GetDelegate() const { return m_delegate; }
    // Stores the delegate; when the native window exists it is told at once that the window opened.
    void SetDelegate(GSDialogDelegate* delegate);
    void SuppressCallbacks(bool on);
    bool AreCallbacksSuppressed() const { return m_suppressed > 0; }
    bool IsModal() const { return m_modalRun != 0; }
    std::int16_t GetFocusReturnMode() const { return m_focusReturnMode; }
    void SetFocusReturnMode(std::int16_t mode) { m_focusReturnMode = mode; }
    std::uint32_t GetTransparencyModeValue() const { return m_transparencyMode; }
    // The delegate answers "GSRunAsPopup".
    bool RunsAsPopup();

    // The bracket of every modal run.
    void BeginModalSession();
    void EndModalSession();
    // The native window has been initialised.
    void NativeWindowDidOpen(CWnd* parent);
    // The native life cycle.
    void WindowWillClose();
    void WindowWillDestroy();
    void WindowDidDestroy();
    bool HandleDefaultKey(bool isReturn);
    void HandleMove();
    void HandleSize();

    // Lookups over the native window tree.
    static GSDialogWindow* FindDialogWindow(platform::WindowHandle native);
    static GSDialogWindow* FindEnclosingDialogWindow(platform::WindowHandle native);
    // The first dialog window from the window upwards whose native window has a caption; without
    // one, the outermost dialog window met.
    static GSDialogWindow* FindTopDialogWindow(platform::WindowHandle native);
    // The window with the keyboard focus is a native edit control (class "Edit", whole name).
    static bool IsEditControlFocused();

protected:
    GSString m_windowTitle;
    GSDialogDelegate* m_delegate = nullptr;
    std::int32_t m_suppressed = 0;
    std::int16_t m_modalRun = 0;
    std::int16_t m_focusReturnMode = 2;
    std::uint32_t m_transparencyMode = 0;
};

// The frame of a window fitted to a picture: the client area takes the picture's size, the border
// stays, and the window keeps its centre.
platform::Rect FitFrameToPicture(const platform::Rect& frame, const platform::Rect& client,
                                 std::int32_t pictureWidth, std::int32_t pictureHeight);

// Tool tip texts: a text longer than 80 bytes has its first space at or after byte 60 made a line
// break, when it also has a space at one of the bytes 1 to 59.
std::string BreakToolTipText(const std::string& text);
// At most maxUnits UTF-16 units, never ending inside a surrogate pair.
std::u16string CutToolTipText(const std::u16string& text, std::size_t maxUnits);
