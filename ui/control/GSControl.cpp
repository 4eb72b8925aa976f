// The control base: values, ranges, steps, notification, attaching, the native window's state.

#include "ui/control/GSControl.h"

#include "ui/control/GSUserWindow.h"

#include "foundation/services/GSMathHelpers.h"
#include "foundation/services/GSSystemHelpers.h"
#include "foundation/services/GSUnitWorker.h"
#include "foundation/settings/GSDeclaredSettings.h"
#include "ui/events/GSCursors.h"
#include "ui/events/GSEventQueue.h"
#include "ui/framework/CWnd.h"
#include "ui/toolkit/GSWindow.h"
#include "ui/window/GSFocusTraversal.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Holds a control's value, range, check state and enabled state, mirrors the state to a native
// window and reports changes to a delegate. Drags, wheel and arrow keys arrive through one shared
// value modifier, others through panel shortcuts or StepValue; these paths store the value first
// and then call NotifyAction, which filters the report and may give the focus back to the
// document. AttachToWindow connects a control to its parent, restores its saved value and
// registers its shortcuts. The free functions do the wrapping, rounding and tick arithmetic, and
// the control lists find a control by parent window and id.
ReturnFocusToDocumentHandler gReturnFocusHandler = nullptr;

// Floats become integers by adding 0.49 and taking the floor.
inline double Rounded(double x)
{
    // An exact half goes down: 2.5 gives 2, 2.6 gives 3 and -2.5 gives -3.
    return std::floor(x + 0.49);
}

// The modifier factor of the keys held: 10 with exactly Ctrl, 0.1 with exactly Shift, else 1.
float HeldKeyFactor()
{
    // Other modifier bits are masked off so that the equality tests mean one key alone; Ctrl and
    // Shift together match neither test and give 1.
    const std::uint32_t mods = GetModifierKeyState() & (kModifierShift | kModifierControl | kModifierAlt);
    if (mods == kModifierControl)
        return 10.0f;
    if (mods == kModifierShift)
        return 0.1f;
    return 1.0f;
}

// Built on first use and shared by all controls, so its delegate and drag settings belong to
// whichever control handled an event last.
GSFloatValueModifier& SharedModifier()
{
    static GSFloatValueModifier modifier(nullptr);
    return modifier;
}

void ForgetValueModifierDelegate(GSControl* control)
{
    // The delegate is cleared only if it is this control; another control that has taken over the
    // modifier since then keeps it.
    if (SharedModifier().GetDelegate() == control)
        SharedModifier().SetDelegate(nullptr);
}

} // namespace

void SetReturnFocusToDocumentHandler(ReturnFocusToDocumentHandler handler)
{
    // A null handler is allowed and turns ReturnFocusToDocument into a call without effect.
    gReturnFocusHandler = handler;
}

void ReturnFocusToDocument()
{
    if (gReturnFocusHandler)
        gReturnFocusHandler();
}

// ---- construction ------------------------------------------------------------------------------------

GSControl::GSControl(std::int32_t controlId)
    : m_flags(kLiveNotification | (2u << kDragModeShift) | kFlag14), m_controlId(controlId)
{
}

GSControl::~GSControl()
{
    // The shared value modifier must not keep a control that goes.
    ForgetValueModifierDelegate(this);
    // The delegate is deleted only when SetDelegate was told that the control owns it. The
    // shortcut controller needs no step here, since its own destructor unregisters it.
    if ((m_flags & kOwnsDelegate) && m_delegate)
        delete m_delegate;
}

// ---- value modifier ------------------------------------------------------------------------------------

void GSControl::SetModifiedValue(void* modifier, float value, bool final)
{
    (void)modifier;
    // The value is read back after setting instead of being compared with the argument, because
    // setting may round it: with integer rounding, 3.3 set over 3 leaves 3, and no change is
    // reported.
    const float before = GetFloatValue();
    SetFloatValue(value);
    if (GetFloatValue() == before) {
        // The final report of a drag that ends where its last step left the value: the change
        // was announced only as in progress, so it is announced as final now.
        if (final && m_changePending) {
            m_changePending = false;
            NotifyAction(kActionFinal);
        }
        return;
    }
    // A live step leaves a final report owed, which the branch above pays when the drag ends
    // without a further change; a final report settles it at once.
    m_changePending = !final;
    NotifyAction(final ? kActionFinal : kActionLive);
    if (GSWindow* window = GetWindow())
        window->UpdateWindowAndChildren();
}

bool GSControl::HandleValueModifierEvent(const GSEvent& event, const GSFrame& frame)
{
    // Disabled and hidden controls leave the event to others.
    if (m_state != kEnabled)
        return false;
    // One modifier serves every control, so that the cursor it shows is taken back when the
    // pointer leaves.
    GSFloatValueModifier& modifier = SharedModifier();
    // This has to come before the settings below: a change of delegate resets drag mode, unit
    // choice and capture window, and would wipe them.
    modifier.SetDelegate(this);
    modifier.SetDragMode(0);
    // Mode 2 means "follow the live flag": it becomes 1 with live notification and stays 0
    // without. Other modes are passed on as they are. In the modifier, 0 reports drag steps as
    // live with one final report at the end, and a nonzero mode reports each step as final.
    const std::int32_t mode = GetDragMode();
    if (mode != 2)
        modifier.SetDragMode(mode);
    else if (m_flags & kLiveNotification)
        modifier.SetDragMode(1);
    modifier.SetUnitChoice(GetAttribute("GSControlUnitWorker") != nullptr);
    modifier.SetCaptureWindow(GetWindow());
    return modifier.HandleEvent(event, frame);
}

// ---- the value modifier
// ---------------------------------------------------------------------------------------------

void GSFloatValueModifier::SetDelegate(GSFloatValueModifierDelegate* delegate)
{
    // Returning early for the same delegate keeps the cursor flag between events of one control;
    // without it each pointer move would look like a fresh entry and set the cursor again.
    if (delegate == m_delegate)
        return;
    m_delegate = delegate;
    m_dragMode = 0;
    m_unitChoice = true;
    m_keyboardSteps = true;
    m_cursorShown = false;
    m_captureWindow = nullptr;
}

float GSFloatValueModifier::GetStep(std::uint32_t modifiers) const
{
    // With units, the small step is scaled by the factor of the held modifiers. Without them the
    // delegate supplies separate steps, and Ctrl wins over Shift because it is tested first.
    if (m_unitChoice)
        return m_delegate->GetSmallModifierStep() * GetModifierStepFactor(modifiers);
    if (modifiers & kModifierControl)
        return m_delegate->GetLargeModifierStep();
    if (modifiers & kModifierShift)
        return m_delegate->GetSmallModifierStep();
    return m_delegate->GetModifierStep();
}

