/*
 * Checks GSDynaArray, a handle to a reference-counted block of elements that copies share until
 * one of them writes. Small builders make the input arrays, and Contents and Texts copy an array
 * out so that one comparison covers all its elements. Operations that can run out of room answer 0
 * for success, while a bad index throws before anything changes. The archive tests write an array
 * to a memory stream, rewind it and read it into a second array.
 */
#include "foundation/containers/GSDynaArray.h"
#include "foundation/containers/GSDynaArrayArchive.h"
#include "foundation/containers/GSFixArray.h"
#include "foundation/file/GSFile.h"
#include "foundation/object/GSNotificationCenter.h"
#include "foundation/services/GSMessageLog.h"
#include "foundation/string/GSString.h"
#include "platform/memory/LargeBlock.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <string>
#include <thread>
#include <vector>

namespace {

using IntArray = GSDynaArray<std::int64_t>;
using StringArray = GSDynaArray<GSString>;

// Copies the elements out, so that the comparisons do not depend on IsEqual, which is under test
// itself.
template <class T> std::vector<T> Contents(const GSDynaArray<T>& array)
{
    return std::vector<T>(array.begin(), array.end());
}

std::vector<std::string> Texts(const StringArray& array)
{
    std::vector<std::string> texts;
    // CString can answer null, and building a std::string from null is undefined, so null becomes
    // an empty text.
    for (const GSString& s : array)
        texts.emplace_back(s.CString() ? s.CString() : "");
    return texts;
}

// Texts longer than the inline area, so that every copy shares or owns a heap block.
GSString LongText(char c)
{
    std::string text(60, c);
    return GSString(text.c_str(), static_cast<std::int64_t>(text.size()), -1);
}

// The growth step is -100, so the array doubles when it is full. The appends use EXPECT because
// ASSERT can only be used in functions that return void.
IntArray Numbers(std::initializer_list<std::int64_t> values, std::int64_t capacity = 0)
{
    IntArray array(capacity, -100);
    for (std::int64_t v : values)
        EXPECT_EQ(array.Append(v), 0);
    return array;
}

// Counts the messages posted to the message log while it observes.
class MessageCounter : public GSNotificationDelegate
{
public:
    // Observes from construction to destruction. The destructor has to deregister, or the
    // notification center would go on calling a dead object.
    MessageCounter() { Observe(GetDefaultNotificationCenter(), GetMessageNotificationName(), nullptr); }
    ~MessageCounter() override { StopObservingAll(GetDefaultNotificationCenter()); }
    // Counts every message of that name whatever its content, so a test's exact counts hold only
    // if nothing else posts one meanwhile.
    void HandleNotification(const GSString&, void*, void*) override { ++count; }
    int count = 0;
};

} // namespace

TEST(ContainersDynaArray, GrowCountFollowsTheGrowthStep)
{
    // A negative step is a percentage of the count: -50 turns 40 into 60. Where that percentage
    // comes to nothing, 8 is added instead: 0 gives 8, and 1 at -50 gives 9. A positive step is
    // added as it is, a step of 0 does not grow, and a sum past INT64_MAX stops there.
    struct Case
    {
        std::int64_t step, n, expected;
    } cases[] = {
        {-100, 0, 8},
        {-100, 5, 10},
        {-100, 16, 32},
        {-50, 1, 9},
        {-50, 40, 60},
        {16, 3, 19},
        {0, 7, 7},
        {-100, 1, 2},
        {-100, INT64_MAX - 1, INT64_MAX},
        {16, INT64_MAX, INT64_MAX},
    };
    for (const Case& c : cases) {
        IntArray array(0, c.step);
        EXPECT_EQ(array.GrowCount(c.n), c.expected) << "step " << c.step << " n " << c.n;
    }
}

TEST(ContainersDynaArray, FirstAppendMakesABlockAndGrowthDoubles)
{
    IntArray array;
    EXPECT_EQ(array.GetBlock(), nullptr);
    EXPECT_EQ(array.Count(), 0);
    std::vector<std::int64_t> capacities;
    for (std::int64_t i = 0; i < 20; ++i) {
        ASSERT_EQ(array.Append(i), 0);
        capacities.push_back(array.Capacity());
    }
    // The first append makes room for 8. The 9th and 17th appends find the block full and double
    // it to 16 and 32.
    EXPECT_EQ(capacities[0], 8);
    EXPECT_EQ(capacities[8], 16);
    EXPECT_EQ(capacities[16], 32);
    for (std::int64_t i = 0; i < 20; ++i)
        EXPECT_EQ(array[i], i);

    IntArray stepped(16, 16);
    for (std::int64_t i = 0; i < 17; ++i)
        ASSERT_EQ(stepped.Append(i), 0);
    EXPECT_EQ(stepped.Capacity(), 32); // the count 16 grown by 16
}

