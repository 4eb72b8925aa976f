// Rotation, distortion and skew of an object's outline in modal loops.

#include "ui/tracking/GSTransformTracker.h"

#include "foundation/services/GSSystemHelpers.h"
#include "geometry/points/GSRectHelpers.h"
#include "ui/events/GSEventQueue.h"
#include "ui/tracking/GSRectResizeTracker.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// Runs the modal loops that turn, distort or skew a rectangle's outline while the pointer or a
// gesture moves. Each loop works in document coordinates: events are mapped there, a new
// object-to-document matrix is built, and TransformFeedback redraws the outline under it. Rotation
// appends a turn about a fixed point to the object's matrix, while distortion and skew move corner
// points and fit the rectangle to the resulting quad. The feedback appears as soon as it is
// constructed and has no destructor to clear it, so each path out of a loop must call Remove.
// Results go to the caller through reference parameters, with a done or cancelled code.
constexpr double kPi = std::numbers::pi;
constexpr std::int16_t kNotAllowedCursor = 8;

GSTrackPoint Add(GSTrackPoint a, GSTrackPoint b)
{
    return {a.x + b.x, a.y + b.y};
}
GSTrackPoint Sub(GSTrackPoint a, GSTrackPoint b)
{
    return {a.x - b.x, a.y - b.y};
}
GSTrackPoint Scale(GSTrackPoint a, float k)
{
    return {a.x * k, a.y * k};
}
float Dot(GSTrackPoint a, GSTrackPoint b)
{
    return a.x * b.x + a.y * b.y;
}

// The rotation by an angle about a point.
GSDrawingMatrix RotationAbout(GSTrackPoint c, double angle)
{
    // The left factor of a product applies first here, so the point is moved to the origin, the
    // turn is made there, and the origin is moved back. The point c therefore maps to itself, and
    // multiplying an object matrix by this result on the right turns the object in document space.
    GSDrawingMatrix m = GSDrawingMatrix::MakeTranslation(-c.x, -c.y);
    m.Concat(GSDrawingMatrix::MakeRotation(angle));
    m.Concat(GSDrawingMatrix::MakeTranslation(c.x, c.y));
    return m;
}

// The feedback of a transforming loop: the rectangle under a changing matrix.
class TransformFeedback
{
public:
    TransformFeedback(GSWindow* window, ModalDrawDelegate* delegate, const GSTrackRect& rect,
                      const GSDrawingMatrix& objectToDocument, const GSDrawingMatrix& documentToWindow)
        : m_window(window), m_delegate(delegate), m_rect(rect), m_view(documentToWindow),
          m_shown(objectToDocument * documentToWindow)
    {
        // The kind is read once and decides how MoveTo replaces the old outline; without a
        // delegate the inverted kind is used.
        m_kind = delegate ? delegate->GetFeedbackKind() : ModalDrawDelegate::kFeedbackInverted;
        if (delegate)
            delegate->matrix = objectToDocument;
        Draw(m_shown);
        m_visible = true;
    }
    // Moves the feedback to a new object-to-document matrix.
    void MoveTo(const GSDrawingMatrix& objectToDocument)
    {
        // The new matrix goes to the delegate before anything is drawn, while m_shown still holds
        // the old one so that the previous outline can be located.
        const GSDrawingMatrix next = objectToDocument * m_view;
        if (m_delegate)
            m_delegate->matrix = objectToDocument;
        if (m_kind == ModalDrawDelegate::kFeedbackInWindow) {
            // The old outline's area repaints plainly; the new one is painted with the feedback.
            if (m_visible && m_window) {
                // The margins cover the rounding of both position and size. An outline at x 10.6
                // with width 20.2 gives an area from 9 that is 24 wide, ending at 33, while the
                // outline itself ends at 30.8.
                const GSTrackRect old = TransformRectBounds(m_rect, m_shown);
                const GSWindowFloatRect area{std::floor(old.x) - 1, std::floor(old.y) - 1,
                                             std::ceil(old.width) + 3, std::ceil(old.height) + 3};
                m_window->SetNeedsDisplayInRect(&area, false);
            }
            Draw(next);
        } else {
            // Erase uses m_shown, the matrix the outline was drawn with, so it has to run before
            // m_shown is replaced below.
            if (m_visible && m_kind == ModalDrawDelegate::kFeedbackInverted)
                Erase();
            Draw(next);
        }
        m_shown = next;
        m_visible = true;
    }
    // Shows the feedback again after a removal.
    void Show()
    {
        // The visibility test keeps Show and Remove paired: a second Show does not draw twice, and
        // a second Remove does not erase what is already gone.
        if (m_visible)
            return;
        Draw(m_shown);
        m_visible = true;
    }
    void Remove()
    {
        if (!m_visible)
            return;
        Erase();
        m_visible = false;
    }
    const GSDrawingMatrix& Shown() const { return m_shown; }

private:
    void Erase()
    {
        EraseModalFeedback(m_window, m_shown, m_delegate, m_rect, InvalidTrackPoint(), InvalidTrackPoint());
    }
    void Draw(const GSDrawingMatrix& m)
    {
        DrawModalFeedback(m_window, m, m_delegate, m_rect, InvalidTrackPoint(), InvalidTrackPoint(), true,
                          false);
    }