// Answers whether the event was used up. Arrow keys and the wheel step the value wherever the
// pointer is, whereas a drag must start inside the frame. Pointer moves and modifier changes
// update the cursor but are still answered with false, so the caller can go on using them.
bool GSFloatValueModifier::HandleEvent(const GSEvent& event, const GSFrame& frame)
{
    if (!m_delegate)
        return false;
    const platform::Point p = event.screen;
    const bool inside =
        p.x >= frame.x && p.y >= frame.y && p.x < frame.x + frame.width && p.y < frame.y + frame.height;
    if ((event.kind & KeyDown) && !(event.kind & CharacterFlag)) {
        if (!m_keyboardSteps || (event.key != kKeyCodeUp && event.key != kKeyCodeDown))
            return false;
        // Up adds the step and Down subtracts it. Each key event is a complete change, hence the
        // final report.
        const float step = GetStep(event.modifiers) * (event.key == kKeyCodeUp ? 1.0f : -1.0f);
        m_delegate->SetModifiedValue(this, m_delegate->GetModifiedValue() + step, true);
        return true;
    }
    if (event.kind & ScrollWheel) {
        std::int16_t used = 0;
        const std::int32_t direction = GetWheelStepDirection(event, 0, &used);
        // A wheel event that gives no step is left to others.
        if (direction == 0)
            return false;
        m_delegate->SetModifiedValue(
            this, m_delegate->GetModifiedValue() + float(direction) * GetStep(event.modifiers), true);
        return true;
    }
    if (event.kind & (MouseMoved | ModifiersChanged)) {
        // Modifier changes are handled along with moves so that pressing or releasing Ctrl over a
        // resting pointer also switches the cursor. The delegate is called only when the answer
        // flips, not on each move.
        const bool show = inside && (event.modifiers & kModifierControl);
        if (show != m_cursorShown) {
            m_cursorShown = show;
            m_delegate->SetModifierCursor(show ? 13 : 0);
        }
        return false;
    }
    const bool middle = (event.kind & OtherMouseDown) != 0;
    // Ctrl is what separates a value drag from an ordinary left click, which is left to the
    // control itself; the middle button needs no modifier.
    const bool ctrlLeft = (event.kind & LeftMouseDown) && (event.modifiers & kModifierControl);
    if ((middle || ctrlLeft) && inside)
        return TrackDrag(event);
    return false;
}

// Runs its own event loop until the button is released, Escape is pressed or no more events come,
// so the caller gets control back only after the whole drag.
bool GSFloatValueModifier::TrackDrag(const GSEvent& press)
{
    const bool middle = (press.kind & OtherMouseDown) != 0;
    // Only the release of the button that began the drag ends it; letting go of another button
    // does not.
    const std::uint32_t releaseKind = middle ? OtherMouseUp : LeftMouseUp;
    const float start = m_delegate->GetModifiedValue();
    float last = start;
    bool changed = false;
    if (m_captureWindow)
        BeginInputCapture(m_captureWindow);
    GSEvent event;
    while (GetNextInputEvent(event, true, true)) {
        if (event.kind & (MouseMoved | LeftMouseDragged | OtherMouseDragged | RightMouseDragged)) {
            // One step per pixel to the right or up.
            const float pixels = float((event.screen.x - press.screen.x) - (event.screen.y - press.screen.y));
            // The value is computed from the start of the drag, not from the last step, so
            // rounding in the delegate does not add up. With start 10 and step 0.5, 6 pixels right
            // and 2 up make 8 pixels and give 14. Ctrl is masked out because it may be held merely
            // to start the drag, and would then force the large step.
            const float value = start + pixels * GetStep(event.modifiers & ~kModifierControl);
            // Events that lead to the same value again are not reported.
            if (value != last) {
                last = value;
                changed = true;
                m_delegate->SetModifiedValue(this, value, m_dragMode != 0);
            }
            continue;
        }
        if (event.kind & releaseKind)
            break;
        // Escape ends the drag like a release: the value of the last step stays and the starting
        // value is not put back.
        if ((event.kind & KeyDown) && event.key == kKeyCodeEscape)
            break;
    }
    if (m_captureWindow)
        EndInputCapture();
    // In mode 0 the steps went out as live, so the last value is sent once more as final.
    // SetModifiedValue sees no change in it and relies on its pending flag to announce it. In
    // other modes the steps were final already.
    if (changed && m_dragMode == 0)
        m_delegate->SetModifiedValue(this, last, true);
    return true;
}

void GSControl::SetModifierCursor(std::int32_t cursor)
{
    // A cursor number with bit 0x8000 set is replaced by 0, the same value the modifier sends to
    // take its cursor back.
    SetTopCursor(static_cast<std::int16_t>((cursor & 0x8000) ? 0 : cursor));
}

void GSControl::PanelShortcut(std::int32_t index, std::int32_t value)
{
    (void)index;
    // A shortcut counts as a finished change: the value is stored first, so the delegate reads the
    // new one. The report goes out even if the value was already set.
    SetValue(value);
    NotifyAction(kActionFinal);
}

// ---- attaching and state ---------------------------------------------------------------------------------

void GSControl::AttachToWindow(GSBaseWindow* window)
{
    if (window) {
        // Attaching again while attached would restore the saved value that the first attach
        // marked as taken (mixed): the current value stays instead.
        const bool wasAttached = m_parent != nullptr;
        // The registration has to be undone while the controller still knows the old window,
        // because registering again overwrites it.
        if (wasAttached && m_shortcuts)
            m_shortcuts->Unregister();
        m_parent = window;
        if (!wasAttached)
            RestoreValue();
        // Called even though the state is the same, to bring the new native window in line with
        // the stored state and text.
        StateDidChange(m_state);
        if (m_shortcuts)
            m_shortcuts->Register(window, this);
        return;
    }
    if (m_shortcuts)
        m_shortcuts->Unregister();
    // The value is saved only on a real detach; detaching a second time leaves the saved value as
    // it was.
    if (m_parent)
        SaveValue();
    m_parent = nullptr;
}

void GSControl::SetState(std::int32_t state)
{
    if (state == m_state)
        return;
    const std::int32_t previous = m_state;
    // The new state must be stored first, since StateDidChange works from m_state and not from its
    // argument.
    m_state = state;
    StateDidChange(previous);
}

