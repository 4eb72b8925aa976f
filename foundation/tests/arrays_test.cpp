/*
 * Exercises four array containers at their edges: untyped arrays of fixed-size records, arrays of
 * bare pointers, reference-counting object arrays and a locked object array used from several
 * threads. A new object starts with a reference count of 0, so one stored right after new belongs
 * to the array alone and dies when the array lets go. ArrayTestItem makes that visible by writing
 * its name to a log owned by the test and calling a hook that may use the array again. The record
 * tests fill 20-byte records from a seed and read back their first bytes to check the order.
 */
#include "foundation/containers/GSArray.h"
#include "foundation/containers/GSLockedObjectArray.h"
#include "foundation/containers/ObjectArray.h"
#include "foundation/containers/PointerArray.h"
#include "foundation/file/GSFile.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

// An object that records its destruction in a log and can run a hook while it is destroyed.
class ArrayTestItem : public GSObject
{
    GS_DECLARE_RUNTIME_CLASS(ArrayTestItem)

public:
    // Leaves the log null, so items made this way are destroyed without a record.
    ArrayTestItem() = default;
    ArrayTestItem(std::string name, std::vector<std::string>* log) : m_name(std::move(name)), m_log(log) {}
    ~ArrayTestItem() override
    {
        // The entry is written before the hook runs, so whatever the hook destroys in turn is
        // logged after this item.
        if (m_log)
            m_log->push_back(m_name);
        if (onDestroy)
            onDestroy(this);
    }

    // Clones carry the name with a trailing "'" and no log.
    [[nodiscard]] GSStatus CopyTo(GSObject* other) override
    {
        // The cast gives null for a null pointer as well as for another class, so both end in
        // status 1 before anything is written.
        auto* target = dynamic_cast<ArrayTestItem*>(other);
        if (!target)
            return 1;
        target->m_name = m_name + "'";
        return 0;
    }

    const std::string& Name() const { return m_name; }

    // CopyTo does not copy the hook, so a clone never calls back into the test that watches its
    // source.
    std::function<void(ArrayTestItem*)> onDestroy;

private:
    std::string m_name;
    // Not owned. The log must outlive the item, so tests declare it before the arrays, which are
    // then destroyed first.
    std::vector<std::string>* m_log = nullptr;
};
GS_IMPLEMENT_RUNTIME_CLASS(ArrayTestItem, GSObject)

class ArrayTestOther : public GSObject
{
    GS_DECLARE_RUNTIME_CLASS(ArrayTestOther)
};
// A second class directly below GSObject gives the class lookups an object they have to pass over.
GS_IMPLEMENT_RUNTIME_CLASS(ArrayTestOther, GSObject)

// A class without factory: its objects cannot be cloned.
class ArrayTestUncloneable : public GSObject
{
    GS_DECLARE_RUNTIME_CLASS(ArrayTestUncloneable)
};
// Only the runtime class lacks a factory; a test can still create an instance with new and store
// it in an array.
GS_IMPLEMENT_ABSTRACT_RUNTIME_CLASS(ArrayTestUncloneable, GSObject)

// Capacities seen after each of `inserts` appends.
std::vector<std::int64_t> CapacitiesWhileAppending(PointerArray& array, int inserts)
{
    // Only a capacity that differs from the last one noted is kept: 33 appends starting from 16
    // with a step of 16 give 16, 32, 48 rather than 33 values. The array's own address serves as a
    // filler pointer.
    std::vector<std::int64_t> capacities;
    for (int i = 0; i < inserts; ++i) {
        EXPECT_EQ(array.Add(&array), 0);
        if (capacities.empty() || capacities.back() != array.GetCapacity())
            capacities.push_back(array.GetCapacity());
    }
    return capacities;
}

struct Record
{
    // The size must match the element size of 20 the record tests pass to GSArray. An array of
    // bytes has no padding, so memcmp over a whole Record is meaningful.
    std::uint8_t bytes[20];
};

// Bytes count up from the seed, so seed 10 gives 10 to 29. Records with different seeds differ
// already in byte 0, which is the byte Seeds reads.
Record MakeRecord(std::uint8_t seed)
{
    Record r;
    for (int i = 0; i < 20; ++i)
        r.bytes[i] = static_cast<std::uint8_t>(seed + i);
    return r;
}

// Shows the order of the records by their first byte alone; damage further inside a record would
// go unnoticed here. The array must hold Record elements.
std::vector<std::uint8_t> Seeds(const GSArray& array)
{
    std::vector<std::uint8_t> seeds;
    for (std::int64_t i = 0; i < array.GetCount(); ++i)
        seeds.push_back(static_cast<const Record*>(array.ElementAt(i))->bytes[0]);
    return seeds;
}

} // namespace