TEST(ContainersDynaArray, BadIndicesThrowAndChangeNothing)
{
    // The count of 3 is itself a valid position for inserting and removing, but not for reading.
    // Hence reading fails from 3 on and inserting or removing from 4 on.
    IntArray array = Numbers({1, 2, 3});
    const IntArray& view = array;
    EXPECT_THROW(view[3], gs::bad_index);
    EXPECT_THROW(view[-1], gs::bad_index);
    EXPECT_THROW(array.ElementAt(3), gs::bad_index);
    EXPECT_THROW((void)array.InsertRepeated(4, 9, 1), gs::bad_index);
    EXPECT_THROW((void)array.InsertRepeated(-1, 9, 1), gs::bad_index);
    // The index is checked even when there is nothing to insert, and before the null pointer could
    // matter.
    EXPECT_THROW((void)array.InsertElements(5, nullptr, 0), gs::bad_index);
    EXPECT_THROW(array.RemoveRange(4, 0), gs::bad_index);
    EXPECT_THROW(array.RemoveRange(-1, 1), gs::bad_index);
    EXPECT_EQ(Contents(array), (std::vector<std::int64_t>{1, 2, 3}));

    IntArray empty;
    EXPECT_THROW(empty.LastElement(), gs::bad_index);

    try {
        view[7];
        FAIL();
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "Bad Index");
    }

    // A shared block stays shared when the bad index is found.
    IntArray shared(array);
    EXPECT_THROW((void)shared.InsertRepeated(9, 1, 1), gs::bad_index);
    EXPECT_EQ(array.GetBlock()->RetainCount(), 2);
}

TEST(ContainersDynaArray, InsertRepeatedAndRemoveRange)
{
    IntArray array = Numbers({1, 2, 3});
    ASSERT_EQ(array.InsertRepeated(3, 7, 2), 0); // at the count: appends
    ASSERT_EQ(array.InsertRepeated(1, 0, 1), 0);
    EXPECT_EQ(Contents(array), (std::vector<std::int64_t>{1, 0, 2, 3, 7, 7}));

    array.RemoveRange(1, 2);
    EXPECT_EQ(Contents(array), (std::vector<std::int64_t>{1, 3, 7, 7}));
    // 1 + 5 is past the 4 elements. The range is not cut to fit: the call leaves the array alone,
    // and a negative length does the same.
    array.RemoveRange(1, 5); // runs past the count: nothing
    array.RemoveRange(2, -3);
    EXPECT_EQ(Contents(array), (std::vector<std::int64_t>{1, 3, 7, 7}));
    // Index 4 equals the count, which is allowed, so nothing throws and nothing is removed.
    array.RemoveRange(4, 0);
    array.RemoveRange(2, 2);
    EXPECT_EQ(Contents(array), (std::vector<std::int64_t>{1, 3}));
    EXPECT_EQ(array.LastElement(), 3);
    array.LastElement() = 4;
    EXPECT_EQ(array[1], 4);
}

// Elements passed by reference that live in the array's own storage, which the insertion moves.
TEST(ContainersDynaArray, InsertingOwnElementsIsSafe)
{
    // Full block: the storage moves during the append.
    IntArray full(4, -100);
    for (std::int64_t v : {10, 20, 30, 40})
        ASSERT_EQ(full.Append(v), 0);
    ASSERT_EQ(full.Count(), full.Capacity());
    // The argument refers into the block that this append replaces, so the value 20 has to be
    // taken before the old block goes away.
    ASSERT_EQ(full.Append(full[1]), 0);
    EXPECT_EQ(Contents(full), (std::vector<std::int64_t>{10, 20, 30, 40, 20}));

    // Room to spare: the element moves up by the gap before it is copied.
    IntArray roomy = Numbers({1, 2, 3}, 16);
    // The elements move up by two, after which slot 2 holds the former first element, 1. Reading
    // the reference only then would insert 1 instead of 3.
    ASSERT_EQ(roomy.InsertRepeated(0, roomy[2], 2), 0);
    EXPECT_EQ(Contents(roomy), (std::vector<std::int64_t>{3, 3, 1, 2, 3}));
    // The source is slots 2 to 4. Opening a gap of three at slot 1 moves it to slots 5 to 7, so
    // the insertion has to follow it there.
    ASSERT_EQ(roomy.InsertElements(1, roomy.Elements() + 2, 3), 0); // 1, 2, 3 inserted behind the first 3
    EXPECT_EQ(Contents(roomy), (std::vector<std::int64_t>{3, 1, 2, 3, 3, 1, 2, 3}));

    StringArray strings(2, -100);
    ASSERT_EQ(strings.Append(LongText('a')), 0);
    ASSERT_EQ(strings.Append(LongText('b')), 0);
    ASSERT_EQ(strings.Append(strings[0]), 0); // full: moves
    // The strings are now a, b, a, so the last one goes in front and gives a, a, b, a. With
    // elements that own heap blocks, a wrong move would also show as a text freed too early.
    ASSERT_EQ(strings.InsertRepeated(0, strings[2], 1), 0);
    EXPECT_EQ(Texts(strings), (std::vector<std::string>{std::string(60, 'a'), std::string(60, 'a'),
                                                        std::string(60, 'b'), std::string(60, 'a')}));

    // The number of elements to append has to be fixed at 4 before the count starts to grow. The
    // second half repeats the first, so slot 5 holds a and slot 6 holds b.
    ASSERT_EQ(strings.AppendArray(strings), 0); // itself
    EXPECT_EQ(strings.Count(), 8);
    EXPECT_EQ(Texts(strings)[5], std::string(60, 'a'));
    EXPECT_EQ(Texts(strings)[6], std::string(60, 'b'));
}

