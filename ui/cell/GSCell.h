#pragma once
// Cells: light-weight drawable and clickable elements without a native window. A host window
// draws a cell into a rectangle it chooses and hands it the input events that fall on it; the
// cell tracks a press through the input queue and reports to its delegate with an action kind.
//
// GSHasBeenDeleted lets a caller learn that an object was destroyed during a call it made: it
// points the object's flag at a local flag set to 0, makes the call, and touches the object again
// only when the flag is still 0.

#include "foundation/containers/GSRange.h"
#include "foundation/object/GSObject.h"
#include "foundation/string/GSString.h"
#include "ui/cell/GSInputEvents.h"
#include "ui/frame/GSControlFrames.h"

#include <cstdint>

class GSBaseWindow;
class GSCell;
class GSFont;
class PIC;

class GSHasBeenDeleted
{
public:
    GSHasBeenDeleted() = default;
    // A copy is a new object: no caller waits on it.
    GSHasBeenDeleted(const GSHasBeenDeleted&) noexcept {}
    GSHasBeenDeleted& operator=(const GSHasBeenDeleted&) noexcept { return *this; }
    // Writes 1 into the flag a caller pointed at.
    virtual ~GSHasBeenDeleted();
    // A caller's local flag (null: none). The caller takes the pointer back before its flag goes.
    void SetDeletedFlag(std::int16_t* flag);

private:
    std::int16_t* m_deletedFlag = nullptr;
};

// Points an object's deleted flag at a local flag for a scope; Deleted() tells whether the object
// went meanwhile. The flag pointer is taken back only while the object lives.
class GSDeletionGuard
{
public:
    explicit GSDeletionGuard(GSHasBeenDeleted& object) : m_object(object)
    {
        m_object.SetDeletedFlag(&m_flag);
    }
    ~GSDeletionGuard()
    {
        if (!m_flag)
            m_object.SetDeletedFlag(nullptr);
    }
    GSDeletionGuard(const GSDeletionGuard&) = delete;
    GSDeletionGuard& operator=(const GSDeletionGuard&) = delete;
    bool Deleted() const { return m_flag != 0; }

private:
    GSHasBeenDeleted& m_object;
    std::int16_t m_flag = 0;
};

// Whether a point lies in an integer rectangle (right and bottom edges outside).
inline bool IntRectContains(const GSIntRect& r, platform::Point p)
{
    return p.x >= r.x && p.y >= r.y && p.x < r.x + r.width && p.y < r.y + r.height;
}

// Action kinds the cell base sends.
enum : std::int32_t {
    kCellActionFinal = 0,
    kCellActionIntermediate = 1,
    kCellActionRedraw = 100,
    kCellActionSizeChanged = 102,
};

// The in-place text editor that cells run to edit their text where it is drawn; the editing panel
// registers itself. It edits the text over a rectangle of the screen for the host window and
// answers how the edit ended: 0 confirmed, 1 cancelled.
class GSCellTextEditor
{
public:
    virtual ~GSCellTextEditor() = default;
    virtual std::int32_t Run(GSBaseWindow* host, const GSIntRect& screenRect, std::int16_t select,
                             GSRange selection, const GSFont& font, std::int32_t options, std::int32_t field,
                             GSString& text) = 0;
};
// Registers the editor (null: none; cells then edit nothing).
void SetCellTextEditor(GSCellTextEditor* editor);
GSCellTextEditor* GetCellTextEditor();

class GSCellDelegate
{
public:
    virtual ~GSCellDelegate() = default;
    virtual std::int32_t CellAction(std::int32_t kind, GSCell* cell) = 0;
    // The cell's frame in window coordinates; empty by default.
    virtual GSIntRect GetCellFrame(GSCell* cell);
    virtual std::int32_t GetTitleLayoutKind() { return -1; }
    virtual std::int16_t AllowsTitleEditing(GSCell*) { return 0; }
    // Whether the host counts the cell as selected; 0 by default.
    virtual std::int16_t IsCellSelected(GSCell*) { return 0; }
};