    GSWindow* m_window;
    ModalDrawDelegate* m_delegate;
    GSTrackRect m_rect;
    // Document to window, fixed at construction; m_shown is the full object-to-window matrix of
    // the last drawing.
    GSDrawingMatrix m_view;
    GSDrawingMatrix m_shown;
    std::int32_t m_kind;
    bool m_visible = false;
};

// The eight handle points of R in document coordinates, in handle order.
void HandlePoints(const GSTrackRect& r, const GSDrawingMatrix& t, GSTrackPoint* points)
{
    // The array must hold eight points. Entries 0 to 3 are the corners in order round the
    // rectangle and form the quad; 4 to 7 are the side middles. For a rectangle at the origin, 30
    // wide and 20 high, entry 2 starts as (30, 20) and entry 5 as (30, 10) before the matrix is
    // applied.
    for (std::int32_t i = 0; i < 8; ++i)
        points[i] = TransformPointByMatrix(RectHandlePoint(r, RectHandleFlags(i), {0, 0}), t);
}

// The tracked button of the rotation and skew loops: the one held in the current event.
struct TrackedButton
{
    std::uint32_t drag, up, otherPress;
    bool right;
};
// Reads the event that is current at the call, so it must run before a loop fetches further
// events. If the left button is not held, the right one is assumed without a test.
TrackedButton CurrentButton()
{
    GSEvent current;
    GetCurrentInputEvent(current);
    if (current.buttons & kButtonLeft)
        return {LeftMouseDragged, LeftMouseUp, RightMouseDown, false};
    return {RightMouseDragged, RightMouseUp, LeftMouseDown, true};
}

bool IsEscape(const GSEvent& e)
{
    return (e.kind & KeyDown) && !(e.kind & CharacterFlag) && e.key == kKeyCodeEscape;
}

// The 90 degree option wins when both snap options are set. The callers check that at least one is
// set, because 45 degrees is also the answer for neither.
double SnapStep(std::uint32_t options)
{
    return (options & kTrackSnap90) ? kPi / 2 : kPi / 4;
}

// The event loop of the mouse rotation and the skew: each drag of the tracked button goes to the
// step, with its position in document coordinates, until that button is released. True when
// cancelled (a press of the other button, Escape, or the input quitting).
template <class Step> bool RunButtonDrag(GSModalLoop& loop, const TrackedButton& button, Step step)
{
    GSEvent event;
    for (;;) {
        if (!loop.Next(event, true))
            return true;
        // Cancelling is tested before the step, so an event that cancels never moves the outline.
        if ((event.kind & button.otherPress) || IsEscape(event))
            return true;
        if (event.kind & button.drag)
            step(event, loop.WindowToDocument(loop.EventPoint(event)));
        // The release does not run the step itself: the result is that of the last drag, and a
        // press released without a drag leaves the caller's starting values.
        if (InputEventMatches(event, button.up))
            return false;
    }
}

} // namespace