TEST(ContainersDynaArray, CopiesShareUntilOneChanges)
{
    StringArray a(4, -100);
    ASSERT_EQ(a.Append(LongText('x')), 0);
    ASSERT_EQ(a.Append(LongText('y')), 0);
    StringArray b(a);
    EXPECT_EQ(a.GetBlock(), b.GetBlock());
    EXPECT_EQ(a.GetBlock()->RetainCount(), 2);

    // Write access through ElementAt gives b a block of its own before the reference is handed
    // out, so a keeps its x.
    b.ElementAt(0) = LongText('z');
    EXPECT_NE(a.GetBlock(), b.GetBlock());
    EXPECT_EQ(a.GetBlock()->RetainCount(), 1);
    EXPECT_EQ(b.GetBlock()->RetainCount(), 1);
    EXPECT_EQ(Texts(a)[0], std::string(60, 'x'));
    EXPECT_EQ(Texts(b)[0], std::string(60, 'z'));

    // Each writing operation unshares first.
    StringArray c(a);
    ASSERT_EQ(c.Append(LongText('w')), 0);
    EXPECT_EQ(a.Count(), 2);
    StringArray d(a);
    d.RemoveRange(0, 1);
    EXPECT_EQ(a.Count(), 2);
    StringArray e(a);
    e.RemoveAll();
    EXPECT_EQ(e.Count(), 0);
    // Clearing a shared array leaves the other handle's elements alone and still keeps the
    // capacity.
    EXPECT_EQ(e.Capacity(), a.Capacity());
    EXPECT_EQ(a.Count(), 2);
    StringArray f(a);
    f.GetWritableElements()[1] = LongText('v');
    EXPECT_EQ(Texts(a)[1], std::string(60, 'y'));
    StringArray g(a);
    // The negated comparison sorts in descending order, so y comes first in g while a stays as it
    // was.
    g.Sort([](const GSString& l, const GSString& r) { return -l.Compare(r); });
    EXPECT_EQ(Texts(a)[0], std::string(60, 'x'));
    EXPECT_EQ(Texts(g)[0], std::string(60, 'y'));

    // Reading never copies; assignment shares and keeps the growth step.
    StringArray h(0, 16);
    h = a;
    EXPECT_EQ(h.GetBlock(), a.GetBlock());
    EXPECT_EQ(h.GrowthStep(), 16);
    EXPECT_EQ(h[1].Length(), 60);
    EXPECT_EQ(h.GetBlock(), a.GetBlock());
    const StringArray& same = h;
    // Assigning the array to itself must neither free the block nor add a reference. The two that
    // are counted belong to a and h.
    h = same;
    EXPECT_EQ(a.GetBlock()->RetainCount(), 2);
}

TEST(ContainersDynaArray, HandlesOnOtherThreadsShareOneBlock)
{
    StringArray source(4, -100);
    for (char c : {'a', 'b', 'c'})
        ASSERT_EQ(source.Append(LongText(c)), 0);
    std::vector<std::thread> workers;
    // Sized before the threads start, so no reallocation can happen under them. Each worker writes
    // only its own slot, which needs no lock.
    std::vector<std::string> firsts(4);
    for (int w = 0; w < 4; ++w) {
        // The worker number is captured by value because the loop variable changes while the
        // threads run; source and firsts outlive them, as they are joined below.
        workers.emplace_back([&source, &firsts, w] {
            for (int round = 0; round < 200; ++round) {
                // Each round takes and drops a reference to the block that all workers read. A
                // count that was not updated atomically could drift over these 800 rounds, which
                // the final check for 1 would show.
                StringArray mine(source);
                mine.ElementAt(0) = LongText(static_cast<char>('k' + w));
                EXPECT_EQ(mine.Append(mine[1]), 0);
                firsts[w] = Texts(mine)[0];
            }
        });
    }
    for (std::thread& t : workers)
        t.join();
    for (int w = 0; w < 4; ++w)
        EXPECT_EQ(firsts[w], std::string(60, static_cast<char>('k' + w)));
    EXPECT_EQ(Texts(source)[0], std::string(60, 'a'));
    EXPECT_EQ(source.GetBlock()->RetainCount(), 1);
}

