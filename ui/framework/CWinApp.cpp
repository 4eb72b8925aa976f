// The framework's run loop and idle pass.

#include "ui/framework/CWinApp.h"

#include "drawing/screen/GSScreenDrawing.h"
#include "foundation/services/GSApplicationServices.h"
#include "foundation/services/GSSystemHelpers.h"
#include "ui/framework/CFrameWnd.h"
#include "ui/framework/CWnd.h"
#include "ui/native/Edit.h"
#include "ui/native/ScrollBar.h"
#include "ui/native/WindowFrame.h"

using namespace platform;

namespace {

// Holds the application constructed last. The constructor sets it and the destructor clears it
// only if it still points to that object.
CWinApp* g_app = nullptr;

// The framework's own message: the frames refresh the state of their commands at idle time.
constexpr std::uint32_t kIdleUpdateCommandState = 0x0363;

// A plain range test, so it relies on the values from MouseMove through MouseHWheel being mouse
// messages with no other kind between them.
bool IsMouseMessage(std::uint32_t kind)
{
    return kind >= msg::MouseMove && kind <= msg::MouseHWheel;
}

} // namespace

void DispatchFrameworkMessage(const LoopMessage& message)
{
    // A message without a target window has nowhere to go, so it ends here.
    if (message.target == 0)
        return;
    TranslateMessage(message);
    DispatchMessage(message);
    // Looked up after the dispatch, because the handlers that just ran may have changed what the
    // application has to defer.
    if (GSApplicationServices* services = GetApplicationServices())
        services->ArmDeferredTimer();
}

CWinApp::CWinApp()
{
    g_app = this;
    // Every pump of the main loop (modal runs and long operations included) pre-translates
    // through the framework from now on.
    SetLoopDriver(this);
}

// The windows go first, while the object is still registered as driver and application. Both
// registrations are cleared only if they are still this object's, so a later application keeps its
// own.
CWinApp::~CWinApp()
{
    StopWindows();
    if (GetLoopDriver() == this)
        SetLoopDriver(nullptr);
    if (g_app == this)
        g_app = nullptr;
}

CWinApp* CWinApp::GetApp()
{
    return g_app;
}

// A repeated call answers true without looking at the back end. Each failure after the window
// system has started stops it again, and m_windowsStarted is set only at the end, so a failed
// start can be tried again and StopWindows ignores it.
bool CWinApp::StartWindows(WindowBackend& backend)
{
    if (m_windowsStarted)
        return true;
    if (!StartWindowSystem(GetMainMessageLoop(), backend))
        return false;
    if (!RegisterFrameworkClasses() || !RegisterFrameClasses() || !RegisterScrollBarClass() ||
        !RegisterEditClass()) {
        StopWindowSystem();
        return false;
    }
    // The shared screen drawing that every window paint uses.
    if (InitScreenDrawing() != 0) {
        ShutdownScreenDrawing();
        StopWindowSystem();
        return false;
    }
    SetMessageDispatcher(&DispatchFrameworkMessage);
    // Captioned windows get the toolkit's frame, also those made straight on the window system.
    RegisterWindowFramePainter();
    m_windowsStarted = true;
    return true;
}

void CWinApp::StopWindows()
{
    if (!m_windowsStarted)
        return;
    SetNonClientPainter(NonClientPainter{});
    ShutdownScreenDrawing();
    StopWindowSystem();
    SetMessageDispatcher(nullptr);
    // The main window's object is not deleted here; only the pointer is dropped, since its window
    // is gone.
    m_pMainWnd = nullptr;
    m_windowsStarted = false;
}

int CWinApp::Run()
{
    SetLoopDriver(this);
    return RunMainLoop();
}

