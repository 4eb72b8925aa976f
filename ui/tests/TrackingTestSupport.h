#pragma once
// Shared fixture of the modal tracking tests: a headless toolkit window whose content is 1:1 with
// its client area, input queued ahead of a loop (as the platform would deliver it while the loop
// waits), a feedback delegate that records what it is asked to draw, and a recorder of the
// tracking notifications.

#include "foundation/object/GSNotificationCenter.h"
#include "ui/events/GSEventQueue.h"
#include "ui/tests/ToolkitTestSupport.h"
#include "ui/tracking/GSModalTracking.h"
#include "ui/window/GSEventDelegates.h"

#include <cstring>
#include <string>
#include <vector>

// A feedback delegate that draws on its own and records every request.
class RecordingFeedback : public ModalDrawDelegate
{
public:
    std::int32_t GetFeedbackKind() override { return kind; }
    bool DrawsDefaultFeedback() override { return false; }
    void Draw(GSDrawing* drawing, std::int16_t) override
    {
        drawsWithDrawing += drawing ? 1 : 0;
        lines.push_back({start, end});
        rects.push_back(rect);
        matrices.push_back(matrix);
    }
    struct Line
    {
        GSTrackPoint start, end;
    };
    std::int32_t kind = kFeedbackOwnDrawing;
    int drawsWithDrawing = 0;
    std::vector<Line> lines;
    std::vector<GSTrackRect> rects;
    std::vector<GSDrawingMatrix> matrices;
};

// Records the tracking notifications of the event centre with their four floats (or one double).
class NotificationRecorder : public GSNotificationDelegate
{
public:
    struct Entry
    {
        std::string name;
        void* sender = nullptr;
        float values[4] = {};
        double angle = 0;
    };
    NotificationRecorder()
    {
        for (const char* n : kNames)
            Observe(GetEventNotificationCenter(), n, nullptr);
    }
    ~NotificationRecorder() override { StopObservingAll(GetEventNotificationCenter()); }
    void HandleNotification(const GSString& name, void* object, void* userInfo) override
    {
        Entry e;
        e.name = name.CString() ? name.CString() : "";
        e.sender = object;
        if (userInfo && e.name == "RAngleNotification")
            std::memcpy(&e.angle, userInfo, sizeof(double));
        else if (userInfo)
            std::memcpy(e.values, userInfo, sizeof(e.values));
        entries.push_back(e);
    }
    int Count(const std::string& name) const
    {
        int n = 0;
        for (const Entry& e : entries)
            n += e.name == name ? 1 : 0;
        return n;
    }
    const Entry* Last(const std::string& name) const
    {
        for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
            if (it->name == name)
                return &*it;
        }
        return nullptr;
    }
    std::vector<Entry> entries;

private:
    static constexpr const char* kNames[] = {"GSEventBeginModalLoop", "GSEventEndModalLoop",
                                             "RLineNotification",     "TwoRPointsNotification",
                                             "RRectNotification",     "RAngleNotification"};
};

class TrackingTest : public WindowTest
{
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        ResetInputEvents();
        window = new ToolkitTestWindow(nullptr, {100, 100, 700, 600}); // a client area of 600 × 500
        window->SetSize({600, 500});
    }
    void TearDown() override
    {
        delete window;
        ResetInputEvents();
        WindowTest::TearDown();
    }
    // Queues an event at a content point of the window.
    void Queue(std::uint32_t kind, float x, float y, std::uint32_t modifiers = 0,
               std::uint16_t buttons = kButtonLeft)
    {
        GSEvent e;
        InitEventOfKind(e, kind);
        const GSWindowFloatPoint s = window->ConvertPointToWindow({x, y}, nullptr);
        SetEventPositionF(e, s.x, s.y);
        e.buttons = buttons;
        e.modifiers = modifiers;
        SetWaitingForInputEvent(true);
        (void)DispatchEvent(nullptr, e, 0); // only queues while waiting
        SetWaitingForInputEvent(false);
    }
    void QueueKey(std::int32_t key)
    {
        GSEvent e;
        InitEventOfKind(e, KeyDown);
        e.key = key;
        e.buttons = kButtonLeft;
        SetWaitingForInputEvent(true);
        (void)DispatchEvent(nullptr, e, 0); // only queues while waiting
        SetWaitingForInputEvent(false);
    }
    void QueueDrag(std::initializer_list<GSTrackPoint> points, std::uint32_t modifiers = 0)
    {
        for (GSTrackPoint p : points)
            Queue(LeftMouseDragged, p.x, p.y, modifiers);
    }
    void QueueRelease(float x, float y) { Queue(LeftMouseUp, x, y, 0, 0); }

    ToolkitTestWindow* window = nullptr;
    GSDrawingMatrix identity;
};
