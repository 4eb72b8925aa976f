/*
 * Checks an array that holds its elements in inline room for N and moves them to a heap block when
 * they outgrow it, and an object array that may also retain what it holds. The tests drive both
 * through insertion, removal, copying and release, then compare contents, capacity and location;
 * the insertion and sizing calls answer 0 for success and 1 for a size that cannot be met. Helper
 * types count constructions and destructions in globals, so a test that reads such a count sets it
 * to zero first. The last test reaches the array indirectly, through the class registry.
 */
#include "foundation/containers/GSFixArray.h"
#include "foundation/string/GSString.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace {

// An element that knows its own address: a byte copy (instead of a construction) leaves a stale
// address behind, and the live count shows missing or doubled destructions.
struct Tracked
{
    // Constructions minus destructions. Temporaries count too, but they are gone at the end of
    // their statement, so between statements this equals the number of elements held by the living
    // arrays.
    static int live;
    int value;
    const Tracked* self;

    Tracked(int v = 0) : value(v), self(this) { ++live; }
    Tracked(const Tracked& other) : value(other.value), self(this)
    {
        EXPECT_TRUE(other.Intact());
        ++live;
    }
    Tracked(Tracked&& other) noexcept : value(other.value), self(this)
    {
        EXPECT_TRUE(other.Intact());
        // The mark -1 makes a moved-from element visible: if an array read a value after moving it
        // away, -1 would turn up in the list that Values returns.
        other.value = -1;
        ++live;
    }
    // Assignment needs a constructed target, which the first check enforces. It changes neither
    // self nor live, because no object begins or ends here.
    Tracked& operator=(const Tracked& other)
    {
        EXPECT_TRUE(Intact());
        EXPECT_TRUE(other.Intact());
        value = other.value;
        return *this;
    }
    Tracked& operator=(Tracked&& other) noexcept
    {
        EXPECT_TRUE(Intact());
        EXPECT_TRUE(other.Intact());
        value = other.value;
        other.value = -1;
        return *this;
    }
    ~Tracked()
    {
        EXPECT_TRUE(Intact());
        self = nullptr;
        --live;
    }
    bool Intact() const { return self == this; }
};
int Tracked::live = 0;

// Walks the array through its iterators and checks each element's address on the way, so comparing
// contents also proves that the elements were constructed where they now lie.
template <class T, std::int64_t N> std::vector<int> Values(const GSFixArray<T, N>& array)
{
    std::vector<int> values;
    for (const T& t : array) {
        EXPECT_TRUE(t.Intact());
        values.push_back(t.value);
    }
    return values;
}

// A null CString() is read as empty text, since a std::string must not be built from a null
// pointer.
template <std::int64_t N> std::vector<std::string> Texts(const GSFixArray<GSString, N>& array)
{
    std::vector<std::string> texts;
    for (const GSString& s : array)
        texts.emplace_back(s.CString() ? s.CString() : "");
    return texts;
}

// LongText("a") has 61 characters, the prefix and 60 dots, which is the same text that the string
// test builds with its dotted lambda.
GSString LongText(const std::string& prefix)
{
    std::string text = prefix + std::string(60, '.');
    return GSString(text.c_str(), static_cast<std::int64_t>(text.size()), -1);
}

int g_releasedOrder[8];
int g_releasedCount = 0;

class Counted : public GSObject
{
public:
    explicit Counted(int id) : m_id(id) {}
    ~Counted() override
    {
        // Only the first eight ids are stored, which keeps the write inside the array; the count
        // goes on beyond that, so totals stay right.
        if (g_releasedCount < 8)
            g_releasedOrder[g_releasedCount] = m_id;
        ++g_releasedCount;
    }

private:
    int m_id;
};

} // namespace