void GSControl::SetTriState(bool on)
{
    SetFlagBit(kTriState, on);
}

void GSControl::StateDidChange(std::int32_t previous)
{
    (void)previous;
    if (!m_parent)
        return;
    // The item with the control's id in the parent comes first; the control's own window is the
    // fallback. Without a bound native window nothing is applied, and the state waits in m_state
    // for the next attach.
    CWnd* native = GetDialogItem();
    GSWindow* own = GetWindow();
    if (!native && own)
        native = own->GetNativeWindow();
    if (!native || !native->IsBound())
        return;
    if (m_state == kHidden) {
        // The control's own window is hidden through its wrapper, a plain dialog item directly.
        // Either way it is disabled too, so a hidden control takes no input.
        if (own && own->GetNativeWindow() == native)
            own->Hide();
        else
            native->ShowWindow(platform::ShowCommand::Hide);
        native->EnableWindow(false);
    } else {
        native->EnableWindow(m_state == kEnabled);
        // Shown without activation, so that enabling or attaching a control does not take
        // activation from the window the user works in.
        native->ShowWindow(platform::ShowCommand::ShowNoActivate);
    }
    if (m_windowText.HasText())
        (void)native->SetWindowText(m_windowText.ToBSTR()); // a dead native window keeps no text
}

void GSControl::RangeChanged(float minimum, float maximum)
{
    (void)minimum;
    (void)maximum;
}

// ---- range and steps -------------------------------------------------------------------------------------

void GSControl::SetRange(float minimum, float maximum)
{
    // A bound that is not a number is turned into the unset mark, because it would compare unequal
    // to itself and make each later call look like a change.
    if (std::isnan(minimum))
        minimum = kUnsetFloat;
    if (std::isnan(maximum))
        maximum = kUnsetFloat;
    if (minimum == m_minimum && maximum == m_maximum)
        return;
    // Both bounds are stored before RangeChanged runs, so an override can use the members as well
    // as the arguments.
    m_minimum = minimum;
    m_maximum = maximum;
    RangeChanged(minimum, maximum);
}

float GSControl::GetLineStep()
{
    // An attribute overrides the derived step. Otherwise it is a hundredth of the range, so 0 to
    // 200 gives 2; with a bound unset there is no range to divide and the step is 0.
    if (const void* step = GetAttribute("GSSliderLineStep"))
        return *static_cast<const float*>(step);
    if (IsFloatSet(m_minimum) && IsFloatSet(m_maximum))
        return (m_maximum - m_minimum) * 0.01f;
    return 0.0f;
}

float GSControl::GetFineStep()
{
    // A tenth of the line step, then raised to the granularity if it is finer: a range of 0 to 50
    // gives a line step of 0.5 and a fine step of 0.05, which a granularity of 0.25 lifts to 0.25.
    float step = GetLineStep() * 0.1f;
    if (GetShortAttribute("GSSliderIntegerMode", 0) != 0 && std::fabs(step) < 1.0f)
        step = step > 0.0f ? 1.0f : -1.0f;
    const float granularity = GetFloatAttribute("GSSliderGranularity", 0.0f);
    if (granularity > 0.0f && step < granularity)
        step = granularity;
    return step;
}

// ---- attributes -------------------------------------------------------------------------------------------

void GSControl::SetAttribute(const char* name, const void* value)
{
    (void)name;
    (void)value;
}

// Null means "not set". The base class has no attributes, so the typed getters give their
// fallbacks until a derived class overrides this.
const void* GSControl::GetAttribute(const char* name)
{
    (void)name;
    return nullptr;
}

float GSControl::GetFloatAttribute(const char* name, float fallback)
{
    // Attributes are untyped pointers: the caller has to pick the getter that matches the stored
    // type, as nothing checks it. This one reads a float, the two below a 32-bit and a 16-bit
    // integer.
    const void* v = GetAttribute(name);
    return v ? *static_cast<const float*>(v) : fallback;
}

std::int32_t GSControl::GetIntAttribute(const char* name, std::int32_t fallback)
{
    const void* v = GetAttribute(name);
    return v ? *static_cast<const std::int32_t*>(v) : fallback;
}

std::int16_t GSControl::GetShortAttribute(const char* name, std::int16_t fallback)
{
    const void* v = GetAttribute(name);
    return v ? *static_cast<const std::int16_t*>(v) : fallback;
}

// The cast from void pointer does not adjust addresses, so an override must hand out a GSControl
// pointer, not a pointer to another base or to a derived class.
GSControl* GSControl::GetControlAttribute(const char* name)
{
    // A control-valued attribute answers the control itself.
    return static_cast<GSControl*>(const_cast<void*>(GetAttribute(name)));
}

// ---- values
// ---------------------------------------------------------------------------------------------------

void GSControl::SetMixed(bool on)
{
    // The flag has to be on before the check state is set, because SetCheckState stores the mixed
    // value only for a control that shows mixed or has three states. Switching off goes to
    // unchecked, even from checked.
    if (on)
        SetMixedShown(true);
    SetCheckState(on ? 2 : 0);
}

std::int32_t GSControl::GetCheckState()
{
    // Without either flag the mixed value is judged like any other number, by whether it is zero.
    const std::int32_t value = GetValue();
    if (value == kControlMixedValue && (m_flags & (kMixedShown | kTriState)))
        return 2;
    return value != 0 ? 1 : 0;
}

void GSControl::SetCheckState(std::int32_t state)
{
    // Compared as a check state, not as a number: a control holding 7 already counts as checked
    // and keeps its 7 when set to 1.
    if (GetCheckState() == state)
        return;
    if (state == 2 && (m_flags & (kMixedShown | kTriState)))
        SetValue(kControlMixedValue);
    else
        SetValue(state);
}

void GSControl::SetFloatValue(float value)
{
    // The test is done in double, as float cannot hold the largest 32-bit integer exactly, and is
    // negated so that a value that is not a number fails it and ends in the mixed branch instead
    // of an undefined cast.
    const double r = Rounded(static_cast<double>(value));
    if (!(r >= static_cast<double>(std::numeric_limits<std::int32_t>::min()) &&
          r <= static_cast<double>(std::numeric_limits<std::int32_t>::max()))) {
        SetValue(kControlMixedValue); // also a value that is not a number
        return;
    }
    SetValue(static_cast<std::int32_t>(r));
}

GSString GSControl::GetValueString()
{
    GSString text;
    (void)text.AppendInteger(GetValue()); // a short text; an allocation failure leaves it empty
    return text;
}

void GSControl::SetValueString(const GSString& text)
{
    SetValue(text.LongValue());
}