// ---- GSArray and PointerArray ----------------------------------------------------------------

TEST(UntypedArray, GrowthFollowsTheGrowthStep)
{
    struct Case
    {
        // A positive step adds that many elements, while a negative one is a percentage of the
        // current capacity: 4 with -100 grows to 8, then 16. From capacity 0 a percentage has
        // nothing to work on, and the first growth gives 8.
        std::int64_t capacity, step;
        int inserts;
        std::vector<std::int64_t> capacities;
    };
    const Case cases[] = {
        {0, -100, 33, {8, 16, 32, 64}}, {16, 16, 33, {16, 32, 48}},
        {4, -100, 9, {4, 8, 16}},       {1, -100, 10, {1, 2, 4, 8, 16}},
        {0, -50, 10, {8, 12}}, // 50% of 8
        {0, 0, 3, {1, 2, 3}},  // a step of 0 still makes room for each insertion
    };
    for (const Case& c : cases) {
        PointerArray array(c.capacity, c.step);
        EXPECT_EQ(CapacitiesWhileAppending(array, c.inserts), c.capacities) << c.capacity << "/" << c.step;
        EXPECT_EQ(array.GetCount(), c.inserts);
        // The factor 8 is the size of one stored pointer in bytes, so the check relies on 64-bit
        // pointers.
        EXPECT_GE(array.GetAllocatedSize(), array.GetCapacity() * 8);
    }
}

TEST(UntypedArray, InsertRemoveAndSearchRecords)
{
    GSArray array(20, 32, 32);
    EXPECT_EQ(array.GetCapacity(), 32);
    Record a = MakeRecord(10), b = MakeRecord(20), c = MakeRecord(30), d = MakeRecord(40);

    // Index -1 appends. The seeds then develop as 10; 10, 30; 10, 20, 30; and finally 40, 10, 20,
    // 30.
    EXPECT_EQ(array.InsertAt(-1, &a), 0);
    EXPECT_EQ(array.AddElement(&c), 0);
    EXPECT_EQ(array.InsertAt(1, &b), 0);
    EXPECT_EQ(array.InsertAt(0, &d), 0);
    EXPECT_EQ(Seeds(array), (std::vector<std::uint8_t>{40, 10, 20, 30}));

    // An index above the count inserts nothing and reports no failure.
    EXPECT_EQ(array.InsertAt(5, &a), 0);
    EXPECT_EQ(array.GetCount(), 4);

    // The local b lies outside the array's storage, so finding it at 2 shows that records are
    // compared by content, not by address.
    EXPECT_EQ(array.IndexOfElement(&b), 2);
    Record missing = MakeRecord(99);
    EXPECT_EQ(array.IndexOfElement(&missing), -1);
    EXPECT_EQ(array.RemoveElement(&missing), -1);
    EXPECT_EQ(array.RemoveElement(&d), 0);
    EXPECT_EQ(Seeds(array), (std::vector<std::uint8_t>{10, 20, 30}));

    // Index 3 equals the count and is the first one out of range. The status is 0 although nothing
    // is removed, so a caller can only tell from the count.
    for (std::int64_t bad : {-1, 3, 100})
        EXPECT_EQ(array.RemoveAt(bad), 0);
    EXPECT_EQ(array.GetCount(), 3);
    EXPECT_EQ(array.RemoveAt(2), 0);
    EXPECT_EQ(Seeds(array), (std::vector<std::uint8_t>{10, 20}));

    // Gives up the storage but keeps the element size and growth step, which is why the next
    // append reaches capacity 0 + 32.
    array.RemoveAll();
    EXPECT_EQ(array.GetCount(), 0);
    EXPECT_EQ(array.GetCapacity(), 0);
    EXPECT_EQ(array.GetAllocatedSize(), 0);
    EXPECT_EQ(array.AddElement(&a), 0); // grows again from nothing by its step
    EXPECT_EQ(array.GetCapacity(), 32);
}

