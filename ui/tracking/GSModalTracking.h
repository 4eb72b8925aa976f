#pragma once
// The shared machinery of the modal mouse loops that drag things on a window: after a press they
// take the input events themselves until the button is released, showing feedback of what the drag
// would do (a rubber line, a rectangle, a transformed outline) without changing the document.
// Here: the feedback delegate with which a caller draws its own feedback, the rubber-line delegate,
// the feedback drawing in its three kinds, the skeleton every loop follows (event source,
// coordinate spaces, alignment, auto-scroll, cancel and end) and the rubber-line loop.
//
// Three coordinate spaces meet in every loop: window coordinates (the content coordinates of the
// target window, into which event positions are converted), document coordinates (the space of the
// view's alignment) and object coordinates (the space of the dragged thing). Each loop receives the
// object-to-document and the document-to-window matrix and works with their product.

#include "colour/value/GSColor.h"
#include "drawing/style/GSLineStyle.h"
#include "foundation/containers/GSTPoint.h"
#include "foundation/object/GSNotificationCenter.h"
#include "geometry/matrix/GSDrawingMatrix.h"
#include "ui/events/GSCursors.h"
#include "ui/events/GSEvent.h"
#include "ui/toolkit/GSWindow.h"

#include <cstdint>
#include <memory>
#include <optional>

class GSAutoScroller;
class GSDrawing;

using GSTrackPoint = GSTPoint<float>;
using GSTrackRect = GSTRect<float>;

// The point that stands for "not set": the lowest finite float in both coordinates.
GSTrackPoint InvalidTrackPoint();
bool IsInvalidTrackPoint(GSTrackPoint p);

// Option bits of the loops (each loop reads the bits its description names).
enum : std::uint32_t {
    kTrackProportional = 0x1,         // rectangle: always proportional; distortion: free corners by default
    kTrackSnap45 = 0x2,               // line: shift keeps 45° multiples; rotation: shift snaps to 45°
    kTrackSnap90 = 0x4,               // rotation: shift snaps to 90°
    kTrackAboutCentre = 0x8,          // rectangle: scale about a centre; skew: the opposite side moves back
    kTrackSmallDragCancels = 0x10,    // rectangle: a drag within the drag distance counts as cancelled
    kTrackNoAlignment = 0x20,         // the pointer is not aligned
    kTrackRightButton = 0x40,         // line: the right button instead of the left
    kTrackKeepCursor = 0x80,          // no cursor of the loop's own
    kTrackNoNotifications = 0x100,    // post no notifications
    kTrackEndPointOnly = 0x200,       // line: notifications carry only the end point
    kTrackObjectEndPointOnly = 0x400, // line: only the end point, in object coordinates
    kTrackProportionalUnlessShift = 0x800, // rectangle
    kTrackRedrawEveryEvent =
        0x1000, // line: every event redraws; a modifier change re-applies the constraints
    kTrackNeverProportional = 0x2000, // rectangle
    kTrackNoClamp = 0x4000,           // rectangle: the pointer is not clamped to the visible area
    kTrackProportionalEdges = 0x8000, // rectangle: proportional also for the side handles
    kTrackShowToolTip = 0x10000,      // a size or angle tool tip while dragging
    kTrackAnswerUnchanged = 0x20000,  // answer 2 when the drag ended without any change
    kTrackKeepOrientation = 0x40000,  // rectangle: width and height may become negative
    kTrackAlignWithoutModifiers = 0x80000,
    kTrackAlignModeMask = 0xF00000,    // the mode value handed to the alignment
    kTrackNoReferenceSize = 0x2000000, // rectangle: the size tool tip gets no reference size
};

// Answers of the loops.
enum : std::int16_t { kTrackDone = 0, kTrackCancelled = 1, kTrackUnchanged = 2 };