void GSControl::SetWindowText(const GSString& text)
{
    if (text.Compare(m_windowText) == 0)
        return;
    m_windowText = text;
    // StateDidChange is what passes the text to the native window; before attaching it does
    // nothing, and the text follows on attach.
    StateDidChange(m_state);
}

void GSControl::OffsetFrame(platform::Point originDelta, platform::Point sizeDelta)
{
    OffsetFrame(originDelta, sizeDelta, false);
}

void GSControl::OffsetFrame(platform::Point originDelta, platform::Point sizeDelta, bool growOnly)
{
    GSWindow* window = GetWindow();
    if (window && window->HasNativeWindow()) {
        GSFrame frame = window->GetWindowFrame(false);
        if (!growOnly) {
            frame.x += originDelta.x;
            frame.y += originDelta.y;
        }
        frame.width += sizeDelta.x;
        frame.height += sizeDelta.y;
        window->SetFrame(frame, false, nullptr);
    }
    // The companion stays at the right edge, keeps its width and follows the height.
    GSControl* companion = GetControlAttribute("GSControlSubControl");
    // With growOnly off, a move by 5 and a widening by 10 push the companion 15 to the right and
    // leave its width alone. The test against this keeps a control that names itself from
    // recursing without end.
    if (companion && companion != this)
        companion->OffsetFrame({originDelta.x + sizeDelta.x, originDelta.y}, {0, sizeDelta.y}, growOnly);
}

void GSControl::RestoreValue()
{
    const std::int32_t saved = m_savedValue;
    m_savedValue = kControlMixedValue;
    SetValue(saved);
}

void GSControl::SetMixedShown(bool on)
{
    SetFlagBit(kMixedShown, on);
}

// ---- notification
// -----------------------------------------------------------------------------------------------

void GSControl::NotifyAction(std::int32_t kind)
{
    // A final change to a definite value ends the mixed look. This is done before the delegate is
    // called, so that it already finds the new check state.
    if (kind == kActionFinal && !IsMixed())
        SetMixedShown(false);
    if (m_delegate && GetMuteCount() == 0) {
        // Kinds above live are passed on even when the control is disabled or hidden, and skip the
        // return of focus below.
        if (kind > kActionLive) {
            m_delegate->ControlAction(kind, this);
            return;
        }
        if (m_state == kEnabled) {
            if (kind == kActionLive) {
                if (m_flags & kLiveNotification) {
                    // The flag marks the duration of the call, so that code reached from the
                    // delegate can tell a live report from a final one. It is cleared on this
                    // object afterwards, so the delegate must not delete the control during a live
                    // report.
                    m_flags |= kInLiveNotification;
                    m_delegate->ControlAction(kind, this);
                    m_flags &= ~kInLiveNotification;
                }
                return;
            }
            m_delegate->ControlAction(kind, this);
        }
    }
    // Reached after a final change even if the delegate is missing or muted, or the control is not
    // enabled: the return of focus does not depend on the report.
    if (kind != kActionFinal)
        return;
    ReturnFocusAfterChange();
}

void GSControl::SetDelegate(GSControlDelegate* delegate, bool owned)
{
    m_delegate = delegate;
    SetFlagBit(kOwnsDelegate, owned);
}

void GSControl::MuteNotifications(bool mute)
{
    // Mutes nest, and each needs its own unmute. The count lives in a few flag bits; a result
    // outside 0 to 127 becomes 0, so a surplus unmute leaves notifications on.
    std::int32_t count = GetMuteCount() + (mute ? 1 : -1);
    if (count < 0 || count >= 128)
        count = 0;
    m_flags = (m_flags & ~kMuteMask) | static_cast<std::uint32_t>(count);
}

void GSControl::SetLiveNotification(bool on)
{
    SetFlagBit(kLiveNotification, on);
}

void GSControl::SetDragMode(std::int32_t mode)
{
    // Three bits hold modes from -4 to 3: -1 is stored as 7, and GetDragMode turns that back into
    // 7 - 8 = -1.
    m_flags = (m_flags & ~kDragModeMask) | ((static_cast<std::uint32_t>(mode) & 7u) << kDragModeShift);
}

std::int32_t GSControl::GetDragMode() const
{
    const std::int32_t raw = static_cast<std::int32_t>((m_flags & kDragModeMask) >> kDragModeShift);
    return raw >= 4 ? raw - 8 : raw; // a signed 3-bit number
}

// ---- native window
// ------------------------------------------------------------------------------------------------

namespace {

platform::WindowHandle FindItemIn(platform::WindowHandle parent, std::int32_t id)
{
    return FindDescendantByControlId(parent, static_cast<std::uint64_t>(id), false);
}

} // namespace

CWnd* GSControl::GetDialogItem()
{
    return GetDialogItem(m_parent);
}

CWnd* GSControl::GetDialogItem(GSBaseWindow* parent)
{
    // Id 0 stands for a control without a dialog item.
    if (m_controlId == 0 || !parent)
        return nullptr;
    CWnd* native = parent->GetNativeWindow();
    if (!native || !native->IsBound())
        return nullptr;
    const platform::WindowHandle item = FindItemIn(native->GetSafeHwnd(), m_controlId);
    return item ? CWnd::FromHandle(item) : nullptr;
}

GSString GSControl::GetDialogItemText()
{
    if (m_controlId == 0 || !m_parent)
        return GSString();
    CWnd* native = m_parent->GetNativeWindow();
    if (!native || !native->IsBound())
        return GSString();
    const platform::WindowHandle item = FindItemIn(native->GetSafeHwnd(), m_controlId);
    if (!item)
        return GSString();
    const std::u16string text = platform::GetWindowText(item);
    return GSString(text.data(), static_cast<std::int64_t>(text.size()));
}

// ---- panel shortcuts
// ---------------------------------------------------------------------------------------------------

namespace {

// One pair of hooks serves all controllers. While no registrar is set, shortcuts can still be
// added but none becomes active.
GSPanelShortcutController::Registrar gRegistrar = nullptr;
GSPanelShortcutController::Unregistrar gUnregistrar = nullptr;

} // namespace

void GSPanelShortcutController::SetRegistrar(Registrar registrar, Unregistrar unregistrar)
{
    gRegistrar = registrar;
    gUnregistrar = unregistrar;
}

GSPanelShortcutController::~GSPanelShortcutController()
{
    Unregister();
}