TEST(UntypedArray, InsertingAnOwnElementWhileTheStorageMoves)
{
    // The array is full, so the insertion grows it and frees the old storage; the element to
    // insert lives in that storage.
    GSArray array(20, 2, 2);
    Record a = MakeRecord(1), b = MakeRecord(2);
    ASSERT_EQ(array.AddElement(&a), 0);
    ASSERT_EQ(array.AddElement(&b), 0);
    // Without a full array the next insertion would not reallocate, and the case under test would
    // not occur.
    ASSERT_EQ(array.GetCount(), array.GetCapacity());
    EXPECT_EQ(array.InsertAt(0, array.ElementAt(1)), 0);
    // The growth by 2 leaves three elements in a capacity of 4, so the following insertion works
    // within the same storage.
    EXPECT_EQ(Seeds(array), (std::vector<std::uint8_t>{2, 1, 2}));

    // With room, the tail moves over the element before it is copied.
    EXPECT_EQ(array.InsertAt(0, array.ElementAt(0)), 0);
    EXPECT_EQ(Seeds(array), (std::vector<std::uint8_t>{2, 2, 1, 2}));
    // Seeds compares one byte per record; this covers all 20 bytes of the record that was shifted
    // to the end.
    EXPECT_EQ(0, std::memcmp(array.ElementAt(3), &b, sizeof b));
}

TEST(UntypedArray, SetCapacityNeverShrinksTheStorage)
{
    GSArray array(4, 16, 16);
    std::int32_t v = 7;
    ASSERT_EQ(array.AddElement(&v), 0);
    EXPECT_EQ(array.SetCapacity(40), 0);
    EXPECT_EQ(array.GetCapacity(), 40);
    // 40 elements of 4 bytes are 160 bytes. The lower capacity set next changes only the reported
    // limit, and the allocation stays at 160.
    EXPECT_EQ(array.GetAllocatedSize(), 160);
    EXPECT_EQ(array.SetCapacity(2), 0);
    EXPECT_EQ(array.GetCapacity(), 2);
    EXPECT_EQ(array.GetAllocatedSize(), 160);
    EXPECT_EQ(*static_cast<const std::int32_t*>(array.ElementAt(0)), 7);

    GSArray empty(4, 0, 16);
    EXPECT_EQ(empty.SetCapacity(0), 1); // no storage afterwards
    EXPECT_EQ(empty.GetCapacity(), 0);
}

TEST(UntypedArray, SizesThatOverflowAllocateNothing)
{
    GSArray array(20, 4, 4);
    Record a = MakeRecord(3);
    ASSERT_EQ(array.AddElement(&a), 0);
    // 20 bytes times a tenth of INT64_MAX is about twice what fits. The failed call must leave
    // count, capacity and contents as they were.
    EXPECT_EQ(array.SetCapacity(INT64_MAX / 10), 1);
    EXPECT_EQ(array.GetCount(), 1);
    EXPECT_EQ(array.GetCapacity(), 4);
    EXPECT_EQ(Seeds(array), (std::vector<std::uint8_t>{3}));

    // A constructor has no status to return, so the failure shows as an array without capacity.
    // Init reports the same kind of failure with 1.
    GSArray huge(8, INT64_MAX / 4, 16);
    EXPECT_EQ(huge.GetCapacity(), 0);
    EXPECT_EQ(huge.GetAllocatedSize(), 0);
    EXPECT_EQ(huge.Init(8, INT64_MAX / 2, 16), 1);
    EXPECT_EQ(huge.GetCapacity(), 0);

    // A growth step whose growth does not fit makes the insertion fail instead of wrapping.
    GSArray steep(8, 4, INT64_MAX);
    // The four initial places are filled first; the fifth append then needs 4 + INT64_MAX, which
    // does not fit.
    std::int64_t v = 1;
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(steep.AddElement(&v), 0);
    EXPECT_EQ(steep.AddElement(&v), 1);
    EXPECT_EQ(steep.GetCount(), 4);
    // GrowthFor returns the elements to add, not the new capacity. 300% of half the range is 1.5
    // times INT64_MAX, hence -1.
    EXPECT_EQ(GSArray::GrowthFor(INT64_MAX / 2, -300), -1);
    // A percentage that fits is found even when capacity x step would not.
    EXPECT_EQ(GSArray::GrowthFor(INT64_MAX / 100, -200), INT64_MAX / 100 * 2);
}

