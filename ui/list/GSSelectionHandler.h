#pragma once
// The click-selection rules of lists and grids: a plain click selects one item, Shift extends a
// range from the anchor, Control toggles one item, and a press may wait for a double click or the
// start of a drag. The handler keeps only the anchor and its flags; the items and their selected
// state belong to the delegate, which the rules call back.

#include "ui/events/GSEvent.h"

#include <cstdint>

class GSSelectionHandler
{
public:
    class Delegate
    {
    public:
        virtual ~Delegate();
        virtual void DeselectAll(GSSelectionHandler& handler) = 0;
        virtual std::int16_t IsSelected(GSSelectionHandler& handler, std::int64_t index) = 0;
        virtual std::int64_t SelectedCount(GSSelectionHandler& handler) = 0;
        // add 1 selects; add 0 toggles.
        virtual void SetSelected(GSSelectionHandler& handler, std::int64_t index, std::int16_t add) = 0;
        virtual void SetCurrent(GSSelectionHandler& handler, std::int64_t index, std::int16_t notify);
        virtual std::int64_t GetCurrent(GSSelectionHandler& handler);
        // The anchor moves to the index, every other item is deselected and the index (when not
        // negative) selected and made current.
        virtual void SelectOnly(GSSelectionHandler& handler, std::int64_t index, std::int16_t notify);
        virtual void RestoreCurrent(GSSelectionHandler& handler, std::int64_t index);
        virtual std::int16_t MayDragItem(GSSelectionHandler& handler, std::int64_t index);
        virtual void DragItem(GSSelectionHandler& handler, std::int64_t index, platform::Point press);
    };

    explicit GSSelectionHandler(Delegate* delegate = nullptr) : m_delegate(delegate) {}
    virtual ~GSSelectionHandler();

    // The selection a click (or a key that moves the current item) on index i makes, by the
    // event's modifiers; keep leaves a selected item's selection as it is. 1 when handled.
    std::int16_t SelectWithModifiers(const GSEvent& event, std::int64_t index, std::int16_t keep,
                                     std::int16_t notify);
    // A primary press with click count 1 on an item: selection, the wait for a double click and
    // the start of a drag (drag modifiers 0: any). 0 when a double click followed, to be
    // delivered as its own event.
    std::int16_t HandleClick(const GSEvent& event, std::int64_t index, std::uint32_t dragModifiers);
    // Waits for the pointer to move the drag distance with the button held (1, press point out)
    // or for the release (0, left in the queue).
    std::int16_t WaitForDragStart(const GSEvent& event, std::int64_t index, platform::Point* press);

    // The event that started the last drag (the first move beyond the drag distance).
    const GSEvent& GetDragStartEvent() const { return m_dragStart; }
    std::int64_t GetAnchor() const { return m_anchor; }
    void SetAnchor(std::int64_t anchor) { m_anchor = anchor; }
    std::int16_t AllowsMultipleSelection() const { return m_multiple; }
    void SetMultipleSelection(std::int16_t on) { m_multiple = on ? 1 : 0; }
    std::int16_t WaitsForDoubleClick() const { return m_waitForDoubleClick; }
    void SetWaitForDoubleClick(std::int16_t on) { m_waitForDoubleClick = on ? 1 : 0; }
    std::int16_t AllowsEmptySelection() const { return m_emptyAllowed; }
    void SetEmptySelectionAllowed(std::int16_t on) { m_emptyAllowed = on ? 1 : 0; }
    Delegate* GetDelegate() const { return m_delegate; }
    void SetDelegate(Delegate* delegate) { m_delegate = delegate; }

private:
    // Shift: the range from the anchor (else the current item) to the index; false without a start.
    bool SelectRange(std::uint32_t modifiers, std::int64_t index, std::int16_t notify);
    void ToggleWithControl(std::int64_t index, std::int16_t notify);

    std::int64_t m_anchor = -1;
    std::int16_t m_multiple = 1;
    std::int16_t m_waitForDoubleClick = 0;
    std::int16_t m_emptyAllowed = 1;
    Delegate* m_delegate = nullptr;
    GSEvent m_dragStart{};
};