void GSPanelShortcutController::AddShortcut(std::int32_t key, std::int32_t modifiers, std::int32_t value)
{
    // A value can have one shortcut only: adding it again is ignored, even with another key, so
    // the old one must be removed first.
    for (std::int32_t v : m_values)
        if (v == value)
            return;
    // The three vectors are one table, where the same index in each makes one shortcut; they must
    // grow and shrink together.
    m_keys.push_back(key);
    m_modifiers.push_back(modifiers);
    m_values.push_back(value);
}

void GSPanelShortcutController::RemoveShortcut(std::int32_t value)
{
    for (std::size_t i = m_values.size(); i-- > 0;) {
        if (m_values[i] != value)
            continue;
        m_keys.erase(m_keys.begin() + static_cast<std::ptrdiff_t>(i));
        m_modifiers.erase(m_modifiers.begin() + static_cast<std::ptrdiff_t>(i));
        m_values.erase(m_values.begin() + static_cast<std::ptrdiff_t>(i));
        // One removal is enough because AddShortcut keeps values unique.
        return;
    }
}

void GSPanelShortcutController::Register(GSBaseWindow* parent, GSPanelShortcutDelegate* target)
{
    const std::int32_t count = GetCount();
    // The registrar reserves a run of command numbers and answers the first. Without a registrar,
    // a parent or any shortcut it is not asked, and -1 stands for "none".
    const std::int32_t first = (gRegistrar && parent && count > 0) ? gRegistrar(parent, this, count) : -1;
    if (first <= 0) {
        // No floating panel reserved numbers: the shortcuts stay stored but inactive.
        if (first == 0 && gUnregistrar)
            gUnregistrar(parent, this);
        return;
    }
    // These are set only after success, so a non-null parent also means "registered" to
    // Unregister. An earlier registration is not undone here; callers unregister first.
    m_firstCommand = first;
    m_parent = parent;
    m_target = target;
}

void GSPanelShortcutController::Unregister()
{
    // Skipped when nothing is registered, so repeated calls, such as one from the destructor after
    // an explicit one, do no more than reset the fields.
    if (m_parent && gUnregistrar)
        gUnregistrar(m_parent, this);
    m_firstCommand = -1;
    m_parent = nullptr;
    m_target = nullptr;
}

void GSPanelShortcutController::Clear()
{
    Unregister();
    m_keys.clear();
    m_modifiers.clear();
    m_values.clear();
}

std::int32_t GSPanelShortcutController::FindShortcutIndex(std::int32_t key, std::int32_t modifiers) const
{
    // Modifiers must match exactly: a shortcut stored for Ctrl is not found with Ctrl and Shift.
    // If two entries share a key, the earlier one wins.
    for (std::size_t i = 0; i < m_keys.size(); ++i)
        if (m_keys[i] == key && m_modifiers[i] == modifiers)
            return static_cast<std::int32_t>(i);
    return -1;
}

std::int32_t GSPanelShortcutController::ValidateShortcut(std::int32_t key, std::int32_t modifiers) const
{
    return FindShortcutIndex(key, modifiers) >= 0 ? 1 : 128;
}

bool GSPanelShortcutController::PerformShortcut(std::int32_t key, std::int32_t modifiers)
{
    const std::int32_t index = FindShortcutIndex(key, modifiers);
    // The target is null while the shortcuts are not registered, so a stored shortcut does nothing
    // until then.
    if (index < 0 || !m_target)
        return false;
    m_target->PanelShortcut(index, m_values[static_cast<std::size_t>(index)]);
    return true;
}

void GSControl::AddPanelShortcut(std::int32_t key, std::int32_t modifiers, std::int32_t value)
{
    // The reserved run of numbers fits the old count, so it is given back before the list grows
    // and reserved anew afterwards.
    if (m_shortcuts)
        m_shortcuts->Unregister();
    if (!m_shortcuts)
        m_shortcuts = std::make_unique<GSPanelShortcutController>();
    m_shortcuts->AddShortcut(key, modifiers, value);
    if (m_parent)
        m_shortcuts->Register(m_parent, this);
}

void GSControl::RemovePanelShortcut(std::int32_t value)
{
    if (!m_shortcuts)
        return;
    // Removing an entry moves the later ones down an index, so the registration is dropped before
    // and made again after with the smaller count.
    m_shortcuts->Unregister();
    m_shortcuts->RemoveShortcut(value);
    if (m_parent)
        m_shortcuts->Register(m_parent, this);
}

void GSControl::RemoveAllPanelShortcuts()
{
    // Destroying the controller also unregisters it.
    m_shortcuts.reset();
}

// ---- swapping controls
// ------------------------------------------------------------------------------------------------

namespace {

// Records the window's layout reference against the parent's native window.
void RecordLayoutReference(GSControl* control)
{
    GSWindow* window = control->GetWindow();
    GSBaseWindow* parent = control->GetControlParent();
    // Does nothing unless the control has a window and a parent with a native window to refer to.
    if (window && parent && parent->GetNativeWindow())
        window->SetLayoutParent(parent->GetNativeWindow(), nullptr);
}

} // namespace

void GSControl::ReplaceBy(GSControl* other)
{
    // Kept before detaching, which clears m_parent. Detaching comes first so that the two controls
    // are not attached at once; with null or itself as replacement, the control is simply left
    // detached.
    GSBaseWindow* parent = m_parent;
    AttachToWindow(nullptr);
    if (!other || other == this)
        return;
    other->AttachToWindow(parent);
    RecordLayoutReference(other);
}

void GSControl::AdoptLayoutReference(GSControl* previous)
{
    // Companions that name each other in a ring would never end: the depth is bounded.
    static thread_local int depth = 0;
    // Counts nested calls on this thread, because the chain below calls back here for each
    // companion.
    if (depth >= 16)
        return;
    ++depth;
    AdoptLayoutReferenceChain(previous);
    --depth;
}

void GSControl::AdoptLayoutReferenceChain(GSControl* previous)
{
    // Follows the second companion link in a loop and descends into the first by recursion,
    // walking the old control's companions in step. The loop has a bound of its own, as a ring of
    // second companions would not deepen the recursion.
    GSControl* current = this;
    for (int guard = 0; current && guard < 64; ++guard) {
        if (!current->GetWindow() || !current->GetControlParent())
            return;
        // A layout reference is recorded only if the predecessor had one, so a control that
        // replaces a freely placed one stays free.
        GSWindow* previousWindow = previous ? previous->GetWindow() : nullptr;
        if (previousWindow && previousWindow->GetLayoutParent())
            RecordLayoutReference(current);
        if (GSControl* companion = current->GetControlAttribute("GSControlSubControl");
            companion && companion != current) {
            GSControl* previousCompanion =
                previous ? previous->GetControlAttribute("GSControlSubControl") : nullptr;
            // If the predecessor has no companion of its own, the predecessor itself serves as the
            // model; the next control in the chain is treated likewise.
            companion->AdoptLayoutReference(previousCompanion ? previousCompanion : previous);
        }
        GSControl* next = current->GetControlAttribute("GSControlSubControl2");
        if (!next || next == current)
            return;
        GSControl* previousNext = previous ? previous->GetControlAttribute("GSControlSubControl2") : nullptr;
        previous = previousNext ? previousNext : previous;
        current = next;
    }
}

