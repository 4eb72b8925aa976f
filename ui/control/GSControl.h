#pragma once
// The base of every toolkit control: an integer value model with an optional mixed value, a float
// range with the step sizes derived from it, a state (enabled, disabled, hidden), named
// attributes, the receiver of its actions and the rules by which a change is announced. A control
// becomes visible by being attached to a parent window; while detached it keeps its value.
//
// Beside the class: the receiver interfaces and their member-function adapter, the control group
// switch of panels that swap sets of controls, the process-wide lists of controls with their
// look-up by dialog item, and the value-range helpers (wrapping, clamping, angle snapping, bias
// mapping, tick steps) that sliders and value fields share.

#include "foundation/containers/PointerArray.h"
#include "foundation/string/GSString.h"
#include "platform/window/core/WindowSystem.h"
#include "ui/events/GSEvent.h"
#include "ui/window/GSBaseWindow.h"

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <vector>

class CWnd;
class GSControl;
class GSWindow;

// ---- the unset float --------------------------------------------------------------------------

// A float setting that is not set holds the most negative finite float (bits 0xFF7FFFFF).
constexpr float kUnsetFloat = -3.4028235e38f;
inline bool IsFloatSet(float v)
{
    return v != kUnsetFloat;
}
inline float MakeUnsetFloat()
{
    return kUnsetFloat;
}
// Gives v the value when it is unset.
inline void SetFloatIfUnset(float& v, float value)
{
    if (!IsFloatSet(v))
        v = value;
}
// Replaces v by replacement when it equals value.
inline void ReplaceFloatIfEqual(float& v, float value, float replacement)
{
    if (v == value)
        v = replacement;
}

// The mixed value of integer control values and tags.
constexpr std::int32_t kControlMixedValue = static_cast<std::int32_t>(0x80000000u);

// ---- receivers -----------------------------------------------------------------------------------

// The receiver of control actions. Kinds: 0 value changed (final), 1 value changing (live), above 1
// control-specific actions.
class GSControlDelegate
{
public:
    virtual ~GSControlDelegate() = default;
    virtual void ControlAction(std::int32_t kind, GSControl* control) = 0;
};

// Binds the receiver interface to a member function of an owner.
template <class T> class GSControlDelegateTemp : public GSControlDelegate
{
public:
    using Member = void (T::*)(std::int32_t kind, GSControl* control);
    GSControlDelegateTemp(T* owner, Member member) : m_owner(owner), m_member(member) {}
    void ControlAction(std::int32_t kind, GSControl* control) override
    {
        if (m_owner && m_member)
            (m_owner->*m_member)(kind, control);
    }

private:
    T* m_owner;
    Member m_member;
};

// How a value modifier (keyboard steps, wheel steps, value drags) reads and changes a value.
class GSFloatValueModifierDelegate
{
public:
    virtual ~GSFloatValueModifierDelegate() = default;
    virtual float GetModifiedValue() = 0;
    virtual void SetModifiedValue(void* modifier, float value, bool final) = 0;
    virtual float GetLargeModifierStep() { return 10.0f * GetModifierStep(); }
    virtual float GetModifierStep() = 0;
    virtual float GetSmallModifierStep() = 0;
    virtual void SetModifierCursor(std::int32_t cursor) = 0;
};

// Turns input events into value changes of a delegate: Up and Down arrow keys and wheel steps
// change the value by one step as a final change; a middle press, or a left press with Ctrl, in
// the frame starts a drag that follows the pointer until the button is released (one step per
// pixel to the right or up), reporting its steps as final or not by the drag mode (mode 0: not
// final, then one final change at the end). While Ctrl is held over the frame the delegate shows
// cursor 13.
class GSFloatValueModifier
{
public:
    explicit GSFloatValueModifier(GSFloatValueModifierDelegate* delegate) : m_delegate(delegate) {}
    // Another delegate starts with the defaults (keyboard steps on, drag mode 0, unit choice on,
    // no capture window, no cursor shown).
    void SetDelegate(GSFloatValueModifierDelegate* delegate);
    GSFloatValueModifierDelegate* GetDelegate() const { return m_delegate; }
    void SetDragMode(std::int32_t mode) { m_dragMode = mode; }
    std::int32_t GetDragMode() const { return m_dragMode; }
    // On: the small step scaled by the modifier keys; off: the line step, the small step with
    // Shift or the page step with Ctrl.
    void SetUnitChoice(bool on) { m_unitChoice = on; }
    void SetKeyboardSteps(bool on) { m_keyboardSteps = on; }
    // The window that holds the pointer while a drag runs (none: no capture).
    void SetCaptureWindow(GSWindow* window) { m_captureWindow = window; }
    // The frame in screen pixels; true when the event was used.
    bool HandleEvent(const GSEvent& event, const GSFrame& frame);
    float GetStep(std::uint32_t modifiers) const;

private:
    bool TrackDrag(const GSEvent& press);