TEST(ContainersFixArray, InlineRoomThenOneHeapBlock)
{
    GSFixArray<std::int64_t, 16> array;
    EXPECT_TRUE(array.IsInline());
    EXPECT_EQ(array.Capacity(), 16);
    for (std::int64_t i = 0; i < 16; ++i)
        ASSERT_EQ(array.Append(i), 0);
    EXPECT_TRUE(array.IsInline());
    // The seventeenth element no longer fits. The new capacity is twice the sum of the old
    // capacity and the elements added: 2 x (16 + 1) = 34.
    ASSERT_EQ(array.Append(16), 0);
    EXPECT_FALSE(array.IsInline());
    EXPECT_EQ(array.Capacity(), 34);
    for (std::int64_t i = 0; i < 17; ++i)
        EXPECT_EQ(array[i], i);

    std::vector<std::int64_t> forty(40, 7);
    GSFixArray<std::int64_t, 16> bulk;
    // The sum starts from the capacity and not from the count: the array is empty, yet it grows to
    // 2 x (16 + 40) = 112 and not to 80.
    ASSERT_EQ(bulk.InsertElements(0, forty.data(), 40), 0);
    EXPECT_EQ(bulk.Capacity(), 112);
    EXPECT_EQ(bulk.Count(), 40);

    // A negative index appends; insertion in the middle moves the tail.
    GSFixArray<std::int64_t, 4> small;
    ASSERT_EQ(small.InsertAt(-1, 1), 0);
    ASSERT_EQ(small.InsertAt(-1, 3), 0);
    ASSERT_EQ(small.InsertAt(1, 2), 0);
    ASSERT_EQ(small.InsertAt(0, 0), 0);
    // The fifth element exceeds the inline room of 4, so the order built up so far (0, 1, 2, 3)
    // must also survive the move to the heap.
    ASSERT_EQ(small.InsertAt(-1, 4), 0);
    ASSERT_EQ(small.Count(), 5);
    for (std::int64_t i = 0; i < 5; ++i)
        EXPECT_EQ(small[i], i);
    small.RemoveAt(0);
    // The first removal has shifted the rest down to 1, 2, 3, 4, so index 3 now names the value 4
    // and leaves 1, 2, 3.
    small.RemoveAt(3);
    EXPECT_EQ(small[0], 1);
    EXPECT_EQ(small[2], 3);
    EXPECT_EQ(small.Count(), 3);
}

TEST(ContainersFixArray, ReleasedStorageStartsAgainInline)
{
    GSFixArray<std::int64_t, 8> array;
    for (std::int64_t i = 0; i < 20; ++i)
        ASSERT_EQ(array.Append(i), 0);
    // Releasing drops the heap block and the inline room alike: capacity is 0 until the next
    // insertion, which takes up the full inline room again, as max(8, 2 x (0 + 1)) = 8.
    array.ReleaseStorage();
    EXPECT_EQ(array.Count(), 0);
    EXPECT_EQ(array.Capacity(), 0);
    EXPECT_EQ(array.Data(), nullptr);
    ASSERT_EQ(array.Append(5), 0);
    EXPECT_TRUE(array.IsInline());
    EXPECT_EQ(array.Capacity(), 8);

    // Reserve: exactly n inline after a release, a heap block beyond N.
    array.ReleaseStorage();
    EXPECT_EQ(array.Reserve(3), 0);
    EXPECT_EQ(array.Capacity(), 3);
    EXPECT_TRUE(array.IsInline());
    ASSERT_EQ(array.Append(1), 0);
    ASSERT_EQ(array.Append(2), 0);
    EXPECT_EQ(array.Reserve(10), 0);
    EXPECT_FALSE(array.IsInline());
    EXPECT_EQ(array.Capacity(), 10);
    EXPECT_EQ(array[1], 2);

    // Heap storage with and without keeping the elements.
    EXPECT_EQ(array.AllocateHeapStorage(20, true), 0);
    EXPECT_EQ(array.Capacity(), 20);
    EXPECT_EQ(array.Count(), 2);
    EXPECT_EQ(array[0], 1);
    // Passing false discards the two elements, so the count falls to 0 although the new block is
    // larger.
    EXPECT_EQ(array.AllocateHeapStorage(30, false), 0);
    EXPECT_EQ(array.Count(), 0);
    EXPECT_EQ(array.Capacity(), 30);
}