TEST(UntypedArray, CopyToCopiesElementsWithRoomForHalfAStep)
{
    GSArray source(20, 32, 32);
    for (std::uint8_t s : {1, 2, 3}) {
        Record r = MakeRecord(s);
        ASSERT_EQ(source.AddElement(&r), 0);
    }
    GSArray target(4, 16, 16);
    std::int32_t v = 5;
    ASSERT_EQ(target.AddElement(&v), 0);

    // The target takes over the element size and step of the source, and its own 4-byte element is
    // dropped. The capacity becomes the count of 3 plus half of the step 32, which is 19.
    EXPECT_EQ(source.CopyTo(&target), 0);
    EXPECT_EQ(target.GetElementSize(), 20);
    EXPECT_EQ(target.GetGrowthStep(), 32);
    EXPECT_EQ(target.GetCapacity(), 3 + 16);
    EXPECT_EQ(Seeds(target), (std::vector<std::uint8_t>{1, 2, 3}));

    // A negative step still gives a copy that holds every element.
    GSArray doubling(20, 0, -100);
    for (std::uint8_t s : {7, 8}) {
        Record r = MakeRecord(s);
        ASSERT_EQ(doubling.AddElement(&r), 0);
    }
    EXPECT_EQ(doubling.CopyTo(&target), 0);
    EXPECT_GE(target.GetCapacity(), 2);
    EXPECT_EQ(Seeds(target), (std::vector<std::uint8_t>{7, 8}));

    GSArray empty(20, 0, 32);
    // The target still holds two records here, so a count of 0 shows that copying an empty array
    // empties its target.
    EXPECT_EQ(empty.CopyTo(&target), 0);
    EXPECT_EQ(target.GetCount(), 0);
}

TEST(PointerArray, LookupsAndMembership)
{
    PointerArray array(4, -100);
    ArrayTestItem a, b;
    ArrayTestOther other;
    // A null result does not tell an index out of range from a stored null; after the calls below,
    // index 1 gives null as well.
    EXPECT_EQ(array.GetItem(0), nullptr);
    EXPECT_EQ(array.Add(&a), 0);
    EXPECT_EQ(array.Add(nullptr), 0);
    EXPECT_EQ(array.AddIfAbsent(&other), 0);
    // The status is 0 whether or not the pointer was added; only the count of 4 checked below
    // shows that the second a was left out.
    EXPECT_EQ(array.AddIfAbsent(&a), 0);
    EXPECT_EQ(array.InsertAt(4, &b), 0); // above the count: nothing
    EXPECT_EQ(array.Add(&b), 0);
    EXPECT_EQ(array.GetCount(), 4);

    EXPECT_EQ(array.GetItem(-1), nullptr);
    EXPECT_EQ(array.GetItem(4), nullptr);
    EXPECT_EQ(array.GetItem(2), &other);
    EXPECT_EQ(array.IndexOf(&b), 3);
    EXPECT_EQ(array.IndexOf(&array), -1);

    // The second argument is the index where the search starts. Entries are a, null, other, b, so
    // a search for the item class from 1 ends at 3.
    EXPECT_EQ(array.IndexOfClass(&ArrayTestItem::s_runtimeClass, 0), 0);
    EXPECT_EQ(array.IndexOfClass(&ArrayTestItem::s_runtimeClass, 1), 3); // skips null and the other class
    EXPECT_EQ(array.IndexOfClass(&ArrayTestOther::s_runtimeClass, 3), -1);
    EXPECT_EQ(array.IndexOfClass(&GSObject::s_runtimeClass, 0), -1); // exact class only

    // Returns the index the pointer had, not a status, and -1 when it is absent.
    EXPECT_EQ(array.Remove(&other), 2);
    EXPECT_EQ(array.Remove(&other), -1);
    EXPECT_EQ(array.GetCount(), 3);
    EXPECT_EQ(a.RetainCount(), 0); // never touches reference counts
}

// ---- ObjectArray -----------------------------------------------------------------------------

