// Painting: update regions, paint and drawing contexts on the top-level windows' backing stores,
// the pixel primitives on them, redraw suspension, and scrolling that moves pixels.

#include "platform/window/core/WindowSystem_p.h"

#include <algorithm>

namespace platform {

namespace windowing {

namespace {

// Set whenever a window gets something to paint; cleared when a search finds nothing.
bool g_paintPending = false;

// The registered painter of framed child windows' non-client parts.
NonClientPainter g_nonClientPainter;

// How far an invalidation reaches: None stops at the window itself, ByStyle goes on into the
// children unless the window has kStyleClipChildren, All goes on whatever the style says.
enum class ChildMode { None, ByStyle, All };

// Works in the window's client coordinates and recurses with the region shifted into each child's
// own. The region is passed down unclipped; each window cuts it to its client rectangle before
// adding it to its update region.
void Invalidate(WindowRecord* record, const Region& clientRegion, bool erase, ChildMode mode)
{
    Region part = clientRegion;
    part.Intersect(GetClientRect(record->handle));
    if (!part.IsEmpty()) {
        record->update.Unite(part);
        // The flag is sticky: a later request without erase must not cancel the erase that an
        // earlier one asked for and that is still owed.
        record->erase = record->erase || erase;
        g_paintPending = true;
    }
    if (mode == ChildMode::None || (mode == ChildMode::ByStyle && (record->style & kStyleClipChildren)))
        return;
    for (WindowHandle child : record->children) {
        WindowRecord* c = Find(child);
        if (!c || !(c->style & kStyleVisible) || !clientRegion.Intersects(c->frame))
            continue;
        // Or-ing the four insets gives non-zero when at least one side has a border, so a child
        // without a frame is not marked for frame painting.
        c->nonClientDirty =
            c->nonClientDirty || (c->insets.left | c->insets.top | c->insets.right | c->insets.bottom);
        // A child's frame is in its parent's client coordinates and its client area starts after
        // the insets. With frame.left 10 and insets.left 2, x 15 here becomes 3 in the child.
        Region inChild =
            clientRegion.Offsetted(-(c->frame.left + c->insets.left), -(c->frame.top + c->insets.top));
        Invalidate(c, inChild, erase, mode);
    }
    // A child may have gained only a dirty frame and no update region, in which case its own call
    // need not raise the flag. Without this the paint search could skip it.
    if (mode == ChildMode::All || !(record->style & kStyleClipChildren))
        g_paintPending = true;
}

// A dirty frame counts only where there are insets to draw in; a borderless window with
// nonClientDirty set and an empty update region is not reported.
bool NeedsPaint(const WindowRecord* record)
{
    return !record->update.IsEmpty() ||
           (record->nonClientDirty &&
            (record->insets.left | record->insets.top | record->insets.right | record->insets.bottom));
}

// Calls visit for the children in painting order (bottom to top, the transparent ones after the
// others) until it returns true; says whether it did.
template <typename Visit> bool VisitInPaintOrder(const WindowRecord* record, Visit visit)
{
    for (int pass = 0; pass < 2; ++pass) {
        // The child list runs from top to bottom, so walking it backwards paints the lowest child
        // first and lets the higher ones overdraw it.
        for (auto it = record->children.rbegin(); it != record->children.rend(); ++it) {
            WindowRecord* c = Find(*it);
            if (c && c->IsTransparent() == (pass == 1) && visit(c))
                return true;
        }
    }
    return false;
}

// Searches depth first, a window before its children. A hidden, minimized or suspended window ends
// the search for its whole subtree, so nothing below it is offered for painting either.
WindowRecord* FirstToPaint(WindowRecord* record)
{
    if (!(record->style & kStyleVisible) || record->minimized || record->noRedraw)
        return nullptr;
    if (NeedsPaint(record))
        return record;
    WindowRecord* found = nullptr;
    // The lambda keeps the result in found and returns true on the first hit, which stops the
    // visit.
    VisitInPaintOrder(record, [&](WindowRecord* child) { return (found = FirstToPaint(child)) != nullptr; });
    return found;
}

// Paints a window and then its subtree at once. It works with handles rather than records, because
// each paint runs window procedures that may destroy windows; a handle that no longer resolves is
// skipped.
void PaintTree(WindowHandle handle)
{
    WindowRecord* record = Find(handle);
    if (!record || !(record->style & kStyleVisible) || record->noRedraw)
        return;
    if (NeedsPaint(record))
        PaintWindow(record);
    // The procedure may have destroyed the window, so the old pointer must not be used past this
    // point.
    record = Find(handle);
    if (!record)
        return;
    // The children are taken first: painting one may add or remove windows. A few fit on the stack.
    constexpr std::size_t kFew = 16;
    WindowHandle few[kFew];
    std::vector<WindowHandle> more;
    std::size_t count = 0;
    VisitInPaintOrder(record, [&](WindowRecord* child) {
        if (count < kFew)
            few[count] = child->handle;
        else
            more.push_back(child->handle);
        ++count;
        return false;
    });
    // Index 15 is the last one on the stack; index 16 reads more[0]. Each handle is looked up
    // afresh inside the call.
    for (std::size_t i = 0; i < count; ++i)
        PaintTree(i < kFew ? few[i] : more[i - kFew]);
}

} // namespace

// With children false this still descends into the children of a window that does not clip them;
// it does not limit the request to the window itself.
void InvalidateTree(WindowRecord* record, const Region& clientRegion, bool erase, bool children)
{
    Invalidate(record, clientRegion, erase, children ? ChildMode::All : ChildMode::ByStyle);
}

// A child has no store of its own: its pixels are in the top-level window's. So the region must be
// in that store's coordinates, and it gathers there until PresentDirty hands it on.
void MarkDirty(WindowRecord* record, const Region& storeRegion)
{
    if (WindowRecord* top = FindTopLevel(record->handle))
        top->dirty.Unite(storeRegion);
}

// Sends the gathered dirty regions to the back end. A window whose surface does not exist yet is
// passed over with its dirty region intact, so the pixels go out once it does.
void PresentDirty()
{
    State& state = GetState();
    if (!state.backend)
        return;
    // By index: presenting may change the list of top-level windows.
    for (std::size_t i = 0; i < state.topLevels.size(); ++i) {
        const WindowHandle top = state.topLevels[i];
        WindowRecord* record = Find(top);
        if (!record || record->dirty.IsEmpty() || !record->surfaceCreated || !record->store)
            continue;
        // The region is taken out of the record before Present is called, so that anything marked
        // dirty during the call is kept for the next round instead of being wiped.
        Region dirty = std::move(record->dirty);
        record->dirty.Clear();
        // The region may have been gathered while the store was larger, so it is cut to the
        // present bounds.
        dirty.Intersect(record->store->Bounds());
        if (!dirty.IsEmpty())
            state.backend->Present(top, *record->store, dirty);
    }
}

void ResizeStore(WindowRecord* record)
{
    if (!record->store)
        return;
    // An inverted frame gives size 0 rather than a negative one. The frame is marked for painting
    // only if Resize returns true.
    if (!record->store->Resize(std::max(0, record->frame.Width()), std::max(0, record->frame.Height()),
                               0xFF000000u))
        return;
    record->nonClientDirty = true;
}

// Finds one window per call and changes nothing about it, so the same window is found again until
// it has been painted. While g_paintPending is false the search costs nothing.
bool FindWindowToPaint(WindowHandle& out)
{
    if (!g_paintPending)
        return false;
    for (WindowHandle top : GetState().topLevels) {
        WindowRecord* record = Find(top);
        if (!record)
            continue;
        if (WindowRecord* found = FirstToPaint(record)) {
            out = found->handle;
            return true;
        }
    }
    // Cleared only after every tree has been searched in vain. Code that makes a window paintable
    // again must therefore raise the flag, or the window will not be found.
    g_paintPending = false;
    return false;
}

// Runs up to two procedure calls, the frame and then the client area. The record may be gone after
// either, so callers must look the handle up again before using it.
void PaintWindow(WindowRecord* record)
{
    WindowHandle handle = record->handle;
    if (record->nonClientDirty) {
        // Cleared before the call, so that a frame marked dirty again during NcPaint keeps its
        // mark.
        record->nonClientDirty = false;
        CallProcedure(record, msg::NcPaint, 0, 0);
        record = Find(handle);
        if (!record)
            return;
    }
    if (record->update.IsEmpty())
        return;
    CallProcedure(record, msg::Paint, 0, 0);
    // A procedure that did not paint must not be asked again and again.
    if (WindowRecord* again = Find(handle)) {
        again->update.Clear();
        again->erase = false;
    }
}

// A registered painter gets the first chance, and a true answer from it ends the work. Otherwise
// the plain frame is drawn straight into the store and presented by ReleaseContext.
void DrawDefaultNonClient(WindowRecord* record)
{
    const WindowHandle handle = record->handle;
    const bool active = GetState().active == GetTopLevelWindow(handle);
    if (g_nonClientPainter.paint && g_nonClientPainter.paint(handle, active))
        return;
    record = Find(handle);
    if (!record)
        return;
    // The plain frame: a grey border with a dark outline and, with a caption, a band that is dark
    // while the window is active and light while it is not. It has no title and no buttons: those
    // come with a registered painter, which knows the interface's colours and fonts.
    PaintContext context;
    if (!GetDrawingContext(handle, context, false))
        return;
    // The context covers the whole window, so the client area is cut out of the clip; the fills
    // below span the full rectangle and would otherwise paint over the content.
    context.clip.Subtract(ClientRectInStore(record));
    const Rect whole = Rect::FromSize(0, 0, record->frame.Width(), record->frame.Height());
    FillRect(context, whole, 0xFF404040u);
    // Inset by one pixel on each side, which leaves the darker fill from the line before showing
    // as a one-pixel outline.
    FillRect(context, Rect{1, 1, whole.right - 1, whole.bottom - 1}, 0xFF909090u);
    // The band runs from the bottom inset's thickness down to the top inset. With insets.top 30
    // and insets.bottom 4 it covers rows 4 to 30, leaving a border of 4 above it.
    if ((record->style & kStyleCaption) == kStyleCaption && record->insets.top > record->insets.bottom) {
        const Rect caption{record->insets.left, record->insets.bottom, whole.right - record->insets.right,
                           record->insets.top};
        FillRect(context, caption, active ? 0xFF505050u : 0xFFB8B8B8u);
    }
    ReleaseContext(context);
}

// Answers 0 when no painter with a hit test is registered.
std::int32_t HitTestNonClientParts(WindowHandle window, Point screen)
{
    return g_nonClientPainter.hitTest ? g_nonClientPainter.hitTest(window, screen) : 0;
}

} // namespace windowing

using namespace windowing;

void SetNonClientPainter(const NonClientPainter& painter)
{
    g_nonClientPainter = painter;
}

NonClientPainter GetNonClientPainter()
{
    return g_nonClientPainter;
}

// The rectangle is in client coordinates; null stands for the whole client area. Nothing is
// painted here, the area is only added to the update region.
bool InvalidateRect(WindowHandle window, const Rect* rect, bool erase)
{
    WindowRecord* record = Find(window);
    if (!record)
        return false;
    Invalidate(record, Region(rect ? *rect : GetClientRect(window)), erase, ChildMode::ByStyle);
    return true;
}

bool InvalidateRegion(WindowHandle window, const Region& region, bool erase)
{
    WindowRecord* record = Find(window);
    if (!record)
        return false;
    Invalidate(record, region, erase, ChildMode::ByStyle);
    return true;
}

// Takes area out of this window's update region only. Children, a dirty frame and a pending erase
// request are left as they are.
bool ValidateRect(WindowHandle window, const Rect* rect)
{
    WindowRecord* record = Find(window);
    if (!record)
        return false;
    if (rect)
        record->update.Subtract(*rect);
    else
        record->update.Clear();
    return true;
}

Region GetUpdateRegion(WindowHandle window)
{
    WindowRecord* record = Find(window);
    return record ? record->update : Region();
}

// Paints the window and its subtree now instead of waiting for the loop, then presents the dirty
// regions of all top-level windows, not just this one's.
bool UpdateWindow(WindowHandle window)
{
    if (!Find(window))
        return false;
    PaintTree(window);
    PresentDirty();
    return true;
}

bool RedrawWindow(WindowHandle window, const Rect* rect, std::uint32_t flags)
{
    WindowRecord* record = Find(window);
    if (!record)
        return false;
    Region region(rect ? *rect : GetClientRect(window));
    // If both child flags are given, kRedrawAllChildren wins.
    ChildMode mode = (flags & kRedrawAllChildren)  ? ChildMode::All
                     : (flags & kRedrawNoChildren) ? ChildMode::None
                                                   : ChildMode::ByStyle;
    if (flags & kRedrawFrame)
        record->nonClientDirty = true;
    // Raised here because a frame request alone does not pass through Invalidate, which would
    // otherwise raise it.
    if (flags & (kRedrawInvalidate | kRedrawInternalPaint | kRedrawFrame))
        g_paintPending = true;
    if (flags & kRedrawInvalidate)
        Invalidate(record, region, (flags & kRedrawErase) != 0, mode);
    if (flags & kRedrawValidate) {
        record->update.Subtract(region);
        if (mode == ChildMode::All)
            for (WindowHandle child : record->children)
                (void)RedrawWindow(child, nullptr, kRedrawValidate | kRedrawAllChildren);
    }
    if (flags & (kRedrawUpdateNow | kRedrawEraseNow))
        return UpdateWindow(window);
    return true;
}

// Invalidation goes on gathering update regions during suspension; only painting is held back.
bool SetRedrawSuspended(WindowHandle window, bool suspended)
{
    WindowRecord* record = Find(window);
    if (!record)
        return false;
    record->noRedraw = suspended;
    // A search during the suspension may have found nothing and cleared the flag, so it is raised
    // again for the update regions that piled up.
    if (!suspended)
        g_paintPending = true;
    return true;
}

bool IsRedrawSuspended(WindowHandle window)
{
    WindowRecord* record = Find(window);
    return record && record->noRedraw;
}

// Turns the update region into a drawing context. The clip is the visible client area cut to the
// update region, in store coordinates, while paintRect stays in client coordinates. On false the
// caller must not draw.
bool BeginPaint(WindowHandle window, PaintContext& context)
{
    context = PaintContext{};
    WindowRecord* record = Find(window);
    WindowRecord* top = FindTopLevel(window);
    if (!record || !top || !top->store)
        return false;
    // Leaves the update region untouched, so the area is still owed when redraw resumes.
    if (IsPaintSuspended(record))
        return false;
    context.window = window;
    context.surface = top->store.get();
    context.origin = ClientOriginInStore(record);
    context.paintRect = record->update.Bounds();
    context.clip = VisibleRegion(record, true, (record->style & kStyleClipChildren) != 0);
    context.clip.Intersect(record->update.Offsetted(context.origin.x, context.origin.y));
    context.erase = record->erase;
    context.paint = true;
    // The request now lives in the context, so the record is emptied before the procedure is
    // called for the background.
    record->update.Clear();
    record->erase = false;
    if (context.erase && !context.clip.IsEmpty()) {
        // A non-zero answer means the background has been dealt with. Otherwise context.erase
        // stays true, which tells the caller that the background is still to be drawn.
        if (CallProcedure(record, msg::EraseBackground, reinterpret_cast<std::uint64_t>(&context), 0) != 0)
            context.erase = false;
    }
    return Find(window) != nullptr;
}

// Marks the whole clip dirty, whether or not all of it was drawn on, and does not present.
// Clearing the surface turns later drawing through this context into a no-op.
void EndPaint(PaintContext& context)
{
    if (WindowRecord* record = Find(context.window))
        MarkDirty(record, context.clip);
    context.clip.Clear();
    context.surface = nullptr;
}

// Gives a context for drawing outside a paint request: the update region neither limits it nor is
// changed by it. Pair it with ReleaseContext, which marks and presents the result.
bool GetDrawingContext(WindowHandle window, PaintContext& context, bool client)
{
    context = PaintContext{};
    WindowRecord* record = Find(window);
    WindowRecord* top = FindTopLevel(window);
    if (!record || !top || !top->store)
        return false;
    context.window = window;
    context.surface = top->store.get();
    context.origin = client ? ClientOriginInStore(record) : WindowOriginInStore(record);
    // For a suspended window the clip stays empty and the call still succeeds, so drawing code
    // runs as usual but changes no pixels.
    if (!IsPaintSuspended(record))
        context.clip = VisibleRegion(record, client, (record->style & kStyleClipChildren) != 0);
    return true;
}

void ReleaseContext(PaintContext& context)
{
    if (WindowRecord* record = Find(context.window)) {
        MarkDirty(record, context.clip);
        PresentDirty();
    }
    context.clip.Clear();
    context.surface = nullptr;
}

// The rectangle is relative to the context's origin, while the clip is already in store
// coordinates; hence only the rectangle is shifted.
void FillRect(PaintContext& context, const Rect& rect, std::uint32_t color)
{
    if (context.surface)
        context.surface->Fill(context.clip, rect.Offset(context.origin.x, context.origin.y), color);
}

void InvertRect(PaintContext& context, const Rect& rect)
{
    if (context.surface)
        context.surface->Invert(context.clip, rect.Offset(context.origin.x, context.origin.y));
}

// Only the target is shifted by the origin; sourceRect is passed on in the source buffer's own
// coordinates.
void BlitPixels(PaintContext& context, const Rect& target, const ConstPixelBuffer& source,
                const Rect& sourceRect, BlitMode mode)
{
    if (context.surface)
        context.surface->Blit(context.clip, target.Offset(context.origin.x, context.origin.y), source,
                              sourceRect, mode);
}

bool ReadWindowPixels(WindowHandle window, const Rect& rect, const PixelBuffer& out)
{
    WindowRecord* record = Find(window);
    WindowRecord* top = FindTopLevel(window);
    if (!record || !top || !top->store)
        return false;
    Point origin = ClientOriginInStore(record);
    top->store->ReadPixels(rect.Offset(origin.x, origin.y), out);
    return true;
}

// Moves what can be moved, shifts the pending update region along and returns, in client
// coordinates, the visible part left without valid pixels. Without kScrollInvalidate it is up to
// the caller to have that part repainted.
Region ScrollWindowPixels(WindowHandle window, std::int32_t dx, std::int32_t dy, const Rect* scroll,
                          const Rect* clip, std::uint32_t flags)
{
    WindowRecord* record = Find(window);
    WindowRecord* top = FindTopLevel(window);
    if (!record || !top || !top->store)
        return Region();
    const Rect client = GetClientRect(window);
    const Rect area = scroll ? scroll->Intersect(client) : client;
    const Rect limit = clip ? clip->Intersect(client) : client;
    const Point origin = ClientOriginInStore(record);

    // The pixels that may move: what shows of the scrolled part within the clip.
    Region movable = VisibleRegion(record, true, (record->style & kStyleClipChildren) != 0);
    movable.Offset(-origin.x, -origin.y);
    if (IsPaintSuspended(record))
        movable.Clear();
    movable.Intersect(area.Intersect(limit));

    // Pixels waiting for a repaint are no good as a source.
    Region sources = movable;
    sources.Subtract(record->update);
    // With a visible area of rows 0 to 100 and dy -10, the sources land on -10 to 90, the cut
    // leaves 0 to 90, and rows 90 to 100 end up exposed.
    Region moved = sources.Offsetted(dx, dy);
    moved.Intersect(movable);

    if (!moved.IsEmpty()) {
        PixelSurface& store = *top->store;
        if (moved.Rects().size() == 1) {
            const Rect& r = moved.Rects().front();
            Rect from = r.Offset(-dx, -dy);
            // The rectangle given spans source and target together: for a target of rows 0 to 90
            // and a source of 10 to 100 it is rows 0 to 100.
            store.MovePixels(r.Union(from).Offset(origin.x, origin.y), dx, dy);
        } else {
            // Several pieces: take the sources out first so that no piece reads another's result.
            std::vector<std::vector<std::uint32_t>> copies;
            for (const Rect& r : moved.Rects()) {
                Rect from = r.Offset(-dx + origin.x, -dy + origin.y);
                copies.emplace_back(std::size_t(r.Width()) * std::size_t(r.Height()));
                store.ReadPixels(from, PixelBuffer{copies.back().data(), r.Width(), r.Height(), r.Width()});
            }
            for (std::size_t i = 0; i < moved.Rects().size(); ++i) {
                const Rect& r = moved.Rects()[i];
                Rect to = r.Offset(origin.x, origin.y);
                store.Blit(Region(to), to,
                           ConstPixelBuffer{copies[i].data(), r.Width(), r.Height(), r.Width()},
                           Rect{0, 0, r.Width(), r.Height()}, BlitMode::Copy);
            }
        }
        MarkDirty(record, moved.Offsetted(origin.x, origin.y));
    }

    Region exposed = movable;
    exposed.Subtract(moved);

    // The update region moves with the pixels inside the scrolled part.
    Region scrolledArea(area.Intersect(limit));
    // Pending rows 50 to 60 scrolled by -10 become pending rows 40 to 50. What is shifted out of
    // the scrolled part is dropped, and pending area outside that part stays where it was.
    Region inside = record->update;
    inside.Intersect(scrolledArea);
    record->update.Subtract(scrolledArea);
    inside.Offset(dx, dy);
    inside.Intersect(scrolledArea);
    record->update.Unite(inside);

    if (flags & kScrollChildren) {
        // The children move along and paint themselves again where they land.
        for (WindowHandle child : std::vector<WindowHandle>(record->children)) {
            if (WindowRecord* c = Find(child)) {
                (void)SetWindowPosition(child, kNoWindow, c->frame.Offset(dx, dy),
                                        kPosNoSize | kPosNoZOrder | kPosNoActivate | kPosNoRedraw);
                // The move sends messages that may have destroyed the child, so it is looked up
                // again before being marked.
                if ((c = Find(child)) != nullptr) {
                    c->nonClientDirty = true;
                    Invalidate(c, Region(GetClientRect(child)), true, ChildMode::All);
                }
            }
        }
        if ((record = Find(window)) == nullptr)
            return exposed;
    }
    if (flags & kScrollInvalidate)
        Invalidate(record, exposed, (flags & kScrollErase) != 0, ChildMode::ByStyle);
    // The shifted update region was put back without going through Invalidate, so the flag has to
    // be raised here.
    if (!record->update.IsEmpty())
        g_paintPending = true;
    return exposed;
}

// Asks for a full repaint of the window, its frame and its visible children, erase included.
void InjectExpose(WindowHandle window)
{
    if (WindowRecord* record = Find(window)) {
        record->nonClientDirty = true;
        Invalidate(record, Region(GetClientRect(window)), true, ChildMode::All);
    }
}

} // namespace platform
