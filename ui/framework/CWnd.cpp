// Window objects bound to window handles.

#include "ui/framework/CWnd.h"

#include "ui/native/WindowFrame.h"

using namespace platform;

namespace {

// The object whose Create is under way: the window's first message binds it.
thread_local CWnd* t_creating = nullptr;

} // namespace

// Every message of a framework or subclassed window enters here and is routed to the object bound
// to the handle. A window without an object gets the default handling.
std::intptr_t FrameworkWindowProcedure(WindowHandle window, std::uint32_t message, std::uint64_t wParam,
                                       std::int64_t lParam)
{
    CWnd* object = CWnd::FromHandle(window);
    if (!object && t_creating) {
        object = t_creating;
        // Cleared before the message is handled, so that a window made inside the handler does not
        // bind to this same object.
        t_creating = nullptr;
        object->Bind(window);
    }
    if (!object)
        return DefaultWindowProcedure(window, message, wParam, lParam);
    std::intptr_t answer = object->WindowProc(message, wParam, lParam);
    if (message == msg::NcDestroy && object->m_hWnd == window) {
        // This is the window's last message. The object lets go of the handle first, so that
        // deleting it in PostNcDestroy does not make its destructor destroy the window again.
        // Nothing may touch the object after that call; the answer is already in a local.
        object->Unbind();
        object->PostNcDestroy(); // may delete the object
    }
    return answer;
}

// May be called any number of times; Create does so on each call, so a window can be made without
// a separate set-up step.
bool RegisterFrameworkClasses()
{
    if (FindWindowClass(CWnd::kWindowClassName))
        return true;
    WindowClass windowClass;
    windowClass.name = CWnd::kWindowClassName;
    windowClass.style = kClassDoubleClicks;
    windowClass.procedure = &FrameworkWindowProcedure;
    windowClass.background = 0xFFF0F0F0u;
    return RegisterWindowClass(windowClass);
}

// A window still bound is destroyed along with the object. As the binding is cut first,
// PostNcDestroy is not called and an object that deletes itself there is not deleted twice.
CWnd::~CWnd()
{
    if (m_hWnd != kNoWindow) {
        WindowHandle window = m_hWnd;
        // The window goes with its object; its last messages no longer reach this object.
        if (m_superProcedure)
            (void)UnsubclassWindow();
        else
            Unbind();
        (void)platform::DestroyWindow(window);
    }
}

CWnd* CWnd::FromHandle(WindowHandle window)
{
    // Bind stores a plain CWnd pointer, so the cast gets back what went in. The user data of any
    // window looked up here must therefore be null or a CWnd.
    return static_cast<CWnd*>(GetWindowUserData(window));
}

void CWnd::Bind(WindowHandle window)
{
    m_hWnd = window;
    (void)SetWindowUserData(window, this);
}

void CWnd::Unbind()
{
    // The window's user data is cleared only if it still names this object, so another object's
    // binding survives.
    if (m_hWnd != kNoWindow && GetWindowUserData(m_hWnd) == this)
        (void)SetWindowUserData(m_hWnd, nullptr);
    m_hWnd = kNoWindow;
    // The saved procedure is forgotten here, so a caller that wants to restore it must do so
    // before calling Unbind.
    m_superProcedure = nullptr;
}

// One object holds one window at a time: a second Create on a bound object answers false. An empty
// class name selects the framework's own class, and any other name must already be registered.
bool CWnd::Create(const std::string& className, const std::u16string& text, std::uint32_t style,
                  const Rect& frame, CWnd* parent, std::uint64_t id, std::uint32_t exStyle)
{
    if (m_hWnd != kNoWindow || !RegisterFrameworkClasses())
        return false;
    const std::string name = className.empty() ? std::string(kWindowClassName) : className;
    const WindowClass* windowClass = FindWindowClass(name);
    if (!windowClass)
        return false;
    CreateParams params;
    params.className = name;
    params.text = text;
    params.style = style;
    params.exStyle = exStyle;
    params.frame = frame;
    params.parent = parent ? parent->m_hWnd : kNoWindow;
    params.id = id;
    params.createData = this;
    // There are two ways to bind. A class with the framework's procedure binds on its first
    // message, so OnCreate is reached. Any other class is subclassed once the window exists, so
    // messages sent during its creation, Create among them, go to its own procedure and not to
    // this object.
    const bool framework = windowClass->procedure == &FrameworkWindowProcedure;
    // Creations can nest, as when a handler makes child windows. The outer value is put back
    // afterwards, also when the window was refused before any message arrived to clear it.
    CWnd* saved = t_creating;
    t_creating = framework ? this : nullptr;
    WindowHandle window = CreateWindow(params);
    t_creating = saved;
    if (window == kNoWindow) {
        m_hWnd = kNoWindow;
        return false;
    }
    if (!framework && !SubclassWindow(window)) {
        (void)platform::DestroyWindow(window);
        return false;
    }
    // A handler may have undone the binding during creation, so success means that the object
    // still holds this window.
    return m_hWnd == window;
}

