#pragma once
// The translation of the window system's input messages into toolkit events: the native windows
// call one translator per message family from their message handlers. The translators give every
// event screen coordinates, count clicks (also triple and quadruple clicks), hold the capture
// while a button is down, apply the pen's pressure curve and tilt, scale wheel turns by
// "MouseScrollFactor", split keys into key codes and typed characters, send modifier changes to
// the window under the pointer, and turn gesture messages into gesture or scroll events. Each
// builds the event in the current event record and hands it to DispatchEvent; most answer its
// result, which tells the caller whether the platform's default handling still runs.

#include "geometry/curves/GSCurve.h"
#include "platform/window/core/SystemFunctions.h"
#include "ui/events/GSEvent.h"
#include "ui/events/GSEventQueue.h"

#include <cstdint>

class GSWindow;

// Mouse key flags of the button messages (the platform's kMouseKey* bits): 1 left, 2 right,
// 4 shift, 8 control, 16 middle, 32 and 64 the extra buttons.
// Key flags: the high half of a key message's parameter: bit 8 extended key, bit 14 the key was
// down before, bit 15 the key is being released.
enum : std::uint32_t {
    kKeyFlagsExtended = 1u << 8,
    kKeyFlagsWasDown = 1u << 14,
    kKeyFlagsReleased = 1u << 15
};
// Translate flags of the key translation: 1 the caller gets no character messages for this key;
// 2 every key is mapped to a key code.
enum : std::uint32_t { kTranslateNoCharacters = 1, kTranslateAllKeys = 2 };
// Flags of the character translation: 1 only queue; 4 use the given modifier set.
enum : std::uint32_t { kCharacterQueueOnly = 1, kCharacterGivenModifiers = 4 };
// Flag of PostGestureEvent and PostPointerEvent: the window becomes the gesture window and the
// event is only queued (delivered by FlushGestureWindow or the next modifier refresh).
enum : std::uint32_t { kPostToGestureWindow = 1 };
// The window state flag (GSWindow::GetWindowStateFlags) of windows that scroll by pan gestures.
constexpr std::uint32_t kWindowScrollsByPanGesture = 1u << 14;

// ---- translators ---------------------------------------------------------------------------------

// Button press and double-click messages (clickCount 1, or 2 for a double-click message); the
// point is a client point of the window (or of the dialog window without one).
std::int16_t TranslateMouseDown(GSWindow* window, GSWindow* dialogWindow, platform::Point client,
                                std::int32_t button, std::int32_t clickCount, std::uint32_t keyFlags);
std::int16_t TranslateMouseUp(GSWindow* window, GSWindow* dialogWindow, platform::Point client,
                              std::int32_t button, std::uint32_t keyFlags);
std::int16_t TranslateMouseMove(GSWindow* window, GSWindow* dialogWindow, platform::Point client,
                                std::uint32_t keyFlags);
// Mouse messages handled without their coordinates (moves, presses and releases of the three
// buttons, client and non-client): the present cursor position and key state are used.
std::int16_t TranslateMouseMessageAtCursor(GSWindow* window, GSWindow* dialogWindow, std::uint32_t message);
// Vertical and horizontal wheel messages (delta in the platform's units, 120 per notch).
std::int16_t TranslateWheelMessage(platform::Point screen, std::int32_t delta, std::uint32_t keyFlags,
                                   bool horizontal);
std::int16_t TranslateKeyMessage(GSWindow* window, std::uint32_t virtualKey, std::uint32_t keyFlags,
                                 std::uint32_t translateFlags, std::uint32_t dispatchFlags);
std::int16_t TranslateCharacterMessage(GSWindow* window, std::int32_t character, std::uint32_t modifiers,
                                       std::uint32_t flags);
// Pointer update, press, release, enter, leave and capture-changed messages.
std::int16_t HandlePointerMessage(GSWindow* window, std::uint32_t message, std::uint64_t pointerParameter,
                                  std::int64_t positionParameter);
// The gesture message; info may be null (then it is read through the handle).
std::int16_t TranslateGestureMessage(GSWindow* window, std::uint64_t parameter, std::uint64_t handle,
                                     const platform::GestureInfoRecord* info);