double MatrixRotationAngle(const GSDrawingMatrix& matrix)
{
    double turn = 0;
    matrix.Decompose(nullptr, nullptr, &turn, nullptr, nullptr, nullptr, nullptr, nullptr);
    // The decomposition answers the turn in [pi, 3 pi); it is brought into [-pi, pi).
    double angle = std::fmod(turn, 2 * kPi);
    // A turn of 1.5 pi stays 1.5 pi after the remainder and becomes -0.5 pi here; a turn of 2.25
    // pi is already reduced to 0.25 pi.
    if (angle >= kPi)
        angle -= 2 * kPi;
    // fmod keeps the sign of its first argument, so this branch matters only for a negative turn:
    // -1.5 pi would become 0.5 pi.
    if (angle < -kPi)
        angle += 2 * kPi;
    return angle;
}

// Snaps the object's total angle, not the change, and answers the change that reaches it. With
// base 10, change 30 and step 45 degrees, the total 40 goes to 45 and the answer is 35. Adding
// 0.49 makes an exact half round down: a total of 22.5 degrees goes to 0.
double SnapTotalAngle(double change, double base, double step)
{
    return std::floor((change + base) / step + 0.49) * step - base;
}

// ---- rotation -------------------------------------------------------------------------------------------

std::int16_t TrackModalRotation(GSWindow* window, const GSTrackRect& feedbackRect, GSTrackPoint centre,
                                GSTrackPoint start, double& angle, const GSDrawingMatrix& documentToWindow,
                                const GSDrawingMatrix& objectToDocument, ModalDrawDelegate* delegate,
                                std::uint32_t options)
{
    const TrackedButton button = CurrentButton();
    GSModalLoop loop(window, delegate, options | kTrackNoAlignment, objectToDocument, documentToWindow,
                     false);
    const GSTrackPoint c = loop.ObjectToDocument(centre);
    const GSTrackPoint s = loop.ObjectToDocument(start);
    // With x passed first, the angle is measured from the y axis towards the x axis. The drag step
    // uses the same order, so the two angles can be subtracted.
    const double a0 = std::atan2(double(s.x - c.x), double(s.y - c.y));
    const double w = MatrixRotationAngle(objectToDocument);
    const GSTrackToolTipHooks& tips = GetTrackToolTipHooks();
    const bool showTip = (options & kTrackShowToolTip) != 0;
    TransformFeedback feedback(window, delegate, feedbackRect, objectToDocument, documentToWindow);

    double u = 0;
    const bool cancelled = RunButtonDrag(loop, button, [&](const GSEvent& event, GSTrackPoint p) {
        // The change is taken from the starting direction on each drag, so errors do not add up.
        // It is not reduced to one turn and can lie between -2 pi and 2 pi.
        u = std::atan2(double(p.x - c.x), double(p.y - c.y)) - a0;
        // Snapping needs both an option and Shift, and is decided anew for each drag, so pressing
        // or releasing Shift takes effect at the next movement.
        if ((options & (kTrackSnap45 | kTrackSnap90)) && TrackShiftHeld(event))
            u = SnapTotalAngle(u, w, SnapStep(options));
        const GSDrawingMatrix next = objectToDocument * RotationAbout(c, u);
        feedback.MoveTo(next);
        double info = u;
        loop.Post("RAngleNotification", &info);
        if (showTip && tips.showAngles)
            tips.showAngles(MatrixRotationAngle(next), u, window);
    });
    feedback.Remove();
    WaitForRightButtonUp();
    if (showTip && tips.hide)
        tips.hide();
    // Written on cancelling too, so the caller has to check the result code before applying the
    // angle.
    angle = u;
    return cancelled ? kTrackCancelled : kTrackDone;
}