class GSCell : public GSObject, public GSHasBeenDeleted
{
    GS_DECLARE_RUNTIME_CLASS(GSCell)

public:
    // Flag bits.
    enum : std::uint32_t {
        kFlagHover = 1u << 0,
        kFlagHighlighted = 1u << 1,
        kFlagMouseDown = 1u << 2,
        kFrameKindShift = 3, // bits 3-11: the frame kind, 9-bit signed
        kFrameKindMask = 0x1FFu << 3,
        kFlagDoubleClickOpens = 1u << 12,
        kFlag13 = 1u << 13,
        kFlagDoubleClickEdits = 1u << 14,
        kFlagDragSource = 1u << 15,
        kFlagPopupBezel = 1u << 16,
        kFlagBusy = 1u << 17,
        kFlagPopupStyle16 = 1u << 18,
        kFlagPopupStyle24 = 1u << 19,
        kFlagOverIndicator = 1u << 20,
        kFlagActOnPress = 1u << 21,
        kFlagHasPopupPart = 1u << 22,
        kFlagReported = 1u << 23,
        kFlagKeyboardOperable = 1u << 24,
        kFlagIndicatorLeading = 1u << 25,
        kFlagIndicator26 = 1u << 26,
        kFlagHoverTracking = 1u << 27,
        kFlagToggle = 1u << 28,
        kFlagCentreCheckBox = 1u << 29,
        kFlagSeparatorLine = 1u << 30,
    };
    // Option bits.
    enum : std::uint32_t {
        kOptionDimMask = 0x7,
        kOptionGroupStart = 1u << 3, // the first cell of a group in a flowing line of cells
        kOptionFillWhenHovered = 1u << 4,
        kOptionBlendBackground = 1u << 5,
        kOptionFlat = 1u << 6,
        kOptionEditTitle = 1u << 7,
        kOptionMayBeMixed = 1u << 8,
        kOptionMixed = 1u << 9,
        kOptionActAtOnce = 1u << 13,
    };
    enum : std::int32_t { kEnabled = 0, kDisabled = 1, kInvisible = 2 };

    GSCell();
    ~GSCell() override;

    // ---- virtual operations -------------------------------------------------------------------------

    // A new cell of the same runtime class with this cell's settings (no host); null for a class
    // without a factory. The caller owns it.
    virtual GSCell* CopyCell() const;
    virtual std::int16_t DrawsOwnFrame(std::int32_t popupStyle);
    virtual void SetDisabledState(std::int32_t state, std::int16_t redraw);
    virtual void SetHighlighted(std::int16_t on, std::int16_t redraw);
    virtual void SetMixed(std::int16_t on, std::int16_t redraw);
    virtual std::int16_t IsMixed() const;
    virtual void EndEditing() {}
    virtual GSString GetTitle() const { return GSString(); }
    virtual void SetTitle(const GSString&) {}
    virtual void Draw(GSDrawing* drawing, const GSIntRect& rect, void* context) = 0;
    // Handles an input event that falls on the cell (frame in window coordinates); true when it
    // was used.
    virtual std::int16_t HandleMouse(const GSIntRect& frame, const GSEvent& event);
    virtual std::int16_t BeginEditingAt(const GSIntRect&, platform::Point) { return 0; }
    // Whether an event starts editing the title in place: the rename key, or a single press in the
    // rectangle on a highlighted cell (or one whose delegate allows it) that does not become a drag
    // and, unless immediate, is not followed by a second click.
    std::int16_t ShouldEditTitle(const GSEvent& event, const GSIntRect& rect, std::int16_t immediate);
    // Edits the text in place over the rectangle through the registered editor, in a host that is a
    // user window. Answers 1 when the edit was confirmed and changed the text (handed back in text);
    // end gets how it ended (1 cancelled, also when the cell went meanwhile: it is not touched).
    std::int16_t EditTextInPlace(const GSIntRect& rect, std::int16_t select, GSRange selection,
                                 const GSFont& font, std::int32_t options, std::int32_t field, GSString& text,
                                 std::int32_t* end);
    // The title edited with everything selected in the second interface font; a change becomes the
    // title. 1 with a window, 0 without.
    std::int16_t EditTitle(const GSIntRect& rect, GSString& text);
    virtual std::int16_t HandleDoubleClick() { return 0; }
    virtual std::int16_t StartDrag(const GSIntRect&, const GSEvent&, std::int16_t* result)
    {
        (void)result;
        return 0;
    }
    virtual void ShowMenu(const GSIntRect& frame, platform::Point screen)
    {
        (void)BeginEditingAt(frame, screen);
    }
    // A context-menu request at a screen point over the cell (frame in window coordinates); 1 when
    // a menu was shown, 0 by default.
    virtual std::int16_t ShowContextMenu(const GSIntRect& frame, platform::Point screen)
    {
        (void)frame;
        (void)screen;
        return 0;
    }
    virtual GSIntRect GetContentRect(const GSIntRect& frame);
    virtual float GetPictureAspect() const { return 1.0f; }
    // Layout kinds 1, 8 and 64 draw the cell alone; others a picture with its title beside (2, 4)
    // or below it (16), or the picture alone (32).
    virtual void DrawInLayout(GSDrawing* drawing, std::int32_t layoutKind, const GSIntRect& rect,
                              void* context);
    // Called after a cell picture has been drawn.
    virtual void DrawPictureOverlay(GSDrawing*, const GSIntRect&) {}
    // The title's line count (-1: count the title's lines).
    virtual std::int32_t GetTitleLineCount() const { return -1; }
    virtual GSString GetAlternateText() const { return GSString(); }
    // The help string's title part when a help string number is set, else the title.
    virtual GSString GetHelpText() const;
    // Drag and drop over the cell (data and effect belong to the drag source); 0 refuses.
    virtual std::int16_t DragOver(const GSIntRect&, std::int32_t, platform::Point, void*, std::int32_t*)
    {
        return 0;
    }
    virtual std::int16_t DragLeave(const GSIntRect&, platform::Point, void*) { return 0; }
    virtual std::int16_t PerformDrop(const GSIntRect&, platform::Point, void*, std::int32_t*) { return 0; }

