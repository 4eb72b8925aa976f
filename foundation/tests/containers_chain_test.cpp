/*
 * Exercises the intrusive lists GSChain, GSDoubleChain and GSRetainingChain, whose elements carry
 * their own links. A list is no more than a head pointer, and an element in it records the address
 * of that pointer, which is how it can leave the list without being told which one it is in. The
 * local types add a one-letter name, and the Names overloads turn a list into a string, so a
 * single comparison checks the whole order. The retaining tests also log destructions in a shared
 * string, which has to be cleared before it is compared.
 */
#include "foundation/containers/GSChain.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Named : GSChain
{
    explicit Named(char n) : name(n) {}
    char name;
};

// The downcast holds only while the list contains nothing but Named elements. Along the way each
// element must name this very head as its list, so a stale owner fails here even when the order is
// right.
std::string Names(GSChain* const* list)
{
    std::string names;
    for (GSChain* e = *list; e; e = e->Next()) {
        names += static_cast<Named*>(e)->name;
        EXPECT_EQ(e->List(), list);
    }
    return names;
}

struct DoubleNamed : GSDoubleChain
{
    explicit DoubleNamed(char n) : name(n) {}
    char name;
};

// The names along the next links, checking that the previous links mirror them.
std::string Names(GSDoubleChain* const* list)
{
    std::string names;
    // Starts as null because the first element must have no predecessor; after that it trails the
    // walk by one element.
    GSDoubleChain* previous = nullptr;
    for (GSDoubleChain* e = *list; e; e = e->Next()) {
        EXPECT_EQ(e->Previous(), previous);
        EXPECT_EQ(e->List(), list);
        names += static_cast<DoubleNamed*>(e)->name;
        previous = e;
    }
    return names;
}

// Letters of the destroyed links, in the order of their destruction. It outlives a single test,
// and FindKindOfFindsDerivedClasses adds to it as well, so a test that compares it clears it
// first.
std::string g_released;

class ChainTestLink : public GSRetainingChain
{
    GS_DECLARE_RUNTIME_CLASS(ChainTestLink)
public:
    explicit ChainTestLink(char n = '?') : name(n) {}
    ~ChainTestLink() override { g_released += name; }
    char name;
};
// The base named here is GSObject, although the C++ base is GSRetainingChain. Kind checks follow
// this registration, which is why the last test can match against
// GSRetainingChain::s_runtimeClass.
GS_IMPLEMENT_RUNTIME_CLASS(ChainTestLink, GSObject)

class ChainTestSpecialLink : public ChainTestLink
{
    GS_DECLARE_RUNTIME_CLASS(ChainTestSpecialLink)
public:
    explicit ChainTestSpecialLink(char n = '!') : ChainTestLink(n) {}
};
GS_IMPLEMENT_RUNTIME_CLASS(ChainTestSpecialLink, ChainTestLink)

std::string Names(GSRetainingChain* const* list)
{
    std::string names;
    for (GSRetainingChain* e = *list; e; e = e->Next())
        names += static_cast<ChainTestLink*>(e)->name;
    return names;
}

} // namespace

TEST(ContainersChain, AddingAndMovingElements)
{
    GSChain* list;
    GSChain::InitList(&list);
    EXPECT_EQ(list, nullptr);
    Named a('a'), b('b'), c('c');
    a.AddLast(&list);
    b.AddLast(&list);
    c.AddLast(&list);
    EXPECT_EQ(Names(&list), "abc");
    // Adding the element that is already last must not link it to itself or count it twice.
    c.AddLast(&list);
    EXPECT_EQ(Names(&list), "abc");
    // Moves c from the tail to the head of the same list: "abc" becomes "cab".
    c.AddFirst(&list);
    EXPECT_EQ(Names(&list), "cab");
    EXPECT_EQ(GSChain::Count(&list), 3);
    EXPECT_EQ(a.Count(), 3);
    EXPECT_EQ(GSChain::First(&list), &c);
    EXPECT_EQ(GSChain::Last(&list), &b);
    EXPECT_EQ(a.First(), &c);
    EXPECT_EQ(a.Last(), &b);
    EXPECT_EQ(a.Previous(), &c);
    EXPECT_EQ(c.Previous(), nullptr);
    EXPECT_EQ(GSChain::ElementAt(&list, 1), &a);
    EXPECT_EQ(GSChain::ElementAt(&list, 3), nullptr);
    EXPECT_TRUE(GSChain::Contains(&list, &b));

    // Into another list: it leaves the first one.
    GSChain* other = nullptr;
    a.AddFirst(&other);
    EXPECT_EQ(Names(&list), "cb");
    EXPECT_EQ(Names(&other), "a");
    EXPECT_FALSE(GSChain::Contains(&list, &a));

    a.Remove();
    // The second call finds the element in no list and must do nothing. Afterwards the element
    // answers null or 0 to questions about its list.
    a.Remove();
    EXPECT_EQ(other, nullptr);
    EXPECT_EQ(a.List(), nullptr);
    EXPECT_EQ(a.Count(), 0);
    EXPECT_EQ(a.First(), nullptr);
    EXPECT_EQ(GSChain::Last(&other), nullptr);
}