TEST(ContainersDynaArray, EnsureCapacityAndMinimumCapacity)
{
    IntArray array;
    EXPECT_EQ(array.SetMinimumCapacity(5), 0);
    EXPECT_EQ(array.Capacity(), 5);
    // A smaller minimum does not shrink an unshared block.
    EXPECT_EQ(array.SetMinimumCapacity(3), 0);
    EXPECT_EQ(array.Capacity(), 5);
    ASSERT_EQ(array.Append(1), 0);
    IntArray copy(array);
    // The copy is made to the size asked for, not to the old one: the single element fits into 2,
    // so the capacity falls from 5 to 2.
    EXPECT_EQ(array.SetMinimumCapacity(2), 0); // shared: gets a copy of that capacity
    EXPECT_NE(array.GetBlock(), copy.GetBlock());
    EXPECT_EQ(array.Capacity(), 2);
    EXPECT_EQ(array[0], 1);

    // A capacity below the count keeps every element.
    IntArray three = Numbers({1, 2, 3});
    IntArray sharing(three);
    // The array is shared and must be copied, but 1 is less than its 3 elements, so the copy gets
    // room for 3.
    EXPECT_EQ(three.SetMinimumCapacity(1), 0);
    EXPECT_EQ(Contents(three), (std::vector<std::int64_t>{1, 2, 3}));
    EXPECT_EQ(three.Capacity(), 3);

    // Capacity 0 drops the block.
    EXPECT_EQ(array.EnsureCapacity(0, 0, false), 1);
    EXPECT_EQ(array.GetBlock(), nullptr);
    EXPECT_EQ(array.Count(), 0);
}

TEST(ContainersDynaArray, SizesThatOverflowAreRefused)
{
    // A block too large to be addressed has no room; the array keeps working.
    IntArray huge(INT64_MAX / 2, -100);
    // The failed constructor still leaves a block, one with capacity 0. The first append then
    // grows it like any full block.
    ASSERT_NE(huge.GetBlock(), nullptr);
    EXPECT_EQ(huge.Capacity(), 0);
    EXPECT_EQ(huge.Append(5), 0);
    EXPECT_EQ(Contents(huge), (std::vector<std::int64_t>{5}));

    IntArray array = Numbers({1, 2});
    std::int64_t value = 9;
    // 2 elements plus INT64_MAX - 1 do not fit into 64 bits, so the sum has to be checked before
    // it is used as a size.
    EXPECT_EQ(array.InsertRepeated(1, value, INT64_MAX - 1), 1);
    // The pointer refers to a single value, so the call has to refuse the number before it reads
    // any elements.
    EXPECT_EQ(array.InsertElements(0, &value, INT64_MAX), 1);
    EXPECT_EQ(array.SetMinimumCapacity(INT64_MAX), 1);
    // A failed copy leaves the array without a block.
    EXPECT_EQ(array.GetBlock(), nullptr);

    IntArray small = Numbers({1});
    // As above, the failure costs the array its elements: the 1 it held is gone and the count is
    // 0.
    EXPECT_EQ(small.EnsureCapacity(INT64_MAX, -1, false), 1);
    EXPECT_EQ(small.Count(), 0);
}

TEST(ContainersDynaArray, FailedAllocationsPostTheOutOfMemoryMessage)
{
    // Created before the first array, because the constructor of huge is already expected to post
    // a message.
    MessageCounter messages;
    IntArray huge(INT64_MAX / 4, -100);
    EXPECT_EQ(messages.count, 1);
    std::int64_t value = 1;
    EXPECT_EQ(huge.InsertRepeated(0, value, INT64_MAX), 1);
    EXPECT_EQ(messages.count, 2);
    // The fixed array reports through the same message, so its failed Reserve brings the count to
    // 3.
    GSFixArray<std::int64_t, 4> fixed;
    EXPECT_EQ(fixed.Reserve(INT64_MAX / 2), 1);
    EXPECT_EQ(messages.count, 3);
    // Growth that fits posts nothing.
    ASSERT_EQ(huge.Append(value), 0);
    ASSERT_EQ(fixed.Append(value), 0);
    EXPECT_EQ(messages.count, 3);
}