    // ---- state --------------------------------------------------------------------------------------

    void SetHost(GSBaseWindow* window, GSCellDelegate* delegate)
    {
        m_window = window;
        m_delegate = delegate;
    }
    GSBaseWindow* GetWindow() const { return m_window; }
    GSCellDelegate* GetDelegate() const { return m_delegate; }
    // Where the cell stands in its host's grid of cells (the host answers the matrix interface):
    // its index, column and row; 0 when the host has no grid. A cell missing from the grid has
    // index -1 and column and row 0.
    std::int32_t GetIndex() const;
    std::int32_t GetColumn() const;
    std::int32_t GetRow() const;
    std::int32_t GetDisabledState() const { return m_disabledState; }
    bool IsHighlighted() const { return (m_flags & kFlagHighlighted) != 0; }
    bool IsHovered() const { return (m_flags & kFlagHover) != 0; }
    std::uint32_t GetFlags() const { return m_flags; }
    void SetFlags(std::uint32_t flags) { m_flags = flags; }
    void SetFlagBit(std::uint32_t bit, bool on) { m_flags = on ? (m_flags | bit) : (m_flags & ~bit); }
    std::uint32_t GetOptions() const { return m_options; }
    void SetOptionBit(std::uint32_t bit, bool on) { m_options = on ? (m_options | bit) : (m_options & ~bit); }
    std::int32_t GetFrameKind() const;
    void SetFrameKind(std::int32_t kind);
    std::int32_t GetTag() const { return m_tag; }
    void SetTag(std::int32_t tag) { m_tag = tag; }
    // A number in the program's string tables whose compound text gives the cell's help (0: none).
    std::int32_t GetHelpStringNumber() const { return m_helpString; }
    void SetHelpStringNumber(std::int32_t number) { m_helpString = number; }
    GSTSize<std::int32_t> GetSize() const { return m_size; }
    void SetSize(const GSTSize<std::int32_t>& size, std::int16_t notify);
    void SetForcedDrawState(std::int32_t state) { m_forcedDrawState = state; }

    void SetFlag16(std::int16_t on);
    void SetStyleBits(std::int16_t on) { SetFrameKind(on ? 80 : 16); }
    void SetDoubleClickOpens(std::int16_t on);
    void SetDoubleClickEdits(std::int16_t on);
    void SetActOnPress(std::int16_t on) { SetFlagBit(kFlagActOnPress, on != 0); }
    void SetFlag13(std::int16_t on) { SetFlagBit(kFlag13, on != 0); }
    void SetHover(std::int16_t on, std::int16_t redraw);
    void SetMouseDown(std::int16_t on, std::int16_t redraw);

    // The draw state bits: 0x01 highlighted, 0x02 hover, 0x04 active, 0x08 enabled, 0x10 enabled
    // and not dimmed, 0x20 mouse down.
    std::int32_t GetDrawState() const;
    std::int32_t GetEffectiveDrawState() const;
    std::int16_t IsDrawnDisabled(std::int32_t dimOverride) const;

    // ---- actions and redrawing ----------------------------------------------------------------------

    // Tells the delegate; answers its answer (0 without a delegate).
    std::int32_t SendAction(std::int32_t kind);
    // The same, guarded: false when the cell was destroyed by the action (it must not be touched).
    bool SendActionSurviving(std::int32_t kind, std::int32_t* answer = nullptr);
    void SetNeedsDisplay(const GSIntRect* rect);
    void UpdateWindowNow();
    GSIntRect GetFrame();
    GSIntRect GetContentFrame();
    // The frame's point in the host window's client coordinates (unchanged without a window).
    platform::Point ScreenToWindow(platform::Point screen) const;
    platform::Point WindowToScreen(platform::Point point) const;
    void CopyCellSettings(std::int16_t withHost, GSCell& target) const;
    void CopyStateTo(GSCell& target) const;
    // Hover from the pointer's current position: inside the frame or not.
    void UpdateHoverFromCursor(std::int16_t redraw);