// The feedback of a loop, drawn by the caller. A caller subclasses it; the loops fill the fields
// before each Draw.
class ModalDrawDelegate
{
public:
    // How the feedback is drawn.
    enum : std::int32_t {
        kFeedbackInverted = 0,   // the loop draws on the screen, inverting pixels
        kFeedbackInWindow = 1,   // drawn inside the window's painting; the loop only invalidates
        kFeedbackOwnDrawing = 2, // the delegate draws on its own (Draw gets no drawing)
    };

    ModalDrawDelegate() = default;
    virtual ~ModalDrawDelegate();
    ModalDrawDelegate(const ModalDrawDelegate&) = delete;
    ModalDrawDelegate& operator=(const ModalDrawDelegate&) = delete;

    virtual std::int32_t GetFeedbackKind() { return kFeedbackInverted; }
    // True when the standard line or rectangle is drawn as well as the delegate's own drawing.
    virtual bool DrawsDefaultFeedback() = 0;
    // The line loop calls it with (start, end) after each move and reads the end field back; the
    // rectangle loop with (anchor, (tolerance, tolerance)) and reads the rect field back.
    virtual void Constrain(GSTrackPoint first, GSTrackPoint second);
    // Draws the feedback from the fields; the drawing is null for kind 2. The flag is 1 when the
    // loop asked for the modifiers to be taken.
    virtual void Draw(GSDrawing* drawing, std::int16_t flag) = 0;
    // Every event of the line loop; non-zero forces a redraw.
    virtual std::int32_t HandleEvent(GSEvent& event);
    // The area the feedback covers, in object coordinates.
    virtual GSTrackRect GetBounds();

    std::uint32_t modifiers = 0;
    std::int16_t proportional = 2;
    GSTrackRect rect{};
    std::uint32_t handleFlags = 0;
    GSTrackPoint start = InvalidTrackPoint();
    GSTrackPoint end{};
    GSDrawingMatrix matrix; // object to window
    GSWindow* window = nullptr;
};

// The start and end are stored; rect becomes the bounding box of the two points.
void UpdateDelegateLine(ModalDrawDelegate* delegate, GSTrackPoint start, GSTrackPoint end);

// The feedback of the interactive line tool: a dotted black hairline drawn in the window's painting.
class GSModalRuberLineDelegate : public ModalDrawDelegate
{
public:
    GSModalRuberLineDelegate();
    std::int32_t GetFeedbackKind() override { return kFeedbackInWindow; }
    bool DrawsDefaultFeedback() override { return false; }
    void Draw(GSDrawing* drawing, std::int16_t flag) override;
    // The bounding box of the line grown by the line width (one device pixel for a hairline).
    GSTrackRect GetBounds() override;

    GSLineStyle style;
    GSColor color;
};

// A window delegate attached around one invalidation, so that the window's painting draws the
// feedback over its content (feedback kind 1).
class UserWindowDelegate : public GSWindowDelegate
{
public:
    UserWindowDelegate(ModalDrawDelegate* feedback, const GSDrawingMatrix& matrix, bool isRect,
                       const GSTrackRect& rect, GSTrackPoint start, GSTrackPoint end);
    // The previous delegate's or the window's content, then the feedback over it. Answers 2.
    std::int16_t DrawContent(GSWindow* window, GSDrawing* drawing, const GSWindowFloatRect& rect) override;

    ModalDrawDelegate* feedback;
    GSDrawingMatrix matrix;
    bool isRect;
    GSTrackRect rect;
    GSTrackPoint start, end;
};

// While a line loop with inverted feedback runs: erases the shown line before the window redraws,
// so that the next move draws it afresh.
class MRLNotificationDelegate : public GSNotificationDelegate
{
public:
    MRLNotificationDelegate(GSWindow* window, const GSDrawingMatrix& matrix, ModalDrawDelegate* feedback,
                            bool* shown);
    ~MRLNotificationDelegate() override;
    void HandleNotification(const GSString& name, void* object, void* userInfo) override;
    void SetLine(GSTrackPoint s, GSTrackPoint e)
    {
        start = s;
        end = e;
    }

