// The cursor table and the cursor stack.

#include "ui/events/GSCursors.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace platform;

namespace {

// Program cursors get a one-pixel colour cursor whose pixel is their id, so that the test can
// tell which one shows.
CursorHandle MakeCursor(std::int32_t id)
{
    if (id == 999)
        return nullptr; // a picture that cannot be made into a cursor
    return CreateColorCursor({std::uint32_t(id)}, 1, 1, Point{0, 0});
}

std::int32_t ShowingId()
{
    CursorHandle c = GetCursor();
    if (!c)
        return -1;
    if (c->rgba.empty())
        return -100 - std::int32_t(c->system);
    return std::int32_t(c->rgba[0]);
}

constexpr std::int32_t kArrow = -100 - std::int32_t(SystemCursor::Arrow);
constexpr std::int32_t kWait = -100 - std::int32_t(SystemCursor::Wait);

class CursorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SetUseSystemCursors(0);
        SetCursorHandleCreator(MakeCursor);
        SetDragRunningQuery(nullptr);
        ASSERT_EQ(InitCursors(), 0);
    }
    void TearDown() override
    {
        SetUseSystemCursors(0);
        SetDragRunningQuery(nullptr);
    }
};

bool g_drag = false;
bool DragRuns()
{
    return g_drag;
}

} // namespace

TEST_F(CursorTest, InitialTableFollowsTheSystemCursorSetting)
{
    ASSERT_EQ(GetCursorTableCount(), 23);
    EXPECT_EQ(ShowingId(), kArrow);
    struct Case
    {
        std::int32_t index, programId, systemId;
    };
    // System entries carry id 0; with "SystemCursor" some program pictures become system shapes.
    const Case cases[] = {{0, 0, 0},     {2, 0, 0},   {3, 335, 335}, {4, 201, 0},  {5, 601, 0},
                          {6, 202, 202}, {8, 203, 0}, {15, 502, 0},  {18, 500, 0}, {22, 604, 604}};
    for (const Case& c : cases)
        EXPECT_EQ(GetCursorEntry(c.index)->id, c.programId) << c.index;
    SetUseSystemCursors(1);
    ASSERT_EQ(InitCursors(), 0);
    ASSERT_EQ(GetCursorTableCount(), 23);
    for (const Case& c : cases)
        EXPECT_EQ(GetCursorEntry(c.index)->id, c.systemId) << c.index;
    EXPECT_EQ(GetCursorEntry(4)->cursor, GetSystemCursor(SystemCursor::SizeAll));
    // 201 stands as a system entry (id 0) now, so asking for it appends a new entry.
    EXPECT_EQ(FindOrAddCursor(201, 0), 23);
    EXPECT_EQ(GetCursorTableCount(), 24);
}

TEST_F(CursorTest, FindOrAddFindsExistingIdsAndAppendsNewOnesOnce)
{
    EXPECT_EQ(FindOrAddCursor(202, 0), 6);
    const std::int16_t added = FindOrAddCursor(7777, 0);
    EXPECT_EQ(added, 23);
    EXPECT_EQ(FindOrAddCursor(7777, 0), added);
    EXPECT_EQ(GetCursorTableCount(), 24);
    // The alternative id counts only while system cursors are on.
    EXPECT_EQ(FindOrAddCursor(202, 340), 6);
    SetUseSystemCursors(1);
    EXPECT_EQ(FindOrAddCursor(202, 340), 7);
}

TEST_F(CursorTest, PopShowsTheCursorSavedAtThePush)
{
    SetBaseCursor(6);
    EXPECT_EQ(ShowingId(), 202);
    PushCursor(kCursorWait);
    EXPECT_EQ(ShowingId(), kWait);
    // The window under the pointer changes its base cursor meanwhile: the pushed one stays.
    SetBaseCursor(7);
    EXPECT_EQ(ShowingId(), kWait);
    PopCursor();
    EXPECT_EQ(ShowingId(), 202); // what showed at the push, not the new base
    EXPECT_EQ(GetTopCursor(), 7);
    // Bit 15 stands for the arrow.
    PushCursor(std::int16_t(kCursorArrowBit | 5));
    EXPECT_EQ(ShowingId(), kArrow);
    EXPECT_EQ(GetTopCursor(), 0);
    SetTopCursor(std::int16_t(kCursorArrowBit | 3));
    EXPECT_EQ(GetTopCursor(), 0);
    SetTopCursor(3);
    EXPECT_EQ(ShowingId(), 335);
    PopCursor();
    EXPECT_EQ(GetCursorStackDepth(), 0);
}

TEST_F(CursorTest, BadIndexesAndCursorsWithoutPicturesChangeNothing)
{
    SetBaseCursor(6);
    // An index beyond the table shows nothing; a negative base (no bit-15 rule there) neither.
    PushCursor(500);
    EXPECT_EQ(ShowingId(), 202);
    PopCursor();
    SetBaseCursor(-5);
    EXPECT_EQ(ShowingId(), 202);
    SetBaseCursor(6);
    const std::int16_t broken = FindOrAddCursor(999, 0);
    PushCursor(broken);
    EXPECT_EQ(ShowingId(), 202);
    EXPECT_FALSE(GetCursorEntry(broken)->cursor);
    PopCursor();
    // -1 leaves the base level alone.
    SetBaseCursor(-1);
    EXPECT_EQ(GetTopCursor(), 6);
}

TEST_F(CursorTest, StackNeverOverOrUnderflows)
{
    SetBaseCursor(6);
    // Popping with nothing pushed keeps the base level.
    PopCursor();
    PopCursor();
    EXPECT_EQ(GetTopCursor(), 6);
    EXPECT_EQ(GetCursorStackDepth(), 0);
    // Fifteen levels fit; five more show their cursors without a level, their pops show the top
    // level again, and paired pops unwind them all back to the base.
    for (int i = 0; i < 20; ++i) {
        PushCursor(std::int16_t(3 + (i % 2)));
        EXPECT_EQ(ShowingId(), i % 2 ? 201 : 335) << i;
    }
    EXPECT_EQ(GetCursorStackDepth(), 20);
    for (int i = 19; i >= 0; --i) {
        PopCursor();
        if (i > 0) {
            EXPECT_EQ(ShowingId(), std::min(i - 1, 14) % 2 ? 201 : 335) << i;
        }
    }
    EXPECT_EQ(ShowingId(), 202);
    EXPECT_EQ(GetCursorStackDepth(), 0);
    EXPECT_EQ(GetTopCursor(), 6);
    // PopAllCursors restores the cursor of the first push.
    PushCursor(2);
    PushCursor(3);
    PushCursor(4);
    PopAllCursors();
    EXPECT_EQ(ShowingId(), 202);
    EXPECT_EQ(GetCursorStackDepth(), 0);
}

TEST_F(CursorTest, ScopedCursorPushesOnlyWithAnIndexAndNoDrag)
{
    SetBaseCursor(6);
    {
        ScopedCursor none(-1);
        EXPECT_EQ(GetCursorStackDepth(), 0);
        ScopedCursor busy(kCursorWait);
        EXPECT_EQ(ShowingId(), kWait);
        busy.Push(3); // holds one level already
        EXPECT_EQ(GetCursorStackDepth(), 1);
    }
    EXPECT_EQ(ShowingId(), 202);
    g_drag = true;
    SetDragRunningQuery(DragRuns);
    {
        ScopedCursor during(kCursorWait);
        EXPECT_EQ(GetCursorStackDepth(), 0);
    }
    EXPECT_EQ(GetTopCursor(), 6);
    g_drag = false;
}
