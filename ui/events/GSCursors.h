#pragma once
// The process-wide mouse cursor table and the cursor stack. A cursor index names an entry of the
// table: a system cursor, or one of the program's own cursor pictures by id, whose platform
// handle is made the first time it is shown. The stack's base level is the cursor of the window
// under the pointer; busy work, modal drags and tools push a level of their own and pop it, which
// shows again exactly the cursor that showed before the push.

#include "foundation/containers/GSDynaArray.h"
#include "platform/window/core/WindowSystem.h"

#include <cstdint>

// One table entry: the id of the program's cursor picture (0 for a system cursor) and the
// platform handle, null until the cursor is first made.
struct MOUSE_DEF
{
    std::int32_t id = 0;
    platform::CursorHandle cursor;
    bool operator==(const MOUSE_DEF& other) const { return id == other.id && cursor == other.cursor; }
};

// The fixed indexes of the initial table.
enum : std::int16_t {
    kCursorArrow = 0,
    kCursorIBeam = 1,
    kCursorWait = 2,
    kCursorMove = 4,
    kCursorCross = 5,
    kCursorOpenHand = 6,
    kCursorNotAllowed = 8,
    kCursorSizeWE = 15,
    kCursorSizeNS = 16,
    kCursorSizeNWSE = 17,
    kCursorSizeNESW = 18,
};
// An index with this bit stands for the arrow.
constexpr std::uint16_t kCursorArrowBit = 0x8000;
// Slots of the stack: the base level and at most 15 pushed levels of two slots each.
constexpr std::int32_t kCursorStackSlots = 32;

// Builds the initial table (the setting "SystemCursor" picks system shapes for some entries),
// empties the stack down to the arrow at its base and shows it. Answers 0.
std::int32_t InitCursors();
// The index of the cursor with this id (the alternative id when system cursors are on and it is
// above 0), appending an entry when the table has none.
std::int16_t FindOrAddCursor(std::int32_t id, std::int32_t alternativeId);
// Appends an entry; its index, or -1 when the table has no storage.
std::int32_t AddCursorEntry(const MOUSE_DEF& entry);
std::int32_t GetCursorTableCount();
const MOUSE_DEF* GetCursorEntry(std::int32_t index);

// Pushes a level showing the cursor (bit 15: the arrow). A push beyond the 15 levels the stack
// holds shows the cursor without taking a level, and its pop then only shows the top level again.
void PushCursor(std::int16_t index);
// Removes the top level and shows the cursor that showed when it was pushed; with nothing pushed
// it does nothing.
void PopCursor();
void PopAllCursors();
// The base level (the window under the pointer); -1 is ignored. Shows the top level.
void SetBaseCursor(std::int16_t index);
// The current level (the base when nothing is pushed); bit 15: the arrow.
void SetTopCursor(std::int16_t index);
std::int16_t GetTopCursor();
// Shows the cursor of the index held in a stack slot; a negative index or one beyond the table
// changes nothing.
void ShowStackCursor(std::int32_t slot);
// The number of levels pushed.
std::int32_t GetCursorStackDepth();

bool UsesSystemCursors();
void SetUseSystemCursors(std::int16_t value);

// Makes the platform handle of the program's cursor picture of an id (registered by the layer
// that holds the cursor pictures); null when it cannot.
using CursorHandleCreator = platform::CursorHandle (*)(std::int32_t id);
void SetCursorHandleCreator(CursorHandleCreator creator);
// Whether a drag and drop runs (registered by the layer that runs drags); ScopedCursor does not
// push while one does.
using DragRunningQuery = bool (*)();
void SetDragRunningQuery(DragRunningQuery query);

// A cursor pushed for the length of a block.
class ScopedCursor
{
public:
    explicit ScopedCursor(std::int16_t index = -1);
    ~ScopedCursor();
    ScopedCursor(const ScopedCursor&) = delete;
    ScopedCursor& operator=(const ScopedCursor&) = delete;
    void Push(std::int16_t index);

private:
    std::int16_t m_pushed = 0;
};
