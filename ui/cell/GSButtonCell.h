#pragma once
// The cell behind the toolkit's own buttons: a bezel mode, a title, press tracking with optional
// auto-repeat, and actions sent so that a cell destroyed by its own action is never touched again.

#include "drawing/icons/GSBitmapID.h"
#include "picture/core/PIC.h"
#include "ui/cell/GSCell.h"

#include <array>
#include <cstdint>
#include <optional>

class GSButtonCell;

// Called after a button cell has drawn itself.
class GSButtonCellDrawDelegate
{
public:
    virtual ~GSButtonCellDrawDelegate() = default;
    virtual void DrawButtonCell(GSDrawing* drawing, GSButtonCell* cell, const GSIntRect& rect,
                                void* context) = 0;
};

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

    // Picture slots.
    enum : std::int32_t {
        kPictureNormal = 0,
        kPictureDisabled = 1,
        kPictureOn = 2,
        kPicturePressed = 3,
        kPictureHover = 4,
        kPictureCount = 5,
    };
    // Indicator kinds (kIndicatorCentred with the arrow centres it without picture and title).
    enum : std::int32_t {
        kIndicatorNone = 0,
        kIndicatorCorner = 1,
        kIndicatorArrow = 2,
        kIndicatorCentred = 0x80
    };

    GSButtonCell();
    explicit GSButtonCell(const GSString& title);
    GSButtonCell(const GSBitmapID& picture, const GSString& title);
    GSButtonCell(const PIC& picture, const GSString& title);
    GSButtonCell(std::int64_t value, const GSString& title);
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

    void SetIndicatorKind(std::int32_t kind) { m_indicatorKind = kind; }
    std::int32_t GetIndicatorKind() const { return m_indicatorKind; }
    void SetTitleAlignment(std::int32_t alignment) { m_alignment = alignment; }
    std::int32_t GetTitleAlignment() const { return m_alignment; }
    void SetSecondFont(bool on) { m_secondFont = on ? 1 : 0; }
    void SetPictureWithTitle(bool on) { m_pictureWithTitle = on ? 1 : 0; }
    void SetPressedPictureInverted(bool on) { m_pressedInverted = on ? 1 : 0; }
    void SetDrawDelegate(GSButtonCellDrawDelegate* drawDelegate) { m_drawDelegate = drawDelegate; }

    // A picture id for a slot (5 or more: the normal one); an id that is not set empties the slot.
    void SetImage(const GSBitmapID& picture, std::int32_t index);
    // The same for a picture, held in the id's icon record.
    void SetImage(const PIC& picture, std::int32_t index);
    // The slot's picture id, or the empty id when unset.
    const GSBitmapID& GetImageID(std::int32_t index) const;
    // The picture the slot's id shows, or the empty picture.
    const PIC& GetImage(std::int32_t index) const;
    bool HasImage(std::int32_t index) const;
    // The slot the state shows and whether it is drawn as enabled; its id and its picture.
    std::int32_t SelectImageSlot(std::int16_t enabled, std::int16_t* drawnEnabled) const;
    const GSBitmapID& SelectImageID(std::int16_t enabled, std::int16_t* drawnEnabled) const
    {
        return GetImageID(SelectImageSlot(enabled, drawnEnabled));
    }
    const PIC& SelectImage(std::int16_t enabled, std::int16_t* drawnEnabled) const
    {
        return GetImage(SelectImageSlot(enabled, drawnEnabled));
    }

    void MakeLabel();
    void MakePushButton(const GSBitmapID& picture);
    void MakePushButton(const PIC& picture = PIC());
    void MakeToggleButton(const GSBitmapID& onPicture, const GSBitmapID& offPicture);
    void MakeToggleButton(const PIC& onPicture = PIC(), const PIC& offPicture = PIC());
    // The corner triangle of indicator kind 1 alone.
    void DrawMenuCorner(GSDrawing* drawing, const GSIntRect& rect);
    // The font of the title: the second interface font or the control font.
    GSFont& GetTitleFont() const;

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
    std::int16_t m_secondFont = 0;
    std::int16_t m_pictureWithTitle = 0;
    std::int16_t m_pressedInverted = 0;
    std::int16_t m_pictureOption20 = 0;
    std::int16_t m_pictureWithoutOption8 = 0;
    GSButtonCellDrawDelegate* m_drawDelegate = nullptr;
    std::array<std::optional<GSBitmapID>, kPictureCount> m_pictures; // owned, empty when unset
};

// A cell that paints a panel background and reports clicks and drags on it to a client.
class GSBackgroundCell : public GSCell
{
    GS_DECLARE_RUNTIME_CLASS(GSBackgroundCell)

public:
    class Client
    {
    public:
        virtual ~Client() = default;
        virtual void Dragged(GSBackgroundCell* cell, const GSEvent& event) = 0;
        virtual void Clicked(GSBackgroundCell* cell, const GSEvent& press) = 0;
    };
    // Style bits 0-1: 1 panel background, 2 background cell; bit 2 the variant.
    GSBackgroundCell() = default;
    void SetStyle(std::int32_t style) { m_style = style; }
    std::int32_t GetStyle() const { return m_style; }
    void SetClient(Client* client) { m_client = client; }

    void Draw(GSDrawing* drawing, const GSIntRect& rect, void* context) override;
    std::int16_t HandleMouse(const GSIntRect& frame, const GSEvent& event) override;

private:
    std::int32_t m_style = 1;
    Client* m_client = nullptr;
};
