#pragma once
// The cell behind the toolkit's own buttons: a bezel mode, a title, press tracking with optional
// auto-repeat, and actions sent so that a cell destroyed by its own action is never touched again.

#include "ui/cell/GSCell.h"

#include <cstdint>

class GSButtonCell : public GSCell
{
    GS_DECLARE_RUNTIME_CLASS(GSButtonCell)

public:
    // Modes.
    enum : std::int32_t {
        kModePlain = 0,
        kModeFramed = 1,
        kModeTool = 2,
        kModePush = 3,
        kModePushVariant = 4,
        kModeToolAlways = 5,
        kModeCustom = 6,
    };

    GSButtonCell();
    explicit GSButtonCell(const GSString& title);
    ~GSButtonCell() override;

    void ResetButton();
    void SetMode(std::int32_t mode) { m_mode = mode; }
    std::int32_t GetMode() const { return m_mode; }
    void SetTracksClicks(bool on) { m_tracksClicks = on ? 1 : 0; }
    void SetMomentary(bool on) { m_momentary = on ? 1 : 0; }
    void SetDefaultButton(bool on) { m_defaultButton = on ? 1 : 0; }
    void SetToggledLook(bool on) { m_toggledLook = on ? 1 : 0; }
    void SetNoBezel(bool on) { m_noBezel = on ? 1 : 0; }
    void SetAutoRepeat(std::int32_t delay, std::int32_t interval)
    {
        m_repeatDelay = delay;
        m_repeatInterval = interval;
    }
    void SetDragEndsRepeat(bool on) { m_dragEndsRepeat = on ? 1 : 0; }
    // Called by an action handler: stops the tracking with this result.
    void SetActionResult(std::int16_t result)
    {
        m_actionResult = result;
        m_stopTracking = 1;
    }
    std::int16_t TakeDragged()
    {
        const std::int16_t dragged = m_dragged;
        m_dragged = 0;
        return dragged;
    }
    bool WasDoubleClick() const { return m_doubleClick != 0; }
    void SetBezelInset(std::int32_t inset) { m_bezelInset = inset; }
    std::int64_t GetRepresentedValue() const { return m_value; }
    void SetRepresentedValue(std::int64_t value) { m_value = value; }

    void MakeLabel();
    void MakePushButton();
    void MakeToggleButton();

    GSString GetTitle() const override { return m_title; }
    void SetTitle(const GSString& title) override { m_title = title; }

    std::int16_t DrawsOwnFrame(std::int32_t popupStyle) override;
    void Draw(GSDrawing* drawing, const GSIntRect& rect, void* context) override;
    std::int16_t HandleMouse(const GSIntRect& frame, const GSEvent& event) override;
    virtual GSIntRect DrawCustomBezel(GSDrawing* drawing, const GSIntRect& rect, void* context);
    virtual void DrawContent(GSDrawing* drawing, const GSIntRect& rect, void* context);
    // Sends the action; answers the action result, or 1 when the cell was destroyed by it.
    virtual std::int16_t SendActionChecked(std::int32_t kind);
    // Whether the last SendActionChecked found the cell destroyed.
    static bool LastActionDestroyedCell();

private:
    std::int32_t m_mode = kModeToolAlways;
    std::int16_t m_tracksClicks = 1;
    std::int16_t m_stopTracking = 0;
    std::int16_t m_actionResult = 0;
    std::int32_t m_indicatorKind = 0;
    std::int32_t m_alignment = 2;
    std::int16_t m_doubleClick = 0;
    std::int16_t m_momentary = 0;
    std::int16_t m_defaultButton = 0;
    std::int32_t m_bezelInset = -1;
    std::int16_t m_toggledLook = 0;
    std::int16_t m_noBezel = 0;
    GSString m_title;
    std::int32_t m_repeatDelay = 0;
    std::int32_t m_repeatInterval = 0;
    std::int16_t m_dragEndsRepeat = 0;
    std::int16_t m_dragged = 0;
    std::int64_t m_value = 0;
};