    GSFloatValueModifierDelegate* m_delegate;
    std::int32_t m_dragMode = 0;
    bool m_unitChoice = true;
    bool m_keyboardSteps = true;
    bool m_cursorShown = false;
    GSWindow* m_captureWindow = nullptr;
};

// A keyboard shortcut of a panel that sets a value.
class GSPanelShortcutDelegate
{
public:
    virtual ~GSPanelShortcutDelegate() = default;
    virtual void PanelShortcut(std::int32_t index, std::int32_t value) = 0;
};

// ---- panel shortcuts -----------------------------------------------------------------------------------

// Makes keyboard shortcuts set a control's value while the panel holding it has the focus. The
// panel reserves one command number per shortcut for the controller (through the registrar that
// the panel layer installs); without a panel that does, the shortcuts stay stored but inactive.
class GSPanelShortcutController
{
public:
    GSPanelShortcutController() = default;
    ~GSPanelShortcutController();
    GSPanelShortcutController(const GSPanelShortcutController&) = delete;
    GSPanelShortcutController& operator=(const GSPanelShortcutController&) = delete;

    // A value already present is not added again.
    void AddShortcut(std::int32_t key, std::int32_t modifiers, std::int32_t value);
    // Removes the last entry with the value; nothing when it is not present.
    void RemoveShortcut(std::int32_t value);
    void Register(GSBaseWindow* parent, GSPanelShortcutDelegate* target);
    void Unregister();
    void Clear();
    // The first index whose key and modifiers match, or -1.
    std::int32_t FindShortcutIndex(std::int32_t key, std::int32_t modifiers) const;
    // 1 (enabled) for a known shortcut, 128 (not handled) otherwise.
    std::int32_t ValidateShortcut(std::int32_t key, std::int32_t modifiers) const;
    // Sets the target's value for the shortcut; false when it is not one of them.
    bool PerformShortcut(std::int32_t key, std::int32_t modifiers);

    std::int32_t GetCount() const { return static_cast<std::int32_t>(m_values.size()); }
    std::int32_t GetValue(std::int32_t index) const { return m_values[static_cast<std::size_t>(index)]; }
    std::int32_t GetFirstCommand() const { return m_firstCommand; }
    GSBaseWindow* GetRegisteredParent() const { return m_parent; }

    // The panel layer's registration: the first of count command numbers reserved for the
    // controller in the floating panel of the parent, or -1; and their release.
    using Registrar = std::int32_t (*)(GSBaseWindow* parent, GSPanelShortcutController* controller,
                                       std::int32_t count);
    using Unregistrar = void (*)(GSBaseWindow* parent, GSPanelShortcutController* controller);
    static void SetRegistrar(Registrar registrar, Unregistrar unregistrar);

private:
    GSBaseWindow* m_parent = nullptr;
    GSPanelShortcutDelegate* m_target = nullptr;
    std::int32_t m_firstCommand = -1;
    std::vector<std::int32_t> m_keys;
    std::vector<std::int32_t> m_modifiers;
    std::vector<std::int32_t> m_values;
};

// ---- the control ------------------------------------------------------------------------------------

class GSControl : public GSFloatValueModifierDelegate, public GSPanelShortcutDelegate
{
public:
    // Flag word bits.
    enum : std::uint32_t {
        kMuteMask = 0xFF,
        kLiveNotification = 1u << 9,
        kDragModeShift = 10,
        kDragModeMask = 7u << 10,
        kOwnsDelegate = 1u << 13,
        kFlag14 = 1u << 14,
        kAlwaysDecimals = 1u << 15,
        kInLiveNotification = 1u << 16,
        kMixedShown = 1u << 17,
        kTriState = 1u << 18,
    };
    // States.
    enum : std::int32_t { kEnabled = 0, kDisabled = 1, kHidden = 2 };
    // Action kinds.
    enum : std::int32_t { kActionFinal = 0, kActionLive = 1 };