// ---- helpers
// ---------------------------------------------------------------------------------------------------------

void GSControl::ReturnFocusToDocumentIf(bool always)
{
    // False gives the focus back unconditionally; true does so only if the setting asks for it.
    if (!always || gsDocumentKeepsFocus.Get())
        ReturnFocusToDocument();
}

void GSControl::StepValue(float step, float factor)
{
    // A control showing units steps by one button press of its current unit.
    if (const void* worker = GetAttribute("GSControlUnitWorker"))
        step = static_cast<const GSUnitWorker*>(worker)->GetSmallStep();
    // The factor usually carries the direction: a step of 2 with factor -1 and Ctrl held makes
    // -20, which takes 50 to 30.
    step *= factor * HeldKeyFactor();
    SetFloatValue(GetFloatValue() + step);
    NotifyAction(kActionFinal);
}

float GSControl::ClampFloatValueWithBeep(float minimum, float maximum)
{
    // Inside the bounds nothing is set and no beep sounds. A correction is not announced through
    // NotifyAction, so the caller has to report it if needed.
    const float value = GetFloatValue();
    float bound = value;
    if (value < minimum)
        bound = minimum;
    else if (value > maximum)
        bound = maximum;
    else
        return value;
    SetFloatValue(bound);
    PlayDefaultBeep();
    return bound;
}

std::int32_t GSControl::ClampIntValueWithBeep(std::int32_t minimum, std::int32_t maximum)
{
    const std::int32_t value = GetValue();
    std::int32_t bound = value;
    if (value < minimum)
        bound = minimum;
    else if (value > maximum)
        bound = maximum;
    else
        return value;
    SetValue(bound);
    PlayDefaultBeep();
    return bound;
}

bool GSControl::NeedsDecimals()
{
    if (m_flags & kAlwaysDecimals)
        return true;
    // A fractional fine step cannot be shown in whole numbers: without attributes, a range of 0 to
    // 100 gives 0.1 and so needs decimals.
    const float fine = GetFineStep();
    if (fine != std::floor(fine))
        return true;
    return GetIntAttribute("GSTextFieldAfterPointPrecision", 0) != 0;
}

bool GSControl::IsWrapAround()
{
    return GetShortAttribute("GSSliderWrapAroundMode", 0) != 0;
}

float GSControl::WrapValue(float value)
{
    // The scope operator is needed, since the unqualified name would find this member instead of
    // the free function.
    return ::WrapValue(value, m_minimum, m_maximum, IsWrapAround());
}

std::int32_t GSControl::ClampIntValue(std::int32_t value)
{
    // Bounds beyond the integer range stand for its ends (a float bound of 3e9 has no int32 value).
    auto toInt = [](double v) {
        // Limiting comes before the cast because casting a double beyond the integer range is
        // undefined.
        return static_cast<std::int32_t>(std::clamp(v, -2147483648.0, 2147483647.0));
    };
    // Bounds are rounded the same way as values, so a minimum of 0.6 acts as 1 and a maximum of
    // 9.6 as 10. An unset bound does not limit.
    if (IsFloatSet(m_minimum) && !std::isnan(m_minimum)) {
        const double low = Rounded(m_minimum);
        if (value < low)
            value = toInt(low);
    }
    if (IsFloatSet(m_maximum) && !std::isnan(m_maximum)) {
        const double high = Rounded(m_maximum);
        if (value > high)
            value = toInt(high);
    }
    return value;
}

float GSControl::RoundToGranularity(float value, float granularity)
{
    return ::RoundToGranularity(value, granularity, m_minimum, m_maximum);
}

float GSControl::ComputeTickStep(std::int32_t pixels, float bias, float value)
{
    return ComputeSliderTickStep(pixels, m_minimum, m_maximum,
                                 GetLineStep() * GetModifierStepFactor(GetModifierKeyState()), bias, value);
}

void GSControl::ReturnFocusAfterChange()
{
    GSWindow* window = GetWindow();
    if (!window)
        return;
    // Only a user window with a nonzero focus return mode takes part; for other controls the focus
    // stays where it is.
    GSUserWindow* user = QueryUserWindow(window);
    if (!user || user->GetFocusReturnMode() == 0)
        return;
    const bool keeps = gsDocumentKeepsFocus.Get() != 0;
    // A control that takes the focus itself keeps it after a change unless the setting wants the
    // document to have it.
    if (user->TakesFocus()) {
        if (keeps)
            ReturnFocusToDocument();
        return;
    }
    const platform::WindowHandle focused = platform::GetFocus();
    // For a control that does not take focus, the focus stays put if it is elsewhere in the same
    // dialog, such as in a text field, unless the setting overrides that. With no focus, or focus
    // in another dialog, it goes to the document.
    if (!focused || DialogOf(focused) != DialogOf(user->GetSafeHwnd()) || keeps)
        ReturnFocusToDocument();
}

// ---- free helpers
// -------------------------------------------------------------------------------------------------------

platform::WindowHandle DialogOf(platform::WindowHandle window)
{
    // The nearest ancestor (or the window) that is a dialog window, else its top-level window.
    for (platform::WindowHandle current = window; current; current = platform::GetParentWindow(current)) {
        GSBaseWindow* base = dynamic_cast<GSBaseWindow*>(CWnd::FromHandle(current));
        if (base && base->QueryInterface("GSDialogWindowInterface"))
            return current;
        // A window without the child style is top-level and ends the climb, so an owner behind it
        // is not searched.
        if ((platform::GetWindowStyle(current) & platform::kStyleChild) == 0)
            return current;
    }
    return platform::kNoWindow;
}

