/*
 * Turns clicks into calls on a delegate that owns the items. HandleClick runs first, settling
 * double clicks and drags by reading the input queue, and ends in SelectWithModifiers when neither
 * happens. That picks between SelectRange, ToggleWithControl and the delegate's SelectOnly;
 * WaitForDragStart makes the same choice when a drag begins. The shared state is m_anchor, which
 * SelectOnly and the toggle move and a range leaves in place.
 */
#include "ui/list/GSSelectionHandler.h"

#include "ui/cell/GSInputEvents.h"
#include "ui/events/GSEventQueue.h"

GSSelectionHandler::Delegate::~Delegate() = default;

void GSSelectionHandler::Delegate::SetCurrent(GSSelectionHandler&, std::int64_t, std::int16_t) {}

std::int64_t GSSelectionHandler::Delegate::GetCurrent(GSSelectionHandler&)
{
    // Without an override there is no current item, so a Shift range can start only from the
    // anchor.
    return -1;
}

void GSSelectionHandler::Delegate::SelectOnly(GSSelectionHandler& handler, std::int64_t index,
                                              std::int16_t notify)
{
    // A negative index thus clears the selection, the anchor and the current item together.
    handler.SetAnchor(index);
    DeselectAll(handler);
    if (index >= 0)
        SetSelected(handler, index, 1);
    SetCurrent(handler, index, notify);
}

void GSSelectionHandler::Delegate::RestoreCurrent(GSSelectionHandler& handler, std::int64_t index)
{
    SelectOnly(handler, index, 0);
}

std::int16_t GSSelectionHandler::Delegate::MayDragItem(GSSelectionHandler&, std::int64_t)
{
    return 0;
}

void GSSelectionHandler::Delegate::DragItem(GSSelectionHandler&, std::int64_t, platform::Point) {}

GSSelectionHandler::~GSSelectionHandler() = default;

bool GSSelectionHandler::SelectRange(std::uint32_t modifiers, std::int64_t index, std::int16_t notify)
{
    // This happens before the start is known, so on a false return the old selection may already
    // be gone; the callers then fall back to SelectOnly.
    if (!(modifiers & kModifierControl))
        m_delegate->DeselectAll(*this);
    const std::int64_t start = m_anchor >= 0 ? m_anchor : m_delegate->GetCurrent(*this);
    if (start < 0)
        return false;
    // Both ends are included in either direction: from 5 to 3 it selects 5, 4, 3. The anchor
    // stays, so with anchor 3 a Shift click on 7 and then on 1 gives 3 to 7, then 3 to 1.
    const std::int64_t step = index >= start ? 1 : -1;
    for (std::int64_t k = start;; k += step) {
        m_delegate->SetSelected(*this, k, 1);
        if (k == index)
            break;
    }
    m_delegate->SetCurrent(*this, index, notify);
    return true;
}

void GSSelectionHandler::ToggleWithControl(std::int64_t index, std::int16_t notify)
{
    m_delegate->SetSelected(*this, index, 0);
    // If the toggle left the item selected it becomes current, else the old anchor if still
    // selected, else none. The anchor may move only after this test.
    std::int64_t current = -1;
    if (m_delegate->IsSelected(*this, index))
        current = index;
    else if (m_anchor >= 0 && m_delegate->IsSelected(*this, m_anchor))
        current = m_anchor;
    m_anchor = index;
    m_delegate->SetCurrent(*this, current, notify);
}

std::int16_t GSSelectionHandler::SelectWithModifiers(const GSEvent& event, std::int64_t index,
                                                     std::int16_t keep, std::int16_t notify)
{
    if (!m_delegate)
        return 0;
    const std::uint32_t m = event.modifiers;
    if (m_multiple) {
        if (m & kModifierShift) {
            if (SelectRange(m, index, notify))
                return 1;
        } else if (m == kModifierControl) {
            // The match is exact: Control together with another modifier but without Shift acts
            // like a plain click.
            if (keep && m_delegate->IsSelected(*this, index))
                return 1;
            ToggleWithControl(index, notify);
            return 1;
        }
    }
    if (keep && m_delegate->IsSelected(*this, index))
        return 1;
    m_delegate->SelectOnly(*this, index, notify);
    return 1;
}

