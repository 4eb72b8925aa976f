#pragma once
// Optional system functions, found by name at run time. The window system answers for its own
// module ("USER32"): the pointer functions (type, pointer, pen and touch information of the
// pointers it tracks) and the layered-window attributes of top-level windows. Touch-message input,
// gesture messages, gesture configuration, layered updates and mouse-in-pointer mode have no
// source here: their names are not found, so callers take their neutral paths.
//
// The records below are the parameters of those functions, whether or not a function is found.

#include "platform/window/core/WindowSystem.h"

#include <cstdint>

namespace platform {

// The address of a function of a module by its exported name; null when the module does not
// provide it (or a test hides it). "USER32" names the window system; any other module is a
// shared library that is already loaded in the process (it is never loaded here).
void* FindSystemFunction(const char* module, const char* name);
// Tests: makes a function of the window system look missing (or present again).
void SetSystemFunctionHidden(const char* name, bool hidden);

// Pointer types (GetPointerType): the PointerKind values.

// Pen information: the pointer record, the pen's flags and which of its values are valid.
enum : std::uint32_t { kPenFlagBarrel = 1, kPenFlagInverted = 2, kPenFlagEraser = 4 };
enum : std::uint32_t { kPenMaskPressure = 1, kPenMaskRotation = 2, kPenMaskTiltX = 4, kPenMaskTiltY = 8 };
struct PointerPenRecord
{
    PointerInfo pointer;
    std::uint32_t penFlags = 0;
    std::uint32_t penMask = 0;
    std::uint32_t pressure = 0; // 0-1024
    std::uint32_t rotation = 0; // degrees
    std::int32_t tiltX = 0;     // degrees, -90..90
    std::int32_t tiltY = 0;
};

// Touch information: the pointer record and the contact's pressure.
enum : std::uint32_t { kTouchMaskContactArea = 1, kTouchMaskOrientation = 2, kTouchMaskPressure = 4 };
struct PointerTouchRecord
{
    PointerInfo pointer;
    std::uint32_t touchFlags = 0;
    std::uint32_t touchMask = 0;
    Rect contact;
    std::uint32_t orientation = 0;
    std::uint32_t pressure = 0;
};

// A touch point of a touch message (GetTouchInputInfo): hundredths of a screen pixel.
enum : std::uint32_t { kTouchPointMove = 1, kTouchPointDown = 2, kTouchPointUp = 4 };
struct TouchPointRecord
{
    std::int32_t x = 0, y = 0;
    std::uint64_t source = 0;
    std::uint32_t id = 0;
    std::uint32_t flags = 0;
    std::uint32_t mask = 0;
    std::uint32_t time = 0;
};

// A gesture message's information (GetGestureInfo).
struct GestureInfoRecord
{
    std::uint32_t flags = 0;
    std::uint32_t id = 0; // 1 begin, 2 end, 3 zoom, 4 pan, 5 rotate, 6 two-finger tap, 7 press and tap
    WindowHandle target = kNoWindow;
    Point location; // screen pixels
    std::uint32_t instance = 0;
    std::uint32_t sequence = 0;
    std::uint64_t arguments = 0;
};

// The gesture configuration entries (SetGestureConfig).
struct GestureConfigRecord
{
    std::uint32_t id = 0;
    std::uint32_t want = 0;
    std::uint32_t block = 0;
};

// Layered-window attribute flags (SetLayeredWindowAttributes).
enum : std::uint32_t { kLayeredColorKey = 1, kLayeredAlpha = 2 };

// The function types the window system provides under these names.
using GetPointerTypeFunction = std::int32_t (*)(std::uint32_t pointerId, std::uint32_t* type);
using GetPointerInfoFunction = std::int32_t (*)(std::uint32_t pointerId, PointerInfo* info);
using GetPointerPenInfoFunction = std::int32_t (*)(std::uint32_t pointerId, PointerPenRecord* info);
using GetPointerTouchInfoFunction = std::int32_t (*)(std::uint32_t pointerId, PointerTouchRecord* info);
using SetLayeredWindowAttributesFunction = std::int32_t (*)(WindowHandle window, std::uint32_t colorKey,
                                                            std::uint8_t alpha, std::uint32_t flags);
// The types of the functions that have no source here (never found).
using GetTouchInputInfoFunction = std::int32_t (*)(std::uint64_t touch, std::uint32_t count,
                                                   TouchPointRecord* points, std::int32_t recordSize);
using CloseHandleFunction = std::int32_t (*)(std::uint64_t handle);
using RegisterTouchWindowFunction = std::int32_t (*)(WindowHandle window, std::uint32_t flags);
using UnregisterTouchWindowFunction = std::int32_t (*)(WindowHandle window);
using UpdateLayeredWindowFunction = std::int32_t (*)(WindowHandle window, const Rect* frame,
                                                     const ConstPixelBuffer* pixels, std::uint8_t alpha,
                                                     std::uint32_t flags);
using GetGestureInfoFunction = std::int32_t (*)(std::uint64_t gesture, GestureInfoRecord* info);
using SetGestureConfigFunction = std::int32_t (*)(WindowHandle window, std::uint32_t reserved,
                                                  std::uint32_t count, const GestureConfigRecord* configs,
                                                  std::uint32_t recordSize);
using EnableMouseInPointerFunction = std::int32_t (*)(std::int32_t enable);

} // namespace platform