TEST(ContainersDynaArray, BlocksResizeForWriting)
{
    using Block = GSArrayData<std::int64_t>;
    Block* block = Block::Create(4);
    ASSERT_NE(block, nullptr);
    // Takes the test's own reference, which the last Release gives back. The blocks that
    // ResizeForWrite returns get no reference here and are deleted directly.
    block->Retain();
    block->Elements()[0] = 7;
    // The count tells a copy how many elements to bring over; the remaining three slots hold
    // nothing of interest.
    block->SetCount(1);

    // An unshared block with room is written in place; one without room is copied.
    EXPECT_EQ(block->ResizeForWrite(4, -1), block);
    // Needs room for 5 where there are 4, so a new block is made with the capacity of 10 that was
    // passed. The old block stays valid and still belongs to the test.
    Block* grown = block->ResizeForWrite(5, 10);
    ASSERT_NE(grown, nullptr);
    EXPECT_EQ(grown->Capacity(), 10);
    EXPECT_EQ(grown->Count(), 1);
    EXPECT_EQ(grown->Elements()[0], 7);
    delete grown;

    // A shared block is always copied: to the capacity asked for, else to its count.
    block->Retain();
    Block* copy = block->ResizeForWrite(1, -1);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, block);
    EXPECT_EQ(copy->Capacity(), 1);
    delete copy;
    block->Release();

    // A copy that cannot be made answers null and posts the message once.
    MessageCounter messages;
    // The block is unshared again, but this size forces a copy that cannot be allocated. The
    // original survives the failure and still has to be released below.
    EXPECT_EQ(block->ResizeForWrite(INT64_MAX / 4, -1), nullptr);
    EXPECT_EQ(messages.count, 1);
    block->Release();
}

TEST(ContainersDynaArray, AppendedSlotsAreFilledInPlace)
{
    // Into an empty array: a block of exactly the slots asked for (8 or more).
    IntArray empty;
    std::int64_t* slots = empty.AppendSlots(10);
    ASSERT_NE(slots, nullptr);
    EXPECT_EQ(empty.Count(), 10);
    // The capacity is exactly 10, not the 8 of a first append or a doubled 16.
    EXPECT_EQ(empty.Capacity(), 10);
    for (int i = 0; i < 10; ++i)
        slots[i] = i;
    EXPECT_EQ(empty[9], 9);

    // Behind the elements of a shared block: the copy gets the slots, the other handle keeps its
    // block and elements.
    IntArray array = Numbers({1, 2, 3});
    IntArray other = array;
    slots = array.AppendSlots(2);
    // The pointer leads into the new block that array got when it was unshared. It stays usable
    // only until the array moves its block again.
    ASSERT_NE(slots, nullptr);
    slots[0] = 4;
    slots[1] = 5;
    EXPECT_EQ(Contents(array), (std::vector<std::int64_t>{1, 2, 3, 4, 5}));
    EXPECT_EQ(Contents(other), (std::vector<std::int64_t>{1, 2, 3}));
    EXPECT_NE(array.GetBlock(), other.GetBlock());

    // Nothing for no slots, a negative number or a size that cannot be expressed.
    const IntArray::Block* block = array.GetBlock();
    // The last case is refused with 5 elements already present. The unchanged count and block show
    // that a refusal neither reallocates nor unshares anything.
    for (std::int64_t k : {std::int64_t{0}, std::int64_t{-3}, GSMaxElementCount<std::int64_t>()}) {
        EXPECT_EQ(array.AppendSlots(k), nullptr) << k;
        EXPECT_EQ(array.Count(), 5) << k;
        EXPECT_EQ(array.GetBlock(), block) << k;
    }

    // Strings: the slots are constructed and can be assigned.
    StringArray strings;
    GSString* texts = strings.AppendSlots(2);
    ASSERT_NE(texts, nullptr);
    // Assigning to a GSString needs a live object in the slot; on raw memory it would be
    // undefined.
    texts[0] = LongText('a');
    texts[1] = LongText('b');
    EXPECT_EQ(Texts(strings), (std::vector<std::string>{std::string(60, 'a'), std::string(60, 'b')}));
}