TEST(ObjectArray, HoldsOneReferencePerStoredElement)
{
    std::vector<std::string> log;
    auto* a = new ArrayTestItem("A", &log);
    auto* b = new ArrayTestItem("B", &log);
    // Keeps A alive after the array is gone, so that its count can still be read at the end.
    a->Retain(); // the test's own reference
    {
        ObjectArray array(0, -100);
        EXPECT_EQ(array.Insert(-1, a), 0);
        EXPECT_EQ(array.Insert(2, b), 0); // above the count: not stored, no reference
        EXPECT_EQ(b->RetainCount(), 0);
        EXPECT_EQ(array.Insert(0, b), 0);
        EXPECT_EQ(array.Add(a), 0);
        EXPECT_EQ(array.Add(nullptr), 0);
        // The array now holds B, A, A, null: two references on A from the array and one from the
        // test.
        EXPECT_EQ(a->RetainCount(), 3);
        EXPECT_EQ(b->RetainCount(), 1);
        EXPECT_EQ(array.ObjectAt(0), b);

        // Remove takes out and releases only the first occurrence.
        EXPECT_EQ(array.Remove(a), 1);
        EXPECT_EQ(a->RetainCount(), 2);
        EXPECT_EQ(array.IndexOf(a), 1);
        ArrayTestItem neverStored;
        EXPECT_EQ(array.Remove(&neverStored), -1);

        // SetAt out of range takes no reference.
        auto* c = new ArrayTestItem("C", &log);
        // With a reference of its own the test can read the count of C after calls that must not
        // store it.
        c->Retain();
        // Index 3 equals the count, and SetAt does not append.
        array.SetAt(3, c);
        array.SetAt(-1, c);
        EXPECT_EQ(c->RetainCount(), 1);
        array.SetAt(2, c); // replaces the null
        EXPECT_EQ(c->RetainCount(), 2);
        array.SetAt(0, c); // replaces B, which goes
        EXPECT_EQ((std::vector<std::string>{"B"}), log);
        c->Release();
        EXPECT_EQ(c->RetainCount(), 2);

        // RemoveAt out of range does nothing.
        EXPECT_EQ(array.RemoveAt(3), 0);
        EXPECT_EQ(array.GetCount(), 3);
    }
    // Destruction released C (index 2), A and C (index 0): C went when its last reference did.
    EXPECT_EQ((std::vector<std::string>{"B", "C"}), log);
    EXPECT_EQ(a->RetainCount(), 1);
    a->Release();
    EXPECT_EQ((std::vector<std::string>{"B", "C", "A"}), log);
}

TEST(ObjectArray, EmptyingReleasesFromTheLastToTheFirst)
{
    // The three ways release in the same order and differ in the storage: RemoveAll frees it,
    // while ReleaseAll keeps the capacity of 16 for reuse.
    enum class How { Destroy, RemoveAll, ReleaseAll };
    for (How how : {How::Destroy, How::RemoveAll, How::ReleaseAll}) {
        std::vector<std::string> log;
        auto array = std::make_unique<ObjectArray>(16, -100);
        ASSERT_EQ(array->Add(new ArrayTestItem("A", &log)), 0);
        ASSERT_EQ(array->Add(nullptr), 0);
        ASSERT_EQ(array->Add(new ArrayTestItem("B", &log)), 0);
        ASSERT_EQ(array->Add(new ArrayTestItem("C", &log)), 0);
        switch (how) {
        case How::Destroy:
            array.reset();
            break;
        case How::RemoveAll:
            array->RemoveAll();
            EXPECT_EQ(array->GetCapacity(), 0);
            EXPECT_EQ(array->GetAllocatedSize(), 0);
            break;
        case How::ReleaseAll:
            array->ReleaseAll();
            EXPECT_EQ(array->GetCount(), 0);
            EXPECT_EQ(array->GetCapacity(), 16);
            break;
        }
        EXPECT_EQ((std::vector<std::string>{"C", "B", "A"}), log) << static_cast<int>(how);
    }
}

TEST(ObjectArray, ReleaseRunsAfterTheElementLeftTheArray)
{
    // A destructor that looks at the array (as owners' destructors do) must find the element gone
    // and the count already lowered.
    ObjectArray array(0, -100);
    // Holds pairs of count and index. It is declared after the array and so destroyed before it,
    // which means no item with the watch hook may still be stored when the test ends.
    std::vector<std::int64_t> seen;
    auto watch = [&](ArrayTestItem* item) {
        seen.push_back(array.GetCount());
        seen.push_back(array.IndexOf(item));
    };
    auto* a = new ArrayTestItem("A", nullptr);
    auto* b = new ArrayTestItem("B", nullptr);
    auto* c = new ArrayTestItem("C", nullptr);
    auto* d = new ArrayTestItem("D", nullptr);
    for (auto* item : {a, b, c, d}) {
        item->onDestroy = watch;
        EXPECT_EQ(array.Add(item), 0);
    }
    EXPECT_EQ(array.RemoveAt(0), 0); // A
    EXPECT_EQ(seen, (std::vector<std::int64_t>{3, -1}));
    // Replacing B by null keeps the count at 3 but B can no longer be found. Remove then finds C
    // at index 1, behind that null.
    array.SetAt(0, nullptr); // B
    EXPECT_EQ(seen, (std::vector<std::int64_t>{3, -1, 3, -1}));
    EXPECT_EQ(array.Remove(c), 1);
    EXPECT_EQ(seen, (std::vector<std::int64_t>{3, -1, 3, -1, 2, -1}));

    // A destructor may even add to the array while it is being emptied.
    auto* late = new ArrayTestItem("late", nullptr);
    // Without this reference the array would hold the only one, and emptying it would destroy the
    // object before its count is read.
    late->Retain();
    d->onDestroy = [&](ArrayTestItem*) { EXPECT_EQ(array.Add(late), 0); };
    // Releasing D adds a new element in the middle of the emptying. The array must go on until it
    // is really empty, so that element is released too and only the test's reference remains.
    array.RemoveAll();
    EXPECT_EQ(array.GetCount(), 0);
    EXPECT_EQ(late->RetainCount(), 1);
    late->Release();
}

