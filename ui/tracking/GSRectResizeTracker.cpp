// Resizing a rectangle by one of its handles in a modal loop.

#include "ui/tracking/GSRectResizeTracker.h"

#include "foundation/services/GSMathHelpers.h"
#include "foundation/services/GSSystemHelpers.h"
#include "geometry/points/GSRectHelpers.h"
#include "ui/events/GSEventQueue.h"

#include <algorithm>
#include <cmath>

namespace {

// Indices 0 to 3 are the corners from top-left round by the right, 4 to 7 the side handles from
// the top in the same sense. Each entry pairs one x flag with one y flag, so flags for a single
// axis have no index.
constexpr std::uint32_t kHandleOrder[8] = {
    kHandleLeft | kHandleTop,       kHandleRight | kHandleTop,    kHandleRight | kHandleBottom,
    kHandleLeft | kHandleBottom,    kHandleCentreX | kHandleTop,  kHandleRight | kHandleCentreY,
    kHandleCentreX | kHandleBottom, kHandleLeft | kHandleCentreY,
};

float AxisTolerance(float o, float f)
{
    return std::max({1e-5f, 1e-5f * std::fabs(o), 1e-5f * std::fabs(f)});
}

} // namespace

std::uint32_t HitTestRectHandles(const GSTrackRect& r, GSTrackPoint p, float t)
{
    // The axes are tested apart, so a point can match on one and miss on the other. Left and top
    // are asked first, so in a rectangle of width 0 a hit counts as left. For {0, 0, 100, 40} and
    // t = 10 the point (50, 0) gives centre x with top. A negative t matches nothing.
    std::uint32_t flags = 0;
    if (std::fabs(p.x - r.x) <= t)
        flags |= kHandleLeft;
    else if (std::fabs(p.x - (r.x + r.width)) <= t)
        flags |= kHandleRight;
    else if (std::fabs(p.x - (r.x + r.width / 2)) <= t)
        flags |= kHandleCentreX;
    if (std::fabs(p.y - r.y) <= t)
        flags |= kHandleTop;
    else if (std::fabs(p.y - (r.y + r.height)) <= t)
        flags |= kHandleBottom;
    else if (std::fabs(p.y - (r.y + r.height / 2)) <= t)
        flags |= kHandleCentreY;
    return flags;
}

std::uint32_t RectHandleFlags(std::int32_t index)
{
    return index >= 0 && index < 8 ? kHandleOrder[index] : 0;
}

std::int32_t RectHandleIndex(std::uint32_t flags)
{
    for (std::int32_t i = 0; i < 8; ++i) {
        if (kHandleOrder[i] == flags)
            return i;
    }
    return -1;
}

std::uint32_t OppositeRectHandle(std::uint32_t flags)
{
    // Centre flags pass through unchanged, so the opposite of the top middle is the bottom middle,
    // and the rectangle's centre is its own opposite.
    std::uint32_t out = flags & ~std::uint32_t(kHandleLeft | kHandleRight | kHandleTop | kHandleBottom);
    if (flags & kHandleLeft)
        out |= kHandleRight;
    if (flags & kHandleRight)
        out |= kHandleLeft;
    if (flags & kHandleTop)
        out |= kHandleBottom;
    if (flags & kHandleBottom)
        out |= kHandleTop;
    return out;
}

GSTrackPoint RectHandlePoint(const GSTrackRect& r, std::uint32_t flags, GSTrackPoint placeholder)
{
    GSTrackPoint p = placeholder;
    if (flags & kHandleLeft)
        p.x = r.x;
    else if (flags & kHandleRight)
        p.x = r.x + r.width;
    else if (flags & kHandleCentreX)
        p.x = r.x + r.width / 2;
    if (flags & kHandleTop)
        p.y = r.y;
    else if (flags & kHandleBottom)
        p.y = r.y + r.height;
    else if (flags & kHandleCentreY)
        p.y = r.y + r.height / 2;
    return p;
}