    explicit GSControl(std::int32_t controlId);
    ~GSControl() override;
    GSControl(const GSControl&) = delete;
    GSControl& operator=(const GSControl&) = delete;

    // ---- the value modifier's view ----------------------------------------------------------------
    float GetModifiedValue() override { return GetFloatValue(); }
    // Sets the value; when it changed, notifies (kind 0 when final, else 1) and repaints the
    // control's window at once so that a drag shows every step.
    void SetModifiedValue(void* modifier, float value, bool final) override;
    float GetLargeModifierStep() override { return GetPageStep(); }
    float GetModifierStep() override { return GetLineStep(); }
    float GetSmallModifierStep() override { return GetFineStep(); }
    // Sets the top cursor of the cursor stack (0 for a number with bit 15, the arrow).
    void SetModifierCursor(std::int32_t cursor) override;
    // Keyboard steps, wheel steps and value drags over the control (frame in screen pixels); a
    // control that is not enabled takes none. True when the event was used.
    bool HandleValueModifierEvent(const GSEvent& event, const GSFrame& frame);

    // Sets the value and notifies with kind 0.
    void PanelShortcut(std::int32_t index, std::int32_t value) override;

    // ---- attaching and state ----------------------------------------------------------------------
    // Non-null attaches (restoring the saved value and applying the state to the native window),
    // null detaches (saving the value). Attaching again while attached keeps the current value.
    virtual void AttachToWindow(GSBaseWindow* window);
    GSBaseWindow* GetControlParent() const { return m_parent; }
    bool IsAttached() const { return m_parent != nullptr; }
    virtual void SetState(std::int32_t state);
    virtual std::int32_t GetState() const { return m_state; }
    virtual void SetTriState(bool on);

    // ---- range and steps --------------------------------------------------------------------------
    // Stores both bounds when either differs and calls RangeChanged. A bound that is not a number
    // is stored as unset.
    virtual void SetRange(float minimum, float maximum);
    void SetMinimum(float value) { SetRange(value, m_maximum); }
    void SetMaximum(float value) { SetRange(m_minimum, value); }
    float GetMinimum() const { return m_minimum; }
    float GetMaximum() const { return m_maximum; }
    virtual float GetFineStep();
    virtual float GetLineStep();
    virtual float GetPageStep() { return 10.0f * GetLineStep(); }

    // ---- attributes -------------------------------------------------------------------------------
    // The base has no attributes and accepts none.
    virtual void SetAttribute(const char* name, const void* value);
    virtual const void* GetAttribute(const char* name);
    // Typed reads of an attribute (fallback when absent).
    float GetFloatAttribute(const char* name, float fallback);
    std::int32_t GetIntAttribute(const char* name, std::int32_t fallback);
    std::int16_t GetShortAttribute(const char* name, std::int16_t fallback);
    GSControl* GetControlAttribute(const char* name);

    // ---- values ------------------------------------------------------------------------------------
    virtual bool IsMixed() { return GetCheckState() == 2; }
    virtual void SetMixed(bool on);
    // 0 off, 1 on (any value but 0), 2 the mixed value while it is shown or the control is tri-state.
    virtual std::int32_t GetCheckState();
    virtual void SetCheckState(std::int32_t state);
    virtual std::int32_t GetValue() = 0;
    // Sets the value without notifying.
    virtual void SetValue(std::int32_t value) = 0;
    virtual float GetFloatValue() { return static_cast<float>(GetValue()); }
    // floor(value + 0.49); a value outside the int32 range (or not a number) becomes mixed.
    virtual void SetFloatValue(float value);
    virtual GSString GetValueString();
    virtual void SetValueString(const GSString& text);
    virtual void SetWindowText(const GSString& text);
    const GSString& GetControlWindowText() const { return m_windowText; }
    virtual GSWindow* GetWindow() { return nullptr; }
    virtual void OffsetFrame(platform::Point originDelta, platform::Point sizeDelta);
    // The second form: with growOnly the origin stays and only the size changes.
    void OffsetFrame(platform::Point originDelta, platform::Point sizeDelta, bool growOnly);
    virtual void SaveValue() { m_savedValue = GetValue(); }
    virtual void RestoreValue();
    std::int32_t GetSavedValue() const { return m_savedValue; }
    // The one place where a control tells the world that it acted.
    virtual void NotifyAction(std::int32_t kind);
    // Applies the state and the window text to the native window (nothing while detached).
    virtual void StateDidChange(std::int32_t previous);
    virtual void RangeChanged(float minimum, float maximum);
    virtual void SetMixedShown(bool on);