TEST(ObjectArray, CopiesRetainAndAssignmentReleasesTheOldElements)
{
    std::vector<std::string> log;
    ObjectArray source(0, -100);
    auto* a = new ArrayTestItem("A", &log);
    ASSERT_EQ(source.Add(a), 0);
    ASSERT_EQ(source.Add(nullptr), 0);

    ObjectArray copy(source);
    EXPECT_EQ(copy.GetCount(), 2);
    EXPECT_EQ(copy.ObjectAt(0), a);
    EXPECT_EQ(copy.GetGrowthStep(), -100);
    EXPECT_EQ(a->RetainCount(), 2);

    ObjectArray other(4, 4);
    ASSERT_EQ(other.Add(new ArrayTestItem("X", &log)), 0);
    other = source;
    EXPECT_EQ((std::vector<std::string>{"X"}), log);
    EXPECT_EQ(other.GetCount(), 2);
    EXPECT_EQ(a->RetainCount(), 3);

    // The reference names the target itself, making this a self-assignment. Releasing the old
    // elements without care for that could lose them; the count of A must stay 3.
    const ObjectArray& same = other;
    other = same;
    EXPECT_EQ(a->RetainCount(), 3);

    // The source's element survives although the target held it only through the source's owner.
    auto* holder = new ObjectArray(0, -100);
    auto* b = new ArrayTestItem("B", &log);
    ASSERT_EQ(holder->Add(b), 0);
    ObjectArray target(0, -100);
    ASSERT_EQ(target.Add(b), 0);
    // Both arrays hold B before and after, so the count ends at 2 again; deleting the holder then
    // leaves the target's reference alone.
    target = *holder;
    EXPECT_EQ(b->RetainCount(), 2);
    delete holder;
    EXPECT_EQ(b->RetainCount(), 1);
}

TEST(ObjectArray, RemoveNullsKeepsTheOrder)
{
    ObjectArray array(0, -100);
    auto* a = new ArrayTestItem("A", nullptr);
    auto* b = new ArrayTestItem("B", nullptr);
    // The list type is spelled out because a braced mix of nullptr and item pointers has no single
    // element type to deduce.
    for (GSObject* o : std::initializer_list<GSObject*>{nullptr, a, nullptr, nullptr, b, nullptr})
        ASSERT_EQ(array.Add(o), 0);
    array.RemoveNulls();
    ASSERT_EQ(array.GetCount(), 2);
    EXPECT_EQ(array.ObjectAt(0), a);
    EXPECT_EQ(array.ObjectAt(1), b);
    // The elements move to the front without being retained again.
    EXPECT_EQ(a->RetainCount(), 1);
}

TEST(ObjectArray, CopyClonesToMakesFreshObjects)
{
    std::vector<std::string> log;
    ObjectArray source(0, 16);
    ASSERT_EQ(source.Add(new ArrayTestItem("A", &log)), 0);
    ASSERT_EQ(source.Add(nullptr), 0);
    ASSERT_EQ(source.Add(new ArrayTestItem("B", &log)), 0);

    ObjectArray target(0, -100);
    ASSERT_EQ(target.Add(new ArrayTestItem("old", &log)), 0);
    // The target is emptied first, which logs "old", and takes the source's step of 16. Null
    // entries are copied as null, so indexes match the source.
    EXPECT_EQ(source.CopyClonesTo(&target), 0);
    EXPECT_EQ((std::vector<std::string>{"old"}), log);
    ASSERT_EQ(target.GetCount(), 3);
    EXPECT_EQ(target.GetGrowthStep(), 16);
    auto* first = static_cast<ArrayTestItem*>(target.ObjectAt(0));
    EXPECT_NE(first, source.ObjectAt(0));
    EXPECT_EQ(first->Name(), "A'");
    EXPECT_EQ(first->RetainCount(), 1);
    EXPECT_EQ(target.ObjectAt(1), nullptr);
    EXPECT_EQ(static_cast<ArrayTestItem*>(target.ObjectAt(2))->Name(), "B'");

    // A failing clone stops the copy with 1; what was cloned before stays.
    ASSERT_EQ(source.Insert(1, new ArrayTestUncloneable), 0);
    // The source is now A, the uncloneable object, null, B. The target is emptied again, A is
    // cloned, and the copy stops at index 1, leaving one element.
    EXPECT_EQ(source.CopyClonesTo(&target), 1);
    EXPECT_EQ(target.GetCount(), 1);
}

