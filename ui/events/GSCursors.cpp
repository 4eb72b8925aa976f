// The mouse cursor table and the cursor stack.

#include "ui/events/GSCursors.h"

#include "foundation/settings/GSDeclaredSettings.h"

using namespace platform;

namespace {

GSDynaArray<MOUSE_DEF>& Table()
{
    static GSDynaArray<MOUSE_DEF> table;
    return table;
}

// Slot 0 is the base level; each pushed level takes the slot of the platform cursor showing when
// it was pushed and, above it, the slot of its cursor index. Free slots hold -1.
struct CursorStack
{
    std::int64_t slots[kCursorStackSlots];
    CursorHandle saved[kCursorStackSlots]; // the platform cursors of the saving slots
    std::int32_t top = 0;
    std::int32_t overflow = 0; // pushes that found no room, still to be popped
    CursorStack()
    {
        for (std::int64_t& slot : slots)
            slot = -1;
        slots[0] = 0;
    }
};

CursorStack& Stack()
{
    static CursorStack stack;
    return stack;
}

CursorHandleCreator g_creator = nullptr;
DragRunningQuery g_dragRunning = nullptr;
std::int32_t g_creating = 0; // a handle is being made

std::int64_t PushedIndex(std::int16_t index)
{
    return (std::uint16_t(index) & kCursorArrowBit) ? 0 : std::int64_t(index);
}

bool IsDragRunning()
{
    return g_dragRunning && g_dragRunning();
}

void AddSystemEntry(SystemCursor shape)
{
    MOUSE_DEF entry;
    entry.cursor = GetSystemCursor(shape);
    (void)AddCursorEntry(entry); // the table grows by one entry; it only fails without memory
}

} // namespace

std::int32_t AddCursorEntry(const MOUSE_DEF& entry)
{
    GSDynaArray<MOUSE_DEF>& table = Table();
    if (table.InsertRepeated(table.Count(), entry, 1) != 0)
        return -1;
    return std::int32_t(table.Count() - 1);
}

std::int32_t GetCursorTableCount()
{
    return std::int32_t(Table().Count());
}

const MOUSE_DEF* GetCursorEntry(std::int32_t index)
{
    if (index < 0 || index >= GetCursorTableCount())
        return nullptr;
    return &Table()[index];
}

bool UsesSystemCursors()
{
    return gsSystemCursor.Get() != 0;
}

void SetUseSystemCursors(std::int16_t value)
{
    gsSystemCursor.Set(value); // stores only a change; the default removes the stored value
}

std::int16_t FindOrAddCursor(std::int32_t id, std::int32_t alternativeId)
{
    if (UsesSystemCursors() && alternativeId > 0)
        id = alternativeId;
    const GSDynaArray<MOUSE_DEF>& table = Table();
    for (std::int64_t i = table.Count() - 1; i >= 0; --i) {
        if (table[i].id == id)
            return std::int16_t(i);
    }
    MOUSE_DEF entry;
    entry.id = id;
    return std::int16_t(AddCursorEntry(entry));
}

std::int32_t InitCursors()
{
    Table().RemoveAll();
    AddSystemEntry(SystemCursor::Arrow);
    AddSystemEntry(SystemCursor::IBeam);
    AddSystemEntry(SystemCursor::Wait);
    (void)FindOrAddCursor(335, 0);
    const bool system = UsesSystemCursors();
    // Where "SystemCursor" chooses, a system shape takes the place of the program's picture.
    struct Choice
    {
        std::int32_t id;
        bool systemChoice;
        SystemCursor shape;
    };
    static constexpr Choice kRest[] = {
        {201, true, SystemCursor::SizeAll},
        {601, true, SystemCursor::Cross},
        {202, false, {}},
        {340, false, {}},
        {203, true, SystemCursor::No},
        {600, false, {}},
        {370, false, {}},
        {372, false, {}},
        {331, false, {}},
        {327, false, {}},
        {325, false, {}},
        {502, true, SystemCursor::SizeWE},
        {503, true, SystemCursor::SizeNS},
        {501, true, SystemCursor::SizeNWSE},
        {500, true, SystemCursor::SizeNESW},
        {375, false, {}},
        {602, false, {}},
        {603, false, {}},
        {604, false, {}},
    };
    for (const Choice& choice : kRest) {
        if (system && choice.systemChoice) {
            AddSystemEntry(choice.shape);
        } else {
            // Appended even when an equal id stands earlier: the fixed indexes must hold.
            MOUSE_DEF entry;
            entry.id = choice.id;
            (void)AddCursorEntry(entry); // see AddSystemEntry
        }
    }
    CursorStack& stack = Stack();
    stack = CursorStack();
    ShowStackCursor(stack.top);
    return 0;
}