std::int16_t GSSelectionHandler::HandleClick(const GSEvent& event, std::int64_t index,
                                             std::uint32_t dragModifiers)
{
    if (!m_delegate)
        return 0;
    // Read before the silent selection below, which replaces the current item, so that a double
    // click can restore it.
    const std::int64_t previous = m_delegate->GetCurrent(*this);
    if (m_waitForDoubleClick) {
        bool selectedSilently = false;
        if (event.modifiers == 0 || !m_multiple) {
            m_delegate->SelectOnly(*this, index, 0);
            selectedSilently = true;
        }
        GSEvent second;
        if (WaitForDoubleClick(&second, false)) {
            if (selectedSilently)
                m_delegate->RestoreCurrent(*this, previous);
            return 0;
        }
    }
    // SelectOnly moves the anchor; the saved one goes back before SelectWithModifiers applies its
    // rules.
    const std::int64_t savedAnchor = m_anchor;
    const std::int16_t wasSelected = m_delegate->IsSelected(*this, index);
    if (!m_multiple)
        m_delegate->SelectOnly(*this, index, 0);
    // The default MayDragItem answers 0, so no drag wait takes place unless the delegate allows
    // it.
    if ((dragModifiers == 0 || dragModifiers == event.modifiers) && m_delegate->MayDragItem(*this, index)) {
        platform::Point press{};
        if (WaitForDragStart(event, index, &press)) {
            m_delegate->DragItem(*this, index, press);
            return 1;
        }
    }
    if (wasSelected && m_emptyAllowed && !m_multiple) {
        GSEvent second;
        if (!m_waitForDoubleClick && WaitForDoubleClick(&second, false))
            return 0;
        m_delegate->SelectOnly(*this, m_delegate->SelectedCount(*this) > 1 ? index : -1, 1);
        return 1;
    }
    m_anchor = savedAnchor;
    return SelectWithModifiers(event, index, 0, 1);
}

std::int16_t GSSelectionHandler::WaitForDragStart(const GSEvent& event, std::int64_t index,
                                                  platform::Point* press)
{
    const platform::Point start{event.x, event.y};
    for (;;) {
        // A button released already (the cell may have tracked the press to its end) leaves
        // nothing to wait for.
        if (IsInputQuitting() || !IsLeftButtonDown())
            return 0;
        GSEvent next;
        // Events are peeked first and removed only when they are not the release, which has to
        // stay queued.
        if (!PeekNextInputEvent(next, true))
            return 0;
        if ((next.kind & kEventLeftRelease) || InputEventMatches(next, kEventLeftRelease) ||
            !(next.buttons & kButtonLeft))
            return 0; // the release stays for the normal dispatch
        (void)GetNextInputEvent(next, false);
        // Moves that stay within the drag distance are consumed and the wait goes on.
        if (!(next.kind & kEventLeftDrag) ||
            !IsBeyondDragDistanceFrom(start, platform::Point{next.x, next.y}, next.deviceOrPhase))
            continue;
        m_dragStart = next;
        if (m_delegate) {
            const std::uint32_t m = event.modifiers;
            if (m_multiple && (m & kModifierShift)) {
                if (!SelectRange(m, index, 1) && !m_delegate->IsSelected(*this, index))
                    m_delegate->SelectOnly(*this, index, 1);
            } else if (m_multiple && m == kModifierControl) {
                // An item that is already selected is left alone, here and in the plain case
                // below, so that the drag can carry the whole selection.
                if (!m_delegate->IsSelected(*this, index))
                    ToggleWithControl(index, 1);
            } else if (!m_delegate->IsSelected(*this, index)) {
                m_delegate->SelectOnly(*this, index, 1);
            }
        }
        if (press)
            *press = start;
        return 1;
    }
}