namespace {

GSDynaArray<unsigned char> BytesOf(std::initializer_list<unsigned char> bytes)
{
    GSDynaArray<unsigned char> array;
    EXPECT_EQ(array.InsertElements(0, bytes.begin(), static_cast<std::int64_t>(bytes.size())), 0);
    return array;
}

} // namespace

TEST(ObjectArray, ArchivedFormStartsWithTheCount)
{
    // An empty array is its count alone and reads back empty.
    GSFile file(-100, 0);
    ObjectArray empty(0, -100);
    EXPECT_EQ(empty.Write(&file), 0);
    const GSDynaArray<unsigned char>& written = file.GetMemoryData();
    // The count takes four bytes, most significant first, as the damaged inputs of the next test
    // show: 00 00 00 01 stands for one element.
    ASSERT_EQ(written.Count(), 4);
    EXPECT_EQ(written[3], 0);

    ObjectArray read(0, -100);
    // An element already present shows that reading replaces the contents instead of adding to
    // them.
    ASSERT_EQ(read.Add(new ArrayTestItem("before", nullptr)), 0);
    ASSERT_EQ(file.Seek(0, 0), 0);
    EXPECT_EQ(read.Read(&file), 0);
    EXPECT_EQ(read.GetCount(), 0);
}

TEST(ObjectArray, ReadingDamagedDataFails)
{
    struct Case
    {
        const char* what;
        GSDynaArray<unsigned char> bytes;
        // Only zero against nonzero is compared, so the exact failure code is not fixed. A
        // negative count, here -2, is not a failure and reads as an empty array.
        GSStatus expected;
    };
    const Case cases[] = {
        {"negative count", BytesOf({0xFF, 0xFF, 0xFF, 0xFE}), 0},
        {"truncated count", BytesOf({0x00, 0x00}), 1},
        {"count beyond the data", BytesOf({0x7F, 0xFF, 0xFF, 0xFF, 0x01}), 1},
        {"stored null reference", BytesOf({0x00, 0x00, 0x00, 0x01, 0x01}), 1},
    };
    for (const Case& c : cases) {
        GSFile file(c.bytes);
        ObjectArray array(0, -100);
        EXPECT_EQ(array.Read(&file) != 0, c.expected != 0) << c.what;
        EXPECT_EQ(array.GetCount(), 0) << c.what;
        // A count of 0x7FFFFFFF would ask for about 16 GiB of pointers. The limit of 8 bytes
        // allows for a single pointer.
        EXPECT_LE(array.GetAllocatedSize(), 8) << c.what; // nothing sized by the count
    }
}

// ---- GSLockedObjectArray ---------------------------------------------------------------------

TEST(LockedObjectArray, OperationsMirrorTheObjectArray)
{
    std::vector<std::string> log;
    GSLockedObjectArray array(64, -100);
    auto* a = new ArrayTestItem("A", &log);
    auto* b = new ArrayTestItem("B", &log);
    // Here AddIfAbsent returns the element's index, whether found or just added, unlike the
    // PointerArray version, which returned 0 for an element stored at 2.
    EXPECT_EQ(array.AddIfAbsent(a), 0);
    EXPECT_EQ(array.AddIfAbsent(a), 0);
    EXPECT_EQ(array.AddIfAbsent(b), 1);
    EXPECT_EQ(array.GetCount(), 2);
    EXPECT_EQ(a->RetainCount(), 1);
    EXPECT_EQ(array.IndexOf(b), 1);

    EXPECT_EQ(array.Insert(0, b), 0);
    EXPECT_EQ(array.Insert(5, a), 0);
    EXPECT_EQ(a->RetainCount(), 1);
    // The array is B, A, B. Removing B twice gives index 0 and then 1, and only the second call
    // drops its last reference and logs it.
    EXPECT_EQ(array.Remove(b), 0);
    EXPECT_EQ(array.Remove(b), 1);
    EXPECT_EQ(array.Remove(b), -1);
    EXPECT_EQ((std::vector<std::string>{"B"}), log);
    EXPECT_EQ(array.RemoveAt(7), 0);
    EXPECT_EQ(array.RemoveAt(0), 0);
    EXPECT_EQ((std::vector<std::string>{"B", "A"}), log);

    ASSERT_EQ(array.Add(new ArrayTestItem("C", &log)), 0);
    ASSERT_EQ(array.Add(new ArrayTestItem("D", &log)), 0);
    array.RemoveAll();
    EXPECT_EQ(array.GetCount(), 0);
    EXPECT_EQ((std::vector<std::string>{"B", "A", "D", "C"}), log);
}

