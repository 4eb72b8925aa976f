#pragma once
// Taking part in input handling without being a window.
//
// An EventDelegate, once registered, is first in the chain of event delegates that the document
// views offer their input to before the active tool, and sets the document pointer shape while it
// is first. The event notification centre carries the input notifications: the beginning and end
// of modal tracking loops and message requests. GSEventModalLoopObserver turns the begin and end
// notifications into one virtual call.

#include "foundation/containers/GSChain.h"
#include "foundation/containers/GSTPoint.h"
#include "foundation/object/GSNotificationCenter.h"
#include "foundation/string/GSString.h"

#include <cstdint>

extern const char* const kEventNotification;                // "GSEvent"
extern const char* const kEventDeviceDidChangeNotification; // "GSEventDeviceDidChange"
extern const char* const kEventBeginModalLoopNotification;  // "GSEventBeginModalLoop"
extern const char* const kEventEndModalLoopNotification;    // "GSEventEndModalLoop"
extern const char* const kShowMessageNotification;          // "ShowMessageNotification"

class EventDelegate : public GSChain
{
public:
    EventDelegate() = default;
    // Unregisters when registered.
    ~EventDelegate() override;

    // Puts the delegate first in the chain with the pointer shape to show while it is first (-1:
    // leave the pointer alone); the document pointer of the moment is kept to come back later.
    void Register(std::int16_t cursor);
    void Unregister();
    bool IsRegistered() const { return m_savedCursor != -1 || List() != nullptr; }

    // True when the event (a view's input event) is consumed.
    virtual bool HandleEvent(void* view, const void* event) = 0;
    virtual GSString GetPointerText(void* view, const GSTPoint<float>& point);
    // Another delegate registered in front of this one.
    virtual void DidLoseFront() {}

    std::int16_t GetCursor() const { return m_cursor; }
    std::int16_t GetSavedCursor() const { return m_savedCursor; }

private:
    std::int16_t m_cursor = -1;
    std::int16_t m_savedCursor = -1;
};

// The chain, first to last.
EventDelegate* GetFirstEventDelegate();
void InsertEventDelegate(EventDelegate* delegate);
void RemoveEventDelegate(EventDelegate* delegate);
// Offers an event to the delegates, first to last; true when one consumed it.
bool OfferEventToDelegates(void* view, const void* event);

// The pointer shape the document views show (a document cursor number), and the setting that
// forces the plain cross (cursor 9) everywhere. The document layer reads and sets them.
std::int16_t GetDocumentCursor();
void SetDocumentCursor(std::int16_t cursor);
void SetCursorSettingsFlag(bool on);

// The process-wide centre of input notifications.
GSNotificationCenter* GetEventNotificationCenter();
// Posts "GSEventBeginModalLoop"; answers its argument.
std::int32_t PostBeginModalLoop(std::int32_t value);
void PostEndModalLoop();
// Immediate: posts on the event centre; deferred: posts 100 ms later from the main loop, one
// posting for equal names that come meanwhile.
void PostEventNotification(bool deferred, const GSString& name, void* object, void* userInfo);
// "ShowMessageNotification" with the sender and the message.
void PostShowMessage(void* sender, void* userInfo);

class GSEventModalLoopObserver
{
public:
    GSEventModalLoopObserver();
    virtual ~GSEventModalLoopObserver();
    GSEventModalLoopObserver(const GSEventModalLoopObserver&) = delete;
    GSEventModalLoopObserver& operator=(const GSEventModalLoopObserver&) = delete;

    void StartObserving();
    void StopObserving();
    bool IsObserving() const { return m_observing != 0; }
    virtual void ModalLoopChanged(bool begins) = 0;

private:
    void BeginLoop(const GSString&, void*, void*) { ModalLoopChanged(true); }
    void EndLoop(const GSString&, void*, void*) { ModalLoopChanged(false); }

    std::int16_t m_observing = 0;
    GSNotificationDelegateTemp<GSEventModalLoopObserver> m_beginObserver;
    GSNotificationDelegateTemp<GSEventModalLoopObserver> m_endObserver;
};