TEST(ContainersDynaArray, LargeBlocksOfPlainElements)
{
    // Plain element types from the large-block size on; never elements with storage of their own.
    constexpr std::int64_t kLarge = static_cast<std::int64_t>(platform::kLargeBlockBytes);
    EXPECT_FALSE(IsLargeElementBlock<unsigned char>(kLarge - 1));
    EXPECT_TRUE(IsLargeElementBlock<unsigned char>(kLarge));
    // The limit is in bytes, so with four-byte elements it is reached at a quarter of the count.
    EXPECT_FALSE(IsLargeElementBlock<std::int32_t>(kLarge / 4 - 1));
    EXPECT_TRUE(IsLargeElementBlock<std::int32_t>(kLarge / 4));
    EXPECT_FALSE(IsLargeElementBlock<GSString>(kLarge));

    // An array that grows from a heap block into a large one keeps its bytes; a copy that is
    // changed gets a large block of its own and leaves the other's bytes alone.
    GSDynaArray<unsigned char> bytes(0, -100);
    // These 1000 sevens sit in front of the new slots and show whether the old bytes survive the
    // move to the large block. Slot 0 is therefore index 1000 of the array.
    ASSERT_EQ(bytes.InsertRepeated(0, 7, 1000), 0);
    unsigned char* slots = bytes.AppendSlots(kLarge);
    ASSERT_NE(slots, nullptr);
    ASSERT_TRUE(IsLargeElementBlock<unsigned char>(bytes.Capacity()));
    // Marks one byte in every 4096 with its step number: offset 3 * 4096 holds 3. The cast keeps
    // only the low 8 bits, so the marks repeat after 256 steps.
    for (std::int64_t i = 0; i < kLarge; i += 4096)
        slots[i] = static_cast<unsigned char>(i >> 12);
    slots[kLarge - 1] = 0xEE;
    GSDynaArray<unsigned char> copy = bytes;
    // Changes slot 0, which the loop set to 0, in the copy only. The later marks must then be
    // found in both arrays.
    copy.ElementAt(1000) = 0x55;
    EXPECT_EQ(bytes[999], 7);
    EXPECT_EQ(bytes[1000], 0);
    EXPECT_EQ(bytes[1000 + 4096 * 3], 3);
    EXPECT_EQ(bytes[1000 + kLarge - 1], 0xEE);
    EXPECT_EQ(copy[1000], 0x55);
    EXPECT_EQ(copy[1000 + 4096 * 3], 3);
    EXPECT_EQ(copy[1000 + kLarge - 1], 0xEE);
}

TEST(ContainersDynaArray, IsEqualComparesBlocksCountsAndElements)
{
    IntArray none;
    IntArray emptyBlock(8, -100);
    // No block and a block with no elements both count as empty, in either order of comparison.
    EXPECT_TRUE(none.IsEqual(emptyBlock));
    EXPECT_TRUE(emptyBlock.IsEqual(none));
    EXPECT_TRUE(none.IsEqual(IntArray()));

    IntArray a = Numbers({1, 2, 3});
    IntArray b = Numbers({1, 2, 3});
    IntArray c = Numbers({1, 2, 4});
    IntArray d = Numbers({1, 2});
    EXPECT_TRUE(a.IsEqual(b));
    EXPECT_FALSE(a.IsEqual(c));
    EXPECT_FALSE(a.IsEqual(d));
    EXPECT_FALSE(a.IsEqual(none));
    EXPECT_TRUE(a.IsEqual(IntArray(a)));

    // Strings compare by their text, not by their storage.
    StringArray s1;
    StringArray s2;
    ASSERT_EQ(s1.Append(GSString("same")), 0);
    ASSERT_EQ(s2.Append(LongText('q')), 0);
    // Replaces the long text, so the two strings reach the same four letters in different ways.
    s2.ElementAt(0) = GSString("same", 4, 100);
    EXPECT_TRUE(s1.IsEqual(s2));
    s2.ElementAt(0) = GSString("Same");
    EXPECT_FALSE(s1.IsEqual(s2));
}