TEST(LockedObjectArray, ReleasesHappenOutsideTheLock)
{
    // The destructors use the array again, as owners do; under the (non-recursive) lock that
    // would deadlock. Each destructor first asks another thread whether the lock is free.
    std::vector<std::int64_t> counts;
    int releasedUnderLock = 0;
    // Lives on the heap so that the delete below happens while the counters captured by the hook
    // still exist and can be checked afterwards.
    auto* array = new GSLockedObjectArray(4, -100);
    auto watch = [&](ArrayTestItem*) {
        bool locked = false;
        // The probe needs its own thread, because try_lock on a std::mutex already held by the
        // calling thread is undefined behaviour. Joining it first makes reading its result free of
        // a race.
        std::thread probe([&] {
            locked = !array->GetMutex().try_lock();
            if (!locked)
                array->GetMutex().unlock();
        });
        probe.join();
        if (locked)
            ++releasedUnderLock;
        else
            counts.push_back(array->GetCount());
    };
    for (int i = 0; i < 5; ++i) {
        auto* item = new ArrayTestItem("x", nullptr);
        item->onDestroy = watch;
        EXPECT_EQ(array->Add(item), 0);
    }
    EXPECT_EQ(array->RemoveAt(0), 0);
    array->Remove(static_cast<GSObject*>(array->GetItem(0)));
    // GetRetainedItem releases whatever the holder already contains, so it must start as null.
    GSObject* holder = nullptr;
    array->GetRetainedItem(0, holder);
    // The holder keeps this item alive, so no count is recorded until the next call releases it,
    // with two items left.
    EXPECT_EQ(array->RemoveAt(0), 0);
    array->GetRetainedItem(-1, holder); // gives back the held one, holds nothing
    EXPECT_EQ(holder, nullptr);
    array->RemoveAll();
    auto* last = new ArrayTestItem("last", nullptr);
    last->onDestroy = watch;
    EXPECT_EQ(array->Add(last), 0);
    delete array; // the destructor empties the array the same way
    EXPECT_EQ(releasedUnderLock, 0);
    // Five items shrink to 4, 3 and 2. RemoveAll then gives 0 twice, since both elements have left
    // the array before the first destructor runs; the last 0 comes from the delete.
    EXPECT_EQ(counts, (std::vector<std::int64_t>{4, 3, 2, 0, 0, 0}));
}

TEST(LockedObjectArray, RetainedItemOutlivesItsRemovalOnAnotherThread)
{
    std::vector<std::string> log;
    GSLockedObjectArray array(64, -100);
    ASSERT_EQ(array.Add(new ArrayTestItem("A", &log)), 0);

    GSObject* holder = nullptr;
    EXPECT_NE(array.GetRetainedItem(0, holder), nullptr);
    std::thread remover([&] { EXPECT_EQ(array.RemoveAt(0), 0); });
    // After the join the removal is complete, so the empty log shows that the holder's reference
    // alone keeps A alive.
    remover.join();
    EXPECT_EQ(array.GetCount(), 0);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(static_cast<ArrayTestItem*>(holder)->Name(), "A");
    array.GetRetainedItem(0, holder); // nothing at 0 any more: releases and clears
    EXPECT_EQ(holder, nullptr);
    EXPECT_EQ((std::vector<std::string>{"A"}), log);
}

TEST(LockedObjectArray, ThreadsAppendAndRemoveConcurrently)
{
    GSLockedObjectArray array(0, -100);
    constexpr int kThreads = 4;
    constexpr int kEach = 500;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&array] {
            for (int i = 0; i < kEach; ++i) {
                auto* item = new ArrayTestItem("t", nullptr);
                // Removing the item may drop the array's only reference, and without this one the
                // Release at the end of the loop would touch a destroyed object.
                item->Retain();
                EXPECT_EQ(array.Add(item), 0);
                if (i % 2 == 0)
                    array.Remove(item);
                item->Release();
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    // Each thread removes its items with even i, 250 of 500, so four threads leave 1000.
    EXPECT_EQ(array.GetCount(), kThreads * kEach / 2);
    // All threads are joined, so nothing changes the array during this walk. A count other than 1
    // would reveal a lost or doubled reference.
    for (std::int64_t i = 0; i < array.GetCount(); ++i)
        EXPECT_EQ(array.ObjectAt(i)->RetainCount(), 1);
}