// The pen flick message: flick flags (direction in bits 5-7) and the point word (x low, y high).
std::int16_t TranslateFlick(GSWindow* window, std::uint32_t flickFlags, std::uint32_t pointWord);
// The release of an extra mouse button (the button message's flag word).
std::int16_t TranslateNavigateButton(GSWindow* window, std::uint32_t flagWord);
// Events of the gesture recogniser.
std::int16_t PostGestureEvent(GSWindow* window, std::uint32_t flags, std::int16_t phase,
                              GSTPoint<float> point, std::uint16_t buttons, float deltaX, float deltaY,
                              std::int16_t count);
std::int16_t PostPointerEvent(GSWindow* window, std::uint32_t flags, std::uint32_t kind,
                              std::uint16_t buttons, GSTPoint<float> point, std::int16_t clickCount,
                              float deltaX, float deltaY);
// After modifier keys and on idle: sends a modifier change to the window under the pointer and
// the exit move to a hover window the pointer has left.
void RefreshModifierAndHoverState();
// On idle: delivers the queued gesture events to the gesture window.
void FlushGestureWindow();
GSWindow* GetGestureWindow();
// Makes RefreshModifierAndHoverState (with the gesture window's delivery) the input step of the
// application's idle pass.
void AddInputIdleWork(class CWinApp& app);

// ---- builders ------------------------------------------------------------------------------------

bool MakeKeyEvent(GSWindow* window, std::uint32_t virtualKey, std::uint32_t keyFlags,
                  std::uint32_t translateFlags, GSEvent& out);
bool MakeCharacterEvent(GSWindow* window, std::int32_t character, std::uint32_t modifiers,
                        std::uint32_t flags, GSEvent& out);
// The wheel lines per notch; 0 (and no event) when the platform's setting is 0.
std::int32_t MakeWheelEvent(GSEvent& out, platform::Point screen, std::int32_t delta, std::uint32_t keyFlags,
                            bool horizontal);
// The event an input message read straight from the loop stands for (the tracking loops read
// them so): position, buttons, Shift and Control from the message, presses counted with the
// windows' presses, wheel amounts as MakeWheelEvent makes them, key codes for every key. False
// for messages that are no input event.
bool MakeEventFromLoopMessage(const platform::LoopMessage& message, GSEvent& out);
void MakeLeftDownEvent(GSEvent& out, GSWindow* window, platform::Point client, std::uint32_t keyFlags);
// Position (screen pixels: a client point of the window, or a screen point without one), buttons
// and modifiers.
void FillPointerEvent(GSEvent& out, GSWindow* window, platform::Point point, std::uint32_t keyFlags);
// Position, buttons, modifiers and source flags from the current state.
void FillEventCommonFields(GSEvent& out);
void MakeKeyCodeFromVirtualKey(std::uint32_t virtualKey, std::uint32_t keyFlags, GSEvent& out);

// ---- pen state -----------------------------------------------------------------------------------

// The current pressure becomes the pressure curve's value at the raw pressure (0..1); answers it.
float SetPressureFromCurve(float raw);
// The pressure curve, read from "PressureCurve" on first use (the straight curve by default).
const GSCurve& GetPressureCurve();
// Stores a changed curve in "PressureCurve" and uses it from now on.
void SetPressureCurve(const GSCurve& curve);
// Pressure = the curve's value at 1, tilt (0, 0).
void ResetPenState();
void SetCurrentTilt(float tiltX, float tiltY);
void GetCurrentTilt(float& tiltX, float& tiltY);
void ApplyTabletSample(const GSEvent::Tablet& sample);
// Reads a pen pointer's sample: the pressure through the curve and the tilt become current;
// device (when given) receives the pen's device kind (pen or eraser). False when the pointer is no
// pen or its information cannot be read.
bool TakePenSample(std::uint32_t pointerId, platform::PointerPenRecord* out, std::int16_t* device);

// ---- helpers -------------------------------------------------------------------------------------

// False for tab, line feed, carriage return and escape.
bool IsTextCharacter(std::int32_t character);
bool IsWindowInActiveApplication(GSWindow* window, platform::WindowHandle nativeWindow);
// The "WinTab" setting: pen input comes through the tablet interface (read once).
bool IsWinTabInputSelected();
// Starts the translation state afresh (tests).
void ResetInputTranslation();
