// Window frames and deferred positioning.

#include "ui/window/GSWindowFrames.h"

#include "foundation/archive/GSObjectDictionary.h"

#include <algorithm>

using namespace platform;

// Reads, computes and applies the frames of native windows. SetNativeFrame is the central path: it
// compares the wanted frame with what GetNativeFrame reports, converts it to the parent's client
// coordinates where needed, and then hands it to an open batch found in the caller's dictionary or
// positions the window at once. EndDeferredPositioning applies such a batch and takes it out of
// the dictionary. The other helpers work out frames from client sizes, monitors and coordinate
// origins, and those that move windows go through SetNativeFrame.
const char* const kBaseWindowBatchKey = "GSBaseWindowHDWP";
const char* const kBaseWindowRedrawKey = "GSBaseWindowRedraw";
const char* const kBaseWindowAnimatedKey = "GSBaseWindowAnimated";

GS_IMPLEMENT_RUNTIME_CLASS(GSBaseWindowHDWPValue, GSObject)

GSBaseWindowHDWPValue::GSBaseWindowHDWPValue(std::int32_t expected)
{
    // A negative count would turn into a huge size_t and make reserve throw.
    m_moves.reserve(std::size_t(std::max(0, expected)));
}

GSBaseWindowHDWPValue::~GSBaseWindowHDWPValue()
{
    EndNow();
}

bool GSBaseWindowHDWPValue::Defer(WindowHandle window, const Rect& frame, std::uint32_t flags)
{
    if (!m_open)
        return false;
    // A window has one entry at most: a later move overwrites the earlier one but keeps its place
    // in the order of application.
    for (Move& move : m_moves)
        if (move.window == window) {
            move.frame = frame;
            move.flags = flags;
            return true;
        }
    m_moves.push_back(Move{window, frame, flags});
    return true;
}

void GSBaseWindowHDWPValue::EndNow()
{
    if (!m_open)
        return;
    // The batch is closed and its list emptied before the first window moves. Positioning can call
    // back into window code, and a Defer from there is then refused instead of changing the list
    // being walked, while a nested EndNow returns at once.
    m_open = false;
    std::vector<Move> moves;
    moves.swap(m_moves);
    for (const Move& move : moves)
        (void)SetWindowPosition(move.window, kNoWindow, move.frame,
                                move.flags); // a window gone meanwhile stays gone
}

GSFrame FrameFromRect(const Rect& rect)
{
    return GSFrame{rect.left, rect.top, rect.Width(), rect.Height()};
}

Rect RectFromFrame(const GSFrame& frame)
{
    return Rect::FromSize(frame.x, frame.y, frame.width, frame.height);
}

GSFrame GetEmptyFrame()
{
    return GSFrame{};
}

namespace {

// Whether a window's frames are in its parent's client coordinates.
WindowHandle FrameParent(WindowHandle window)
{
    // Pop-ups are placed in screen coordinates, so they count as having no frame parent, whatever
    // GetParentWindow answers.
    if (GetWindowStyle(window) & kStylePopup)
        return kNoWindow;
    return GetParentWindow(window);
}

} // namespace

GSFrame GetNativeFrame(WindowHandle window, bool screen)
{
    if (!IsWindow(window))
        return GSFrame{};
    GSFrame frame = FrameFromRect(GetWindowRect(window));
    if (!screen)
        if (WindowHandle parent = FrameParent(window)) {
            // The offset is the screen position of the parent's client corner: a window at (150,
            // 230) under a corner at (100, 200) gets the frame position (50, 30).
            Point origin = ClientToScreen(parent, Point{0, 0});
            frame.x -= origin.x;
            frame.y -= origin.y;
        }
    return frame;
}

void SetNativeFrame(WindowHandle window, const GSFrame& frame, bool screen, GSObjectDictionary* context)
{
    if (!IsWindow(window))
        return;
    const GSFrame current = GetNativeFrame(window, screen);
    if (current == frame)
        return;
    std::uint32_t flags = kPosNoActivate | kPosNoZOrder;
    // These two flags serve only the direct move at the end; the hidden and the deferred paths
    // pass the whole frame.
    if (current.x == frame.x && current.y == frame.y)
        flags |= kPosNoMove;
    if (current.width == frame.width && current.height == frame.height)
        flags |= kPosNoSize;
    GSFrame target = frame;
    // Conversion waits until after the comparison, because the current frame was read in the
    // caller's coordinates while positioning a child takes its parent's.
    if (screen)
        if (WindowHandle parent = FrameParent(window)) {
            Point origin = ClientToScreen(parent, Point{0, 0});
            target.x -= origin.x;
            target.y -= origin.y;
        }
    GSBaseWindowHDWPValue* batch = GetDeferredPositioning(context);
    const std::int32_t repaint = context ? context->GetLong(kBaseWindowRedrawKey, 1) : 1;
    // Hidden windows bypass the batch and are placed immediately; the repaint choice matters only
    // here.
    if (!IsWindowVisible(window)) {
        (void)SetWindowPosition(window, kNoWindow, RectFromFrame(target),
                                kPosNoActivate | kPosNoZOrder | (repaint ? 0u : std::uint32_t(kPosNoRedraw)));
        return;
    }
    // A batch that has already ended refuses the move, which then falls through to the direct
    // call.
    if (batch && batch->Defer(window, RectFromFrame(target), kPosNoZOrder | kPosNoActivate))
        return;
    (void)SetWindowPosition(window, kNoWindow, RectFromFrame(target),
                            flags); // a refused move leaves the window where it is
}

