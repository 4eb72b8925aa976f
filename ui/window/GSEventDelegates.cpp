// Event delegates, the event notification centre and the modal loop observer.

#include "ui/window/GSEventDelegates.h"

#include "foundation/object/GSNotificationActionObject.h"
#include "foundation/services/GSApplicationServices.h"

#include <mutex>

// Keeps the chain of registered event delegates and the pointer shape that goes with it, and posts
// input notifications on one shared centre. Registering saves the current document pointer, tells
// the old front delegate that it lost its place, then links the new one in first and applies its
// pointer. Removal goes back to the pointer of whichever delegate is then first, or to the saved
// one. Events walk the same chain from the front until a delegate consumes them. The modal loop
// observer listens on the centre between its start and stop calls.
const char* const kEventNotification = "GSEvent";
const char* const kEventDeviceDidChangeNotification = "GSEventDeviceDidChange";
const char* const kEventBeginModalLoopNotification = "GSEventBeginModalLoop";
const char* const kEventEndModalLoopNotification = "GSEventEndModalLoop";
const char* const kShowMessageNotification = "ShowMessageNotification";

namespace {

GSChain* g_delegates = nullptr; // the chain's head (main thread)
std::int16_t g_documentCursor = 0;
bool g_cursorSettingsFlag = false;

// The cursor a registered delegate asks for: the plain cross under the settings flag or for a
// negative number.
std::int16_t EffectiveCursor(std::int16_t cursor)
{
    return (g_cursorSettingsFlag || cursor < 0) ? 9 : cursor;
}

} // namespace

std::int16_t GetDocumentCursor()
{
    return g_documentCursor;
}

void SetDocumentCursor(std::int16_t cursor)
{
    g_documentCursor = cursor;
}

void SetCursorSettingsFlag(bool on)
{
    g_cursorSettingsFlag = on;
}

EventDelegate* GetFirstEventDelegate()
{
    // The downcast holds because InsertEventDelegate is the one place that links elements into
    // this chain, and it takes EventDelegate objects. An empty chain gives null.
    return static_cast<EventDelegate*>(g_delegates);
}

void InsertEventDelegate(EventDelegate* delegate)
{
    if (!delegate)
        return;
    // Told before the chain changes, while the old front is still first. A delegate that is
    // already first gets no such call when it is inserted again.
    if (EventDelegate* first = GetFirstEventDelegate(); first && first != delegate)
        first->DidLoseFront();
    delegate->AddFirst(&g_delegates);
    if (delegate->GetCursor() != -1)
        g_documentCursor = EffectiveCursor(delegate->GetCursor());
}

void RemoveEventDelegate(EventDelegate* delegate)
{
    if (!delegate)
        return;
    // Unlinked first, so that the front read next is the delegate that takes over. With the
    // pointer at 3, A registers 5 and B registers 7: removing B shows 5 again, then removing A
    // finds the chain empty and brings back the saved 3.
    delegate->Remove();
    if (EventDelegate* first = GetFirstEventDelegate(); first && first->GetCursor() != -1) {
        g_documentCursor = EffectiveCursor(first->GetCursor());
        return;
    }
    const std::int16_t saved = delegate->GetSavedCursor();
    if (g_cursorSettingsFlag || saved < -1)
        g_documentCursor = 9;
    else if (saved == -1)
        g_documentCursor = 0;
    else
        g_documentCursor = saved;
}

bool OfferEventToDelegates(void* view, const void* event)
{
    for (GSChain* element = g_delegates; element;) {
        GSChain* next = element->Next(); // a delegate may unregister while it handles the event
        if (static_cast<EventDelegate*>(element)->HandleEvent(view, event))
            return true;
        element = next;
    }
    return false;
}

EventDelegate::~EventDelegate()
{
    Unregister();
}

void EventDelegate::Register(std::int16_t cursor)
{
    m_cursor = cursor;
    // Must be read before the insertion, which may overwrite the document pointer with this
    // delegate's own.
    m_savedCursor = g_documentCursor;
    InsertEventDelegate(this);
}

void EventDelegate::Unregister()
{
    // Both tests are needed: a delegate linked directly through InsertEventDelegate has no saved
    // pointer but is in a list.
    if (m_savedCursor == -1 && List() == nullptr)
        return;
    RemoveEventDelegate(this);
    m_savedCursor = -1;
}

GSString EventDelegate::GetPointerText(void*, const GSTPoint<float>&)
{
    return GSString();
}

GSNotificationCenter* GetEventNotificationCenter()
{
    // Made once, safely against concurrent first use; it lives to the end of the program.
    static GSNotificationCenter centre(16, -100);
    return &centre;
}

std::int32_t PostBeginModalLoop(std::int32_t value)
{
    GetEventNotificationCenter()->Post(kEventBeginModalLoopNotification, nullptr, nullptr);
    return value;
}

void PostEndModalLoop()
{
    GetEventNotificationCenter()->Post(kEventEndModalLoopNotification, nullptr, nullptr);
}

void PostEventNotification(bool deferred, const GSString& name, void* object, void* userInfo)
{
    GSNotificationCenter* centre = GetEventNotificationCenter();
    if (!deferred) {
        centre->Post(name, object, userInfo);
        return;
    }
    auto* action = new GSNotificationActionObject(centre, name, object, userInfo, 0);
    // This reference keeps the action alive through the PostAction call, whatever the queue does
    // with its own; it is given back straight after.
    action->Retain();
    action->PostAction(100); // the application's queue keeps it until it ran or was replaced
    action->Release();
}

void PostShowMessage(void* sender, void* userInfo)
{
    GetEventNotificationCenter()->Post(kShowMessageNotification, sender ? sender : GetApplicationServices(),
                                       userInfo);
}

GSEventModalLoopObserver::GSEventModalLoopObserver()
    : m_beginObserver(this, &GSEventModalLoopObserver::BeginLoop),
      m_endObserver(this, &GSEventModalLoopObserver::EndLoop)
{
}

GSEventModalLoopObserver::~GSEventModalLoopObserver()
{
    StopObserving();
}

void GSEventModalLoopObserver::StartObserving()
{
    // A second start is ignored, so each observer is registered once and a single stop undoes it.
    if (m_observing)
        return;
    m_beginObserver.Observe(GetEventNotificationCenter(), kEventBeginModalLoopNotification, nullptr);
    m_endObserver.Observe(GetEventNotificationCenter(), kEventEndModalLoopNotification, nullptr);
    m_observing = 1;
}

void GSEventModalLoopObserver::StopObserving()
{
    if (!m_observing)
        return;
    // Name and null object repeat those given to Observe, so that the same registrations are taken
    // back.
    m_beginObserver.StopObserving(GetEventNotificationCenter(), kEventBeginModalLoopNotification, nullptr);
    m_endObserver.StopObserving(GetEventNotificationCenter(), kEventEndModalLoopNotification, nullptr);
    m_observing = 0;
}