void SetCursorHandleCreator(CursorHandleCreator creator)
{
    g_creator = creator;
}

void SetDragRunningQuery(DragRunningQuery query)
{
    g_dragRunning = query;
}

void ShowStackCursor(std::int32_t slot)
{
    if (slot < 0 || slot >= kCursorStackSlots)
        return;
    const std::int64_t i = Stack().slots[slot];
    if (i < 0 || i >= Table().Count())
        return;
    MOUSE_DEF& entry = Table().ElementAt(i);
    if (!entry.cursor && g_creating == 0 && g_creator) {
        ++g_creating; // a cursor request during the creation starts no second one
        CursorHandle made = g_creator(entry.id);
        --g_creating;
        Table().ElementAt(i).cursor = std::move(made);
    }
    const MOUSE_DEF& shown = Table()[i];
    if (shown.cursor)
        (void)SetCursor(shown.cursor); // the previous cursor is kept by the level that pushed
}

void PushCursor(std::int16_t index)
{
    CursorStack& stack = Stack();
    if (stack.top + 2 >= kCursorStackSlots) {
        // No room for another level: the cursor shows, and the matching pop only restores the top.
        ++stack.overflow;
        const std::int64_t keep = stack.slots[stack.top];
        stack.slots[stack.top] = PushedIndex(index);
        ShowStackCursor(stack.top);
        stack.slots[stack.top] = keep;
        return;
    }
    ++stack.top;
    stack.saved[stack.top] = GetCursor();
    stack.slots[stack.top] = 1; // marks the saving slot as taken
    ++stack.top;
    stack.slots[stack.top] = PushedIndex(index);
    ShowStackCursor(stack.top);
}

void PopCursor()
{
    CursorStack& stack = Stack();
    if (stack.overflow > 0) {
        --stack.overflow;
        ShowStackCursor(stack.top);
        return;
    }
    if (stack.top < 2)
        return; // nothing pushed: the base level stays
    stack.slots[stack.top] = -1;
    --stack.top;
    if (stack.saved[stack.top])
        (void)SetCursor(stack.saved[stack.top]);
    stack.saved[stack.top].reset();
    stack.slots[stack.top] = -1;
    --stack.top;
}

void PopAllCursors()
{
    Stack().overflow = 0;
    while (Stack().top > 0)
        PopCursor();
}

void SetBaseCursor(std::int16_t index)
{
    CursorStack& stack = Stack();
    if (index != -1)
        stack.slots[0] = index;
    ShowStackCursor(stack.top);
}

void SetTopCursor(std::int16_t index)
{
    CursorStack& stack = Stack();
    stack.slots[stack.top] = PushedIndex(index);
    ShowStackCursor(stack.top);
}

std::int16_t GetTopCursor()
{
    return std::int16_t(Stack().slots[Stack().top] & 0xFFFF);
}

std::int32_t GetCursorStackDepth()
{
    return Stack().top / 2 + Stack().overflow;
}

ScopedCursor::ScopedCursor(std::int16_t index)
{
    if (index != -1)
        Push(index);
}

void ScopedCursor::Push(std::int16_t index)
{
    if (m_pushed == 0 && !IsDragRunning()) {
        PushCursor(index);
        m_pushed = 1;
    }
}

ScopedCursor::~ScopedCursor()
{
    if (m_pushed == 1)
        PopCursor();
}