std::int16_t TrackGestureRotation(GSWindow* window, const GSTrackRect& feedbackRect, GSTrackPoint centre,
                                  double& angle, const GSDrawingMatrix& documentToWindow,
                                  const GSDrawingMatrix& objectToDocument, ModalDrawDelegate* delegate,
                                  std::uint32_t options, float speed)
{
    GSModalLoop loop(window, delegate, options | kTrackNoAlignment, objectToDocument, documentToWindow,
                     false);
    const GSTrackPoint c = loop.ObjectToDocument(centre);
    const double w = MatrixRotationAngle(objectToDocument);
    const GSTrackToolTipHooks& tips = GetTrackToolTipHooks();
    const bool showTip = (options & kTrackShowToolTip) != 0;
    TransformFeedback feedback(window, delegate, feedbackRect, objectToDocument, documentToWindow);

    double sum = 0, shownAngle = 0;
    bool cancelled = false;
    GSEvent event;
    for (;;) {
        if (!loop.Next(event, false)) {
            cancelled = true;
            break;
        }
        if (IsEscape(event)) {
            cancelled = true;
            break;
        }
        if ((event.kind & Gesture) && event.deviceOrPhase == kGestureRotate) {
            // The factor is pi / 180, so the gesture's delta is taken as degrees and summed in
            // radians: a delta of 10 at speed 2 adds about 0.349.
            sum += double(event.deltaX) * 0.017453292519943295 * double(speed);
            shownAngle = sum;
            // The sum itself stays unsnapped. With no base angle and a step of 45 degrees, five
            // events of 5 degrees add up to 25 and snap to 45, whereas snapping each one
            // separately would give 0 every time.
            if ((options & (kTrackSnap45 | kTrackSnap90)) && TrackShiftHeld(event))
                shownAngle = SnapTotalAngle(sum, w, SnapStep(options));
            const GSDrawingMatrix next = objectToDocument * RotationAbout(c, shownAngle);
            feedback.MoveTo(next);
            double info = shownAngle + w;
            loop.Post("RAngleNotification", &info);
            if (showTip && tips.showAngles)
                tips.showAngles(MatrixRotationAngle(next), shownAngle, window);
        }
        // Tested after the rotation is handled, so a turn carried by the ending event still
        // counts.
        if (IsGestureEnd(event))
            break;
    }
    feedback.Remove();
    if (showTip && tips.hide)
        tips.hide();
    // The caller applies the angle that was shown: under snapping that is the snapped one.
    angle = shownAngle;
    return cancelled ? kTrackCancelled : kTrackDone;
}

// ---- distortion -----------------------------------------------------------------------------------------