    // Press tracking of a toggle cell: toggles, follows the pointer in and out of the frame until
    // the release, and sends the final action when the state changed. Answers 1; 0 when the cell
    // was destroyed by one of its actions.
    std::int16_t TrackToggle(const GSIntRect& frame, const GSEvent& event);
    void OpenMenu(const GSIntRect& frame);

    // ---- geometry and drawing helpers ---------------------------------------------------------------

    std::int32_t GetBezelStyle() const;
    GSIntRect GetPopupPartRect(const GSIntRect& frame) const;
    GSIntRect GetPopupContentRect(const GSIntRect& rect) const;
    GSIntRect DrawBezel(GSDrawing* drawing, const GSIntRect& rect, std::int16_t noFill);
    // The arrow part of a pop-up cell (bit 16, not hidden) at the side of the rectangle; the rest of
    // the rectangle, or the rectangle itself when there is no part or no room for one.
    GSIntRect DrawPopupBezel(GSDrawing* drawing, const GSIntRect& rect);
    GSColor GetBackgroundColor() const;
    GSColor GetTextColor() const;
    static GSIntRect FitRectToAspect(std::int16_t centre, float aspect, const GSIntRect& rect);
    // Phase 0 (over): an accepted drag hovers the cell; phase 1 (leave): the hover goes.
    std::int16_t HandleDragEvent(const GSIntRect& frame, std::int32_t phase, platform::Point point,
                                 void* data, std::int32_t* effect);

    // Picture and title layout.
    GSIntRect GetPictureRect(std::int32_t layoutKind, const GSIntRect& rect) const;
    GSIntRect GetTitleRect(std::int32_t layoutKind, const GSIntRect& frame,
                           GSIntRect* pictureRect = nullptr) const;
    static std::int32_t GetLayoutMargin(std::int32_t layoutKind);
    // Marks and frames.
    std::int16_t DrawFocusRing(GSDrawing* drawing, const GSIntRect& rect, std::int16_t invert);
    void DrawHighlightWithOpacity(GSDrawing* drawing, const GSIntRect& rect, std::int16_t invert,
                                  float opacity);
    void DrawHighlightedTitle(GSDrawing* drawing, const GSIntRect& rect, const GSString& title, GSFont& font);
    GSIntRect DrawSeparatorLine(GSDrawing* drawing, const GSIntRect& rect);
    GSIntRect GetCheckBoxRect(const GSIntRect& rect, GSFont& font) const;
    GSIntRect DrawCheckBoxArea(GSDrawing* drawing, const GSIntRect& rect, GSFont& font,
                               std::int16_t checkState);
    GSIntRect DrawRadioMark(GSDrawing* drawing, const GSIntRect& rect, GSFont& font, std::int16_t on);
    GSIntRect DrawFieldFrame(GSDrawing* drawing, const GSIntRect& rect, std::int16_t inside);
    // A picture centred (scaled down to fit, or always with options bit 1) and rotated by the
    // angle in the area above a title strip; options bit 0 draws it at half opacity.
    void DrawPictureWithTitle(GSDrawing* drawing, const GSIntRect& rect, const PIC& picture, float angle,
                              const GSString& title, std::int32_t titleHeight, std::int32_t options,
                              const GSColor* color);
    // The title colour of the state, kept within the contrast limits of the panel colour.
    GSColor GetTitleColor() const;
    // Shows the system cursor shape while the pointer is over the host window.
    void SetWindowCursor(platform::SystemCursor shape);
    // n interface pixels plus the font's spaced line height, rounded.
    static std::int32_t GetScaledLineHeight(GSFont& font, float n);
    // The selection colour for the draw state (active or not).
    GSColor GetSelectionColor() const;
    // The text cursor over an editable title, the window's own shape again when the pointer leaves.
    void ShowTitleEditCursor(bool over);
    // The control font (true) or the second interface font.
    static GSFont GetUIFont(std::int16_t control);
    static std::int32_t GetUIFontLineHeight();
    static std::int32_t GetScaledMargin(std::int16_t scaled);
    static std::int32_t GetFrameThickness(const GSIntRect& rect);
    static std::int32_t ScaleByUI(float n);
    static std::int32_t GetScaledOne(std::int16_t scaled);

private:
    GSBaseWindow* m_window = nullptr;
    GSCellDelegate* m_delegate = nullptr;
    GSTSize<std::int32_t> m_size{};
    std::int32_t m_tag = 0;
    std::int32_t m_helpString = 0;
    std::int32_t m_forcedDrawState = -1;
    std::int32_t m_disabledState = kEnabled;
    std::uint32_t m_flags = kFlagDoubleClickOpens | kFlagDragSource | kFlagActOnPress | kFlagHasPopupPart;
    std::uint32_t m_options = kOptionFillWhenHovered | kOptionMayBeMixed;
};
