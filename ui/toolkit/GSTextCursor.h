#pragma once
// The blinking text cursor: a timer shows and hides the caret every 500 ms (the first time after
// 100 ms) and keeps it hidden while the application is inactive. The window form draws the caret
// straight into a toolkit window as an inverting line, without repainting the window: drawing the
// same line twice restores the pixels.

#include "foundation/containers/GSTPoint.h"
#include "foundation/object/GSObject.h"
#include "foundation/thread/GSTimerService.h"

#include <cstdint>

class GSWindow;

// What the caret stands in: a line of text that knows where its caret positions are shown.
class GSCaretTextLine
{
public:
    virtual ~GSCaretTextLine();
    // True when the caret between the positions is visible in the window.
    virtual bool IsCaretVisible(GSWindow* window, std::int32_t position, std::int32_t position2) const = 0;
};

class GSTextCursorDraw : public GSObject, public GSTimerDelegate
{
public:
    // Flag bits.
    enum : std::uint32_t { kStarted = 1, kBlinking = 2, kDrawAfresh = 4 };

    GSTextCursorDraw() = default;
    ~GSTextCursorDraw() override;

    // Starts blinking: flags 0 and 1 set, a timer of 100 ms that becomes 500 ms after its first
    // tick.
    void StartCursor();
    // Removes the timer, hides a shown caret and clears the blinking flag.
    virtual void StopCursor();
    // Draw (show) and erase (hide) the caret of the line at the positions.
    virtual void ShowCaret(GSCaretTextLine* line, std::int32_t position, std::int32_t position2) = 0;
    virtual void HideCaret(GSCaretTextLine* line, std::int32_t position, std::int32_t position2) = 0;

    // Where the caret stands; a shown caret is hidden first and shown again at the new place.
    void SetCaret(GSCaretTextLine* line, std::int32_t position, std::int32_t position2);
    // The text's owner marks a caret that a repaint of the window wiped out: the next show draws it
    // unconditionally.
    void SetDrawAfresh() { m_flags |= kDrawAfresh; }
    void SetDirectionMark(bool on) { m_directionMark = on; }
    bool GetDirectionMark() const { return m_directionMark; }
    std::uint32_t GetFlags() const { return m_flags; }
    bool IsCaretShown() const { return m_shown; }
    GSTimerId GetTimer() const { return m_timer; }

    // One blink: the first tick sets the 500 ms period; then the caret is shown or hidden in turn
    // (hidden while the application is inactive).
    void TimerFired(GSTimerId timer, std::uint32_t lateness, std::uint64_t userData) override;

protected:
    std::uint32_t m_flags = 0;
    bool m_directionMark = false;
    bool m_shown = false;
    bool m_firstTick = false;
    GSCaretTextLine* m_line = nullptr;
    std::int32_t m_position = 0;
    std::int32_t m_position2 = 0;
    GSTimerId m_timer = 0;
};

class GSWindowTextCursorDraw : public GSTextCursorDraw
{
public:
    using CaretPoint = GSTPoint<float>;

    // Stores the window and starts blinking.
    void SetCursorWindow(GSWindow* window);
    GSWindow* GetCursorWindow() const { return m_window; }

    // The base's stop, then the window is forgotten.
    void StopCursor() override;
    void ShowCaret(GSCaretTextLine* line, std::int32_t position, std::int32_t position2) override;
    void HideCaret(GSCaretTextLine* line, std::int32_t position, std::int32_t position2) override;
    // The caret end points of one or two carets (split carets of mixed-direction text), handed to
    // ReportCaretLines; nothing is drawn.
    virtual void DrawCarets(std::int32_t count, GSCaretTextLine* const* carets,
                            const std::int32_t* positions);
    // Inverts the caret line in the window (unless forced, only when the line shows the position).
    virtual void DrawCaretAt(GSCaretTextLine* line, std::int32_t position, std::int32_t position2,
                             bool forced);
    // The two end points of the caret line in window content coordinates.
    virtual void GetCaretLine(GSCaretTextLine* line, std::int32_t position, std::int32_t position2,
                              CaretPoint* top, CaretPoint* bottom) = 0;
    // Receives the caret end points (count lines, two points each).
    virtual void ReportCaretLines(std::int32_t count, GSCaretTextLine* const* lines,
                                  const CaretPoint* points) = 0;

    // The content rectangle the last drawn caret flushed to the screen.
    const GSTRect<float>& GetLastFlushedRect() const { return m_flushed; }

private:
    GSWindow* m_window = nullptr;
    GSTRect<float> m_flushed{};
};