bool CWinApp::PreTranslateMessage(const LoopMessage& message)
{
    // In the busy state these cases answer directly and skip the walk through the windows. Without
    // a busy key handler a key-down answers false and is dispatched as usual. Other kinds, such as
    // a press on another part of the frame, fall through to the walk.
    if (IsBusy()) {
        if (message.kind == msg::KeyDown)
            return m_busyKeyHandler && m_busyKeyHandler(message);
        if (message.kind == msg::Char)
            return true;
        if (IsMouseMessage(message.kind))
            return GetCapture() == kNoWindow;
        if (message.kind == msg::NcLButtonDown &&
            (message.wParam == std::uint64_t(kHitClose) || message.wParam == std::uint64_t(kHitMenu)))
            return true;
    }
    // Handles without a bound object are passed over, but their parents still get their turn. The
    // first object that answers true ends the walk and the message is not dispatched.
    for (WindowHandle window = message.target; window != kNoWindow;) {
        if (CWnd* object = CWnd::FromHandle(window); object && object->PreTranslateMessage(message))
            return true;
        WindowHandle parent = GetParentWindow(window);
        window = parent;
    }
    // The main window is asked here only if the walk cannot have reached it, so it never sees one
    // message twice.
    if (m_pMainWnd && m_pMainWnd->GetSafeHwnd() != message.target &&
        !IsDescendant(message.target, m_pMainWnd->GetSafeHwnd()) && m_pMainWnd->PreTranslateMessage(message))
        return true;
    return false;
}

bool CWinApp::OnIdle(std::int32_t count)
{
    GSApplicationServices* services = GetApplicationServices();
    if (services && !services->IsApplicationRunning()) {
        (void)GetMainMessageLoop().PostQuit(0); // fails only without memory; nothing else to do then
        return false;
    }
    // Runs over a copy, because a hook may add another hook and so move the vector's storage. The
    // new one first runs on the next turn.
    for (const auto& hook : std::vector<std::function<void()>>(m_beforePassHooks))
        hook();
    DoIdleWork();
    // The framework's own idle work: the first turn lets the frames refresh their command states
    // and asks for one more turn; the second has nothing left.
    if (count <= 0) {
        if (m_pMainWnd && m_pMainWnd->IsBound())
            m_pMainWnd->SendMessage(kIdleUpdateCommandState, 1, 0);
        // Count 0 answers true and brings a second turn; count 1 answers false and idling ends.
        // The hooks and DoIdleWork run on both turns.
        return true;
    }
    return false;
}

void CWinApp::DoIdleWork()
{
    // The input hooks come before the busy check, so they run even during a long operation.
    for (const auto& hook : std::vector<std::function<void()>>(m_inputHooks))
        hook();
    if (IsBusy())
        return;
    GSApplicationServices* services = GetApplicationServices();
    if (!services)
        return;
    services->PerformIdleActions();
    services->RunDeferredActions();
    services->IdlePassDidEnd();
}

// Messages that answer false do not start a new round of idle work; otherwise a repeating timer,
// or the message OnIdle itself sends, could keep the pass going.
bool CWinApp::IsIdleMessage(const LoopMessage& message)
{
    switch (message.kind) {
    case msg::Timer:
    case msg::Paint:
    case kIdleUpdateCommandState:
        return false;
    case msg::MouseMove:
    case msg::NcMouseMove: {
        Point at{message.x, message.y};
        // The target counts as well as the point: two moves to (10, 20) in one window answer true,
        // then false, but the same point in another window answers true again.
        bool same = at == m_lastMovePoint && message.target == m_lastMoveTarget;
        m_lastMovePoint = at;
        m_lastMoveTarget = message.target;
        return !same;
    }
    default:
        return true;
    }
}

void CWinApp::RunIdleOnce()
{
    (void)OnIdle(0);
}

// Hooks run in the order they were added and stay as long as this object, so whatever a hook
// captures must remain valid that long.
void CWinApp::AddIdleHook(IdleStage stage, std::function<void()> hook)
{
    (stage == IdleStage::BeforePass ? m_beforePassHooks : m_inputHooks).push_back(std::move(hook));
}

void CWinApp::SetBusyKeyHandler(std::function<bool(const LoopMessage&)> handler)
{
    m_busyKeyHandler = std::move(handler);
}

bool CWinApp::IsModalStateActive() const
{
    // The cast gives null both for a missing main window and for one that is not a frame, and
    // either counts as not modal.
    auto* frame = dynamic_cast<CFrameWnd*>(m_pMainWnd);
    return m_ready && frame && frame->IsBound() && frame->InModalState();
}

WindowHandle CWinApp::GetModalWindow() const
{
    // Asks for the active window at the time of the call; nothing is remembered from when the
    // modal state began.
    return IsModalStateActive() ? GetActiveWindow() : kNoWindow;
}

void CWinApp::FocusMainWindow()
{
    if (m_pMainWnd && m_pMainWnd->IsBound())
        m_pMainWnd->SetFocus();
}