std::int16_t TrackModalDistortion(GSWindow* window, const GSTrackRect& rect, std::int32_t handle,
                                  GSDrawingMatrix& matrixOut, const GSDrawingMatrix& documentToWindow,
                                  const GSDrawingMatrix& objectToDocument, ModalDrawDelegate* delegate,
                                  std::uint32_t options)
{
    // Refused before the loop and the feedback exist, so there is nothing to clean up.
    if (handle < 0 || handle > 7)
        return kTrackCancelled;
    GSTrackPoint points[8], starts[8];
    HandlePoints(rect, objectToDocument, points);
    // The starting points stay unchanged through the loop. Constrained moves are measured from
    // them, so the guiding lines do not drift as the outline changes.
    std::copy(points, points + 4 + 4, starts);
    GSModalLoop loop(window, delegate, options, objectToDocument, documentToWindow, true);
    const std::int16_t cursor = GetTopCursor();
    TransformFeedback feedback(window, delegate, rect, objectToDocument, documentToWindow);
    const bool controlAtPress = (GetModifierKeyState() & kModifierControl) != 0;
    // Stays true only while Control has been down since the press. Control held from the start
    // therefore has no effect on a corner drag until it is let go and pressed again.
    bool controlThroughout = controlAtPress;

    bool cancelled = false;
    GSEvent event;
    for (;;) {
        if (!loop.Next(event, true)) {
            cancelled = true;
            break;
        }
        const bool shift = TrackShiftHeld(event);
        // Shift reverses the option: movement is free with neither the proportional option nor
        // Shift, or with both, and constrained with exactly one. This applies to side middles as
        // well as corners.
        const bool freeCorners = ((options & kTrackProportional) != 0) == shift;
        const bool control = (event.modifiers & kModifierControl) != 0;
        if (!control)
            controlThroughout = false;
        GSTrackPoint pw = loop.WindowPoint(event);
        bool change = false;
        // The outline is removed before the window's content scrolls and shown again afterwards. A
        // scroll counts as a change even if the pointer stays still, because another document
        // point now lies under it.
        if (loop.WouldAutoScroll(event)) {
            feedback.Remove();
            loop.AutoScroll(event, pw);
            feedback.Show();
            change = true;
        }
        cancelled = IsCancelInputEvent(event);
        if (cancelled)
            break;
        // Over the window only drags count. Outside it timer events count too, and the point is
        // held to the visible area.
        if (loop.IsOverWindow(event)) {
            change = change || (event.kind & LeftMouseDragged);
        } else if ((event.kind & (LeftMouseDragged | TimerDue)) || change) {
            change = true;
            pw = loop.ClampToVisible(pw);
        }
        if (change) {
            const GSTrackPoint p = loop.WindowToDocument(pw);
            if (handle >= 4) {
                // A side middle carries the two corners of its side: handle 5, right middle, moves
                // corners 1 and 2, and handle 7 wraps round to corners 3 and 0.
                const std::int32_t first = handle - 4, second = (handle - 4 + 1) % 4;
                GSTrackPoint target = p;
                if (!freeCorners) {
                    const GSTrackPoint a = starts[handle];
                    // The constrained target lies on one of two lines through the starting middle:
                    // along its own side, or towards the opposite middle.
                    const GSTrackPoint along = Sub(starts[first], a);
                    const GSTrackPoint across = Sub(starts[(handle - 4 + 2) % 4 + 4], a);
                    // Drops a perpendicular from the pointer to a line through the start and gives
                    // the squared distance, which is enough for comparing. A line of no length
                    // yields the start itself.
                    auto project = [&](GSTrackPoint dir, float& distance) {
                        const float len2 = Dot(dir, dir);
                        const GSTrackPoint v = Sub(p, a);
                        const float k = len2 > 0 ? Dot(v, dir) / len2 : 0;
                        const GSTrackPoint onLine = Add(a, Scale(dir, k));
                        const GSTrackPoint off = Sub(p, onLine);
                        distance = Dot(off, off);
                        return onLine;
                    };
                    float dAlong = 0, dAcross = 0;
                    const GSTrackPoint onAlong = project(along, dAlong);
                    const GSTrackPoint onAcross = project(across, dAcross);
                    // For a right middle at (100, 50) of an upright square of side 100, the
                    // pointer at (120, 55) is 20 away from the side's line and 5 from the crossing
                    // line, so the target is (120, 50).
                    target = dAlong <= dAcross ? onAlong : onAcross;
                }
                // The handle and both corners move by the same amount, so the side keeps its
                // length and direction.
                const GSTrackPoint d = Sub(target, points[handle]);
                points[handle] = Add(points[handle], d);
                points[first] = Add(points[first], d);
                points[second] = Add(points[second], d);
                // A side move that breaks convexity is kept in the points, though not drawn, so
                // the outline follows again once the pointer comes back. Corner moves are undone
                // instead.
                SetTopCursor(IsConvexQuad(points) ? cursor : kNotAllowedCursor);
            } else {
                const GSTrackPoint previousCorner = points[handle];
                const std::int32_t before = (handle + 3) % 4, after = (handle + 1) % 4;
                std::int32_t neighbour = -1;
                GSTrackPoint previousNeighbour{};
                if (freeCorners) {
                    points[handle] = p;
                } else {
                    const GSTrackPoint a = starts[handle];
                    // k is the pointer's place along the side from the starting corner: 0 at that
                    // corner and 1 at neighbour n.
                    auto fit = [&](std::int32_t n, float& distance, float& k) {
                        const GSTrackPoint dir = Sub(starts[n], a);
                        const float len2 = Dot(dir, dir);
                        k = len2 > 0 ? Dot(Sub(p, a), dir) / len2 : 0;
                        const GSTrackPoint off = Sub(p, Add(a, Scale(dir, k)));
                        distance = Dot(off, off);
                    };
                    float dBefore = 0, kBefore = 0, dAfter = 0, kAfter = 0;
                    fit(before, dBefore, kBefore);
                    fit(after, dAfter, kAfter);
                    neighbour = dAfter <= dBefore ? after : before;
                    // The nearer side is chosen, and the cap keeps the two corners from meeting at
                    // its middle. On a side from 0 to 100, a pointer at 20 puts the corners at 20
                    // and 80, while one at 70 is capped to 49 and 51. Negative values pass, so -20
                    // gives -20 and 120.
                    const float k = std::min(neighbour == after ? kAfter : kBefore, 0.49f);
                    const GSTrackPoint dir = Sub(starts[neighbour], a);
                    points[handle] = Add(a, Scale(dir, k));
                    previousNeighbour = points[neighbour];
                    // The neighbour mirrors the dragged corner unless Control was pressed during
                    // the drag; then it stays where it last was.
                    if (!(control && !controlThroughout))
                        points[neighbour] = Add(a, Scale(dir, 1 - k));
                }
                // The corner and its neighbour are put back together, so a refused move leaves the
                // last convex quad.
                if (!IsConvexQuad(points)) {
                    points[handle] = previousCorner;
                    if (neighbour >= 0)
                        points[neighbour] = previousNeighbour;
                }
            }
            // The fitted matrix maps the rectangle straight to the document quad, so it replaces
            // objectToDocument rather than being combined with it.
            if (IsConvexQuad(points)) {
                const GSDrawingMatrix next = GSDrawingMatrix::MakeRectToQuad(rect, points);
                feedback.MoveTo(next);
                const GSTrackPoint none = InvalidTrackPoint();
                float info[4] = {p.x, p.y, none.x, none.y};
                loop.Post("TwoRPointsNotification", info);
            }
        }
        if (InputEventMatches(event, LeftMouseUp))
            break;
    }
    feedback.Remove();
    SetTopCursor(cursor);
    if (cancelled)
        return kTrackCancelled;
    // Only a side drag can end here, since corner drags undo their non-convex moves. On cancelling
    // or refusal matrixOut is left untouched.
    if (!IsConvexQuad(points)) {
        PlayDefaultBeep();
        return kTrackCancelled;
    }
    matrixOut = GSDrawingMatrix::MakeRectToQuad(rect, points);
    return kTrackDone;
}