    GSWindow* window;
    GSDrawingMatrix matrix;
    ModalDrawDelegate* feedback;
    GSTrackPoint start{}, end{};
    bool* shown;
};

// ---- feedback drawing -----------------------------------------------------------------------------

// Draws (or, drawn again, erases) the feedback once: the line when start is set, else the rectangle.
void DrawModalFeedback(GSWindow* window, const GSDrawingMatrix& matrix, ModalDrawDelegate* delegate,
                       const GSTrackRect& rect, GSTrackPoint start, GSTrackPoint end, bool takeModifiers,
                       bool updateFirst);
// Removes the standard or in-window feedback by repainting its area from the window's content
// (an own-drawing delegate removes its own). Repainting, rather than drawing the inverted
// feedback a second time, also removes feedback that the window's own drawing changed meanwhile.
void EraseModalFeedback(GSWindow* window, const GSDrawingMatrix& matrix, ModalDrawDelegate* delegate,
                        const GSTrackRect& rect, GSTrackPoint start, GSTrackPoint end);
// Replaces the shown line by the new one.
void MoveLineFeedback(GSWindow* window, bool shown, const GSDrawingMatrix& matrix,
                      ModalDrawDelegate* delegate, GSTrackPoint oldStart, GSTrackPoint oldEnd,
                      GSTrackPoint newStart, GSTrackPoint newEnd);
// Replaces the shown rectangle by the new one.
void MoveRectFeedback(GSWindow* window, const GSDrawingMatrix& matrix, ModalDrawDelegate* delegate,
                      const GSTrackRect& oldRect, const GSTrackRect& newRect);
// Draws the line once (shows or erases it).
void ToggleLineFeedback(GSWindow* window, const GSDrawingMatrix& matrix, ModalDrawDelegate* delegate,
                        GSTrackPoint start, GSTrackPoint end, bool takeModifiers);
// Removes the rectangle feedback at the end of a loop.
void FinishRectFeedback(GSWindow* window, const GSDrawingMatrix& matrix, ModalDrawDelegate* delegate,
                        const GSTrackRect& rect, bool final);

// The 45° rule of the line loop: the end moves onto the nearest horizontal, vertical or diagonal.
GSTrackPoint ConstrainTo45(GSTrackPoint start, GSTrackPoint end);

// ---- hooks that higher layers register --------------------------------------------------------------

// Aligns a point in document coordinates (grids, guides, snapping of the view): answers 0 when
// nothing was aligned, 1 when x was, 2 when y was, 3 both. Null: no alignment.
using GSTrackAlignmentHook = std::int16_t (*)(GSWindow* window, GSTrackPoint& documentPoint,
                                              const GSEvent& event, std::int32_t mode);
void SetTrackAlignmentHook(GSTrackAlignmentHook hook);
// The size and angle tool tips of the loops (shown under kTrackShowToolTip). Any may be null.
struct GSTrackToolTipHooks
{
    void (*setReferenceSize)(float width, float height) = nullptr;
    void (*showRect)(std::int32_t handle, const GSTrackRect& rect, GSWindow* window) = nullptr;
    void (*showAngles)(double objectAngle, double change, GSWindow* window) = nullptr;
    void (*hide)() = nullptr;
};
void SetTrackToolTipHooks(const GSTrackToolTipHooks& hooks);
const GSTrackToolTipHooks& GetTrackToolTipHooks();

// ---- the loop skeleton ---------------------------------------------------------------------------------

// One modal loop's frame: posts "GSEventBeginModalLoop" when made and "GSEventEndModalLoop" when
// it goes, pushes the loop's cursor (index 3 unless kTrackKeepCursor), saves the window's state bits
// 12-19 and clears bit 12 for the duration, sets the feedback delegate's window, and converts event
// positions between the three spaces.
class GSModalLoop
{
public:
    GSModalLoop(GSWindow* window, ModalDrawDelegate* delegate, std::uint32_t options,
                const GSDrawingMatrix& objectToDocument, const GSDrawingMatrix& documentToWindow,
                bool autoScroll);
    ~GSModalLoop();
    GSModalLoop(const GSModalLoop&) = delete;
    GSModalLoop& operator=(const GSModalLoop&) = delete;