// Binds for lookup only and leaves the window procedure alone. Unless the window already uses the
// framework's procedure, its messages do not reach WindowProc. The object must be free, and the
// window must exist and have no object yet.
bool CWnd::Attach(WindowHandle window)
{
    if (m_hWnd != kNoWindow || !IsWindow(window) || FromHandle(window))
        return false;
    Bind(window);
    return true;
}

// The window stays alive and passes to the caller; the destructor then has nothing to destroy.
WindowHandle CWnd::Detach()
{
    WindowHandle window = m_hWnd;
    Unbind();
    return window;
}

bool CWnd::SubclassWindow(WindowHandle window)
{
    if (m_hWnd != kNoWindow || !IsWindow(window) || FromHandle(window))
        return false;
    WindowProcedure previous = SetWindowProcedure(window, &FrameworkWindowProcedure);
    if (!previous)
        return false;
    Bind(window);
    // If the framework's procedure was already installed, null is kept instead. Forwarding to it
    // would come straight back to this object's WindowProc and never end.
    m_superProcedure = previous == &FrameworkWindowProcedure ? nullptr : previous;
    return true;
}

WindowHandle CWnd::UnsubclassWindow()
{
    WindowHandle window = m_hWnd;
    // Must come before Unbind, which clears both the handle's binding and the saved procedure.
    if (window != kNoWindow && m_superProcedure)
        (void)SetWindowProcedure(window, m_superProcedure);
    Unbind();
    return window;
}

// A case that returns has settled the message; one that breaks goes on to the default or
// subclassed procedure. Destroy and Size therefore run their handler and the default handling as
// well.
std::intptr_t CWnd::WindowProc(std::uint32_t message, std::uint64_t wParam, std::int64_t lParam)
{
    switch (message) {
    case msg::Create:
        // Only -1 refuses the window. Any other answer becomes 0, so an OnCreate that returns 5
        // still succeeds.
        return OnCreate(*reinterpret_cast<const CreateParams*>(lParam)) == -1 ? -1 : 0;
    case msg::Destroy:
        OnDestroy();
        break;
    case msg::Paint:
        OnPaint();
        return 0;
    case msg::EraseBackground:
        // The framework's own windows take the theme's background (subclassed controls keep
        // their own erasing).
        if (wParam && GetWindowClassName(m_hWnd) == kWindowClassName) {
            EraseWithThemeColour(m_hWnd, *reinterpret_cast<PaintContext*>(wParam), false);
            return 1;
        }
        break;
    case msg::NcPaint:
        // The window system's default paints the frame too (the registered painter), but with
        // the top-level window's activity; a document window's caption follows its own.
        if (DrawWindowFrame(m_hWnd, IsCaptionActive()))
            return 0;
        break;
    case msg::Size:
        OnSize(std::uint32_t(wParam), std::int32_t(LowWord(std::uint64_t(lParam))),
               std::int32_t(HighWord(std::uint64_t(lParam))));
        break;
    case msg::Close:
        OnClose();
        return 0;
    case msg::Timer:
        OnTimer(wParam);
        return 0;
    case msg::Command:
    case msg::HScroll:
    case msg::VScroll: {
        // Reflection: the control that sent it answers first.
        if (CWnd* child = FromHandle(WindowHandle(lParam)); child && child != this) {
            std::intptr_t result = 0;
            if (child->OnChildNotify(message, wParam, lParam, &result))
                return result;
        }
        // Only commands get a second handler here; a scroll message the control did not answer
        // goes straight to the default procedure.
        if (message == msg::Command && OnCommand(wParam, lParam))
            return 0;
        break;
    }
    case msg::Notify: {
        const auto* header = reinterpret_cast<const NotifyHeader*>(lParam);
        std::intptr_t result = 0;
        if (header) {
            if (CWnd* child = FromHandle(header->from); child && child != this)
                if (child->OnChildNotify(message, wParam, lParam, &result))
                    return result;
        }
        // The same result variable is passed on, so a value written by a control that then
        // answered false is what OnNotify starts with. It is returned only when a handler answers
        // true.
        if (OnNotify(wParam, lParam, &result))
            return result;
        break;
    }
    default:
        break;
    }
    return DefWindowProc(message, wParam, lParam);
}