TEST(ContainersFixArray, CopyAndAssignReserveTheSourceCount)
{
    GSFixArray<std::int64_t, 8> source;
    for (std::int64_t i = 0; i < 3; ++i)
        ASSERT_EQ(source.Append(i), 0);
    // A copy reserves just the three elements it needs, so its capacity is below N even though it
    // is inline.
    GSFixArray<std::int64_t, 8> copy(source);
    EXPECT_EQ(copy.Count(), 3);
    EXPECT_EQ(copy.Capacity(), 3);
    ASSERT_EQ(copy.Append(3), 0); // grows to max(N, 2 x (3 + 1)) = 8, still inline
    EXPECT_TRUE(copy.IsInline());
    EXPECT_EQ(copy.Capacity(), 8);

    GSFixArray<std::int64_t, 2> big;
    for (std::int64_t i = 0; i < 5; ++i)
        ASSERT_EQ(big.Append(i), 0);
    GSFixArray<std::int64_t, 2> other;
    other = big;
    // Assignment reserves the count of the source, 5, and not its capacity, which had grown to 2 x
    // (2 + 1) = 6.
    EXPECT_EQ(other.Capacity(), 5);
    EXPECT_EQ(other[4], 4);
    // Assigning an array to itself must keep the elements; releasing the target's storage first
    // would lose the source as well.
    const GSFixArray<std::int64_t, 2>& same = other;
    other = same;
    EXPECT_EQ(other.Count(), 5);

    GSFixArray<std::int64_t, 2> empty;
    other = empty;
    EXPECT_EQ(other.Count(), 0);
    EXPECT_EQ(other.Data(), nullptr);
}

// Elements with their own storage are constructed, copied and destroyed, never copied as bytes.
TEST(ContainersFixArray, NonTrivialElementsAreConstructedAndDestroyed)
{
    Tracked::live = 0;
    {
        GSFixArray<Tracked, 3> array;
        EXPECT_EQ(Tracked::live, 0); // the inline room holds no elements yet
        for (int i = 1; i <= 3; ++i)
            ASSERT_EQ(array.Append(Tracked(i)), 0);
        EXPECT_EQ(Tracked::live, 3);
        ASSERT_EQ(array.InsertAt(0, Tracked(0)), 0); // moves to the heap
        EXPECT_EQ(Values(array), (std::vector<int>{0, 1, 2, 3}));
        // The argument refers to an element in the tail that the insertion shifts. The value 3
        // must still arrive, not the -1 of a moved-from element or the neighbour that slid into
        // its place.
        ASSERT_EQ(array.InsertAt(2, array[3]), 0); // own element, in place
        ASSERT_EQ(array.InsertAt(-1, array[0]), 0);
        EXPECT_EQ(Values(array), (std::vector<int>{0, 1, 3, 2, 3, 0}));
        EXPECT_EQ(Tracked::live, 6);

        GSFixArray<Tracked, 3> copy(array);
        EXPECT_EQ(Values(copy), Values(array));
        copy.RemoveAt(1);
        // Six elements in array and six in the copy, less the removed one, make 11.
        EXPECT_EQ(Tracked::live, 11);
        GSFixArray<Tracked, 3> small;
        ASSERT_EQ(small.Append(Tracked(9)), 0);
        copy = small;
        EXPECT_EQ(Values(copy), (std::vector<int>{9}));
        // The assignment destroys the five elements of copy and constructs one: 6 in array, 1 in
        // copy and 1 in small make 8.
        EXPECT_EQ(Tracked::live, 8);
        array.ReleaseStorage();
        EXPECT_EQ(Tracked::live, 2);
        ASSERT_EQ(array.InsertElements(0, small.Data(), 1), 0);
        EXPECT_EQ(Tracked::live, 3);
    }
    EXPECT_EQ(Tracked::live, 0);
}

TEST(ContainersFixArray, StringElementsSurviveGrowthAndCopies)
{
    GSFixArray<GSString, 2> strings;
    ASSERT_EQ(strings.Append(LongText("a")), 0);
    ASSERT_EQ(strings.Append(LongText("b")), 0);
    ASSERT_EQ(strings.Append(strings[0]), 0); // full: the storage moves under the value
    ASSERT_EQ(strings.InsertAt(0, strings[2]), 0);
    ASSERT_EQ(strings.InsertAt(1, GSString("short")), 0);
    // Built by appending (g++ 12 at -O3 warns wrongly about "literal" + std::string).
    auto dotted = [](char c) { return std::string(1, c).append(60, '.'); };
    std::vector<std::string> expected = {dotted('a'), "short", dotted('a'), dotted('b'), dotted('a')};
    EXPECT_EQ(Texts(strings), expected);

    GSFixArray<GSString, 2> copy(strings);
    // The copies share the string blocks: two references each.
    EXPECT_EQ(copy[3].Block(), strings[3].Block());
    EXPECT_EQ(strings[3].Block()->RetainCount(), 2);
    copy.ReleaseStorage();
    EXPECT_EQ(strings[3].Block()->RetainCount(), 1);
    copy = strings;
    copy.RemoveAt(0);
    EXPECT_EQ(Texts(copy)[0], "short");
    EXPECT_EQ(Texts(strings), expected);
}

