// The window system's records: classes, handles, creation and destruction, messages, positions,
// focus, activation and capture, and its hold on the message loop.

#include "platform/window/core/WindowSystem_p.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>

namespace platform {

WindowBackend::~WindowBackend() = default;

namespace windowing {

namespace {

// The one instance behind every function here. Most of it is used on the window thread alone; the
// slots are also read by other threads under slotMutex, and cross-thread answers are guarded by
// callMutex.
State g_state;
// Being a static inside the function, the map is built on first use, so classes can be registered
// from other files' static initializers. Window records hold plain pointers to the entries.
std::map<std::string, std::unique_ptr<WindowClass>>& Classes()
{
    static std::map<std::string, std::unique_ptr<WindowClass>> classes;
    return classes;
}

// A handle holds a 1-based slot number in its low 32 bits and the slot's generation in the high
// 32. 0x0000000200000005 is slot 5, generation 2; slot 0 does not exist.
std::uint32_t SlotOf(WindowHandle window)
{
    return std::uint32_t(window & 0xFFFFFFFFu);
}
std::uint32_t GenerationOf(WindowHandle window)
{
    return std::uint32_t(window >> 32);
}

} // namespace

// The loop's view of the window system: the back end's native events and the paint requests.
class LoopHook final : public LoopSource
{
public:
    void PumpNativeEvents() override
    {
        if (g_state.backend)
            g_state.backend->PumpNativeEvents();
    }
    // Paint messages are not queued: each one is made up when the loop asks and a window needs
    // painting. The window stays a candidate until PaintWindow has dealt with it.
    bool TakePaintMessage(LoopMessage& out, bool remove) override
    {
        (void)remove; // painting the window clears its request
        WindowHandle window = kNoWindow;
        if (!FindWindowToPaint(window)) {
            // Reached once no window is left to paint, so the results of several paint messages go
            // to the back end together.
            PresentDirty();
            return false;
        }
        out = LoopMessage{};
        out.kind = kLoopMessagePaint;
        out.target = window;
        return true;
    }
};

State& GetState()
{
    return g_state;
}

// Also false while the window system is not running, which is why the functions that check it need
// no separate test for that.
bool IsWindowThread()
{
    return g_state.loop && std::this_thread::get_id() == g_state.thread;
}

// The way from a handle to its record. It gives null on other threads, for a stale or zero handle
// and for a destroyed window. Code that has called a procedure must call it again, since the
// record may have been freed.
WindowRecord* Find(WindowHandle window)
{
    if (!g_state.loop || window == kNoWindow || !IsWindowThread())
        return nullptr;
    std::uint32_t slot = SlotOf(window);
    if (slot == 0 || slot > g_state.slots.size())
        return nullptr;
    State::Slot& entry = g_state.slots[slot - 1];
    // A reused slot has a higher generation, so an old handle does not reach the new window that
    // now sits in the same slot.
    if (entry.generation != GenerationOf(window) || !entry.record || entry.record->destroyed)
        return nullptr;
    return entry.record.get();
}

// Climbs from child to parent and gives null if a parent on the way no longer resolves.
WindowRecord* FindTopLevel(WindowHandle window)
{
    WindowRecord* record = Find(window);
    while (record && record->IsChild())
        record = Find(record->parent);
    return record;
}

// Counts the calls in progress on the record so that a window destroyed from within its own
// procedure stays in memory until the outermost call returns. After that the record may be freed,
// so callers must not touch it without a new Find.
std::intptr_t CallProcedureAs(WindowRecord* record, WindowProcedure procedure, std::uint32_t message,
                              std::uint64_t wParam, std::int64_t lParam)
{
    if (!record || !procedure)
        return 0;
    ++record->callDepth;
    std::intptr_t answer = procedure(record->handle, message, wParam, lParam);
    --record->callDepth;
    if (record->destroyed && record->callDepth == 0) {
        // The last call into a destroyed window has returned: its record can go.
        std::erase_if(g_state.zombies, [record](const auto& zombie) { return zombie.get() == record; });
    }
    return answer;
}

std::intptr_t CallProcedure(WindowRecord* record, std::uint32_t message, std::uint64_t wParam,
                            std::int64_t lParam)
{
    return record ? CallProcedureAs(record, record->procedure, message, wParam, lParam) : 0;
}

// A window shows only if it and each ancestor up to the top-level window are visible and not
// minimized. A chain broken by a missing parent counts as hidden.
bool IsVisibleChain(const WindowRecord* record)
{
    while (record) {
        if (!(record->style & kStyleVisible) || record->minimized)
            return false;
        if (!record->IsChild())
            return true;
        record = Find(record->parent);
    }
    return false;
}

// Suspension is inherited: a child is suspended as soon as one of its ancestors is.
bool IsPaintSuspended(const WindowRecord* record)
{
    for (; record; record = record->IsChild() ? Find(record->parent) : nullptr)
        if (record->noRedraw)
            return true;
    return false;
}

// Recurses with ClientOriginInStore up to the top-level window, whose outer corner is 0,0 in the
// store. A child at frame 10,20 in a top-level window with insets.left 4 and insets.top 30 starts
// at 14,50.
Point WindowOriginInStore(const WindowRecord* record)
{
    if (!record->IsChild())
        return Point{0, 0};
    const WindowRecord* parent = Find(record->parent);
    if (!parent)
        return Point{0, 0};
    Point p = ClientOriginInStore(parent);
    return Point{p.x + record->frame.left, p.y + record->frame.top};
}

Point ClientOriginInStore(const WindowRecord* record)
{
    Point p = WindowOriginInStore(record);
    return Point{p.x + record->insets.left, p.y + record->insets.top};
}

Rect WindowRectInStore(const WindowRecord* record)
{
    Point p = WindowOriginInStore(record);
    return Rect::FromSize(p.x, p.y, record->frame.Width(), record->frame.Height());
}

Rect ClientRectInStore(const WindowRecord* record)
{
    Point p = ClientOriginInStore(record);
    // Insets wider than the frame give an empty client area instead of a negative size.
    return Rect::FromSize(p.x, p.y,
                          std::max(0, record->frame.Width() - record->insets.left - record->insets.right),
                          std::max(0, record->frame.Height() - record->insets.top - record->insets.bottom));
}

// Computes, in store coordinates, what of the window can be seen. It starts from the window or
// client rectangle, takes out the children if asked, then at each level up cuts to the parent's
// client area and takes out the siblings above.
Region VisibleRegion(const WindowRecord* record, bool clientOnly, bool clipChildren)
{
    if (!IsVisibleChain(record))
        return Region();
    Region region(clientOnly ? ClientRectInStore(record) : WindowRectInStore(record));
    if (clipChildren) {
        for (WindowHandle child : record->children) {
            const WindowRecord* c = Find(child);
            // A transparent child does not count as covering, so the window goes on drawing
            // beneath it.
            if (c && (c->style & kStyleVisible) && !c->IsTransparent())
                region.Subtract(WindowRectInStore(c));
        }
    }
    const WindowRecord* current = record;
    while (current->IsChild()) {
        const WindowRecord* parent = Find(current->parent);
        if (!parent)
            return Region();
        region.Intersect(ClientRectInStore(parent));
        // The list runs from top to bottom, so the siblings before this window lie above it and
        // hide it; the walk ends at the window itself because those after it lie below.
        for (WindowHandle sibling : parent->children) {
            if (sibling == current->handle)
                break;
            const WindowRecord* s = Find(sibling);
            if (s && (s->style & kStyleVisible) && !s->IsTransparent())
                region.Subtract(WindowRectInStore(s));
        }
        current = parent;
    }
    return region;
}

} // namespace windowing

using namespace windowing;

// ---- cursors ---------------------------------------------------------------------------------------

CursorHandle GetSystemCursor(SystemCursor shape)
{
    // One shared cursor per shape, made on first request. The array is indexed by the enum value,
    // so a shape with a value of 14 or more would need a larger array.
    static CursorHandle cursors[14];
    CursorHandle& cursor = cursors[static_cast<std::size_t>(shape)];
    if (!cursor) {
        auto made = std::make_shared<CursorShape>();
        made->system = shape;
        cursor = made;
    }
    return cursor;
}

CursorHandle CreateColorCursor(std::vector<std::uint32_t> rgba, std::int32_t width, std::int32_t height,
                               Point hotSpot)
{
    // The pixel count is worked out in size_t, so large sizes do not overflow 32 bits. A buffer
    // that does not match width times height is refused with null.
    if (width <= 0 || height <= 0 || rgba.size() != std::size_t(width) * std::size_t(height))
        return nullptr;
    auto cursor = std::make_shared<CursorShape>();
    cursor->rgba = std::move(rgba);
    cursor->width = width;
    cursor->height = height;
    // The hot spot is kept inside the image: x 40 in a cursor 32 wide becomes 31.
    cursor->hotSpot = Point{std::clamp(hotSpot.x, 0, width - 1), std::clamp(hotSpot.y, 0, height - 1)};
    return cursor;
}

// ---- classes ---------------------------------------------------------------------------------------

bool RegisterWindowClass(const WindowClass& windowClass)
{
    // A name can be registered once; a second registration under it fails instead of replacing the
    // class that windows may already use.
    if (windowClass.name.empty() || !windowClass.procedure || Classes().count(windowClass.name))
        return false;
    Classes()[windowClass.name] = std::make_unique<WindowClass>(windowClass);
    return true;
}

// Records point straight at their class, so erasing one that a live window uses would leave that
// pointer dangling.
bool UnregisterWindowClass(const std::string& name)
{
    auto it = Classes().find(name);
    if (it == Classes().end())
        return false;
    // A class in use stays.
    for (const State::Slot& slot : g_state.slots)
        if (slot.record && slot.record->windowClass == it->second.get())
            return false;
    Classes().erase(it);
    return true;
}

// The pointer holds until the class is unregistered.
const WindowClass* FindWindowClass(const std::string& name)
{
    auto it = Classes().find(name);
    return it == Classes().end() ? nullptr : it->second.get();
}

namespace {

// The loop of a live window, for any thread: checked and read under the slot lock, which the stop
// of the window system takes as well. (The loop itself outlives the window system.)
MessageLoop* LoopOfLiveWindow(WindowHandle window)
{
    std::lock_guard<std::mutex> lock(g_state.slotMutex);
    // Repeats the checks of Find, which cannot serve here because it answers null on any thread
    // but the window thread.
    std::uint32_t slot = SlotOf(window);
    if (!g_state.loop || slot == 0 || slot > g_state.slots.size())
        return nullptr;
    const State::Slot& entry = g_state.slots[slot - 1];
    if (entry.generation != GenerationOf(window) || !entry.record || entry.record->destroyed)
        return nullptr;
    return g_state.loop;
}

} // namespace

// ---- creation and destruction ------------------------------------------------------------------------

namespace {

// Takes the most recently freed slot, or appends one. The lock keeps other threads from reading
// the slots while the vector grows; the records are held by pointer and do not move when it does.
WindowRecord* NewRecord()
{
    std::lock_guard<std::mutex> lock(g_state.slotMutex);
    std::uint32_t slot;
    if (!g_state.freeSlots.empty()) {
        slot = g_state.freeSlots.back();
        g_state.freeSlots.pop_back();
    } else {
        g_state.slots.emplace_back();
        // The size after appending is the new slot's 1-based number: the first window gets slot 1,
        // at index 0.
        slot = std::uint32_t(g_state.slots.size());
    }
    State::Slot& entry = g_state.slots[slot - 1];
    entry.record = std::make_unique<WindowRecord>();
    entry.record->handle = (WindowHandle(entry.generation) << 32) | slot;
    return entry.record.get();
}

// Frees the record's slot: its handle stops naming a window at once; the record itself waits for
// its last procedure call to return.
void ReleaseRecord(WindowRecord* record)
{
    std::lock_guard<std::mutex> lock(g_state.slotMutex);
    std::uint32_t slot = SlotOf(record->handle);
    State::Slot& entry = g_state.slots[slot - 1];
    record->destroyed = true;
    // A procedure is still running on this record, so ownership passes to the zombies, and
    // CallProcedureAs frees it when the last call returns.
    if (record->callDepth > 0)
        g_state.zombies.push_back(std::move(entry.record));
    else
        entry.record.reset();
    // The old handle stops matching from here on, even before the slot is reused. A counter that
    // wraps goes to 1 instead of 0.
    ++entry.generation;
    if (entry.generation == 0)
        entry.generation = 1;
    g_state.freeSlots.push_back(slot);
}

// Front is top. The child is first taken out, so the same call adds a new child and restacks an
// existing one. In [A, B, C], putting D after B gives [A, B, D, C].
void LinkChild(WindowRecord* parent, WindowHandle child, WindowHandle insertAfter)
{
    auto& list = parent->children;
    list.erase(std::remove(list.begin(), list.end(), child), list.end());
    if (insertAfter == kInsertTop) {
        list.insert(list.begin(), child);
    } else if (insertAfter == kInsertBottom) {
        list.push_back(child);
    } else {
        auto it = std::find(list.begin(), list.end(), insertAfter);
        // If the window to insert after is not in the list, the child goes to the bottom.
        list.insert(it == list.end() ? list.end() : it + 1, child);
    }
}

// Places a top-level window in the same top-first order as children; an unknown insertAfter puts
// it at the bottom.
void LinkTopLevel(WindowRecord* record, WindowHandle insertAfter)
{
    auto& list = g_state.topLevels;
    list.erase(std::remove(list.begin(), list.end(), record->handle), list.end());
    auto it = list.begin();
    if (insertAfter == kInsertBottom) {
        it = list.end();
    } else if (insertAfter != kInsertTop) {
        it = std::find(list.begin(), list.end(), insertAfter);
        it = it == list.end() ? list.end() : it + 1;
    }
    // Topmost windows stay above the others.
    if (!(record->exStyle & kExStyleTopmost)) {
        // Moves the place down past the topmost windows found there. With [T1, T2, A], where T1
        // and T2 are topmost, bringing an ordinary window to the top puts it between T2 and A.
        while (it != list.end()) {
            WindowRecord* other = Find(*it);
            if (!other || !(other->exStyle & kExStyleTopmost))
                break;
            ++it;
        }
    }
    list.insert(it, record->handle);
}

SurfaceInfo MakeSurfaceInfo(const WindowRecord* record)
{
    SurfaceInfo info;
    info.kind = (record->style & kStylePopup) ? SurfaceKind::Popup : SurfaceKind::Normal;
    // The class name overrides the popup style, so a tooltip made with kStylePopup is still
    // reported as a tooltip.
    if (record->windowClass && record->windowClass->name == "tooltips_class32")
        info.kind = SurfaceKind::ToolTip;
    info.frame = record->frame;
    info.owner = record->owner;
    info.topmost = (record->exStyle & kExStyleTopmost) != 0;
    info.resizable = (record->style & kStyleThickFrame) != 0;
    // Compared with the whole mask, so a style that has only some of the bits of kStyleCaption
    // does not count as decorated.
    info.decorated = (record->style & kStyleCaption) == kStyleCaption;
    return info;
}

// The procedure works out the insets by writing to the structure whose address is in lParam. That
// is a local here, so the address is good only during the call.
void ComputeInsets(WindowRecord* record)
{
    Insets insets;
    CallProcedure(record, msg::NcCalcSize, 0, reinterpret_cast<std::int64_t>(&insets));
    if (record->destroyed)
        return;
    record->insets = insets;
}

// First pass of the destruction. The windows are still linked and their handles still work, so
// handlers can reach their children and parents. It goes through a copy of the child list, as a
// handler may change the original.
void SendDestroy(WindowRecord* record)
{
    // Parents first: the window, then each child.
    CallProcedure(record, msg::Destroy, 0, 0);
    std::vector<WindowHandle> children = record->children;
    for (WindowHandle child : children)
        if (WindowRecord* c = Find(child))
            if (!c->destroyed)
                SendDestroy(c);
}

// Second pass, which unlinks and frees. Each child removes itself from the parent's list, hence
// the walk over a copy.
void FinalDestroy(WindowRecord* record)
{
    // Children first: each child (and its children), then the window.
    std::vector<WindowHandle> children = record->children;
    for (WindowHandle child : children)
        if (WindowRecord* c = Find(child))
            FinalDestroy(c);
    WindowHandle handle = record->handle;
    CallProcedure(record, msg::NcDestroy, 0, 0);
    // Done after NcDestroy, so that timers started and messages posted by that last handler are
    // cleared as well.
    g_state.loop->KillTimersOf(handle);
    g_state.loop->RemoveMessagesFor(handle);
    WindowGoing(handle);
    if (record->IsChild()) {
        if (WindowRecord* parent = Find(record->parent))
            std::erase(parent->children, handle);
    } else {
        std::erase(g_state.topLevels, handle);
        if (record->surfaceCreated && g_state.backend)
            g_state.backend->SurfaceDestroyed(handle);
    }
    // Must come last: it invalidates the handle and may free the record, and the steps above need
    // both.
    ReleaseRecord(record);
}

} // namespace

// Sends NcCreate, then NcCalcSize, creates the surface of a top-level window, sends Create and at
// last shows the window. Each call may refuse or destroy it, and the result is then kNoWindow.
WindowHandle CreateWindow(const CreateParams& params)
{
    if (!g_state.loop || !IsWindowThread())
        return kNoWindow;
    const WindowClass* windowClass = FindWindowClass(params.className);
    if (!windowClass)
        return kNoWindow;
    WindowRecord* parent = nullptr;
    if (params.parent != kNoWindow) {
        parent = Find(params.parent);
        // A parent already being destroyed takes no new children, since its teardown works from a
        // list copied earlier.
        if (!parent || parent->destroying)
            return kNoWindow;
    }
    const bool child = (params.style & kStyleChild) != 0;
    if (child && !parent)
        return kNoWindow;

    WindowRecord* record = NewRecord();
    WindowHandle handle = record->handle;
    record->windowClass = windowClass;
    record->procedure = windowClass->procedure;
    // Created hidden even if the caller asked for a visible window. The ShowWindow call at the end
    // then sees a real change and sends the messages that go with it.
    record->style = params.style & ~kStyleVisible;
    record->exStyle = params.exStyle;
    // A top-level window gets id 0 whatever was passed in.
    record->id = child ? params.id : 0;
    record->text = params.text;
    record->frame = params.frame;
    record->restoreFrame = params.frame;
    if (child) {
        record->parent = parent->handle;
        LinkChild(parent, handle, kInsertTop);
    } else {
        // The owner of a top-level window is the top-level window of the one given.
        WindowRecord* owner = parent;
        // If a child was given as the owner, the walk up ends at the top-level window that
        // contains it.
        while (owner && owner->IsChild())
            owner = Find(owner->parent);
        record->owner = owner ? owner->handle : kNoWindow;
        record->store = std::make_unique<PixelSurface>();
        LinkTopLevel(record, kInsertTop);
    }

    // The handlers get the address of this copy; changes they make to it do not affect the style
    // tests further down, which read params.
    CreateParams copy = params;
    // An answer of 0 to NcCreate refuses the window, whereas Create below refuses with -1. A
    // procedure that ignores both messages by answering 0 therefore fails here.
    bool ok = CallProcedure(record, msg::NcCreate, 0, reinterpret_cast<std::int64_t>(&copy)) != 0;
    if (ok && Find(handle)) {
        ComputeInsets(record);
        if (!child) {
            ResizeStore(record);
            if (g_state.backend) {
                g_state.backend->SurfaceCreated(handle, MakeSurfaceInfo(record));
                record->surfaceCreated = true;
                if (!record->text.empty())
                    g_state.backend->SurfaceTitle(handle, record->text);
            }
        }
        ok = Find(handle) &&
             CallProcedure(record, msg::Create, 0, reinterpret_cast<std::int64_t>(&copy)) != -1;
    }
    // A refused window that still exists has to be taken down in the ordinary way, so that its
    // slot, links and surface are released.
    if (!ok || !Find(handle)) {
        if (Find(handle))
            (void)DestroyWindow(handle);
        return kNoWindow;
    }
    // Maximizing also shows the window, so kStyleMaximize takes precedence and needs no
    // kStyleVisible.
    if (params.style & kStyleMaximize)
        ShowWindow(handle, ShowCommand::Maximize);
    else if (params.style & kStyleVisible)
        ShowWindow(handle, ShowCommand::Show);
    return Find(handle) ? handle : kNoWindow;
}

// Goes from owned windows to hiding, then Destroy from the parent down, then NcDestroy from the
// children up.
bool DestroyWindow(WindowHandle window)
{
    WindowRecord* record = Find(window);
    if (!record)
        return false;
    // A handler may ask again to destroy a window that is on its way out; that counts as success
    // and must not start a second teardown.
    if (record->destroying)
        return true;
    record->destroying = true;

    // Owned windows go first.
    std::vector<WindowHandle> owned;
    // Handles are collected first because each destruction changes the list being walked.
    for (WindowHandle top : g_state.topLevels)
        if (WindowRecord* other = Find(top); other && other->owner == window)
            owned.push_back(top);
    for (WindowHandle handle : owned)
        (void)DestroyWindow(handle);

    // Hiding goes through SetWindowPosition so that focus and activation move elsewhere and the
    // area beneath is repainted. The record may be used afterwards only while Find still answers
    // for the handle.
    if (Find(window) && (record->style & kStyleVisible))
        (void)SetWindowPosition(window, kNoWindow, Rect{},
                                kPosHide | kPosNoMove | kPosNoSize | kPosNoZOrder | kPosNoActivate);
    if (!Find(window))
        return true;
    SendDestroy(record);
    if (Find(window))
        FinalDestroy(record);
    return true;
}

bool IsWindow(WindowHandle window)
{
    // Other threads may not use Find, so they ask under the slot lock. Their answer can be out of
    // date as soon as it is returned.
    if (IsWindowThread())
        return Find(window) != nullptr;
    return LoopOfLiveWindow(window) != nullptr;
}

// ---- messages ---------------------------------------------------------------------------------------

std::intptr_t SendWindowMessage(WindowHandle window, std::uint32_t message, std::uint64_t wParam,
                                std::int64_t lParam, bool* delivered)
{
    // The answer 0 is ambiguous: a procedure may return it, and so does a failed send. The flag
    // tells the two apart.
    if (delivered)
        *delivered = false;
    if (!IsWindowThread()) {
        MessageLoop* loop = LoopOfLiveWindow(window);
        if (!loop)
            return 0;
        // The call is shared by the waiting thread and the loop, so whichever of them finishes
        // last frees it, even if the sender gives up early.
        auto call = std::make_shared<CrossThreadCall>();
        call->window = window;
        call->message = message;
        call->wParam = wParam;
        call->lParam = lParam;
        LoopMessage carrier;
        carrier.kind = kCrossThreadCallMessage;
        carrier.target = window;
        // The loop holds a reference of its own until the call is answered.
        carrier.lParam = reinterpret_cast<std::int64_t>(new std::shared_ptr<CrossThreadCall>(call));
        if (!loop->PostSent(carrier)) {
            // The carrier was not accepted, so no dispatch will free the extra reference; it has
            // to be released here.
            delete reinterpret_cast<std::shared_ptr<CrossThreadCall>*>(carrier.lParam);
            return 0;
        }
        // Wait for the answer; a window (or window system) that went away meanwhile answers 0.
        std::unique_lock<std::mutex> lock(g_state.callMutex);
        // Waits in slices of 50 ms so that a window that dies without answering is noticed instead
        // of blocking the sender for good.
        while (!g_state.callDone.wait_for(lock, std::chrono::milliseconds(50), [&] { return call->done; })) {
            // The liveness check takes slotMutex, so callMutex is let go first; the two locks are
            // not held together here.
            lock.unlock();
            bool alive = LoopOfLiveWindow(window) != nullptr;
            lock.lock();
            // The answer may have arrived while the lock was released, so done is tested again: a
            // window that answered and then died still has its answer returned.
            if (!alive && !call->done)
                return 0;
        }
        if (delivered)
            *delivered = call->delivered;
        return call->answer;
    }
    WindowRecord* record = Find(window);
    if (!record)
        return 0;
    if (delivered)
        *delivered = true;
    // On the window thread the procedure runs directly, inside this call and ahead of anything
    // queued.
    return CallProcedure(record, message, wParam, lParam);
}

bool PostWindowMessage(WindowHandle window, std::uint32_t message, std::uint64_t wParam, std::int64_t lParam)
{
    const bool windowThread = IsWindowThread();
    // Either way the window is checked before posting; a dead handle gives false instead of a
    // message without a receiver.
    MessageLoop* loop = windowThread ? (Find(window) ? g_state.loop : nullptr) : LoopOfLiveWindow(window);
    if (!loop)
        return false;
    LoopMessage posted;
    posted.kind = message;
    posted.wParam = wParam;
    posted.lParam = lParam;
    posted.target = window;
    posted.time = loop->Now();
    // The cursor position is kept by the window thread without a lock, so a message posted from
    // another thread does not carry it.
    if (windowThread) {
        posted.x = g_state.cursor.x;
        posted.y = g_state.cursor.y;
    }
    return loop->Post(posted);
}

void PostQuitMessage(int exitCode)
{
    if (g_state.loop)
        (void)g_state.loop->PostQuit(
            exitCode); // no result, as the call it stands for; fails only without memory
}

// Makes a character message out of a key press. True means that one was posted; keys that give no
// character, and windows that are gone, yield false.
bool TranslateMessage(const LoopMessage& message)
{
    if (message.kind != msg::KeyDown && message.kind != msg::SysKeyDown)
        return false;
    if (!Find(message.target))
        return false;
    std::uint32_t key = std::uint32_t(message.wParam);
    // Bit 0x80 of a key's entry says that it is held down.
    bool control = (g_state.keys[kKeyControl] & 0x80) != 0;
    bool alt = (g_state.keys[kKeyMenu] & 0x80) != 0;
    char16_t character = 0;
    switch (key) {
    case kKeyBack:
        character = 8;
        break;
    case kKeyTab:
        // Ctrl+Tab yields no character, while Ctrl with Return gives 10 instead of 13.
        character = control ? 0 : 9;
        break;
    case kKeyReturn:
        character = control ? 10 : 13;
        break;
    case kKeyEscape:
        character = 27;
        break;
    default:
        // Ctrl with a letter gives its control code, counted from A as 1: Ctrl+C gives 3. Ctrl
        // with another key gives nothing, but Ctrl and Alt together fall through to the character
        // that came with the key.
        if (control && !alt && key >= kKeyA && key <= kKeyZ)
            character = char16_t(key - kKeyA + 1);
        else if (!(control && !alt))
            character = char16_t(message.extra);
        break;
    }
    if (character == 0)
        return false;
    LoopMessage typed = message;
    typed.kind = message.kind == msg::SysKeyDown ? msg::SysChar : msg::Char;
    typed.wParam = character;
    // The typed message is a copy of the key message; the character has moved to wParam, so extra
    // is emptied.
    typed.extra = 0;
    return g_state.loop->PostNext(typed);
}

// Runs one message and reports whether a window took it. The procedure's own result goes to
// answer, which is 0 for paint messages and for calls carried over from another thread.
bool DispatchMessage(const LoopMessage& message, std::intptr_t* answer)
{
    if (answer)
        *answer = 0;
    if (message.kind == kCrossThreadCallMessage) {
        auto* holder = reinterpret_cast<std::shared_ptr<CrossThreadCall>*>(message.lParam);
        // Takes its own reference and then frees the one that travelled in lParam. The same
        // carrier must therefore not be dispatched twice.
        std::shared_ptr<CrossThreadCall> call = *holder;
        delete holder;
        bool delivered = false;
        // This runs on the window thread, so the send goes straight to the procedure. If the
        // window has gone, the sender gets 0 with delivered false.
        std::intptr_t result =
            SendWindowMessage(call->window, call->message, call->wParam, call->lParam, &delivered);
        {
            // The result is stored under the lock on which the sender waits, so the sender cannot
            // see done without the answer that belongs to it.
            std::lock_guard<std::mutex> lock(g_state.callMutex);
            call->answer = result;
            call->delivered = delivered;
            call->done = true;
        }
        g_state.callDone.notify_all();
        return delivered;
    }
    WindowRecord* record = Find(message.target);
    if (!record)
        return false;
    // A handler may run a loop of its own and dispatch further messages; saving and restoring the
    // time gives the outer handler its own value back.
    std::uint64_t savedTime = g_state.messageTime;
    g_state.messageTime = message.time;
    if (message.kind == kLoopMessagePaint) {
        PaintWindow(record);
    } else {
        std::intptr_t result = CallProcedure(record, message.kind, message.wParam, message.lParam);
        if (answer)
            *answer = result;
    }
    g_state.messageTime = savedTime;
    return true;
}

// Returns the previous procedure so that the new one can pass messages on through
// CallWindowProcedure. Null is refused and leaves the window as it was.
WindowProcedure SetWindowProcedure(WindowHandle window, WindowProcedure procedure)
{
    WindowRecord* record = Find(window);
    if (!record || !procedure)
        return nullptr;
    WindowProcedure previous = record->procedure;
    record->procedure = procedure;
    return previous;
}

WindowProcedure GetWindowProcedure(WindowHandle window)
{
    WindowRecord* record = Find(window);
    return record ? record->procedure : nullptr;
}

std::intptr_t CallWindowProcedure(WindowProcedure procedure, WindowHandle window, std::uint32_t message,
                                  std::uint64_t wParam, std::int64_t lParam)
{
    // Goes through CallProcedureAs so that this call counts towards callDepth too; the record then
    // outlives a window destroyed inside it. A dead window answers 0.
    return CallProcedureAs(Find(window), procedure, message, wParam, lParam);
}

// The time of the message now being dispatched, not the current time.
std::uint64_t GetMessageTime()
{
    return g_state.messageTime;
}

// ---- records -----------------------------------------------------------------------------------------

std::string GetWindowClassName(WindowHandle window)
{
    WindowRecord* record = Find(window);
    return record && record->windowClass ? record->windowClass->name : std::string();
}

std::uint32_t GetWindowStyle(WindowHandle window)
{
    WindowRecord* record = Find(window);
    return record ? record->style : 0;
}

std::uint32_t GetWindowExStyle(WindowHandle window)
{
    WindowRecord* record = Find(window);
    return record ? record->exStyle : 0;
}

bool SetWindowStyle(WindowHandle window, std::uint32_t style)
{
    WindowRecord* record = Find(window);
    if (!record)
        return false;
    // Visibility and being a child change only through their own operations.
    std::uint32_t kept = kStyleVisible | kStyleChild;
    // The two kept bits come from the record and all others from the caller. Visibility and
    // parentage have side effects, such as links and surfaces, that a bare bit change would skip.
    record->style = (style & ~kept) | (record->style & kept);
    CallProcedure(record, msg::StyleChanged, std::uint64_t(-16), 0);
    return true;
}

bool SetWindowExStyle(WindowHandle window, std::uint32_t exStyle)
{
    WindowRecord* record = Find(window);
    if (!record)
        return false;
    bool wasLayered = record->exStyle & kExStyleLayered;
    record->exStyle = exStyle;
    // Losing the layered style ends translucency. exStyle is stored first, and an opacity of 1
    // does not set the bit again.
    if (wasLayered && !(exStyle & kExStyleLayered))
        (void)SetWindowOpacity(window, 1.0f);
    CallProcedure(record, msg::StyleChanged, std::uint64_t(-20), 0);
    return true;
}

std::uint64_t GetWindowId(WindowHandle window)
{
    WindowRecord* record = Find(window);
    return record ? record->id : 0;
}

bool SetWindowId(WindowHandle window, std::uint64_t id)
{
    WindowRecord* record = Find(window);
    if (!record)
        return false;
    record->id = id;
    return true;
}

void* GetWindowUserData(WindowHandle window)
{
    WindowRecord* record = Find(window);
    return record ? record->userData : nullptr;
}

bool SetWindowUserData(WindowHandle window, void* data)
{
    WindowRecord* record = Find(window);
    if (!record)
        return false;
    record->userData = data;
    return true;
}

std::u16string GetWindowText(WindowHandle window)
{
    WindowRecord* record = Find(window);
    return record ? record->text : std::u16string();
}

// The text goes to the procedure as a SetText message and is not stored here, so the window
// decides what becomes of it. The pointer belongs to the caller's string and is good only during
// the call.
bool SetWindowText(WindowHandle window, const std::u16string& text)
{
    WindowRecord* record = Find(window);
    if (!record)
        return false;
    return SendWindowMessage(window, msg::SetText, 0, reinterpret_cast<std::int64_t>(text.c_str())) != 0;
}

WindowHandle GetParentWindow(WindowHandle window)
{
    WindowRecord* record = Find(window);
    return record && record->IsChild() ? record->parent : kNoWindow;
}

// Parent and owner exclude each other: a child reports a parent and no owner, a top-level window
// an owner and no parent.
WindowHandle GetOwnerWindow(WindowHandle window)
{
    WindowRecord* record = Find(window);
    return record && !record->IsChild() ? record->owner : kNoWindow;
}

WindowHandle GetTopLevelWindow(WindowHandle window)
{
    WindowRecord* record = FindTopLevel(window);
    return record ? record->handle : kNoWindow;
}

// Moves a window between parents, or to and from the top level when parent is zero. The frame's
// numbers stay the same but are now relative to the new parent, or to the screen.
bool SetParentWindow(WindowHandle window, WindowHandle parent)
{
    WindowRecord* record = Find(window);
    WindowRecord* newParent = parent ? Find(parent) : nullptr;
    // A window may become neither its own parent nor a child of one of its descendants; either
    // would make a loop that the climbs to the top-level window could not leave.
    if (!record || (parent && !newParent) ||
        (newParent && (newParent == record || IsDescendant(parent, window))))
        return false;
    // Hidden under the old parent and shown under the new one, so that the area left behind is
    // repainted and focus and activation are settled in between.
    bool visible = record->style & kStyleVisible;
    if (visible)
        (void)ShowWindow(window, ShowCommand::Hide);
    if (record->IsChild()) {
        if (WindowRecord* old = Find(record->parent))
            std::erase(old->children, window);
    } else {
        // A top-level window about to be linked elsewhere gives up its surface and store; as a
        // child it will draw into those of its new top-level window.
        std::erase(g_state.topLevels, window);
        if (record->surfaceCreated && g_state.backend)
            g_state.backend->SurfaceDestroyed(window);
        record->surfaceCreated = false;
        record->store.reset();
    }
    if (newParent) {
        record->style = (record->style | kStyleChild) & ~kStylePopup;
        record->parent = parent;
        record->owner = kNoWindow;
        LinkChild(newParent, window, kInsertTop);
    } else {
        record->style &= ~kStyleChild;
        record->parent = kNoWindow;
        record->store = std::make_unique<PixelSurface>();
        LinkTopLevel(record, kInsertTop);
        ResizeStore(record);
        if (g_state.backend) {
            g_state.backend->SurfaceCreated(window, MakeSurfaceInfo(record));
            record->surfaceCreated = true;
        }
    }
    // The old frame drawing was in another store, so it has to be drawn anew.
    record->nonClientDirty = true;
    if (visible)
        (void)ShowWindow(window, ShowCommand::ShowNoActivate);
    return true;
}

std::vector<WindowHandle> GetChildWindows(WindowHandle window)
{
    WindowRecord* record = Find(window);
    return record ? record->children : std::vector<WindowHandle>();
}

std::vector<WindowHandle> GetTopLevelWindows()
{
    return IsWindowThread() ? g_state.topLevels : std::vector<WindowHandle>();
}

// Looks at direct children only and returns the topmost match if several share the id.
WindowHandle GetChildWithId(WindowHandle parent, std::uint64_t id)
{
    WindowRecord* record = Find(parent);
    if (!record)
        return kNoWindow;
    for (WindowHandle child : record->children)
        if (WindowRecord* c = Find(child); c && c->id == id)
            return child;
    return kNoWindow;
}

// A window is not its own descendant, and the climb ends at the top-level window: being owned does
// not count.
bool IsDescendant(WindowHandle window, WindowHandle ancestor)
{
    WindowRecord* record = Find(window);
    while (record && record->IsChild()) {
        if (record->parent == ancestor)
            return true;
        record = Find(record->parent);
    }
    return false;
}

// ---- geometry ----------------------------------------------------------------------------------------

Rect GetWindowRect(WindowHandle window)
{
    WindowRecord* record = Find(window);
    if (!record)
        return Rect{};
    if (!record->IsChild())
        return record->frame;
    WindowRecord* parent = Find(record->parent);
    Point origin = parent ? ClientToScreen(parent->handle, Point{0, 0}) : Point{0, 0};
    return record->frame.Offset(origin.x, origin.y);
}

// The rectangle starts at 0,0 by definition, since client coordinates count from inside the
// insets. A dead window gives an empty one.
Rect GetClientRect(WindowHandle window)
{
    WindowRecord* record = Find(window);
    if (!record)
        return Rect{};
    return Rect{0, 0, std::max(0, record->frame.Width() - record->insets.left - record->insets.right),
                std::max(0, record->frame.Height() - record->insets.top - record->insets.bottom)};
}

Insets GetNonClientInsets(WindowHandle window)
{
    WindowRecord* record = Find(window);
    return record ? record->insets : Insets{};
}

// Adds the client origin in the store and the top-level window's screen position. With origin 4,30
// and top-level frame at 100,200, point 1,1 becomes 105,231. An unknown window returns the point
// unchanged.
Point ClientToScreen(WindowHandle window, Point point)
{
    WindowRecord* record = Find(window);
    WindowRecord* top = FindTopLevel(window);
    if (!record || !top)
        return point;
    Point origin = ClientOriginInStore(record);
    return Point{point.x + origin.x + top->frame.left, point.y + origin.y + top->frame.top};
}

Point ScreenToClient(WindowHandle window, Point point)
{
    Point origin = ClientToScreen(window, Point{0, 0});
    return Point{point.x - origin.x, point.y - origin.y};
}

// Moves, sizes, restacks, shows and hides through one path, so that messages, back end and
// repainting stay in step. Handlers run in between, so the window is looked up again along the
// way; one destroyed by a handler still gives true.
bool SetWindowPosition(WindowHandle window, WindowHandle insertAfter, const Rect& frame, std::uint32_t flags)
{
    WindowRecord* record = Find(window);
    if (!record)
        return false;
    const Rect oldFrame = record->frame;
    const bool wasVisible = record->style & kStyleVisible;
    Rect newFrame = oldFrame;
    // Shifts the old rectangle to the new corner and so keeps its size; the size is changed
    // separately, and either can be held by its flag.
    if (!(flags & kPosNoMove))
        newFrame = newFrame.Offset(frame.left - oldFrame.left, frame.top - oldFrame.top);
    if (!(flags & kPosNoSize)) {
        newFrame.right = newFrame.left + std::max(0, frame.Width());
        newFrame.bottom = newFrame.top + std::max(0, frame.Height());
    }
    const bool moved = newFrame.left != oldFrame.left || newFrame.top != oldFrame.top;
    const bool sized = newFrame.Width() != oldFrame.Width() || newFrame.Height() != oldFrame.Height();
    const bool restack = !(flags & kPosNoZOrder);
    // Showing a visible window or hiding a hidden one is not a change, so neither sends a message.
    bool show = (flags & kPosShow) && !wasVisible;
    bool hide = (flags & kPosHide) && wasVisible;

    // What the window covered, in the parent's client coordinates, before the change.
    WindowRecord* parent = record->IsChild() ? Find(record->parent) : nullptr;
    const bool redraw = !(flags & kPosNoRedraw);
    // Done while the window still has its old frame. The whole area goes to the parent and the
    // children in it, since siblings that were covered may come into view.
    if (parent && wasVisible && redraw && (moved || sized || hide || restack))
        InvalidateTree(parent, Region(oldFrame), true, true);

    record->frame = newFrame;
    if (restack) {
        if (parent)
            LinkChild(parent, window, insertAfter);
        else
            LinkTopLevel(record, insertAfter);
    }
    // kPosFrameChanged has the insets worked out again even at the same size, for example after a
    // style change that alters the border.
    if (sized || (flags & kPosFrameChanged)) {
        ComputeInsets(record);
        record->nonClientDirty = true;
        if (!record->IsChild())
            ResizeStore(record);
    }
    if (hide) {
        record->style &= ~kStyleVisible;
        CallProcedure(record, msg::ShowWindow, 0, 0);
        if (!Find(window))
            return true;
        // The focus may be on the hidden window or on something inside it. From a child it passes
        // to the parent; from a top-level window it goes nowhere.
        if (g_state.focus != kNoWindow && (g_state.focus == window || IsDescendant(g_state.focus, window)))
            SetFocus(record->IsChild() ? record->parent : kNoWindow);
        if (!record->IsChild()) {
            if (g_state.backend && record->surfaceCreated)
                g_state.backend->SurfaceShown(window, false, false);
            if (g_state.active == window) {
                // Activation moves to the owner, else to the next visible top-level window.
                WindowHandle next = kNoWindow;
                if (WindowRecord* owner = Find(record->owner);
                    owner && IsVisibleChain(owner) && !(owner->style & kStyleDisabled))
                    next = owner->handle;
                for (WindowHandle top : g_state.topLevels) {
                    WindowRecord* other = Find(top);
                    // The first match is kept, and the list runs from the top down, so the highest
                    // window that is visible, enabled and willing to be activated is chosen.
                    if (next == kNoWindow && other && other != record && IsVisibleChain(other) &&
                        !(other->style & kStyleDisabled) && !(other->exStyle & kExStyleNoActivate))
                        next = top;
                }
                SetActiveWindow(next);
            }
        }
    }
    if (show) {
        record->style |= kStyleVisible;
        CallProcedure(record, msg::ShowWindow, 1, 0);
        if (!Find(window))
            return true;
        if (!record->IsChild() && g_state.backend && record->surfaceCreated)
            g_state.backend->SurfaceShown(window, true, !(flags & kPosNoActivate));
    }
    if (!record->IsChild() && g_state.backend && record->surfaceCreated) {
        if (moved || sized)
            g_state.backend->SurfaceMoved(window, newFrame);
        if (restack)
            g_state.backend->SurfaceRaised(window);
    }
    // The position reported is that of the client area, not the outer frame: frame left 100 with
    // insets.left 4 is sent as 104.
    if (moved)
        CallProcedure(record, msg::Move, 0,
                      PackPoint(newFrame.left + record->insets.left, newFrame.top + record->insets.top));
    if (sized && Find(window)) {
        Rect client = GetClientRect(window);
        // Minimized is tested first, as a window can be minimized while its maximized flag is
        // still set.
        std::uint64_t kind = record->minimized   ? std::uint64_t(kSizeMinimized)
                             : record->maximized ? std::uint64_t(kSizeMaximized)
                                                 : std::uint64_t(kSizeRestored);
        CallProcedure(record, msg::Size, kind, PackPoint(client.Width(), client.Height()));
    }
    if (!Find(window))
        return true;
    if ((record->style & kStyleVisible) && redraw && (show || sized || moved || restack)) {
        // Marks the window at its new place with its frame and children, because the pixels are
        // not carried over from the old one.
        record->nonClientDirty = true;
        InvalidateTree(record, Region(GetClientRect(window)), true, true);
    }
    // Activation comes last, so that its handlers find the window already shown, sized and marked
    // for painting.
    if (show && !record->IsChild() && !(flags & kPosNoActivate) && !(record->exStyle & kExStyleNoActivate))
        SetActiveWindow(window);
    return true;
}

bool MoveWindow(WindowHandle window, const Rect& frame)
{
    return SetWindowPosition(window, kNoWindow, frame, kPosNoZOrder | kPosNoActivate);
}

// Returns whether the window was visible before, not whether the command worked.
bool ShowWindow(WindowHandle window, ShowCommand command)
{
    WindowRecord* record = Find(window);
    if (!record)
        return false;
    bool wasVisible = record->style & kStyleVisible;
    switch (command) {
    case ShowCommand::Hide:
        (void)SetWindowPosition(window, kNoWindow, Rect{}, kPosHide | kPosNoMove | kPosNoSize | kPosNoZOrder);
        break;
    case ShowCommand::Show:
    case ShowCommand::ShowNoActivate:
        (void)SetWindowPosition(
            window, kNoWindow, Rect{},
            kPosShow | kPosNoMove | kPosNoSize | kPosNoZOrder |
                (command == ShowCommand::ShowNoActivate ? std::uint32_t(kPosNoActivate) : 0u));
        break;
    case ShowCommand::Minimize:
        if (!record->minimized) {
            // A maximized window keeps the frame saved when it was maximized; its present frame is
            // the filled area and would be useless for restoring.
            if (!record->maximized)
                record->restoreFrame = record->frame;
            record->minimized = true;
            record->style |= kStyleMinimize;
            if (!record->IsChild() && g_state.backend && record->surfaceCreated)
                g_state.backend->SurfaceShown(window, false, false);
            CallProcedure(record, msg::Size, kSizeMinimized, 0);
            if (Find(window) && g_state.active == window)
                SetActiveWindow(kNoWindow);
        }
        break;
    case ShowCommand::Maximize: {
        // Saved only from the normal state, so that maximizing twice, or from minimized, does not
        // overwrite the frame to go back to.
        if (!record->maximized && !record->minimized)
            record->restoreFrame = record->frame;
        record->minimized = false;
        record->maximized = true;
        record->style = (record->style & ~kStyleMinimize) | kStyleMaximize;
        // A child fills its parent's client area, a top-level window the work area of the monitor
        // it is on.
        Rect area;
        if (record->IsChild())
            area = GetClientRect(record->parent);
        else
            area = GetMonitorForRect(record->frame).work;
        (void)SetWindowPosition(window, kInsertTop, area, kPosShow | kPosFrameChanged);
        break;
    }
    case ShowCommand::Restore: {
        bool wasMinimized = record->minimized;
        record->minimized = false;
        record->style &= ~(kStyleMinimize | kStyleMaximize);
        // Reads the flags before maximized is cleared below. A window at 10,10 that was maximized
        // and then minimized returns straight to 10,10.
        Rect target = record->maximized || wasMinimized ? record->restoreFrame : record->frame;
        record->maximized = false;
        (void)SetWindowPosition(window, kInsertTop, target, kPosShow | kPosFrameChanged);
        if (wasMinimized && Find(window)) {
            // Minimizing leaves kStyleVisible set, so SetWindowPosition sees nothing to show for
            // such a window. The back end has to be told here.
            if (!record->IsChild() && g_state.backend && record->surfaceCreated)
                g_state.backend->SurfaceShown(window, true, true);
            InvalidateTree(record, Region(GetClientRect(window)), true, true);
        }
        break;
    }
    }
    return wasVisible;
}

bool IsWindowVisible(WindowHandle window)
{
    WindowRecord* record = Find(window);
    return record && IsVisibleChain(record);
}

bool IsMinimized(WindowHandle window)
{
    WindowRecord* record = Find(window);
    return record && record->minimized;
}

bool IsMaximized(WindowHandle window)
{
    WindowRecord* record = Find(window);
    return record && record->maximized;
}

// Returns whether the window was disabled before the call. Asking for the state it already has
// sends no message.
bool EnableWindow(WindowHandle window, bool enable)
{
    WindowRecord* record = Find(window);
    if (!record)
        return false;
    bool wasDisabled = record->style & kStyleDisabled;
    if (wasDisabled == !enable)
        return wasDisabled;
    if (enable) {
        record->style &= ~kStyleDisabled;
    } else {
        record->style |= kStyleDisabled;
        // A disabled window may keep neither focus nor capture, nor may anything inside it. The
        // style bit is set first, so handlers already see it as disabled.
        if (g_state.focus == window || IsDescendant(g_state.focus, window))
            SetFocus(kNoWindow);
        if (g_state.capture == window || IsDescendant(g_state.capture, window))
            ReleaseCapture();
    }
    CallProcedure(record, msg::Enable, enable ? 1 : 0, 0);
    return wasDisabled;
}

// Looks at the window's own bit only; a disabled parent does not make its children answer false.
bool IsWindowEnabled(WindowHandle window)
{
    WindowRecord* record = Find(window);
    return record && !(record->style & kStyleDisabled);
}

// Passes the relation to the back end only; the owner's disabled state is not changed here. A zero
// owner is allowed.
bool SetModalFor(WindowHandle window, WindowHandle owner)
{
    WindowRecord* record = Find(window);
    if (!record || record->IsChild() || (owner && !Find(owner)))
        return false;
    if (g_state.backend && record->surfaceCreated)
        g_state.backend->SurfaceModal(window, owner);
    return true;
}

bool SetWindowOpacity(WindowHandle window, float opacity)
{
    WindowRecord* record = Find(window);
    if (!record || record->IsChild())
        return false;
    // Written as a negated comparison so that NaN is caught along with negative values; both
    // become fully opaque. Values above 1 are cut to 1 below.
    if (!(opacity >= 0.0f))
        opacity = 1.0f;
    record->opacity = std::min(opacity, 1.0f);
    if (record->opacity < 1.0f)
        record->exStyle |= kExStyleLayered;
    if (g_state.backend && record->surfaceCreated)
        g_state.backend->SurfaceOpacity(window, record->opacity);
    return true;
}

float GetWindowOpacity(WindowHandle window)
{
    WindowRecord* record = Find(window);
    return record ? record->opacity : 1.0f;
}

// ---- focus, activation, capture ------------------------------------------------------------------------

WindowHandle SetFocus(WindowHandle window)
{
    if (!IsWindowThread())
        return kNoWindow;
    WindowHandle previous = g_state.focus;
    if (window == previous)
        return previous;
    WindowRecord* record = window ? Find(window) : nullptr;
    if (window && (!record || (record->style & kStyleDisabled)))
        return kNoWindow;
    if (record) {
        // The window's top-level window is activated first. That runs handlers, which may destroy
        // the target, hence the check after it.
        WindowRecord* top = FindTopLevel(window);
        if (top && top->handle != g_state.active)
            SetActiveWindow(top->handle);
        if (!Find(window))
            return previous;
    }
    // Stored before the messages go out, so that GetFocus already gives the new window inside both
    // handlers.
    g_state.focus = window;
    if (WindowRecord* old = Find(previous))
        CallProcedure(old, msg::KillFocus, window, 0);
    // The KillFocus handler may have moved the focus on; the window that has lost it again must
    // not be told that it gained it.
    if (g_state.focus == window)
        if (WindowRecord* now = Find(window))
            CallProcedure(now, msg::SetFocus, previous, 0);
    return previous;
}

WindowHandle GetFocus()
{
    return IsWindowThread() ? g_state.focus : kNoWindow;
}

namespace {

// Changes the active top-level window; a child stands for the one that contains it. The old window
// hears of it first, then the new one, with how telling it the manner. Returns the window that was
// active before.
WindowHandle ActivateWindow(WindowHandle window, std::uint32_t how)
{
    WindowHandle previous = g_state.active;
    WindowRecord* record = window ? FindTopLevel(window) : nullptr;
    if (window && !record)
        return kNoWindow;
    if (record)
        window = record->handle;
    if (window == previous)
        return previous;
    // Set before the first message, so that handlers see the new state and a nested activation can
    // be recognised below.
    g_state.active = window;
    if (WindowRecord* old = Find(previous)) {
        CallProcedure(old, msg::NcActivate, 0, std::int64_t(window));
        if (WindowRecord* again = Find(previous))
            CallProcedure(again, msg::Activate, kInactive, std::int64_t(window));
        // Focus does not stay in an inactive window. It is cleared before KillFocus is sent, so
        // the handler finds no focus set.
        if (g_state.focus != kNoWindow &&
            (g_state.focus == previous || IsDescendant(g_state.focus, previous))) {
            WindowHandle lost = g_state.focus;
            g_state.focus = kNoWindow;
            if (WindowRecord* f = Find(lost))
                CallProcedure(f, msg::KillFocus, 0, 0);
        }
    }
    // A handler above activated another window, and that nested call has done its own work; going
    // on would raise the wrong window.
    if (g_state.active != window)
        return previous;
    if (WindowRecord* now = Find(window)) {
        LinkTopLevel(now, kInsertTop);
        if (g_state.backend && now->surfaceCreated)
            g_state.backend->SurfaceRaised(window);
        CallProcedure(now, msg::NcActivate, 1, std::int64_t(previous));
        if (WindowRecord* again = Find(window))
            CallProcedure(again, msg::Activate, how, std::int64_t(previous));
    }
    return previous;
}

} // namespace

WindowHandle SetActiveWindow(WindowHandle window)
{
    if (!IsWindowThread())
        return kNoWindow;
    return ActivateWindow(window, kActive);
}

WindowHandle GetActiveWindow()
{
    return IsWindowThread() ? g_state.active : kNoWindow;
}

// Returns the previous holder, also when the request is refused because the window is gone. The
// new holder is stored before the old one is told.
WindowHandle SetCapture(WindowHandle window)
{
    if (!IsWindowThread())
        return kNoWindow;
    WindowHandle previous = g_state.capture;
    if (window && !Find(window))
        return previous;
    if (window == previous)
        return previous;
    g_state.capture = window;
    if (WindowRecord* old = Find(previous))
        CallProcedure(old, msg::CaptureChanged, 0, std::int64_t(window));
    // Reads the state again instead of using the argument, since the CaptureChanged handler may
    // have set another capture.
    if (g_state.backend)
        g_state.backend->CaptureChanged(g_state.capture != kNoWindow);
    return previous;
}

// True on the window thread even if nothing was captured; SetCapture then returns without sending
// anything.
bool ReleaseCapture()
{
    if (!IsWindowThread())
        return false;
    SetCapture(kNoWindow);
    return true;
}

WindowHandle GetCapture()
{
    return IsWindowThread() ? g_state.capture : kNoWindow;
}

bool IsApplicationActive()
{
    return g_state.applicationActive;
}

// Used by the input code for click activation.
namespace windowing {
// Differs from SetActiveWindow only in the value the window receives with Activate, which lets it
// tell a click from a call.
WindowHandle ActivateByClick(WindowHandle window)
{
    return ActivateWindow(window, kClickActive);
}
} // namespace windowing

// ---- timers --------------------------------------------------------------------------------------------

bool SetWindowTimer(WindowHandle window, std::uint64_t id, std::uint32_t period)
{
    // Id 0 is refused. A window's timers end with it, as FinalDestroy removes them.
    if (!Find(window) || id == 0)
        return false;
    g_state.loop->SetTimer(window, id, period);
    return true;
}

bool KillWindowTimer(WindowHandle window, std::uint64_t id)
{
    if (!Find(window))
        return false;
    return g_state.loop->KillTimer(window, id);
}

// ---- display -------------------------------------------------------------------------------------------

std::vector<MonitorInfo> GetMonitors()
{
    if (g_state.backend)
        return g_state.backend->Monitors();
    // Without a back end one made-up primary monitor is reported, so that geometry code has
    // something to work with.
    return {MonitorInfo{Rect{0, 0, 1920, 1080}, Rect{0, 0, 1920, 1080}, 1.0f, true}};
}

// Picks the monitor that shares the largest area with the rectangle, else the nearest one. On
// equal areas the first in the list wins, as the comparison is strict.
MonitorInfo GetMonitorForRect(const Rect& rect)
{
    std::vector<MonitorInfo> monitors = GetMonitors();
    if (monitors.empty())
        return MonitorInfo{Rect{0, 0, 1920, 1080}, Rect{0, 0, 1920, 1080}, 1.0f, true};
    const MonitorInfo* best = nullptr;
    std::int64_t bestArea = 0;
    for (const MonitorInfo& m : monitors) {
        Rect common = m.bounds.Intersect(rect);
        // Widened to 64 bits before multiplying, so that large overlaps do not overflow.
        std::int64_t area = std::int64_t(common.Width()) * common.Height();
        if (!common.IsEmpty() && area > bestArea) {
            best = &m;
            bestArea = area;
        }
    }
    if (best)
        return *best;
    // The nearest monitor by the distance of the centres.
    auto distance = [&](const MonitorInfo& m) {
        // The difference between the two centres. For bounds 0 to 1920 and a rectangle from 2000
        // to 2100 it is (1920 - 4100) / 2 = -1090. Squares are enough for comparing, so no root is
        // taken.
        double dx = (m.bounds.left + m.bounds.right - rect.left - rect.right) / 2.0;
        double dy = (m.bounds.top + m.bounds.bottom - rect.top - rect.bottom) / 2.0;
        return dx * dx + dy * dy;
    };
    return *std::min_element(
        monitors.begin(), monitors.end(),
        [&](const MonitorInfo& a, const MonitorInfo& b) { return distance(a) < distance(b); });
}

std::int32_t GetScreenBitsPerPixel()
{
    return 32;
}

// 96 at scale 1, rounded to the nearest whole number: a scale of 1.5 gives 144.
std::int32_t GetLogicalDpi()
{
    float scale = g_state.backend ? g_state.backend->DesktopScale() : 1.0f;
    return std::int32_t(std::lround(96.0f * scale));
}

std::uint32_t GetDoubleClickTime()
{
    return 500;
}

Point GetDoubleClickSize()
{
    return Point{4, 4};
}

// Tells whether a click at a given time and place still belongs to the series that began with the
// first one.
bool IsInClickSeries(std::uint64_t firstTime, Point first, std::uint64_t time, Point at)
{
    const Point size = GetDoubleClickSize();
    // The order of the times is tested first because the unsigned difference would wrap. A gap of
    // 499 counts and one of 500 does not; with a size of 4 the pointer may stray 2 pixels each
    // way.
    return time >= firstTime && time - firstTime < GetDoubleClickTime() &&
           std::abs(std::int64_t(at.x) - first.x) <= size.x / 2 &&
           std::abs(std::int64_t(at.y) - first.y) <= size.y / 2;
}

std::uint32_t GetWheelScrollLines()
{
    return 3;
}

std::int32_t GetScrollBarThickness()
{
    float scale = g_state.backend ? g_state.backend->DesktopScale() : 1.0f;
    // Halves round away from zero: at scale 1.5, 25.5 becomes 26.
    return std::int32_t(std::lround(17.0f * scale));
}

// ---- start and stop ------------------------------------------------------------------------------------

bool StartWindowSystem(MessageLoop& loop, WindowBackend& backend)
{
    // Only one window system runs at a time. The calling thread becomes the window thread, and
    // plain pointers to the loop and the back end are kept, so both must live until
    // StopWindowSystem.
    if (g_state.loop)
        return false;
    g_state.loop = &loop;
    g_state.backend = &backend;
    g_state.thread = std::this_thread::get_id();
    g_state.hook = std::make_unique<LoopHook>();
    g_state.applicationActive = true;
    ResetInputState();
    loop.SetClock(&backend.Clock());
    loop.SetSource(g_state.hook.get());
    return true;
}

void StopWindowSystem()
{
    // Has an effect only on the window thread, since the teardown below runs the windows'
    // procedures.
    if (!g_state.loop || !IsWindowThread())
        return;
    // Top-level windows go, each with its children and owned windows.
    while (!g_state.topLevels.empty()) {
        // The last entry is looked up afresh each round, because destroying a window also removes
        // those it owns from the list.
        WindowHandle top = g_state.topLevels.back();
        if (!DestroyWindow(top))
            std::erase(g_state.topLevels, top);
    }
    // Answer calls from other threads that will never be dispatched.
    LoopMessage message;
    // The windows are gone by now, so each waiting sender gets 0 with delivered false, and the
    // reference carried by the message is freed.
    while (g_state.loop->Peek(message, true, kCrossThreadCallMessage, kCrossThreadCallMessage))
        DispatchMessage(message);
    // The loop must let go of the hook before it is freed further down.
    g_state.loop->SetSource(nullptr);
    g_state.loop->SetClock(nullptr);
    {
        // Under the lock, so that another thread checking a window finds either the running loop
        // or none. The slots stay with their raised generations, so handles from this run do not
        // match windows of a later one.
        std::lock_guard<std::mutex> lock(g_state.slotMutex);
        g_state.loop = nullptr;
    }
    g_state.backend = nullptr;
    g_state.hook.reset();
    g_state.focus = g_state.active = g_state.capture = g_state.hover = kNoWindow;
    g_state.pointers.clear();
}

bool IsWindowSystemRunning()
{
    return g_state.loop != nullptr;
}

WindowBackend* GetWindowBackend()
{
    return g_state.backend;
}

// The store belongs to the record, so the pointer is good only as long as the window lives and
// stays top-level. A child gives null, as it draws into its top-level window's store.
const PixelSurface* GetBackingStore(WindowHandle topLevel)
{
    WindowRecord* record = Find(topLevel);
    return record && !record->IsChild() ? record->store.get() : nullptr;
}

} // namespace platform