TEST(ContainersChain, InsertAtPositions)
{
    // With three elements, positions 0 to 3 are valid and 3 appends, as does -1. Positions 4 and 9
    // lie past the end, so x is refused.
    struct Case
    {
        int position;
        const char* expected;
    } cases[] = {{0, "xabc"}, {1, "axbc"}, {3, "abcx"}, {-1, "abcx"}, {4, "abc"}, {9, "abc"}};
    for (const Case& k : cases) {
        // Declared before the elements, so that the head still exists when their destructors
        // unlink them and write to it.
        GSChain* list = nullptr;
        Named a('a'), b('b'), c('c'), x('x');
        a.AddLast(&list);
        b.AddLast(&list);
        c.AddLast(&list);
        GSChain::InsertAt(&list, &x, k.position);
        EXPECT_EQ(Names(&list), k.expected) << k.position;
        // An unchanged "abc" marks the refused positions; there x must not believe that it belongs
        // to the list.
        if (std::string(k.expected) == "abc") {
            EXPECT_EQ(x.List(), nullptr);
        }
    }

    // Within its own list; behind itself it stays where it is.
    GSChain* list = nullptr;
    Named a('a'), b('b'), c('c');
    GSChain::InsertAt(&list, &a, 5); // empty list: goes first
    b.AddLast(&list);
    c.AddLast(&list);
    // The position is counted with a still in place: 3 is behind the last of the three, so "abc"
    // becomes "bca".
    GSChain::InsertAt(&list, &a, 3);
    EXPECT_EQ(Names(&list), "bca");
    GSChain::InsertAt(&list, &b, 1);
    EXPECT_EQ(Names(&list), "bca");
    GSChain::InsertAt(&list, &a, -1);
    EXPECT_EQ(Names(&list), "bca");
    // Position 1 is in front of c in "bca", so a moves there and gives "bac".
    GSChain::InsertAt(&list, &a, 1);
    EXPECT_EQ(Names(&list), "bac");
}

TEST(ContainersChain, DestroyingAnElementTakesItOut)
{
    GSChain* list = nullptr;
    // Lives outside the inner block, so it is still listed when a is destroyed at the end of that
    // block and the head has to move on to it.
    Named c('c');
    {
        Named a('a');
        auto* b = new Named('b');
        a.AddLast(&list);
        b->AddLast(&list);
        c.AddLast(&list);
        delete b;
        EXPECT_EQ(Names(&list), "ac");
    }
    EXPECT_EQ(list, &c);
    EXPECT_EQ(Names(&list), "c");

    for (char n : {'d', 'e', 'f'})
        (new Named(n))->AddLast(&list);
    // DeleteAll deletes what is in the list, and c is a local variable, so it has to leave first.
    c.Remove();
    GSChain::DeleteAll(&list);
    EXPECT_EQ(list, nullptr);

    // A copy starts outside any list.
    c.AddLast(&list);
    // If the links were copied too, the copy would claim a place in a list whose neighbours do not
    // point to it.
    Named copy(c);
    EXPECT_EQ(copy.List(), nullptr);
    EXPECT_EQ(GSChain::Count(&list), 1);
}

TEST(ContainersChain, MovedHeadIsRepointed)
{
    GSChain* list = nullptr;
    Named a('a'), b('b');
    a.AddLast(&list);
    b.AddLast(&list);
    GSChain* moved = list;
    list = nullptr;
    // The elements still hold the address of the old head variable. Without this call Names would
    // report the wrong owner, and removing the first element would update the wrong pointer.
    GSChain::SetOwnerOfAll(moved, &moved);
    EXPECT_EQ(Names(&moved), "ab");
    b.Remove();
    EXPECT_EQ(Names(&moved), "a");
    a.Remove();
    EXPECT_EQ(moved, nullptr);
}