bool CWnd::IsCaptionActive() const
{
    // A child window compares by its top-level window, so its caption looks active whenever that
    // window is the active one.
    return m_hWnd != kNoWindow && GetActiveWindow() == GetTopLevelWindow(m_hWnd);
}

std::intptr_t CWnd::DefWindowProc(std::uint32_t message, std::uint64_t wParam, std::int64_t lParam)
{
    // A subclassed control falls back to the procedure it had before, which keeps its native
    // behaviour for whatever the object does not handle.
    if (m_superProcedure)
        return CallWindowProcedure(m_superProcedure, m_hWnd, message, wParam, lParam);
    return DefaultWindowProcedure(m_hWnd, message, wParam, lParam);
}

bool CWnd::PreTranslateMessage(const LoopMessage& message)
{
    (void)message;
    // False lets the application go on to ask the parent window.
    return false;
}

bool CWnd::OnChildNotify(std::uint32_t message, std::uint64_t wParam, std::int64_t lParam,
                         std::intptr_t* result)
{
    (void)message, (void)wParam, (void)lParam, (void)result;
    // False leaves the message to the parent that received it.
    return false;
}

std::intptr_t CWnd::SendMessage(std::uint32_t message, std::uint64_t wParam, std::int64_t lParam) const
{
    return SendWindowMessage(m_hWnd, message, wParam, lParam);
}

bool CWnd::PostMessage(std::uint32_t message, std::uint64_t wParam, std::int64_t lParam) const
{
    return PostWindowMessage(m_hWnd, message, wParam, lParam);
}

// An object that deletes itself in PostNcDestroy is already gone when this returns, so the caller
// must not use it afterwards.
bool CWnd::DestroyWindow()
{
    return m_hWnd != kNoWindow && platform::DestroyWindow(m_hWnd);
}

bool CWnd::ShowWindow(ShowCommand command)
{
    return platform::ShowWindow(m_hWnd, command);
}

CWnd* CWnd::GetParent() const
{
    WindowHandle parent = GetParentWindow(m_hWnd);
    // A window without a parent, such as an owned top-level one, reports its owner instead. The
    // answer is null if that window has no object bound.
    if (parent == kNoWindow)
        parent = GetOwnerWindow(m_hWnd);
    return FromHandle(parent);
}

CWnd* CWnd::GetDlgItem(std::uint64_t id) const
{
    return FromHandle(GetChildWithId(m_hWnd, id));
}

std::int32_t CWnd::OnCreate(const CreateParams& params)
{
    (void)params;
    return 0;
}

void CWnd::OnPaint()
{
    // WindowProc does not call the default procedure after OnPaint; this does. An override that
    // skips the base call replaces the default painting entirely.
    DefWindowProc(msg::Paint, 0, 0);
}

void CWnd::OnSize(std::uint32_t kind, std::int32_t width, std::int32_t height)
{
    (void)kind, (void)width, (void)height;
}

void CWnd::OnClose()
{
    // An override that does not call this keeps the close request from the default procedure,
    // which is how a window can decline it.
    DefWindowProc(msg::Close, 0, 0);
}

void CWnd::OnTimer(std::uint64_t id)
{
    DefWindowProc(msg::Timer, id, 0);
}

bool CWnd::OnCommand(std::uint64_t wParam, std::int64_t lParam)
{
    (void)wParam, (void)lParam;
    // True ends the command; false hands it on to the default procedure.
    return false;
}

bool CWnd::OnNotify(std::uint64_t wParam, std::int64_t lParam, std::intptr_t* result)
{
    (void)wParam, (void)lParam, (void)result;
    return false;
}