TEST(ContainersDynaArray, SortSearchAndSortedInsertion)
{
    IntArray array = Numbers({5, 3, 9, 1, 7});
    array.Sort();
    EXPECT_EQ(Contents(array), (std::vector<std::int64_t>{1, 3, 5, 7, 9}));
    EXPECT_EQ(array.BinarySearch(7), 3);
    EXPECT_EQ(array.BinarySearch(4), -1);
    // Searching an array that has no block must answer -1 as well, without touching any elements.
    EXPECT_EQ(IntArray().BinarySearch(4), -1);

    struct Case
    {
        std::int64_t value, index;
    } cases[] = {{0, 0}, {1, 0}, {4, 2}, {5, 2}, {10, 5}};
    for (const Case& c : cases) {
        // Built anew for each case, since the insertion changes it. The value 4 goes between 3 and
        // 5 at index 2, and a second 5 also gets index 2, in front of the one already there.
        IntArray sorted = Numbers({1, 3, 5, 7, 9});
        EXPECT_EQ(sorted.InsertSorted(c.value), c.index) << c.value;
        EXPECT_EQ(sorted[c.index], c.value);
    }
    IntArray empty;
    EXPECT_EQ(empty.InsertSorted(4), 0);

    // Answers -1, 0 or 1 by comparing; a difference of two 64-bit values could overflow.
    auto descending = [](const std::int64_t& a, const std::int64_t& b) {
        return a > b ? -1 : (a < b ? 1 : 0);
    };
    array.Sort(descending);
    EXPECT_EQ(Contents(array), (std::vector<std::int64_t>{9, 7, 5, 3, 1}));
    // The search has to use the order that the array was sorted by. In 9, 7, 5, 3, 1 the value 3
    // is at index 3.
    EXPECT_EQ(array.BinarySearch(std::int64_t{3}, descending), 3);

    // Strings sort by GSString::Compare.
    StringArray strings;
    for (const char* text : {"pear", "apple", "fig"})
        EXPECT_EQ(strings.Append(GSString(text)), 0);
    strings.Sort();
    EXPECT_EQ(Texts(strings), (std::vector<std::string>{"apple", "fig", "pear"}));
    EXPECT_EQ(strings.InsertSorted(GSString("grape")), 2);
    EXPECT_EQ(strings.BinarySearch(GSString("pear")), 3);
}

// ---- archive form -------------------------------------------------------------------------------

namespace {

using Int32Array = GSDynaArray<std::int32_t>;

Int32Array Int32s(std::initializer_list<std::int32_t> values)
{
    Int32Array array;
    for (std::int32_t v : values)
        EXPECT_EQ(array.Append(v), 0);
    return array;
}

// A memory stream holding what `write` produced, positioned at its start.
template <class Write> void WriteThenRewind(GSFile& file, Write write)
{
    // Opening comes before the worker, and the rewind comes last, or the reader would start behind
    // the data. An ASSERT that fails here ends only this function, not the test that called it.
    ASSERT_EQ(file.OpenMemory(-100, 64), 0);
    ASSERT_EQ(file.OpenWorker(), 0);
    ASSERT_EQ(write(file), 0);
    ASSERT_EQ(file.Seek(0, 0), 0);
}

} // namespace

TEST(ContainersDynaArray, ArchiveFormRoundTrips)
{
    for (bool ownArchive : {false, true}) {
        SCOPED_TRACE(ownArchive ? "own archive" : "plain");
        {
            Int32Array source = Int32s({7, -2, 0x12345678});
            GSFile file;
            WriteThenRewind(file, [&](GSFile& f) { return source.Write(f, ownArchive); });
            // The version tells the readers whether a session of its own follows.
            EXPECT_EQ(file.GetMemoryBytes()[0], ownArchive ? 0x02 : 0x01);
            // The 99 must be gone afterwards, which shows that reading with true replaces the
            // contents. Read is not told which form was written; it finds out from the version.
            Int32Array back = Int32s({99});
            ASSERT_EQ(back.Read(file, true), 0);
            EXPECT_TRUE(back.IsEqual(source));
        }
        {
            StringArray source;
            EXPECT_EQ(source.Append(GSString("short")), 0);
            EXPECT_EQ(source.Append(LongText('s')), 0);
            // The empty string is there because its text can be null; Texts makes both sides "",
            // so the comparison still works.
            EXPECT_EQ(source.Append(GSString()), 0);
            GSFile file;
            WriteThenRewind(file, [&](GSFile& f) { return source.Write(f, ownArchive); });
            StringArray back;
            ASSERT_EQ(back.Read(file, true), 0);
            EXPECT_EQ(Texts(back), Texts(source));
        }
        {
            GSDynaArray<unsigned char> source;
            for (unsigned char b : {0, 255, 17})
                EXPECT_EQ(source.Append(b), 0);
            GSFile file;
            WriteThenRewind(file, [&](GSFile& f) { return source.Write(f, ownArchive); });
            GSDynaArray<unsigned char> back;
            ASSERT_EQ(back.Read(file, true), 0);
            EXPECT_TRUE(back.IsEqual(source));
        }
    }
}