GSBaseWindowHDWPValue* GetDeferredPositioning(GSObjectDictionary* context)
{
    if (!context)
        return nullptr;
    GSObject* value = context->ObjectForKey(kBaseWindowBatchKey);
    // The class is checked before the cast, so an unrelated object under this key counts as no
    // batch.
    if (!value || !value->IsMemberOfClass(&GSBaseWindowHDWPValue::s_runtimeClass))
        return nullptr;
    return static_cast<GSBaseWindowHDWPValue*>(value);
}

void BeginDeferredPositioning(GSObjectDictionary* context)
{
    (void)context; // every move of a relayout is applied at once
}

void EndDeferredPositioning(GSObjectDictionary* context)
{
    if (!context)
        return;
    // The batch is ended explicitly while the dictionary still holds it, so its moves are applied
    // now even if someone else keeps a reference.
    if (GSBaseWindowHDWPValue* batch = GetDeferredPositioning(context))
        batch->EndNow();
    (void)context->RemoveKey(kBaseWindowBatchKey);
}

GSFrame FrameForClientSize(WindowHandle window, const GSTSize<std::int32_t>& size, Point offset, bool screen)
{
    GSFrame frame = GetNativeFrame(window, screen);
    const Rect client = GetClientRect(window);
    frame.x += offset.x;
    frame.y += offset.y;
    // The difference between window and client size is the border, which is kept: a window 300
    // wide with a client width of 284 needs 416 for a client width of 400.
    frame.width = frame.width - client.Width() + size.width;
    frame.height = frame.height - client.Height() + size.height;
    return frame;
}

void SetClientSize(WindowHandle window, const GSTSize<std::int32_t>& size, Point offset, bool screen,
                   GSObjectDictionary* context)
{
    if (!IsWindow(window))
        return;
    SetNativeFrame(window, FrameForClientSize(window, size, offset, screen), screen, context);
}

bool FindScreenForFrame(const GSFrame& frame, GSFrame& screen, bool nearest)
{
    const std::vector<MonitorInfo> monitors = GetMonitors();
    const Rect rect = RectFromFrame(frame);
    std::int64_t best = 0;
    bool found = false;
    for (const MonitorInfo& monitor : monitors) {
        Rect part = monitor.bounds.Intersect(rect);
        std::int64_t area = std::int64_t(part.Width()) * part.Height();
        // Emptiness is tested as well because two negative extents would multiply to a positive
        // area. With equal areas the first monitor listed wins, and without a match the output is
        // left untouched.
        if (!part.IsEmpty() && area > best) {
            best = area;
            screen = FrameFromRect(monitor.bounds);
            found = true;
        }
    }
    if (found || !nearest || monitors.empty())
        return found;
    screen = FrameFromRect(GetMonitorForRect(rect).bounds);
    return true;
}

GSFrame CenterOnScreen(const GSFrame& frame)
{
    GSFrame screen;
    if (!FindScreenForFrame(frame, screen, false))
        return frame;
    GSFrame result = frame;
    result.x = screen.x + (screen.width - frame.width) / 2;
    result.y = screen.y + (screen.height - frame.height) / 2;
    return result;
}

GSFrame ConstrainToScreenRect(const GSFrame& frame, const GSFrame& screen)
{
    GSFrame r = frame;
    // With a start of 0 and an extent of 1000, position 900 and length 300 move back to 700.
    // Position 100 and length 1200 would move to -200, so the position becomes 0 and the length is
    // cut to 1000.
    auto axis = [](std::int32_t& pos, std::int32_t& length, std::int32_t start, std::int32_t extent) {
        if (pos < start) {
            pos = start;
        } else if (pos + length - 1 > start + extent - 1) {
            pos = start + extent - length;
            if (pos < start) {
                pos = start;
                length = extent;
            }
        }
    };
    axis(r.x, r.width, screen.x, screen.width);
    axis(r.y, r.height, screen.y, screen.height);
    return r;
}

GSFrame ConstrainToScreen(const GSFrame& frame)
{
    GSFrame screen;
    // This fails only when there are no monitors; constraining the frame to itself then returns it
    // unchanged.
    if (!FindScreenForFrame(frame, screen, true))
        screen = frame;
    return ConstrainToScreenRect(frame, screen);
}

GSFrame ConvertFrame(const GSFrame& frame, WindowHandle from, WindowHandle to)
{
    GSFrame r = frame;
    // The route goes through screen coordinates: (10, 10) from a client corner at (100, 50) is
    // (110, 60) on screen, and (30, 20) for a target corner at (80, 40).
    if (from) {
        Point origin = ClientToScreen(from, Point{0, 0});
        r.x += origin.x;
        r.y += origin.y;
    }
    if (to) {
        Point origin = ClientToScreen(to, Point{0, 0});
        r.x -= origin.x;
        r.y -= origin.y;
    }
    return r;
}

void MoveChildrenBy(WindowHandle window, Point offset)
{
    for (WindowHandle child : GetChildWindows(window)) {
        GSFrame frame = GetNativeFrame(child, false);
        frame.x += offset.x;
        frame.y += offset.y;
        // With no context, each child moves at once; a zero offset ends at the equality test in
        // SetNativeFrame.
        SetNativeFrame(child, frame, false, nullptr);
    }
}