void ProportionalConstrain(std::int16_t g, GSTrackPoint a, GSTSize<float> size, GSTrackPoint& p)
{
    const float dx = p.x - a.x, dy = p.y - a.y;
    // The axis that leads keeps its coordinate and the other is derived. g is an alignment answer:
    // 2 keeps the aligned y, 1 the aligned x, and 0 lets the shorter distance lead. With size 100
    // by 50, anchor (0, 0) and point (80, 20), g = 0 gives (40, 20) and g = 1 gives (80, 40). A
    // leading distance or size of zero leaves the point as it is.
    if (g == 2 || (g == 0 && std::fabs(dx) > std::fabs(dy))) {
        if (dy != 0 && size.height != 0) {
            const float s = dx >= 0 ? 1.0f : -1.0f;
            p.x = a.x + s * size.width * std::fabs(dy) / size.height;
        }
    } else if (dx != 0 && size.width != 0) {
        const float s = dy >= 0 ? 1.0f : -1.0f;
        p.y = a.y + s * size.height * std::fabs(dx) / size.width;
    }
}

// The anchor picks the handle opposite the dragged one; it stays in place unless kTrackAboutCentre
// scales about the centre. Each event computes the rectangle afresh from the working copy r0, so
// rounding does not add up over the drag. rect is written as the drag goes on and keeps its last
// value whatever the answer is, so the caller must go by the answer.
std::int16_t TrackModalRectResize(GSWindow* window, GSTrackPoint anchor, GSTrackRect& rect,
                                  const GSDrawingMatrix& documentToWindow, ModalDrawDelegate* delegate,
                                  std::uint32_t options, const GSDrawingMatrix& objectToDocument,
                                  GSTrackPoint centre)
{
    // ---- preparation
    const GSTrackRect callerRect = rect;
    GSTrackRect r0 = rect;
    const std::uint32_t h = HitTestRectHandles(r0, anchor, 0.25f * std::min(r0.width, r0.height));
    const bool scaleMode = (options & kTrackAboutCentre) != 0;
    GSTrackPoint f =
        IsInvalidTrackPoint(centre) ? GSTrackPoint{r0.x + r0.width / 2, r0.y + r0.height / 2} : centre;
    const GSTrackPoint placeholder{0, 0};
    if (scaleMode) {
        const bool bothZero = r0.width == 0 && r0.height == 0;
        // A side thinner than half a unit is widened by 1 each way, so the scale factors below do
        // not divide by almost nothing: x 10 with width 0.2 becomes x 9 with width 2.2. The middle
        // stays at 10.1.
        if (!bothZero && std::fabs(r0.width) < 0.5f) {
            r0.x -= 1;
            r0.width += 2;
        }
        if (!bothZero && std::fabs(r0.height) < 0.5f) {
            r0.y -= 1;
            r0.height += 2;
        }
    } else {
        f = RectHandlePoint(r0, h, placeholder);
    }
    GSTrackPoint o = RectHandlePoint(r0, OppositeRectHandle(h), placeholder);
    if (!(h & (kHandleLeft | kHandleRight | kHandleCentreX))) {
        o.x = placeholder.x;
        f.x = placeholder.x;
    }
    if (!(h & (kHandleTop | kHandleBottom | kHandleCentreY))) {
        o.y = placeholder.y;
        f.y = placeholder.y;
    }
    // An axis follows the pointer only if the anchor lies on one of its outer sides and the
    // caller's rectangle has a positive size there. The size is the one before the widening, so a
    // width of 0 does not follow.
    bool axisX = (h & (kHandleLeft | kHandleRight)) && callerRect.width > 0;
    bool axisY = (h & (kHandleTop | kHandleBottom)) && callerRect.height > 0;
    // With a caller's centre on the dragged edge no factor can be derived, so the axis stops
    // following. The cap of 0.05 takes over once a coordinate passes 5000.
    if (axisX && std::fabs(o.x - f.x) < std::min(AxisTolerance(o.x, f.x), 0.05f))
        axisX = false;
    if (axisY && std::fabs(o.y - f.y) < std::min(AxisTolerance(o.y, f.y), 0.05f))
        axisY = false;
    // This answer comes before the loop object exists, so no loop notification is posted, no
    // feedback is drawn and rect is untouched.
    if (!axisX && !axisY) {
        PlayDefaultBeep();
        WaitForButtonUp(true, nullptr);
        WaitForButtonUp(false, nullptr);
        return kTrackCancelled;
    }

    GSModalLoop loop(window, delegate, options, objectToDocument, documentToWindow, true);
    const GSDrawingMatrix& m = loop.ObjectToWindowMatrix();
    const GSTrackToolTipHooks& tips = GetTrackToolTipHooks();
    const bool showTip = (options & kTrackShowToolTip) != 0;
    if (showTip && !(options & kTrackNoReferenceSize) && tips.setReferenceSize)
        tips.setReferenceSize(r0.width, r0.height);
    const std::int32_t movingHandle = RectHandleIndex(OppositeRectHandle(h));
    const GSTSize<float> size0{r0.width, r0.height};
    const std::int32_t kind = delegate ? delegate->GetFeedbackKind() : ModalDrawDelegate::kFeedbackInverted;
    const bool inverted = kind == ModalDrawDelegate::kFeedbackInverted;
    const GSTrackPoint none = InvalidTrackPoint();
    // The small-drag test measures from the grabbed handle, where the press was.
    const GSTrackPoint pressOnWindow = loop.ObjectToWindow(
        RectHandlePoint(callerRect, OppositeRectHandle(h),
                        {callerRect.x + callerRect.width / 2, callerRect.y + callerRect.height / 2}));

    if (inverted)
        DrawModalFeedback(window, m, delegate, rect, none, none, true, false);

    float farX = 0, farY = 0;
    bool cancelled = false, changedAny = false;
    GSEvent event;
    for (;;) {
        if (!loop.Next(event, true)) {
            cancelled = true; // the input is quitting: nothing of the drag is taken
            break;
        }
        // 1. Proportional or not.
        std::int16_t p = 0;
        if (options & kTrackNeverProportional)
            p = 0;
        else if (options & kTrackProportional)
            p = 1;
        else if (options & kTrackProportionalUnlessShift)
            p = TrackShiftHeld(event) ? 0 : 1;
        else
            p = TrackShiftHeld(event) ? 1 : 0;
        // An anchor in the middle of a side means that the opposite side is dragged; without
        // kTrackProportionalEdges that changes one dimension freely, even with shift or
        // kTrackProportional.
        const std::uint32_t middle = h & (kHandleCentreX | kHandleCentreY);
        if (!(options & kTrackProportionalEdges) && (middle == kHandleCentreX || middle == kHandleCentreY))
            p = 0;
        // 2. The pointer, aligned when the drag is free.
        GSTrackPoint pw = loop.EventPoint(event);
        std::int16_t g = 0;
        // A proportional drag is aligned later, on the constrained point, because the proportional
        // rule could move a point aligned here off its line again. g therefore stays 0 for it.
        if (!p)
            pw = loop.Align(pw, event, &g);
        if (g == 3)
            g = 0;
        // 3. How far the pointer went.
        farX = std::max(farX, std::fabs(pw.x - pressOnWindow.x));
        farY = std::max(farY, std::fabs(pw.y - pressOnWindow.y));
        // 4, 5. Auto-scroll and clamping.
        bool change = false;
        // Inverted feedback has to be gone before the content scrolls and is drawn again after it.
        // A scroll counts as a change even without a drag event, so the rectangle is computed
        // again from the new point.
        if (loop.WouldAutoScroll(event)) {
            if (inverted)
                FinishRectFeedback(window, m, delegate, rect, false);
            loop.AutoScroll(event, pw);
            if (inverted)
                DrawModalFeedback(window, m, delegate, rect, none, none, true, false);
            change = true;
        }
        if (loop.IsOverWindow(event)) {
            // A release that does not scroll leaves the rectangle as the last change made it; its
            // own position is not used.
            if (event.kind & LeftMouseDragged)
                change = true;
        } else if ((event.kind & LeftMouseDragged) || change) {
            change = true;
            if (!(options & kTrackNoClamp))
                pw = loop.ClampToVisible(pw);
        }
        // 6. Object coordinates, cancel.
        GSTrackPoint pt = loop.WindowToObject(pw);
        cancelled = IsCancelInputEvent(event);
        if (change && !cancelled) {
            const GSTrackRect previous = rect;
            // 8. The proportional rule, again after aligning the constrained point.
            if (p && axisX && axisY) {
                // Aligning can break the proportions, so the rule runs twice. If the alignment
                // moved just x, the second run keeps x and derives y; if it moved both or neither,
                // the shorter distance leads.
                ProportionalConstrain(g, anchor, size0, pt);
                std::int16_t g2 = 0;
                const GSTrackPoint again = loop.Align(loop.ObjectToWindow(pt), event, &g2);
                pt = loop.WindowToObject(again);
                ProportionalConstrain(g2 == 3 ? 0 : g2, anchor, size0, pt);
            }
            // 9. The new rectangle.
            GSTrackRect next = r0;
            bool unchanged = false, keepAxes = true;
            if (scaleMode) {
                const bool validX = !NearlyEqual(o.x, f.x), validY = !NearlyEqual(o.y, f.y);
                // The factor is the pointer's distance from the fixed point over the handle's
                // original distance. For {0, 0, 100, 50} about (50, 25) with the bottom right
                // handle dragged freely to (125, 50), sx is 75 / 50 = 1.5 and sy is 1, which gives
                // {-25, 0, 150, 50}.
                float sx = validX ? (pt.x - f.x) / (o.x - f.x) : 0;
                float sy = validY ? (pt.y - f.y) / (o.y - f.y) : 0;
                bool okX = validX, okY = validY;
                if (p) {
                    if (axisX && !axisY) {
                        sy = sx;
                        okY = okX;
                        unchanged = !okX;
                    } else if (axisY && !axisX) {
                        sx = sy;
                        okX = okY;
                        unchanged = !okY;
                    } else if (okX && okY) {
                        // The larger factor wins and each axis keeps its sign, so a mirrored axis
                        // stays mirrored: 1.5 and -1.2 become 1.5 and -1.5.
                        const float big = std::max(std::fabs(sx), std::fabs(sy));
                        sx = std::copysign(big, sx);
                        sy = std::copysign(big, sy);
                    } else if (okX) {
                        sy = sx >= 0 ? 1.0f : -1.0f;
                    } else if (okY) {
                        sx = sy >= 0 ? 1.0f : -1.0f;
                    } else {
                        unchanged = true;
                    }
                } else {
                    if (!axisX) {
                        sx = 1;
                        okX = true;
                    }
                    if (!axisY) {
                        sy = 1;
                        okY = true;
                    }
                    if (!okX && !okY)
                        unchanged = true;
                    else if (!okX)
                        sx = sy;
                    else if (!okY)
                        sy = sx;
                }
                if (!unchanged) {
                    GSDrawingMatrix s = GSDrawingMatrix::MakeTranslation(-f.x, -f.y);
                    s.Concat(GSDrawingMatrix::MakeScale(sx, sy));
                    s.Concat(GSDrawingMatrix::MakeTranslation(f.x, f.y));
                    // Mapping the corners keeps a mirroring visible as a negative size. Scaling
                    // {0, 0, 100, 50} about (50, 25) by -0.5 and 1 gives {75, 0, -50, 50} here,
                    // and {25, 0, 50, 50} as bounds.
                    if (options & kTrackKeepOrientation) {
                        const GSTrackPoint tl = TransformPointByMatrix({r0.x, r0.y}, s);
                        const GSTrackPoint br =
                            TransformPointByMatrix({r0.x + r0.width, r0.y + r0.height}, s);
                        next = {tl.x, tl.y, br.x - tl.x, br.y - tl.y};
                    } else {
                        next = TransformRectBounds(r0, s);
                    }
                }
            } else if (p && axisX != axisY) {
                // One axis follows and the other is derived from it, growing evenly about its
                // middle, so the later step must not restore the caller's values. For {0, 0, 100,
                // 40} anchored at the left and dragged to x = 150 the width is 150, the height 60
                // and y is -10.
                keepAxes = false;
                if (axisX) {
                    const float d = pt.x - anchor.x;
                    next.width = std::fabs(d);
                    next.height = std::fabs(d / r0.width * r0.height);
                    next.y = r0.y - (next.height - r0.height) / 2;
                    next.x = d / r0.width < 0 ? pt.x : anchor.x;
                } else {
                    const float d = pt.y - anchor.y;
                    next.height = std::fabs(d);
                    next.width = std::fabs(d / r0.height * r0.width);
                    next.x = r0.x - (next.width - r0.width) / 2;
                    next.y = d / r0.height < 0 ? pt.y : anchor.y;
                }
            } else if (options & kTrackKeepOrientation) {
                // h is the fixed side: with the anchor on the right at 100 and the pointer at 130,
                // x is 130 and the width -30, which records that the drag crossed the anchor.
                if (h & kHandleLeft) {
                    next.x = anchor.x;
                    next.width = pt.x - anchor.x;
                } else if (h & kHandleRight) {
                    next.x = pt.x;
                    next.width = anchor.x - pt.x;
                }
                if (h & kHandleTop) {
                    next.y = anchor.y;
                    next.height = pt.y - anchor.y;
                } else if (h & kHandleBottom) {
                    next.y = pt.y;
                    next.height = anchor.y - pt.y;
                }
            } else {
                next = {std::min(anchor.x, pt.x), std::min(anchor.y, pt.y), std::fabs(pt.x - anchor.x),
                        std::fabs(pt.y - anchor.y)};
            }
            // An axis that does not follow keeps the caller's own position and size on it (not the
            // working copy's that scaling widened).
            if (unchanged) {
                next = previous;
            } else if (keepAxes) {
                if (!axisX) {
                    next.x = callerRect.x;
                    next.width = callerRect.width;
                }
                if (!axisY) {
                    next.y = callerRect.y;
                    next.height = callerRect.height;
                }
            }
            // 10. The delegate's constraints.
            if (delegate) {
                const float t = 0.25f * std::min(next.width, next.height);
                delegate->proportional = p;
                delegate->rect = next;
                // The flags are found anew for the new rectangle because crossing the anchor swaps
                // sides: an anchor that was on the left edge is then on the right one.
                delegate->handleFlags = HitTestRectHandles(next, anchor, t);
                delegate->Constrain(anchor, {t, t});
                next = delegate->rect;
            }
            // 11. Feedback, notification, tool tip.
            if (!(next == previous)) {
                rect = next;
                changedAny = true;
                MoveRectFeedback(window, m, delegate, previous, next);
                const GSTrackPoint origin = loop.ObjectToDocument({next.x, next.y});
                const GSTSize<float> size =
                    ScaleSizeByMatrix(GSTSize<float>{next.width, next.height}, objectToDocument);
                // info holds document coordinates, position then size, and lives on the stack, so
                // a receiver that needs it longer must copy it.
                float info[4] = {origin.x, origin.y, size.width, size.height};
                loop.Post("RRectNotification", info);
                if (showTip && tips.showRect && window) {
                    const GSWindowFloatPoint rel = window->RelativeToContentOrigin({origin.x, origin.y});
                    tips.showRect(movingHandle, {rel.x, rel.y, size.width, size.height}, window);
                }
            }
        }
        // 12. The end.
        if (cancelled || InputEventMatches(event, LeftMouseUp))
            break;
    }
    if (showTip && tips.hide)
        tips.hide();
    FinishRectFeedback(window, m, delegate, rect, true);
    if (cancelled)
        return kTrackCancelled;
    if (options & kTrackSmallDragCancels) {
        // Window coordinates are content units: the distance is measured in device pixels.
        const float zoom = window ? window->GetZoom() : 1.0f;
        if (!IsBeyondDragDistance(farX * zoom, farY * zoom, GetCurrentDeviceKind()))
            return kTrackCancelled;
    }
    // changedAny stays set when the rectangle returns to where it began, so such a drag answers
    // done.
    if ((options & kTrackAnswerUnchanged) && !changedAny)
        return kTrackUnchanged;
    return kTrackDone;
}

std::int16_t TrackModalRectResizeInt(GSWindow* window, GSTPoint<std::int32_t> anchor,
                                     GSTRect<std::int32_t>& rect, const GSDrawingMatrix& documentToWindow,
                                     ModalDrawDelegate* delegate, std::uint32_t options)
{
    GSTrackRect r = ToFloatRect(rect);
    // The unset centre point stands for the rectangle's own middle under kTrackAboutCentre.
    const std::int16_t answer =
        TrackModalRectResize(window, {float(anchor.x), float(anchor.y)}, r, documentToWindow, delegate,
                             options, GSDrawingMatrix(), InvalidTrackPoint());
    rect = EnclosingIntRect(r);
    return answer;
}

std::int16_t TrackModalRectResizeIntPlain(GSWindow* window, GSTPoint<std::int32_t> anchor,
                                          GSTRect<std::int32_t>& rect, ModalDrawDelegate* delegate,
                                          std::uint32_t options)
{
    return TrackModalRectResizeInt(window, anchor, rect, GSDrawingMatrix(), delegate, options);
}
