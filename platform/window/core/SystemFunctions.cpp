// The window system's optional functions by name.

#include "platform/window/core/SystemFunctions.h"

#include <dlfcn.h>

#include <cmath>
#include <cstring>
#include <mutex>
#include <set>
#include <string>

namespace platform {

namespace {

// Finds functions by module and name. For "USER32" the answer comes from a table of local adapters
// that wrap GetPointerInfo and SetWindowOpacity and report success as 1 and failure as 0; other
// modules are asked through dlopen and dlsym. A set of hidden names, guarded by a mutex, is
// checked before the table and has no effect on other modules. Addresses come back untyped, so the
// caller must cast them to the matching function type.
std::int32_t PointerTypeOf(std::uint32_t pointerId, std::uint32_t* type)
{
    PointerInfo info;
    if (!type || !GetPointerInfo(pointerId, info))
        return 0;
    *type = std::uint32_t(info.kind);
    return 1;
}

std::int32_t PointerInfoOf(std::uint32_t pointerId, PointerInfo* out)
{
    PointerInfo info;
    if (!out || !GetPointerInfo(pointerId, info))
        return 0;
    *out = info;
    return 1;
}

std::int32_t PointerPenInfoOf(std::uint32_t pointerId, PointerPenRecord* out)
{
    PointerInfo info;
    // Fails for a pointer that is not a pen, and then leaves the caller's record untouched.
    if (!out || !GetPointerInfo(pointerId, info) || info.kind != PointerKind::Pen)
        return 0;
    PointerPenRecord record;
    record.pointer = info;
    if (info.buttons & 2)
        record.penFlags |= kPenFlagBarrel;
    if (info.inverted)
        record.penFlags |= kPenFlagInverted;
    if (info.eraser)
        record.penFlags |= kPenFlagEraser;
    // The mask tells the caller which values were measured; a pressure of 0 without its bit means
    // unknown.
    if (info.pressureValid) {
        record.penMask |= kPenMaskPressure;
        record.pressure = info.pressure;
    }
    if (info.tiltValid) {
        record.penMask |= kPenMaskTiltX | kPenMaskTiltY;
        // Rounds to the nearest degree, halves away from zero: 12.5 becomes 13 and -12.5 becomes
        // -13.
        record.tiltX = std::int32_t(std::lround(info.tiltX));
        record.tiltY = std::int32_t(std::lround(info.tiltY));
    }
    *out = record;
    return 1;
}

std::int32_t PointerTouchInfoOf(std::uint32_t pointerId, PointerTouchRecord* out)
{
    PointerInfo info;
    if (!out || !GetPointerInfo(pointerId, info) || info.kind != PointerKind::Touch)
        return 0;
    PointerTouchRecord record;
    record.pointer = info;
    // The contact is one pixel at the pointer's position, and the contact-area bit stays unset to
    // show that it was not measured.
    record.contact = Rect::FromSize(info.screen.x, info.screen.y, 1, 1);
    if (info.pressureValid) {
        record.touchMask |= kTouchMaskPressure;
        record.pressure = info.pressure;
    }
    *out = record;
    return 1;
}

std::int32_t LayeredAttributesOf(WindowHandle window, std::uint32_t colorKey, std::uint8_t alpha,
                                 std::uint32_t flags)
{
    (void)colorKey; // colour keys are not composed here; the window stays opaque where it draws
    if (!IsWindow(window))
        return 0;
    // Without the alpha flag the call succeeds and the opacity stays as it was.
    if (!(flags & kLayeredAlpha))
        return 1;
    return SetWindowOpacity(window, float(alpha) / 255.0f) ? 1 : 0;
}

struct Entry
{
    const char* name;
    void* address;
};

const Entry kWindowSystemFunctions[] = {
    {"GetPointerType", reinterpret_cast<void*>(&PointerTypeOf)},
    {"GetPointerInfo", reinterpret_cast<void*>(&PointerInfoOf)},
    {"GetPointerPenInfo", reinterpret_cast<void*>(&PointerPenInfoOf)},
    {"GetPointerTouchInfo", reinterpret_cast<void*>(&PointerTouchInfoOf)},
    {"SetLayeredWindowAttributes", reinterpret_cast<void*>(&LayeredAttributesOf)},
};

// A function-local static is built on first use, so a look-up during the start of other statics
// finds it ready.
std::mutex& HiddenMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::set<std::string>& Hidden()
{
    static std::set<std::string> names;
    return names;
}

} // namespace

void* FindSystemFunction(const char* module, const char* name)
{
    if (!module || !name)
        return nullptr;
    if (std::strcmp(module, "USER32") == 0) {
        {
            std::lock_guard<std::mutex> lock(HiddenMutex());
            if (Hidden().count(name))
                return nullptr;
        }
        for (const Entry& entry : kWindowSystemFunctions)
            if (std::strcmp(entry.name, name) == 0)
                return entry.address;
        return nullptr;
    }
    // Only a library that is loaded already: the look-up never loads one.
    void* handle = dlopen(module, RTLD_LAZY | RTLD_NOLOAD);
    if (!handle)
        return nullptr;
    void* address = dlsym(handle, name);
    // Gives back the reference that the successful dlopen added; the address stays usable as long
    // as something else keeps the library loaded.
    dlclose(handle);
    return address;
}

void SetSystemFunctionHidden(const char* name, bool hidden)
{
    std::lock_guard<std::mutex> lock(HiddenMutex());
    if (hidden)
        Hidden().insert(name);
    else
        Hidden().erase(name);
}

} // namespace platform