TEST(ContainersFixArray, SizesThatOverflowInsertNothing)
{
    GSFixArray<std::int64_t, 4> array;
    ASSERT_EQ(array.Append(1), 0);
    std::int64_t value = 2;
    // Only one value lies behind the pointer, so the size has to be refused before any source
    // element is read.
    EXPECT_EQ(array.InsertElements(0, &value, INT64_MAX), 1);
    EXPECT_EQ(array.Reserve(INT64_MAX), 1);
    // This count fits in 64 bits but its byte size does not fit in a signed one: (2^61 - 1) x 8 =
    // 2^64 - 8. The check must cover the multiplication, too.
    EXPECT_EQ(array.AllocateHeapStorage(INT64_MAX / 4, true), 1);
    EXPECT_EQ(array.Count(), 1);
    EXPECT_EQ(array[0], 1);
    EXPECT_TRUE(array.IsInline());
}

TEST(ContainersFixArray, ObjectArrayRetainsAndReleasesInOrder)
{
    g_releasedCount = 0;
    auto* a = new Counted(1);
    auto* b = new Counted(2);
    auto* c = new Counted(3);
    {
        GSTFixObjectArray<2> array;
        EXPECT_TRUE(array.Retains());
        ASSERT_EQ(array.InsertObject(-1, a), 0);
        ASSERT_EQ(array.InsertObject(-1, nullptr), 0);
        ASSERT_EQ(array.InsertObject(-1, b), 0);
        ASSERT_EQ(array.InsertObject(0, c), 0); // heap now
        // A new object starts with a retain count of 0, so the array's reference is the only one
        // and clearing the array destroys the object.
        EXPECT_EQ(a->RetainCount(), 1);
        EXPECT_EQ(c->RetainCount(), 1);

        GSTFixObjectArray<2> copy(array);
        EXPECT_EQ(a->RetainCount(), 2);
        EXPECT_EQ(copy.Count(), 4);
        copy.Clear();
        EXPECT_EQ(copy.Count(), 0);
        EXPECT_EQ(copy.Data(), nullptr);
        EXPECT_EQ(a->RetainCount(), 1);
        EXPECT_EQ(g_releasedCount, 0);

        array.Clear(); // c, a, b: first to last, the null skipped
        EXPECT_EQ(g_releasedCount, 3);
        EXPECT_EQ(g_releasedOrder[0], 3);
        EXPECT_EQ(g_releasedOrder[1], 1);
        EXPECT_EQ(g_releasedOrder[2], 2);
    }

    // Without the flag nothing is retained or released.
    auto* d = new Counted(4);
    {
        GSTFixObjectArray<4> borrowed(false);
        ASSERT_EQ(borrowed.InsertObject(-1, d), 0);
        // The copy takes over the flag as well. Had it retained d, its release would have brought
        // the count back to 0 and destroyed an object that the test still deletes itself.
        GSTFixObjectArray<4> copy(borrowed);
        EXPECT_FALSE(copy.Retains());
        EXPECT_EQ(d->RetainCount(), 0);
        borrowed.Clear();
    }
    EXPECT_EQ(g_releasedCount, 3);
    delete d;
}