TEST(ContainersDynaArray, ArchiveReadAppendsOrReplaces)
{
    Int32Array source = Int32s({3, 4});
    GSFile file;
    WriteThenRewind(file, [&](GSFile& f) { return source.Write(f, false); });

    Int32Array appended = Int32s({1, 2});
    ASSERT_EQ(appended.Read(file, false), 0);
    EXPECT_EQ(Contents(appended), (std::vector<std::int32_t>{1, 2, 3, 4}));

    // Replacing with an empty array leaves no block at all.
    Int32Array empty;
    GSFile emptyFile;
    WriteThenRewind(emptyFile, [&](GSFile& f) { return empty.Write(f, true); });
    Int32Array replaced = Int32s({1, 2});
    // Reading an empty array must drop the old 1 and 2 together with their block, not just set the
    // count to 0.
    ASSERT_EQ(replaced.Read(emptyFile, true), 0);
    EXPECT_EQ(replaced.GetBlock(), nullptr);
}

TEST(ContainersDynaArray, ArchiveSessionsDoNotNest)
{
    Int32Array source = Int32s({1});
    GSFile file(-100, 64);
    ASSERT_EQ(file.OpenWorker(), 0);
    // Opens a session on the file by hand. Writing with an archive of its own would start a second
    // one inside it and is refused, while the plain form goes into the open session.
    file.BeginWriteArchive(1);
    EXPECT_NE(source.Write(file, true), 0);
    EXPECT_EQ(source.Write(file, false), 0);
    // Closing still succeeds, so the refused write did not spoil the session around it.
    EXPECT_EQ(file.EndWriteArchive(), 0);
}

TEST(ContainersDynaArray, ArchiveReadsTheCompressedRawForm)
{
    // Versions 0x108 to 0x1FF: the count, an unused byte (not for byte arrays), the compressed
    // size as 32 bits and the little-endian element memory in one zlib block.
    const std::uint8_t raw[] = {0x01, 0, 0, 0, 0xFE, 0xFF, 0xFF, 0xFF, 0x78, 0x56, 0x34, 0x12};
    // First an upper bound for the buffer, then, after compress, the real size; the resize cuts
    // off the unused rest.
    uLongf size = compressBound(sizeof raw);
    std::vector<std::uint8_t> compressed(size);
    ASSERT_EQ(compress(compressed.data(), &size, raw, sizeof raw), Z_OK);
    compressed.resize(size);
    // Captures size and compressed by reference, so it may only be called after both have their
    // final values. The count fills just one byte here, which limits it to 255.
    auto stored = [&](bool unusedByte, std::uint32_t count) {
        std::vector<std::uint8_t> bytes = {0x01, 0x08, 0, 0, 0, static_cast<std::uint8_t>(count)};
        if (unusedByte)
            bytes.push_back(0);
        // Writes the size with its high byte first, unlike the element memory, which is
        // little-endian.
        for (int shift = 24; shift >= 0; shift -= 8)
            bytes.push_back(static_cast<std::uint8_t>(size >> shift));
        bytes.insert(bytes.end(), compressed.begin(), compressed.end());
        return bytes;
    };

    GSFile file;
    std::vector<std::uint8_t> longs = stored(true, 3);
    WriteThenRewind(file, [&](GSFile& f) { return f.WriteBytes(longs.data(), std::int64_t(longs.size())); });
    Int32Array back;
    ASSERT_EQ(back.Read(file, true), 0);
    EXPECT_EQ(Contents(back), (std::vector<std::int32_t>{1, -2, 0x12345678}));

    GSFile byteFile;
    // The same 12 raw bytes, now counted as 12 single elements instead of 3 and without the unused
    // byte. Element 4 is the first byte of -2, hence 0xFE.
    std::vector<std::uint8_t> bytes = stored(false, 12);
    WriteThenRewind(byteFile,
                    [&](GSFile& f) { return f.WriteBytes(bytes.data(), std::int64_t(bytes.size())); });
    GSDynaArray<unsigned char> backBytes;
    ASSERT_EQ(backBytes.Read(byteFile, true), 0);
    ASSERT_EQ(backBytes.Count(), 12);
    EXPECT_EQ(backBytes[4], 0xFE);

    // A damaged block appends nothing.
    std::vector<std::uint8_t> damaged = stored(false, 12);
    // A zlib stream ends with a four-byte checksum, so this flips a byte of the checksum. The data
    // itself unpacks, and only the final check can reveal the damage.
    damaged[damaged.size() - 3] ^= 0xFF;
    GSFile damagedFile;
    WriteThenRewind(damagedFile,
                    [&](GSFile& f) { return f.WriteBytes(damaged.data(), std::int64_t(damaged.size())); });
    GSDynaArray<unsigned char> kept(0, -100);
    ASSERT_EQ(kept.InsertRepeated(0, 9, 3), 0);
    // Reads in appending mode, so a failure that came after some elements were added would show
    // behind the three nines.
    EXPECT_NE(kept.Read(damagedFile, false), 0);
    EXPECT_EQ(Contents(kept), (std::vector<unsigned char>{9, 9, 9}));
}
