// The blinking text cursor and its window form.

#include "ui/toolkit/GSTextCursor.h"

#include "drawing/core/GSDrawing.h"
#include "drawing/style/GSLineStyle.h"
#include "geometry/paths/GSDrawingPath.h"
#include "platform/window/core/WindowSystem.h"
#include "ui/toolkit/GSTemporaryDrawing.h"
#include "ui/toolkit/GSWindow.h"

#include <algorithm>
#include <cmath>

// Blinks a text caret and draws it straight on a window by inversion. StartCursor arms a timer,
// TimerFired flips m_shown through the virtual ShowCaret and HideCaret, and the window form sends
// both to DrawCaretAt, which inverts the same line for either. Since a second drawing is the
// erasure, m_shown must match the screen, and SetCaret hides the caret at its old place before it
// stores the new one.
GSCaretTextLine::~GSCaretTextLine() = default;

// ---- the blinking base ------------------------------------------------------------------------------

GSTextCursorDraw::~GSTextCursorDraw()
{
    StopTimer(m_timer);
}

// A restart drops the previous timer, so a single timer drives the blinking. m_shown is left
// alone: a caret already on the screen is hidden by the first tick.
void GSTextCursorDraw::StartCursor()
{
    m_flags |= kStarted | kBlinking;
    StopTimer(m_timer);
    m_firstTick = true;
    m_timer = StartDelegateTimer(100, this, false, 0, false);
}

void GSTextCursorDraw::StopCursor()
{
    StopTimer(m_timer);
    m_timer = 0;
    if (m_shown) {
        HideCaret(m_line, m_position, m_position2);
        m_shown = false;
    }
    m_flags &= ~kBlinking;
}

void GSTextCursorDraw::SetCaret(GSCaretTextLine* line, std::int32_t position, std::int32_t position2)
{
    const bool wasShown = m_shown;
    if (wasShown)
        HideCaret(m_line, m_position, m_position2);
    m_line = line;
    m_position = position;
    m_position2 = position2;
    if (wasShown)
        ShowCaret(m_line, m_position, m_position2);
}

void GSTextCursorDraw::TimerFired(GSTimerId timer, std::uint32_t, std::uint64_t)
{
    if (m_firstTick) {
        m_firstTick = false;
        RescheduleTimer(timer, 500, false);
    }
    // Hiding does not ask whether the application is active, so after a deactivation a shown caret
    // goes at the next tick and the branch below keeps it away.
    if (m_shown) {
        HideCaret(m_line, m_position, m_position2);
        m_shown = false;
    } else if (platform::IsApplicationActive()) {
        ShowCaret(m_line, m_position, m_position2);
        m_shown = true;
        m_flags &= ~kDrawAfresh;
    }
}

// ---- the window form --------------------------------------------------------------------------------

void GSWindowTextCursorDraw::SetCursorWindow(GSWindow* window)
{
    m_window = window;
    StartCursor();
}

void GSWindowTextCursorDraw::StopCursor()
{
    // The base has to run first: its HideCaret ends in DrawCaretAt, which does nothing without
    // m_window, so the caret would stay on the screen.
    GSTextCursorDraw::StopCursor();
    m_window = nullptr;
}

void GSWindowTextCursorDraw::ShowCaret(GSCaretTextLine* line, std::int32_t position, std::int32_t position2)
{
    DrawCaretAt(line, position, position2, (m_flags & kDrawAfresh) != 0);
}

void GSWindowTextCursorDraw::HideCaret(GSCaretTextLine* line, std::int32_t position, std::int32_t position2)
{
    DrawCaretAt(line, position, position2, false);
}

void GSWindowTextCursorDraw::DrawCarets(std::int32_t count, GSCaretTextLine* const* carets,
                                        const std::int32_t* positions)
{
    if (!m_window || count < 1 || !carets || !positions)
        return;
    // Each caret takes two entries of positions, so a count of 2 or more reads four; carets beyond
    // the second are ignored.
    CaretPoint points[4];
    GetCaretLine(carets[0], positions[0], positions[1], &points[0], &points[1]);
    if (count > 1)
        GetCaretLine(carets[1], positions[2], positions[3], &points[2], &points[3]);
    ReportCaretLines(std::min(count, 2), carets, points);
}

void GSWindowTextCursorDraw::DrawCaretAt(GSCaretTextLine* line, std::int32_t position, std::int32_t position2,
                                         bool forced)
{
    if (!m_window || !line)
        return;
    if (!forced && !line->IsCaretVisible(m_window, position, position2))
        return;
    CaretPoint ends[2];
    GetCaretLine(line, position, position2, &ends[0], &ends[1]);
    const float pixel = m_window->ScaleFromDevice(1.0f);
    if (forced)
        ReportCaretLines(1, &line, ends);
    GSDrawing* drawing = m_window->BeginDrawing();
    if (!drawing)
        return;
    SetInvertingStrokes(drawing);
    drawing->SetLineStyle(GSLineStyle::ConstructWithWidth(pixel, GSLineStyle::kSolidMask));
    GSDrawingPath<float> path;
    bool made = path.MoveTo(ends[0]) == 0 && path.AppendLineTo(ends[1]) == 0;
    // The tick belongs to the inverted path, so it is erased only if the flag is the same for the
    // show and the hide.
    if (made && m_directionMark)
        made = path.AppendLineTo({ends[1].x + 5, ends[1].y}) == 0;
    if (made) {
        drawing->SetPath(path);
        drawing->StrokePath(1);
    }
    // The flushed area: the end points' bounds (inclusive, with the tick) grown by half a device
    // pixel rounded up to whole units.
    const float x0 = std::min(ends[0].x, ends[1].x);
    float x1 = std::max(ends[0].x, ends[1].x) + 1;
    const float y0 = std::min(ends[0].y, ends[1].y), y1 = std::max(ends[0].y, ends[1].y) + 1;
    if (m_directionMark)
        x1 = std::max(x1, ends[1].x + 5 + 1);
    // With pixel 1 and ends (10, 20) and (10, 34), x runs 10 to 11 and y 20 to 35; grow is 1,
    // giving x 9, y 19, width 3, height 17. The tick makes the width 8.
    const float grow = std::ceil(pixel / 2);
    m_flushed = GSTRect<float>{x0 - grow, y0 - grow, x1 - x0 + 2 * grow, y1 - y0 + 2 * grow};
    drawing->Flush();
    GSWindow::EndDrawing(drawing);
}