TEST(ContainersFixArray, ObjectArraySetSingleRemoveAndAssign)
{
    g_releasedCount = 0;
    auto* kept = new Counted(1);
    // The test's own reference keeps this object alive when the arrays let go of it, so its count
    // can still be read after the block.
    kept->Retain();
    {
        GSTFixObjectArray<4> array;
        ASSERT_EQ(array.InsertObject(-1, new Counted(2)), 0);
        ASSERT_EQ(array.InsertObject(-1, new Counted(3)), 0);
        // Both former elements lose their only reference and are destroyed, while kept goes from 1
        // to 2.
        ASSERT_EQ(array.SetSingle(kept), 0);
        EXPECT_EQ(g_releasedCount, 2);
        EXPECT_EQ(array.Count(), 1);
        EXPECT_EQ(kept->RetainCount(), 2);
        ASSERT_EQ(array.SetSingle(nullptr), 0);
        EXPECT_EQ(array.Count(), 0);
        EXPECT_EQ(kept->RetainCount(), 1);

        ASSERT_EQ(array.InsertObject(-1, kept), 0);
        ASSERT_EQ(array.InsertObject(-1, new Counted(4)), 0);
        GSTFixObjectArray<4> other;
        ASSERT_EQ(other.InsertObject(-1, new Counted(5)), 0);
        other = array; // Counted(5) goes, the others gain a reference
        EXPECT_EQ(g_releasedCount, 3);
        EXPECT_EQ(kept->RetainCount(), 3);
        const GSTFixObjectArray<4>& same = other;
        other = same;
        EXPECT_EQ(kept->RetainCount(), 3);

        // Only the reference of other is dropped: the test and array still hold kept, which leaves
        // 2.
        other.RemoveObjectAt(0);
        EXPECT_EQ(kept->RetainCount(), 2);
        EXPECT_EQ(other.Count(), 1);
    }
    EXPECT_EQ(g_releasedCount, 4); // Counted(4) once both arrays are gone
    EXPECT_EQ(kept->RetainCount(), 1);
    kept->Release();
}

namespace {

// An object that, while being destroyed, looks at the array that held it.
class Watcher : public GSObject
{
public:
    explicit Watcher(GSTFixObjectArray<4>* array) : m_array(array) {}
    // Each destruction overwrites the number, so after several the value is the one seen by the
    // last. The array must still exist at this point, because the pointer is not an owning one.
    ~Watcher() override { s_countSeen = m_array->Count(); }
    static std::int64_t s_countSeen;

private:
    GSTFixObjectArray<4>* m_array;
};
std::int64_t Watcher::s_countSeen = -1;

} // namespace

TEST(ContainersFixArray, ObjectArrayIsEmptyBeforeItsElementsAreReleased)
{
    GSTFixObjectArray<4> array;
    ASSERT_EQ(array.InsertObject(-1, new Watcher(&array)), 0);
    ASSERT_EQ(array.InsertObject(-1, new Watcher(&array)), 0);
    array.Clear();
    EXPECT_EQ(Watcher::s_countSeen, 0);

    Watcher::s_countSeen = -1;
    ASSERT_EQ(array.InsertObject(-1, new Watcher(&array)), 0);
    ASSERT_EQ(array.InsertObject(-1, new Watcher(&array)), 0);
    // The count is already lowered to 1 when the removed object is destroyed, so its destructor
    // does not find itself in the array.
    array.RemoveObjectAt(0);
    EXPECT_EQ(Watcher::s_countSeen, 1);
    // Destroys the remaining Watcher while the array is still whole, instead of leaving it to the
    // array's destructor.
    array.Clear();
}

// The runtime class registry lives in a fixed array of 64 inline entries: registering more moves
// it to the heap and keeps it sorted.
TEST(ContainersFixArray, RuntimeClassRegistryGrowsPastItsInlineRoom)
{
    constexpr int kRecords = 70;
    // Names and records are static because the registry hands out the address of the record itself
    // and goes on holding the entries after this test.
    static char names[kRecords][24];
    static std::optional<GSRuntimeClass> records[kRecords];
    std::int64_t before = GSRuntimeClass::RegisteredCount();
    for (int i = 0; i < kRecords; ++i) {
        // 37 and 70 share no factor, so each number from 0 to 69 comes up once, in the order 0,
        // 37, 4, 41 and so on. The two-digit format makes text order match number order.
        int n = (i * 37) % kRecords; // registered out of order
        std::snprintf(names[i], sizeof names[i], "FixArrayTestClass%02d", n);
        // Like every registration of the program, their base chains end at GSObject.
        records[i].emplace(names[i], &GSObject::s_runtimeClass, nullptr);
    }
    ASSERT_EQ(GSRuntimeClass::RegisteredCount(), before + kRecords);
    for (std::int64_t i = 1; i < GSRuntimeClass::RegisteredCount(); ++i)
        EXPECT_LE(
            std::strcmp(GSRuntimeClass::RegisteredAt(i - 1)->Name(), GSRuntimeClass::RegisteredAt(i)->Name()),
            0);
    for (int i = 0; i < kRecords; ++i)
        EXPECT_EQ(GSRuntimeClass::FindByName(names[i]), &*records[i]);
}