// Answers -1 when there is no control or no page step attribute, which keeps "none" apart from a
// step of 0.
float GetSliderPageStep(GSControl* control)
{
    if (!control)
        return -1.0f;
    const void* page = control->GetAttribute("GSSliderPageStep");
    if (!page)
        return -1.0f;
    float step = *static_cast<const float*>(page);
    // Negated so that a value that is not a number is caught along with negative ones; both are
    // replaced by ten line steps.
    if (!(step >= 0.0f))
        step = 10.0f * control->GetFloatAttribute("GSSliderLineStep", 0.0f);
    const float minimum = control->GetMinimum();
    const float maximum = control->GetMaximum();
    if (IsFloatSet(minimum) && IsFloatSet(maximum) && maximum > minimum) {
        const float range = maximum - minimum;
        // A step of zero or one longer than the range becomes a quarter of it: with 0 to 100, a
        // page step of 150 turns into 25.
        if (!(step > 0.0f) || step > range)
            step = range * 0.25f;
    }
    return step;
}

float WrapValue(float value, float minimum, float maximum, bool wrapAround)
{
    const bool hasMin = IsFloatSet(minimum) && std::isfinite(minimum);
    const bool hasMax = IsFloatSet(maximum) && std::isfinite(maximum);
    // Falls back to the minimum, then to the maximum; without either the value is handed back
    // unchanged.
    if (std::isnan(value))
        return hasMin ? minimum : (hasMax ? maximum : value);
    const double width = static_cast<double>(maximum) - static_cast<double>(minimum);
    if (wrapAround && hasMin && hasMax && width > 0.0 && std::isfinite(value)) {
        // One remainder instead of repeated additions: the same result for values a few widths
        // away, and no endless loop for values far away or a width lost in float precision.
        double v = value;
        if (v < minimum) {
            // The remainder keeps the sign of its first operand, so one width may still be
            // missing: in 0 to 360, -30 leaves -30 and becomes 330.
            v = static_cast<double>(minimum) + std::fmod(v - minimum, width);
            if (v < minimum)
                v += width;
        }
        // Strictly greater, so the maximum itself stays: in 0 to 360, 360 is kept, while 370
        // becomes 10.
        if (v > maximum) {
            v = static_cast<double>(maximum) - std::fmod(maximum - v, width);
            if (v > maximum)
                v -= width;
        }
        float r = static_cast<float>(v);
        // Narrowing to float can push the result just past a bound, so it is clamped once more.
        if (r < minimum)
            r = minimum;
        if (r > maximum)
            r = maximum;
        return r;
    }
    // Without wrap-around, or with an empty or unusable range: clamped to each set bound.
    if (IsFloatSet(minimum) && value < minimum)
        value = minimum;
    if (IsFloatSet(maximum) && value > maximum)
        value = maximum;
    return value;
}

float RoundToGranularity(float value, float granularity, float minimum, float maximum)
{
    if (!(granularity > 0.0f) || !std::isfinite(value))
        return value;
    // Values on or beyond a bound are left alone, so a bound can be reached even if it is no
    // multiple of the granularity. Equal bounds mean no limits. With granularity 5 inside 0 to
    // 100, 12 gives 2.4, rounds to 2 and returns 10.
    if (minimum == maximum || (value > minimum && value < maximum)) {
        const double r = Rounded(static_cast<double>(value) / granularity) * granularity;
        if (std::isfinite(r))
            return static_cast<float>(r);
    }
    return value;
}

float SnapAngleValue(float angle, std::uint32_t modifiers, float minimum, float maximum,
                     std::uint32_t options)
{
    // The factors are 4/pi and pi/4, so a radian angle snaps to multiples of 45 degrees: 0.9 gives
    // 1.146, rounds to 1 and returns 0.785. The modifiers come before the option below and
    // override it.
    if (modifiers & 3u)
        return static_cast<float>(Rounded(angle * 1.2732395f) * 0.7853982f);
    // The same with 18/pi and pi/18, for steps of 10 degrees.
    if (modifiers & 4u)
        return static_cast<float>(Rounded(angle * 5.729578f) * 0.17453292f);
    if (options & 1u)
        return angle;
    const float a = NormalizeAngle(angle, false);
    // Without modifiers the normalized angle snaps to half degrees, but only strictly inside the
    // bounds, so that the bounds themselves stay exact.
    if (minimum == maximum || (a > minimum && a < maximum))
        return static_cast<float>(Rounded(a / 0.008726646f) * 0.008726646f);
    return a;
}

float BiasValue(float value, float minimum, float maximum, float bias)
{
    // At 0.5 the curve below is a straight line, so the value is returned without rounding loss.
    if (bias == 0.5f)
        return value;
    float range;
    float relative;
    // With a minimum of zero or more, distances are measured from the minimum. A negative minimum
    // moves the origin to zero and takes the longer side as range, so both signs bend alike.
    if (minimum >= 0.0f) {
        range = maximum - minimum;
        relative = value - minimum;
    } else {
        range = std::max(-minimum, maximum);
        relative = value;
    }
    if (range == 0.0f || bias == 0.0f)
        return value;
    const float t = std::fabs(relative) / range;
    // The ends stay fixed and the middle bends: in 0 to 100 with bias 0.25, 50 gives t = 0.5, a
    // divisor of 2 * 0.5 + 1 = 2, and so 25.
    float result = t / ((1.0f / bias - 2.0f) * (1.0f - t) + 1.0f) * range;
    if (minimum > 0.0f)
        result += minimum;
    return relative < 0.0f ? -result : result;
}

float ComputeSliderTickStep(std::int32_t pixels, float minimum, float maximum, float minimumStep, float bias,
                            float value)
{
    if (!IsFloatSet(minimum) || !IsFloatSet(maximum))
        return 0.0f;
    const float range = maximum - minimum;
    // An empty, reversed or non-finite range, or a track under a pixel, has no ticks to space;
    // the power-of-ten search below would never end on them.
    if (!std::isfinite(range) || !(range > 0.0f) || pixels < 1 || !std::isfinite(value)) {
        if (minimumStep > 0.0f && range == 0.0f)
            return bias >= 0.25f ? minimumStep : minimumStep * 0.5f;
        return 0.0f;
    }
    // The bias 1 - bias bends the opposite way and undoes the curve. The ratio of value to unbent
    // value shows how stretched the track is at this point, and the number of steps is adjusted by
    // it; at value 0 no ratio exists and 1 is used.
    const float h = BiasValue(value, minimum, maximum, 1.0f - bias);
    const float stretch = (h != 0.0f && std::isfinite(h)) ? value / h : 1.0f;
    // Aims at one step per two pixels: 200 pixels over 0 to 100 with bias 0.5 give n = 100 and a
    // raw step of 1, which the table below turns into 2.
    double n = Rounded(pixels * 0.5 / stretch);
    if (!(n >= 1.0))
        n = 1.0; // fewer than one step: the whole range is one step
    const double o = range / n;
    if (!(o > 0.0) || !std::isfinite(o))
        return 0.0f;
    double r = 1.0;
    // Finds the power of ten that brings the raw step into 1 to 10, so one small table serves all
    // magnitudes: 0.04 gives r = 100 and t = 4.
    while (r * o < 1.0)
        r *= 10.0;
    while (r * o >= 10.0)
        r *= 0.1;
    const double t = r * o;
    // Picks the next round step that is not below t, so ticks do not get denser than planned: 4
    // becomes 5, and dividing by r = 100 gives 0.05.
    double u = t > 5.0 ? 10.0 : t > 2.5 ? 5.0 : t > 2.0 ? 2.5 : 2.0;
    u /= r;
    if (minimumStep > 0.0f) {
        // Ticks should fall on values the control can step to, so the step becomes a multiple of
        // the minimum step: 2.5 with minimum 1 gives 2. If it rounds down to zero, the minimum
        // step is used.
        if (u > 0.0 && u < range)
            u = Rounded(u / minimumStep) * minimumStep;
        if (u == 0.0)
            u = minimumStep;
    }
    return static_cast<float>(bias >= 0.25f ? u : u * 0.5);
}