    // ---- notifications and receivers ---------------------------------------------------------------
    void SetDelegate(GSControlDelegate* delegate, bool owned);
    GSControlDelegate* GetDelegate() const { return m_delegate; }
    // Counts up (mute) or down; a result below 0 or at 128 and above resets it to 0.
    void MuteNotifications(bool mute);
    std::int32_t GetMuteCount() const { return static_cast<std::int32_t>(m_flags & kMuteMask); }
    std::uint32_t GetFlags() const { return m_flags; }
    void SetFlags(std::uint32_t flags) { m_flags = flags; }
    void SetLiveNotification(bool on);
    // The drag mode handed to the value modifier: -4 .. 3, 2 follows the live-notification bit.
    void SetDragMode(std::int32_t mode);
    std::int32_t GetDragMode() const;

    // ---- panel shortcuts ------------------------------------------------------------------------------
    void AddPanelShortcut(std::int32_t key, std::int32_t modifiers, std::int32_t value);
    void RemovePanelShortcut(std::int32_t value);
    void RemoveAllPanelShortcuts();
    GSPanelShortcutController* GetPanelShortcutController() const { return m_shortcuts.get(); }

    // ---- identity and texts -------------------------------------------------------------------------
    std::int32_t GetTag() const { return m_tag; }
    void SetTag(std::int32_t tag) { m_tag = tag; }
    std::int32_t GetControlId() const { return m_controlId; }
    void SetControlId(std::int32_t id) { m_controlId = id; }
    const GSString& GetUIString() const { return m_uiString; }
    void SetUIString(const GSString& text) { m_uiString = text; }
    const GSString& GetHelpText() const { return m_helpText; }
    void SetHelpText(const GSString& text) { m_helpText = text; }

    // ---- native window ------------------------------------------------------------------------------
    // The native child of the parent's native window with the control id as dialog item number;
    // null when the id is 0, when detached or when the parent has no native window.
    CWnd* GetDialogItem();
    CWnd* GetDialogItem(GSBaseWindow* parent);
    GSString GetDialogItemText();

    // ---- swapping controls -------------------------------------------------------------------------------
    // Detaches this control and attaches other to the same parent; other's window then resizes
    // with the panel.
    void ReplaceBy(GSControl* other);
    // Takes the layout references of previous (which this control replaces), companions included.
    void AdoptLayoutReference(GSControl* previous);

    // ---- helpers ---------------------------------------------------------------------------------------
    // The focus return after a final change (notification step 5) on its own.
    void ReturnFocusAfterChange();
    // Returns the focus to the document window when always is false or the document keeps the focus.
    static void ReturnFocusToDocumentIf(bool always);
    // Steps the value by the unit step (with a unit worker) or step, times factor, times 10 with
    // exactly Ctrl held or 0.1 with exactly Shift; then notifies with kind 0.
    void StepValue(float step, float factor);
    // Clamping with a beep: a value beyond a bound is set to the bound and the bound returned.
    float ClampFloatValueWithBeep(float minimum, float maximum);
    std::int32_t ClampIntValueWithBeep(std::int32_t minimum, std::int32_t maximum);
    bool NeedsDecimals();
    bool IsWrapAround();
    float WrapValue(float value);
    std::int32_t ClampIntValue(std::int32_t value);
    float RoundToGranularity(float value, float granularity);
    float ComputeTickStep(std::int32_t pixels, float bias, float value);

protected:
    void AdoptLayoutReferenceChain(GSControl* previous);

    std::uint32_t m_flags;
    void SetFlagBit(std::uint32_t bit, bool on) { m_flags = on ? (m_flags | bit) : (m_flags & ~bit); }
    std::int32_t m_tag = 0;
    float m_minimum = 0.0f;
    float m_maximum = 100.0f;
    std::int32_t m_savedValue = 0;
    std::int32_t m_state = kEnabled;
    std::int32_t m_controlId;
    GSBaseWindow* m_parent = nullptr;
    GSControlDelegate* m_delegate = nullptr;
    GSString m_uiString;
    GSString m_helpText;
    GSString m_windowText;
    std::unique_ptr<GSPanelShortcutController> m_shortcuts;
    // A change that was reported as not final waits for its final report.
    bool m_changePending = false;
};