// ---- skew -------------------------------------------------------------------------------------------------

std::int16_t TrackModalSkew(GSWindow* window, const GSTrackRect& rect, GSTrackPoint centre,
                            GSTrackPoint press, GSDrawingMatrix& matrixOut,
                            const GSDrawingMatrix& documentToWindow, const GSDrawingMatrix& objectToDocument,
                            ModalDrawDelegate* delegate, std::uint32_t options)
{
    GSTrackPoint points[8];
    HandlePoints(rect, objectToDocument, points);
    // The tolerance is a third of the shorter side, 20 for a rectangle of 90 by 60; a rectangle
    // with almost no extent gets 1 instead. Press, rectangle and centre are all in object
    // coordinates.
    float t = std::min(rect.width, rect.height) / 3;
    if (std::fabs(t) < 1e-5f)
        t = 1;
    const std::uint32_t h = HitTestRectHandles(rect, press, t);

    // The moving side and its direction: a top or bottom side moves along the horizontal, a left
    // or right side along the vertical; a corner moves the side whose line the press is nearer to.
    enum Side { kTop, kBottom, kLeft, kRight, kNone } side = kNone;
    const bool horizontalEdge = (h & (kHandleTop | kHandleBottom)) != 0;
    const bool verticalEdge = (h & (kHandleLeft | kHandleRight)) != 0;
    if (horizontalEdge && verticalEdge) {
        // A press 3 from the top line and 8 from the left line moves the top side; equal distances
        // also choose the horizontal side.
        const float toHorizontal = std::fabs(press.y - ((h & kHandleTop) ? rect.y : rect.y + rect.height));
        const float toVertical = std::fabs(press.x - ((h & kHandleLeft) ? rect.x : rect.x + rect.width));
        if (toHorizontal <= toVertical)
            side = (h & kHandleTop) ? kTop : kBottom;
        else
            side = (h & kHandleLeft) ? kLeft : kRight;
    } else if (horizontalEdge && (h & kHandleCentreX)) {
        side = (h & kHandleTop) ? kTop : kBottom;
    } else if (verticalEdge && (h & kHandleCentreY)) {
        side = (h & kHandleLeft) ? kLeft : kRight;
    }
    if (side == kNone)
        return kTrackCancelled; // the press is on no side

    // The rows follow the order of the Side values, so changing one means changing the other. The
    // entries are corner indices, and each row of kOpposite holds the two corners missing from the
    // same row of kMoving.
    static constexpr std::int32_t kMoving[4][2] = {{0, 1}, {2, 3}, {0, 3}, {1, 2}};
    static constexpr std::int32_t kOpposite[4][2] = {{2, 3}, {0, 1}, {1, 2}, {0, 3}};
    const std::int32_t* moving = kMoving[side];
    const std::int32_t* opposite = kOpposite[side];
    // The reference handle: the pressed one's point.
    GSTrackPoint reference = TransformPointByMatrix(RectHandlePoint(rect, h, press), objectToDocument);
    // The direction comes from the transformed top or left side, so the skew follows the object
    // when it is already turned.
    GSTrackPoint direction =
        (side == kTop || side == kBottom) ? Sub(points[1], points[0]) : Sub(points[3], points[0]);
    const float length = std::sqrt(Dot(direction, direction));
    // A side of no length leaves the direction at zero; each projection then falls on the
    // reference and nothing moves.
    if (length > 0)
        direction = Scale(direction, 1 / length);

    // The centre's relative place across the moving direction, measured from the moving side, so
    // that the opposite side's counter-move keeps it in place.
    float e = 0.5f;
    if (!IsInvalidTrackPoint(centre)) {
        const bool across = side == kTop || side == kBottom;
        const float extent = across ? rect.height : rect.width;
        const float offset = across ? centre.y - rect.y : centre.x - rect.x;
        // Turned round for the bottom and right sides, since the offset is measured from the top
        // or left. Without a valid centre the value stays 0.5, and both sides move equally far.
        e = extent != 0 ? offset / extent : 0;
        if (side == kBottom || side == kRight)
            e = 1 - e;
    }
    float j = 0;
    if (options & kTrackAboutCentre) {
        // With the centre three quarters of the way from the moving side, j is 0.25 / 0.75, or one
        // third: a move of 30 sends the opposite side back by 10 and the centre's line stays put.
        // Up to 0.1 the opposite side is held still, as the ratio would grow without limit near
        // zero.
        j = e <= 0.1f ? 0 : (1 - e) / e;
        // Negative when the centre lies beyond the opposite side; this is refused before the loop
        // starts.
        if (j < 0)
            return kTrackCancelled;
    }

    const TrackedButton button = CurrentButton();
    GSModalLoop loop(window, delegate, options | kTrackNoAlignment, objectToDocument, documentToWindow,
                     false);
    const std::int16_t cursor = GetTopCursor();
    TransformFeedback feedback(window, delegate, rect, objectToDocument, documentToWindow);
    // Starts as the untouched object's matrix, so a press without a drag hands that back.
    GSDrawingMatrix lastObjectToWindow = objectToDocument * documentToWindow;

    const bool cancelled = RunButtonDrag(loop, button, [&](const GSEvent&, GSTrackPoint p) {
        // Only the pointer's movement along the side counts. The reference then advances to the
        // projected point, so each step adds just the difference from the last.
        const GSTrackPoint projected = Add(reference, Scale(direction, Dot(Sub(p, reference), direction)));
        const GSTrackPoint d = Sub(projected, reference);
        reference = projected;
        for (std::int32_t i = 0; i < 2; ++i) {
            points[moving[i]] = Add(points[moving[i]], d);
            points[opposite[i]] = Sub(points[opposite[i]], Scale(d, j));
        }
        // The points keep following the pointer when the quad stops being convex, but the outline
        // and the saved matrix stay at the last convex state.
        if (IsConvexQuad(points)) {
            const GSDrawingMatrix next = GSDrawingMatrix::MakeRectToQuad(rect, points);
            feedback.MoveTo(next);
            lastObjectToWindow = next * documentToWindow;
            SetTopCursor(cursor);
        } else {
            SetTopCursor(kNotAllowedCursor);
        }
    });
    SetTopCursor(cursor);
    feedback.Remove();
    WaitForRightButtonUp();
    // This matrix includes documentToWindow, unlike the distortion's result, and it is written on
    // cancelling and refusal as well.
    matrixOut = lastObjectToWindow;
    if (cancelled)
        return kTrackCancelled;
    if (!IsConvexQuad(points)) {
        PlayDefaultBeep();
        return kTrackCancelled;
    }
    return kTrackDone;
}
