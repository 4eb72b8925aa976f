#pragma once
// Moving and sizing native windows through one routine, SetNativeFrame, with an optional
// positioning context: a dictionary that may carry a batch of deferred moves ("GSBaseWindowHDWP")
// and the repaint choice for windows that are not visible ("GSBaseWindowRedraw", default 1).
// Frames are (x, y, width, height) in the parent's client coordinates, or screen coordinates for
// pop-ups, parentless windows and where `screen` is asked for.

#include "foundation/object/GSObject.h"
#include "ui/window/GSBaseWindow.h"

#include <vector>

extern const char* const kBaseWindowBatchKey;    // "GSBaseWindowHDWP"
extern const char* const kBaseWindowRedrawKey;   // "GSBaseWindowRedraw"
extern const char* const kBaseWindowAnimatedKey; // "GSBaseWindowAnimated"

// A batch of deferred window moves, applied together when it ends (EndNow, or when the last
// reference goes).
class GSBaseWindowHDWPValue : public GSObject
{
    GS_DECLARE_RUNTIME_CLASS(GSBaseWindowHDWPValue)

public:
    struct Move
    {
        platform::WindowHandle window = platform::kNoWindow;
        platform::Rect frame; // parent coordinates
        std::uint32_t flags = 0;
    };
    // A batch with room for `expected` moves.
    explicit GSBaseWindowHDWPValue(std::int32_t expected = 16);
    ~GSBaseWindowHDWPValue() override;

    bool IsOpen() const { return m_open; }
    // Adds (or replaces) the move of a window; false when the batch has ended.
    bool Defer(platform::WindowHandle window, const platform::Rect& frame, std::uint32_t flags);
    // Applies every move and ends the batch.
    void EndNow();
    const std::vector<Move>& Moves() const { return m_moves; }

private:
    std::vector<Move> m_moves;
    bool m_open = true;
};

GSFrame FrameFromRect(const platform::Rect& rect);
platform::Rect RectFromFrame(const GSFrame& frame);
GSFrame GetEmptyFrame();

// The window's frame: screen coordinates, or its parent's client coordinates unless `screen`
// (children that are not pop-ups).
GSFrame GetNativeFrame(platform::WindowHandle window, bool screen);
void SetNativeFrame(platform::WindowHandle window, const GSFrame& frame, bool screen,
                    GSObjectDictionary* context);

GSBaseWindowHDWPValue* GetDeferredPositioning(GSObjectDictionary* context);
// Creates no batch: every move of a relayout is applied at once.
void BeginDeferredPositioning(GSObjectDictionary* context);
// Ends and removes the context's batch.
void EndDeferredPositioning(GSObjectDictionary* context);

GSFrame FrameForClientSize(platform::WindowHandle window, const GSTSize<std::int32_t>& size,
                           platform::Point offset, bool screen);
void SetClientSize(platform::WindowHandle window, const GSTSize<std::int32_t>& size, platform::Point offset,
                   bool screen, GSObjectDictionary* context);
// The same size, centred on the screen that holds the frame (unchanged when none does).
GSFrame CenterOnScreen(const GSFrame& frame);
// Moves (and where it must, shrinks) a frame into the screen that holds it.
GSFrame ConstrainToScreen(const GSFrame& frame);
// The same rule against a given screen rectangle.
GSFrame ConstrainToScreenRect(const GSFrame& frame, const GSFrame& screen);
// A frame in `from`'s client coordinates made relative to `to`'s (none: screen coordinates).
GSFrame ConvertFrame(const GSFrame& frame, platform::WindowHandle from, platform::WindowHandle to);
void MoveChildrenBy(platform::WindowHandle window, platform::Point offset);
// The screen rectangle that holds a frame (the one with the largest part of it); false when the
// frame lies on no screen.
bool FindScreenForFrame(const GSFrame& frame, GSFrame& screen, bool nearest);