// ---- the focus return to the document -------------------------------------------------------------

// The application registers how the keyboard focus goes back to the document window.
using ReturnFocusToDocumentHandler = void (*)();
void SetReturnFocusToDocumentHandler(ReturnFocusToDocumentHandler handler);
void ReturnFocusToDocument();

// The dialog or panel a native window sits in: the nearest of it and its ancestors that is a
// dialog window, else its top-level window.
platform::WindowHandle DialogOf(platform::WindowHandle window);

// ---- panels that swap sets of controls ---------------------------------------------------------------

class GSControlGroupSwitch
{
public:
    GSControlGroupSwitch() = default;
    // Appends the mode values and makes column 0 current.
    void AddValues(std::initializer_list<std::int32_t> values);
    // One control per mode value.
    void AddRow(std::initializer_list<GSControl*> controls);
    // Swaps the shown set for the value's column; an unknown value or the current one changes
    // nothing.
    void Select(std::int32_t value);
    void SetPanel(GSBaseWindow* window);
    std::int32_t GetCurrentColumn() const { return m_current; }

private:
    std::int32_t m_current = -1;
    GSBaseWindow* m_panel = nullptr;
    std::vector<std::int32_t> m_values;
    std::vector<GSControl*> m_controls;
};

// ---- lists of controls --------------------------------------------------------------------------------

// A list of controls that does not retain them.
class ControlArray : public PointerArray
{
public:
    ControlArray() : PointerArray(0, 32) {}
    GSControl* GetControl(std::int64_t index) const { return static_cast<GSControl*>(GetItem(index)); }
    // The control attached to a parent with that native handle and with that control id.
    GSControl* Find(platform::WindowHandle parent, std::int32_t controlId) const;
};

// The process-wide lists, by kind of control that owns a native window.
enum class ControlListKind { TextFields, Buttons, Sliders, Popups, ShortcutControls, TabControls, Count };
ControlArray& GetControlList(ControlListKind kind);

// The control of a parent's native window by control id: user windows first, then text fields,
// buttons, sliders, popups and keyboard shortcut controls.
GSControl* FindControl(platform::WindowHandle parent, std::int32_t controlId);
// The same within a window's own native window (tab controls last instead of shortcut controls).
GSControl* FindControlInWindow(GSBaseWindow* window, std::int32_t controlId);
// The first dialog item number from 20000 plus a random byte upwards that no child uses; 0
// without a window.
std::int32_t FindFreeControlId(GSBaseWindow* window);
std::int32_t FindFreeControlId(CWnd* window);

// ---- value-range helpers ---------------------------------------------------------------------------------

// A slider's page step: its "GSSliderPageStep" when that is 0 or more, else 10 × its
// "GSSliderLineStep"; with a non-empty range a step that is not positive or larger than the range
// becomes a quarter of the range. −1 when the control has no page-step attribute.
float GetSliderPageStep(GSControl* control);

// Wraps into [minimum, maximum] (with wrapAround) or clamps to each set bound. An empty or
// non-finite range, or a non-finite value, never loops: the value is clamped.
float WrapValue(float value, float minimum, float maximum, bool wrapAround);
// Rounded to a multiple of the granularity when it is positive and the bounds are equal or the
// value lies strictly between them.
float RoundToGranularity(float value, float granularity, float minimum, float maximum);
// Angles in radians: Shift snaps to π/4, Ctrl to 10°, option bit 0 leaves it, else normalised
// into [0, 2π) and rounded to half a degree inside the bounds.
float SnapAngleValue(float angle, std::uint32_t modifiers, float minimum, float maximum,
                     std::uint32_t options);
// A linear slider position mapped through a bias curve.
float BiasValue(float value, float minimum, float maximum, float bias);
// A step of the form 2, 2.5, 5 or 10 times a power of ten for a slider of that many pixels; 0
// when a bound is unset or no step can be found (empty, non-finite range, no pixels).
float ComputeSliderTickStep(std::int32_t pixels, float minimum, float maximum, float minimumStep, float bias,
                            float value);