// ---- control group switch
// ---------------------------------------------------------------------------------------------

void GSControlGroupSwitch::AddValues(std::initializer_list<std::int32_t> values)
{
    for (std::int32_t v : values) {
        // The mixed value ends the list, so values after it are ignored and it cannot be a column
        // itself.
        if (v == kControlMixedValue)
            break;
        m_values.push_back(v);
    }
    // The first column becomes current without attaching anything; that is left to SetPanel or
    // Select.
    m_current = 0;
}

void GSControlGroupSwitch::AddRow(std::initializer_list<GSControl*> controls)
{
    std::size_t i = 0;
    for (GSControl* c : controls) {
        // The row width is the number of values, so the values have to be added before the rows.
        // Surplus controls are dropped.
        if (i++ == m_values.size())
            break;
        // The table is stored row by row: the control of column c in row r is at c + r * columns.
        m_controls.push_back(c);
    }
    for (; i < m_values.size(); ++i)
        m_controls.push_back(nullptr); // a short row keeps the table square
}

void GSControlGroupSwitch::Select(std::int32_t value)
{
    std::int32_t column = -1;
    // Searched from the end, so of two equal values the later column wins.
    for (std::int32_t i = static_cast<std::int32_t>(m_values.size()) - 1; i >= 0; --i)
        if (m_values[static_cast<std::size_t>(i)] == value) {
            column = i;
            break;
        }
    // An unknown value or the current one changes nothing, which spares the controls a needless
    // detach and attach.
    if (column < 0 || column == m_current)
        return;
    const std::size_t columns = m_values.size();
    const std::size_t rows = columns ? m_controls.size() / columns : 0;
    // The old column is detached before the new one is attached, so a control used in both ends up
    // attached. Without a panel only the column number changes.
    if (m_panel && m_current >= 0)
        for (std::size_t r = rows; r-- > 0;)
            if (GSControl* c = m_controls[static_cast<std::size_t>(m_current) + r * columns])
                c->AttachToWindow(nullptr);
    m_current = column;
    if (m_panel)
        for (std::size_t r = rows; r-- > 0;)
            if (GSControl* c = m_controls[static_cast<std::size_t>(m_current) + r * columns])
                c->AttachToWindow(m_panel);
}

void GSControlGroupSwitch::SetPanel(GSBaseWindow* window)
{
    // Attaches the current column alone; a null window detaches it, since the call is passed on to
    // AttachToWindow.
    m_panel = window;
    const std::size_t columns = m_values.size();
    if (m_current < 0 || columns == 0)
        return;
    const std::size_t rows = m_controls.size() / columns;
    for (std::size_t r = rows; r-- > 0;)
        if (GSControl* c = m_controls[static_cast<std::size_t>(m_current) + r * columns])
            c->AttachToWindow(window);
}

// ---- lists
// ---------------------------------------------------------------------------------------------------------------------

GSControl* ControlArray::Find(platform::WindowHandle parent, std::int32_t controlId) const
{
    for (std::int64_t i = 0; i < GetCount(); ++i) {
        GSControl* c = GetControl(i);
        // Ids are unique only within a parent, so the parent's native handle is compared as well;
        // detached controls cannot match.
        if (!c || c->GetControlId() != controlId || !c->GetControlParent())
            continue;
        if (c->GetControlParent()->GetNativeHandle() == parent)
            return c;
    }
    return nullptr;
}

ControlArray& GetControlList(ControlListKind kind)
{
    // Built on first use, so controls created during static initialization find their list ready.
    static ControlArray lists[static_cast<int>(ControlListKind::Count)];
    return lists[static_cast<int>(kind)];
}

namespace {

GSControl* SearchLists(platform::WindowHandle parent, std::int32_t controlId, ControlListKind last)
{
    // User windows are asked first, then the lists in the order given, and the first match wins.
    // The two callers differ only in the list searched last.
    if (GSUserWindow* user = FindUserWindow(parent, controlId))
        return user;
    for (ControlListKind kind : {ControlListKind::TextFields, ControlListKind::Buttons,
                                 ControlListKind::Sliders, ControlListKind::Popups, last})
        if (GSControl* c = GetControlList(kind).Find(parent, controlId))
            return c;
    return nullptr;
}

} // namespace

GSControl* FindControl(platform::WindowHandle parent, std::int32_t controlId)
{
    return SearchLists(parent, controlId, ControlListKind::ShortcutControls);
}

GSControl* FindControlInWindow(GSBaseWindow* window, std::int32_t controlId)
{
    if (!window || !window->HasNativeWindow())
        return nullptr;
    return SearchLists(window->GetNativeHandle(), controlId, ControlListKind::TabControls);
}

std::int32_t FindFreeControlId(CWnd* window)
{
    if (!window || !window->IsBound())
        return 0;
    // Starts between 20000 and 20255 and counts up past ids in use under the window. The id is not
    // reserved: until a window is created with it, another call may return the same one.
    std::int32_t id = 20000 + static_cast<std::int32_t>(NextRandom() & 0xFF);
    while (FindItemIn(window->GetSafeHwnd(), id) != platform::kNoWindow)
        ++id;
    return id;
}

std::int32_t FindFreeControlId(GSBaseWindow* window)
{
    return window ? FindFreeControlId(window->GetNativeWindow()) : 0;
}