TEST(ContainersChain, DoubleLinksStayMirrored)
{
    GSDoubleChain* list = nullptr;
    DoubleNamed a('a'), b('b'), c('c'), d('d');
    a.AddLast(&list);
    b.AddLast(&list);
    c.AddFirst(&list);
    EXPECT_EQ(Names(&list), "cab");
    // d is in no list yet; it joins the one that c is in, directly behind it.
    d.InsertAfter(&c);
    EXPECT_EQ(Names(&list), "cdab");
    GSDoubleChain::InsertAt(&list, &c, -1);
    EXPECT_EQ(Names(&list), "dabc");
    GSDoubleChain::InsertAt(&list, &b, 0);
    EXPECT_EQ(Names(&list), "bdac");
    a.InsertAfter(&a);
    EXPECT_EQ(Names(&list), "bdac");
    // The removals take an inner element, then the head, then the tail and at last the sole
    // element, since each case has different neighbours to relink.
    a.Remove();
    EXPECT_EQ(Names(&list), "bdc");
    b.Remove();
    EXPECT_EQ(Names(&list), "dc");
    c.Remove();
    EXPECT_EQ(Names(&list), "d");
    EXPECT_EQ(GSDoubleChain::Count(&list), 1);
    EXPECT_EQ(d.Last(), &d);
    d.Remove();
    EXPECT_EQ(list, nullptr);
}

TEST(ContainersChain, RetainingListsHoldOneReference)
{
    g_released.clear();
    GSRetainingChain* list = nullptr;
    GSRetainingChain* other = nullptr;
    auto* a = new ChainTestLink('a');
    a->AddFirst(&list);
    // A new link starts with a count of 0, so this one reference belongs to the list.
    EXPECT_EQ(a->RetainCount(), 1);
    a->AddFirst(&other); // moving keeps the count and never destroys it
    EXPECT_EQ(a->RetainCount(), 1);
    EXPECT_EQ(list, nullptr);
    a->AddLast(&other);
    GSRetainingChain::InsertAt(&list, a, 0);
    EXPECT_EQ(a->RetainCount(), 1);
    EXPECT_EQ(g_released, "");

    auto* b = new ChainTestLink('b');
    GSRetainingChain::InsertAt(&list, b, 5); // past the count: not inserted, not retained
    EXPECT_EQ(b->RetainCount(), 0);
    // Position 1 equals the count, so b is appended and only now gets the list's reference.
    GSRetainingChain::InsertAt(&list, b, 1);
    auto* c = new ChainTestLink('c');
    c->InsertAfter(a);
    EXPECT_EQ(Names(&list), "acb");
    EXPECT_EQ(GSRetainingChain::IndexOf(&list, b), 2);
    EXPECT_EQ(GSRetainingChain::IndexOf(&other, b), -1);
    EXPECT_EQ(c->IndexInList(), 1);
    EXPECT_EQ(GSRetainingChain::Count(&list), 3);
    EXPECT_EQ(b->Previous(), c);
    EXPECT_EQ(GSRetainingChain::ElementAt(&list, 2), b);
    EXPECT_EQ(GSRetainingChain::Last(&list), b);

    c->Remove(); // the list's reference was the only one
    EXPECT_EQ(g_released, "c");
    // Raises the count to 2, so b survives its removal with the reference taken here.
    b->Retain();
    b->Remove();
    EXPECT_EQ(b->RetainCount(), 1);
    EXPECT_EQ(b->IndexInList(), -1);
    b->Remove(); // not listed: no release
    EXPECT_EQ(b->RetainCount(), 1);
    b->Release();
    EXPECT_EQ(g_released, "cb");

    auto* x = new ChainTestLink('x');
    auto* y = new ChainTestLink('y');
    x->AddLast(&list);
    y->AddLast(&list);
    // The list holds a, x and y at this point; they are released from first to last, which adds
    // "axy" to the log.
    ReleaseRetainingChainList(&list);
    EXPECT_EQ(list, nullptr);
    EXPECT_EQ(g_released, "cbaxy");
}

TEST(ContainersChain, FindKindOfFindsDerivedClasses)
{
    GSRetainingChain* list = nullptr;
    (new ChainTestLink('a'))->AddLast(&list);
    (new ChainTestSpecialLink('s'))->AddLast(&list);
    (new ChainTestSpecialLink('t'))->AddLast(&list);
    // Both s and t are of the class asked for; the search runs from the head, so s is the answer.
    auto* found = GSRetainingChain::FindKindOf(&list, &ChainTestSpecialLink::s_runtimeClass);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(static_cast<ChainTestLink*>(found)->name, 's');
    EXPECT_EQ(GSRetainingChain::FindKindOf(&list, &ChainTestLink::s_runtimeClass), list);
    EXPECT_EQ(GSRetainingChain::FindKindOf(&list, &GSRetainingChain::s_runtimeClass), list); // GSObject's
    ReleaseRetainingChainList(&list);
    GSRetainingChain* empty = nullptr;
    EXPECT_EQ(GSRetainingChain::FindKindOf(&empty, &ChainTestLink::s_runtimeClass), nullptr);
}