    // The next event (waiting). False when none came (the input is quitting).
    bool Next(GSEvent& event, bool coalesce);
    // The event's position in window coordinates, aligned unless kTrackNoAlignment; the
    // alignment's answer in *aligned (0 when none).
    GSTrackPoint WindowPoint(const GSEvent& event, std::int16_t* aligned = nullptr);
    // The event's position in window coordinates, not aligned.
    GSTrackPoint EventPoint(const GSEvent& event) const;
    GSTrackPoint Align(GSTrackPoint windowPoint, const GSEvent& event, std::int16_t* aligned);
    // True when the auto-scroller scrolled for the event: the removal and the redrawing of the
    // feedback are the caller's (before and after), the point is clamped into the visible area.
    bool WouldAutoScroll(const GSEvent& event);
    void AutoScroll(const GSEvent& event, GSTrackPoint& windowPoint);
    bool IsOverWindow(const GSEvent& event);
    GSTrackPoint ClampToVisible(GSTrackPoint windowPoint);

    GSTrackPoint WindowToObject(GSTrackPoint p) const { return TransformPointByMatrix(p, m_windowToObject); }
    GSTrackPoint WindowToDocument(GSTrackPoint p) const
    {
        return TransformPointByMatrix(p, m_windowToDocument);
    }
    GSTrackPoint ObjectToDocument(GSTrackPoint p) const
    {
        return TransformPointByMatrix(p, m_objectToDocument);
    }
    GSTrackPoint ObjectToWindow(GSTrackPoint p) const { return TransformPointByMatrix(p, m_objectToWindow); }
    GSTrackPoint DocumentToWindow(GSTrackPoint p) const
    {
        return TransformPointByMatrix(p, m_documentToWindow);
    }
    const GSDrawingMatrix& ObjectToWindowMatrix() const { return m_objectToWindow; }
    const GSDrawingMatrix& DocumentToWindowMatrix() const { return m_documentToWindow; }

    // Posts a tracking notification on the event notification centre, with the window as sender,
    // unless kTrackNoNotifications.
    void Post(const char* name, void* userInfo);
    std::uint32_t Options() const { return m_options; }
    GSWindow* Window() const { return m_window; }

private:
    GSWindow* m_window;
    std::uint32_t m_options;
    GSDrawingMatrix m_objectToDocument, m_documentToWindow, m_objectToWindow, m_windowToObject,
        m_windowToDocument;
    std::optional<ScopedCursor> m_cursor;
    std::uint32_t m_savedState = 0;
    std::unique_ptr<GSAutoScroller> m_scroller;
};

// Shift (modifier bits 0-1) in an event.
inline bool TrackShiftHeld(const GSEvent& event)
{
    return (event.modifiers & 3) != 0;
}

// ---- the rubber-line loop ---------------------------------------------------------------------------

// Drags the end of a line from start; the end is written in place (object coordinates). 0 done,
// 1 cancelled (a right press or Escape), 2 nothing changed (with kTrackAnswerUnchanged).
[[nodiscard]] std::int16_t TrackModalRubberLine(GSWindow* window, GSTrackPoint start, GSTrackPoint& end,
                                                const GSDrawingMatrix& documentToWindow,
                                                ModalDrawDelegate* delegate, std::uint32_t options,
                                                const GSDrawingMatrix& objectToDocument);
// The same without a delegate on integer points; the end is rounded down.
[[nodiscard]] std::int16_t TrackModalRubberLineInt(GSWindow* window, GSTPoint<std::int32_t> start,
                                                   GSTPoint<std::int32_t>& end,
                                                   const GSDrawingMatrix& documentToWindow,
                                                   std::uint32_t options,
                                                   const GSDrawingMatrix& objectToDocument);
