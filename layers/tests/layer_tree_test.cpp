// Layer nodes, tree edits and the travel of changes, against a page that records every call.

#include "foundation/object/GSAttribute.h"
#include "layers/layer/GSLayer.h"
#include "layers/layer/GSLayerAttribute.h"
#include "layers/layer/GSLayerRoot.h"
#include "layers/layer/LayerInsertUndoAction.h"
#include "layers/tests/TestPageHost.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace {

// Heap layers held by the test, named for the records.
GSLayer* NewLayer(const char* name, GSLayer* kind = nullptr)
{
    // A new layer starts with no references, so the Retain here makes the test its first holder. A
    // layer passed as kind is expected to come fresh from new in the same way.
    GSLayer* layer = kind ? kind : new GSLayer();
    layer->Retain();
    layer->SetNameNoUndo(GSString(name));
    return layer;
}

// A layer that is not a group: it overrides only the kind, and AsGroup then answers null. The mask
// tests rely on the difference, because a change in a group reaches the parent with the lowest bit
// set and a change in this layer does not: 7 against 6.
class ContentLayer : public GSLayer
{
public:
    std::int32_t GetLayerKind() const override { return kKindImage; }
};

// Fixture with a root on a recording page. Layers made through Make stay alive through one
// reference held here, so a test may take a layer out of the tree and still ask it for its state.
// The page and the notes are members and so outlive the releases in the destructor; whatever the
// layers report while they go still has a live receiver.
class LayerTreeTest : public ::testing::Test
{
protected:
    LayerTreeTest()
    {
        root = new GSLayerRoot(&page);
        root->Retain();
        root->SetNameNoUndo(GSString("root"));
    }
    ~LayerTreeTest() override
    {
        // These releases drop only the test's own references; a layer still in the tree is kept by
        // the tree's reference at this point, so the order of the list does not matter.
        for (GSLayer* layer : held)
            layer->Release();
        root->Release();
    }
    GSLayer* Make(const char* name, GSLayer* kind = nullptr)
    {
        held.push_back(NewLayer(name, kind));
        return held.back();
    }
    // Drops what the setup caused, so that a test sees only its own step. The undo actions are not
    // touched: each entry holds a reference and needs a Release before it is cleared. Tests that
    // count them build their trees with undo off or release the entries by hand.
    void Reset()
    {
        page.calls.clear();
        page.invalidations.clear();
        notes.notes.clear();
    }
    static std::vector<GSLayer*> ChildrenOf(GSLayer* parent)
    {
        std::vector<GSLayer*> children;
        for (GSLayer* child = parent->GetFirstChildLayer(); child; child = child->GetNextLayer())
            children.push_back(child);
        return children;
    }

    // Members are destroyed in reverse order: the notes stop observing before the page gives back
    // its undo actions, which may hold the last references to some layers.
    TestPageHost page;
    GSLayerRoot* root = nullptr;
    std::vector<GSLayer*> held;
    LayerNotes notes;
};

// ---- the node ------------------------------------------------------------------------------------

TEST(LayerNode, NewLayerDefaults)
{
    // A plain TEST without the fixture: the layer has no root above it, which is why its page and
    // control delegate are null.
    GSLayer* layer = NewLayer("a");
    EXPECT_EQ(layer->GetQuality(), -2);
    EXPECT_EQ(layer->GetPixelAlignment(), 2);
    EXPECT_EQ(layer->GetEditFlags(), 7);
    EXPECT_EQ(layer->GetClippingMode(), 2);
    EXPECT_TRUE(layer->IsVisible());
    EXPECT_TRUE(layer->GetFlags() & GSLayer::kFlagPrintable);
    EXPECT_TRUE(layer->GetFlags() & GSLayer::kFlagAlignGuide);
    EXPECT_EQ(layer->GetIntensity(), 1.0f);
    EXPECT_EQ(layer->GetBlendMode(), 1);
    EXPECT_EQ(layer->GetLayerKind(), GSLayer::kKindGroup);
    EXPECT_EQ(layer->AsGroup(), layer);
    EXPECT_EQ(layer->GetPage(), nullptr);
    EXPECT_EQ(layer->GetControlDelegate(), nullptr);
    ContentLayer* content = new ContentLayer();
    content->Retain();
    EXPECT_EQ(content->AsGroup(), nullptr);
    content->Release();
    layer->Release();
}

TEST(LayerNode, UniqueIdsSkipZeroAfterWrapping)
{
    // The counter is static and shared by all layers, so it is put back at the end. Otherwise
    // later tests would go on counting from the low ids after the wrap.
    const std::uint32_t saved = GSLayer::GetUniqueIdCounter();
    // The counter holds the id given out last. From 0xFFFFFFFE the next layer gets 0xFFFFFFFF; the
    // one after it would wrap to 0 and gets 1 instead.
    GSLayer::SetUniqueIdCounter(0xFFFFFFFEu);
    GSLayer* last = NewLayer("last");
    GSLayer* wrapped = NewLayer("wrapped");
    EXPECT_EQ(last->GetUniqueId(), 0xFFFFFFFFu);
    EXPECT_EQ(wrapped->GetUniqueId(), 1u);
    wrapped->Release();
    last->Release();
    GSLayer::SetUniqueIdCounter(saved);
}

TEST_F(LayerTreeTest, FindsLayersByIdAndName)
{
    GSLayer* group = Make("group");
    GSLayer* inner = Make("inner");
    ASSERT_EQ(root->AddLayer(group, false), 0);
    ASSERT_EQ(group->AddLayer(inner, false), 0);
    // The search goes through the whole subtree and includes the layer it starts from, as the root
    // finding itself shows. Names are compared with case, so "Inner" does not match "inner".
    EXPECT_EQ(root->FindById(inner->GetUniqueId()), inner);
    EXPECT_EQ(root->FindById(root->GetUniqueId()), root);
    EXPECT_EQ(root->FindByName(GSString("inner")), inner);
    EXPECT_EQ(root->FindByName(GSString("Inner")), nullptr);
    // Only the root was given the page; the layers one and two levels below it answer with the
    // same page and delegate.
    EXPECT_EQ(group->GetPage(), &page);
    EXPECT_EQ(inner->GetControlDelegate(), &page);
}

// ---- tree edits ----------------------------------------------------------------------------------

TEST_F(LayerTreeTest, InsertPlacesLayersByIndexAndAnchor)
{
    GSLayer* a = Make("a");
    GSLayer* b = Make("b");
    GSLayer* c = Make("c");
    GSLayer* d = Make("d");
    GSLayer* e = Make("e");
    // Index 0 puts a layer first and an index equal to the number of children puts it last. An
    // anchor wins over the index: c is asked for at 0 but lands behind b. The note beside each
    // call gives the order after it.
    ASSERT_EQ(root->AddLayer(a, false), 0);                // a
    ASSERT_EQ(root->InsertLayerAt(b, 0, false), 0);        // b a
    ASSERT_EQ(root->InsertLayer(true, c, 0, b, false), 0); // b c a   (after the anchor)
    ASSERT_EQ(root->InsertLayerAt(d, 3, false), 0);        // b c a d (after the third)
    ASSERT_EQ(root->InsertLayerBefore(e, c, false), 0);    // b e c a d
    EXPECT_EQ(ChildrenOf(root), (std::vector<GSLayer*>{b, e, c, a, d}));
    // One reference belongs to the test and one to the tree; a count of 3 would mean that one of
    // the insertion paths retains twice.
    for (GSLayer* layer : {a, b, c, d, e})
        EXPECT_EQ(layer->RetainCount(), 2) << GSString(layer->GetName()).ToUtf8();
}

TEST_F(LayerTreeTest, InsertRefusesSecondParentCyclesAndBadIndexes)
{
    GSLayer* group = Make("group");
    GSLayer* inner = Make("inner");
    GSLayer* other = Make("other");
    GSLayer* loose = Make("loose");
    ASSERT_EQ(root->AddLayer(group, false), 0);
    ASSERT_EQ(group->AddLayer(inner, false), 0);
    ASSERT_EQ(root->AddLayer(other, false), 0);
    Reset();

    struct Case
    {
        const char* what;
        GSLayer* parent;
        GSLayer* layer;
        std::int32_t index;
        GSStatus expected;
    };
    // All rows run on the same tree, so a row that changed it would spoil the later rows and the
    // checks below. Status 1 is a refusal. Inserting a layer into the parent it already has
    // answers 0, but moves and reports nothing.
    const Case cases[] = {
        {"null layer", root, nullptr, -1, 1},           {"child of another parent", other, inner, -1, 1},
        {"into itself", group, group, -1, 1},           {"into its own child", inner, group, -1, 1},
        {"root into a descendant", inner, root, -1, 1}, {"index past the children", group, loose, 5, 1},
        {"already a child stays", group, inner, 0, 0},
    };
    for (const Case& c : cases) {
        // Undo is asked for in each call, so the empty action list below shows that a refused
        // insertion leaves no record behind.
        EXPECT_EQ(c.parent->InsertLayer(true, c.layer, c.index, nullptr, true), c.expected) << c.what;
    }
    EXPECT_EQ(inner->GetParentLayer(), group);
    EXPECT_EQ(group->GetParentLayer(), root);
    EXPECT_EQ(loose->GetParentLayer(), nullptr);
    EXPECT_EQ(ChildrenOf(group), std::vector<GSLayer*>{inner});
    EXPECT_EQ(ChildrenOf(root), (std::vector<GSLayer*>{group, other}));
    EXPECT_TRUE(notes.notes.empty());
    EXPECT_TRUE(page.calls.empty());
    EXPECT_TRUE(page.actions.empty());
}

TEST_F(LayerTreeTest, InsertNotifiesAndReportsToThePage)
{
    GSLayer* layer = Make("a");
    Reset();
    ASSERT_EQ(root->AddLayer(layer, true), 0);

    // The two insert notifications swap roles: the first has the parent as object and the child as
    // user info, the second the child as object and the parent as user info. The change report of
    // the root follows them, hence at least two.
    ASSERT_GE(notes.notes.size(), 2u);
    EXPECT_EQ(notes.notes[0].name, "GroupDidInsertChild");
    EXPECT_EQ(notes.notes[0].object, root);
    EXPECT_EQ(notes.notes[0].userInfo, layer);
    EXPECT_EQ(notes.notes[1].name, "LayerDidInsert");
    EXPECT_EQ(notes.notes[1].object, layer);
    EXPECT_EQ(notes.notes[1].userInfo, root);
    // The root hears of its new child once, as a change from a child of a group.
    EXPECT_EQ(notes.MasksOf(root), std::vector<std::uint32_t>{0x4007u});
    // The first-layer check reaches the page before the change report. There is no "begin", since
    // this insertion opens no batch on the page; the root's mask lacks 0x2000 for the same reason.
    EXPECT_EQ(page.calls, (std::vector<std::string>{"first a", "changed 1"}));

    ASSERT_EQ(page.actions.size(), 1u);
    auto* action = dynamic_cast<LayerInsertUndoAction*>(page.actions[0]);
    ASSERT_NE(action, nullptr);
    EXPECT_TRUE(action->IsInsertion());
    EXPECT_TRUE(action->EntersOrLeavesDocument());
    EXPECT_EQ(action->GetParent(), root);
    EXPECT_EQ(action->GetLayer(), layer);
}

TEST_F(LayerTreeTest, UndoIsRecordedOnlyWhenAskedAndOnAPage)
{
    // The two conditions for a record are tried one at a time: the first edit asks for undo but
    // has no page, the second has a page but does not ask.
    GSLayer* loose = Make("loose");
    GSLayer* child = Make("child");
    ASSERT_EQ(loose->AddLayer(child, true), 0); // no page
    ASSERT_EQ(root->AddLayer(Make("quiet"), false), 0);
    EXPECT_TRUE(page.actions.empty());
}

TEST_F(LayerTreeTest, RemoveTakesOnlyItsOwnChildren)
{
    GSLayer* group = Make("group");
    GSLayer* inner = Make("inner");
    ASSERT_EQ(root->AddLayer(group, false), 0);
    ASSERT_EQ(group->AddLayer(inner, false), 0);
    Reset();
    // The layer is a grandchild of the root, so the root refuses it with 1; a layer can be removed
    // only through its direct parent. Null is refused the same way. Neither call leaves a
    // notification or an undo record, although undo is asked for.
    EXPECT_EQ(root->RemoveLayer(false, inner, true), 1);
    EXPECT_EQ(root->RemoveLayer(false, nullptr, true), 1);
    EXPECT_EQ(inner->GetParentLayer(), group);
    EXPECT_TRUE(notes.notes.empty());
    EXPECT_TRUE(page.actions.empty());
}

TEST_F(LayerTreeTest, DeleteNotifiesTheSubtreeAndRecordsTheRemoval)
{
    GSLayer* group = Make("group");
    GSLayer* inner = Make("inner");
    GSLayer* target = Make("target", new ContentLayer());
    GSLayer* mask = Make("mask");
    ASSERT_EQ(root->AddLayer(group, false), 0);
    ASSERT_EQ(group->AddLayer(inner, false), 0);
    ASSERT_EQ(root->AddLayer(target, false), 0);
    // The mask kind is set before the insertion, so that adding the mask to the content layer
    // makes that layer its clip target.
    mask->SetLayerMaskKindNoUndo(1);
    ASSERT_EQ(target->AddLayer(mask, false), 0);
    ASSERT_EQ(mask->GetClipTarget(), target);
    Reset();

    // The removal is announced for the detached layer alone, the deletion for its whole subtree,
    // parent first. The inner layer stays in its group, so a single record is enough for the whole
    // branch.
    ASSERT_EQ(group->DeleteFromParent(true), 0);
    std::vector<std::string> names;
    for (const auto& note : notes.notes)
        if (note.name != "LayerDidChange")
            names.push_back(note.name + " " + TestPageHost::Name(static_cast<GSLayer*>(note.object)));
    EXPECT_EQ(names, (std::vector<std::string>{"LayerWillRemove group", "LayerWillDelete group",
                                               "LayerWillDelete inner"}));
    EXPECT_EQ(group->GetParentLayer(), nullptr);
    EXPECT_EQ(inner->GetParentLayer(), group);
    EXPECT_EQ(group->RetainCount(), 2); // the test and the removal record
    ASSERT_EQ(page.actions.size(), 1u);
    auto* removal = dynamic_cast<LayerInsertUndoAction*>(page.actions[0]);
    ASSERT_NE(removal, nullptr);
    EXPECT_FALSE(removal->IsInsertion());
    EXPECT_TRUE(removal->EntersOrLeavesDocument());
    // The recorded index is the place before the removal: the group was the first child of the
    // root, ahead of the target.
    EXPECT_EQ(removal->GetIndex(), 0);

    // A mask layer records its mask state before the removal, and forgets its clip target.
    ASSERT_EQ(target->DeleteLayer(mask, true), 0);
    ASSERT_EQ(page.actions.size(), 3u);
    EXPECT_NE(dynamic_cast<LayerMaskUndoAction*>(page.actions[1]), nullptr);
    EXPECT_NE(dynamic_cast<LayerInsertUndoAction*>(page.actions[2]), nullptr);
    EXPECT_EQ(mask->GetClipTarget(), nullptr);
}

TEST_F(LayerTreeTest, DetachingWithoutUndoClearsTheClipTarget)
{
    GSLayer* target = Make("target", new ContentLayer());
    GSLayer* mask = Make("mask");
    ASSERT_EQ(root->AddLayer(target, false), 0);
    mask->SetLayerMaskKindNoUndo(1);
    ASSERT_EQ(target->AddLayer(mask, false), 0);
    ASSERT_EQ(mask->GetClipTarget(), target);
    // The target must be cleared with undo off just as in a recorded delete, or the mask would go
    // on naming a layer it no longer belongs to.
    ASSERT_EQ(target->DetachLayer(mask, false), 0);
    EXPECT_EQ(mask->GetClipTarget(), nullptr);
}

TEST_F(LayerTreeTest, MovingBetweenParentsKeepsThePagePlacement)
{
    GSLayer* scaled = Make("scaled");
    GSLayer* plain = Make("plain");
    GSLayer* layer = Make("layer");
    // A product applies its left factor first: this scales by 2 and then shifts by 10 in x.
    scaled->SetMatrixToParentNoUndo(GSDrawingMatrix::MakeScale(2, 2) *
                                    GSDrawingMatrix::MakeTranslation(10, 0));
    plain->SetMatrixToParentNoUndo(GSDrawingMatrix::MakeTranslation(0, 5));
    ASSERT_EQ(root->AddLayer(scaled, false), 0);
    ASSERT_EQ(root->AddLayer(plain, false), 0);
    // A detached layer's matrix to parent is its page placement: inserting keeps it.
    layer->SetMatrixToParentNoUndo(GSDrawingMatrix::MakeTranslation(3, 4));
    ASSERT_EQ(scaled->AddLayer(layer, false), 0);
    EXPECT_TRUE(layer->GetMatrixToPage().IsEqual(GSDrawingMatrix::MakeTranslation(3, 4)));
    // Set again after the insertion, the matrix counts relative to the parent. A point p goes to p
    // + (3, 4), the parent's scale makes that 2p + (6, 8), and its shift of 10 in x gives 2p +
    // (16, 8).
    layer->SetMatrixToParentNoUndo(GSDrawingMatrix::MakeTranslation(3, 4));
    const GSDrawingMatrix onPage = layer->GetMatrixToPage();
    EXPECT_TRUE(onPage.IsEqual(GSDrawingMatrix::MakeScale(2, 2) * GSDrawingMatrix::MakeTranslation(16, 8)));

    // Detaching turns the page placement into the matrix to parent, ready for the next insertion.
    // The new parent shifts y by 5, so the insertion has to take 5 off again: 2p + (16, 8) becomes
    // 2p + (16, 3) relative to it, and the place on the page stays.
    ASSERT_EQ(scaled->DetachLayer(layer, false), 0);
    EXPECT_TRUE(layer->GetMatrixToParent().IsEqual(onPage));
    ASSERT_EQ(plain->AddLayer(layer, false), 0);
    EXPECT_TRUE(layer->GetMatrixToPage().IsEqual(onPage));
    EXPECT_TRUE(layer->GetMatrixToParent().IsEqual(onPage * GSDrawingMatrix::MakeTranslation(0, -5)));

    // The cached page matrix of a grandchild follows when its grandparent moves.
    GSLayer* inner = Make("inner");
    // The new child goes in with the identity as its page placement. Its grandparent's y shift
    // then grows from 5 to 50, so the child must move by the difference, 45. A cached matrix that
    // was not dropped would still give the identity.
    ASSERT_EQ(layer->AddLayer(inner, false), 0);
    EXPECT_TRUE(inner->GetMatrixToPage().IsEqual(GSDrawingMatrix::Identity()));
    plain->SetMatrixToParentNoUndo(GSDrawingMatrix::MakeTranslation(0, 50));
    EXPECT_TRUE(inner->GetMatrixToPage().IsEqual(GSDrawingMatrix::MakeTranslation(0, 45)));
    double scaleX = 0, scaleY = 0;
    layer->GetMatrixToParent().GetScaleFactors(scaleX, scaleY);
    EXPECT_NEAR(scaleX, 2.0, 1e-9);
}

// ---- batching ------------------------------------------------------------------------------------

TEST_F(LayerTreeTest, ChangesInABatchAreReportedOnceWithTheMergedMask)
{
    GSLayer* layer = Make("a", new ContentLayer());
    ASSERT_EQ(root->AddLayer(layer, false), 0);
    Reset();
    // Three masks arrive at two nesting depths. Merged, 4 | 8 | 16 is 0x1C, and the report at the
    // close of the batch adds 0x2000, which gives 0x201C.
    layer->BeginChanges();
    layer->Changed(4, 0);
    layer->BeginChanges();
    layer->Changed(8, 0);
    // The inner end answers 1 and posts nothing. The page's batch stays open until the outer end,
    // the only one that hands on the page's answer.
    EXPECT_EQ(layer->EndChanges(), 1);
    layer->Changed(16, 0);
    EXPECT_TRUE(notes.MasksOf(layer).empty());
    EXPECT_EQ(page.calls, std::vector<std::string>{"begin"});
    EXPECT_EQ(layer->EndChanges(), 5); // the page's answer
    EXPECT_EQ(notes.MasksOf(layer), std::vector<std::uint32_t>{0x201Cu});
    EXPECT_EQ(page.calls.front(), "begin");
    EXPECT_EQ(page.calls.back(), "end");
    EXPECT_EQ(std::count(page.calls.begin(), page.calls.end(), "begin"), 1);
    EXPECT_EQ(page.openBatches, 0);
    // Unpaired ends do nothing.
    EXPECT_EQ(layer->EndChanges(), 0);
    EXPECT_EQ(page.openBatches, 0);
}

TEST_F(LayerTreeTest, EveryBitOfAThirtyTwoBitMaskSurvivesABatch)
{
    GSLayer* layer = Make("a", new ContentLayer());
    ASSERT_EQ(root->AddLayer(layer, false), 0);
    // Bits 15, 16 and 31 are the places where a mask kept in a 16-bit or signed field would lose
    // or spread bits. Each mask must come back whole with 0x2000 added: 0x80000004 as 0x80002004.
    const std::uint32_t masks[] = {0x8000u, 0x10000u, 0x8000u | 0x10000u | 8u, 0x80000000u | 4u};
    for (std::uint32_t mask : masks) {
        Reset();
        layer->BeginChanges();
        layer->Changed(mask, 0);
        (void)layer->EndChanges();
        EXPECT_EQ(notes.MasksOf(layer), std::vector<std::uint32_t>{mask | 0x2000u}) << std::hex << mask;
    }
}

TEST_F(LayerTreeTest, AChildChangeReachesItsGroupOnceAfterItsOwnNotification)
{
    GSLayer* group = Make("group");
    GSLayer* child = Make("child", new ContentLayer());
    ASSERT_EQ(root->AddLayer(group, false), 0);
    ASSERT_EQ(group->AddLayer(child, false), 0);
    Reset();
    // The child has no batch of its own, so its mask goes out as 4, without 0x2000. The levels
    // above report through a batch: the group gets 0x6006 for a content layer, the root 0x6007 for
    // a group, which adds the lowest bit.
    child->Changed(4, 7);
    ASSERT_EQ(notes.MasksOf(child), std::vector<std::uint32_t>{4u});
    EXPECT_EQ(notes.notes[0].value, 7);
    EXPECT_EQ(notes.MasksOf(group), std::vector<std::uint32_t>{0x6006u});
    EXPECT_EQ(notes.MasksOf(root), std::vector<std::uint32_t>{0x6007u});
    EXPECT_EQ(notes.notes.front().object, child);
    // Two levels report upwards, yet the page sees a single batch, and its end comes after both
    // reports.
    EXPECT_EQ(std::count(page.calls.begin(), page.calls.end(), "begin"), 1);
    EXPECT_EQ(page.calls.back(), "end");
}

TEST_F(LayerTreeTest, MovingALayerTellsItsChildrenAndItsGroup)
{
    struct Case
    {
        const char* what;
        bool movedIsGroup;
        bool visible;
        std::uint32_t groupMask;
    };
    // The rows share 0x60C0, which is 0x6000 | 0x40C0. A visible content layer adds 6 and a
    // visible group 7, so the group is expected to report 0x60C6, 0x60C7 and, for the hidden
    // layer, plain 0x60C0.
    const Case cases[] = {
        {"visible content layer", false, true, 0x6000u | 0x40C0u | 6u},
        {"visible group", true, true, 0x6000u | 0x40C0u | 7u},
        {"hidden layer", false, false, 0x6000u | 0x40C0u},
    };
    for (const Case& c : cases) {
        GSLayer* group = Make("group");
        GSLayer* moved = c.movedIsGroup ? Make("moved") : Make("moved", new ContentLayer());
        GSLayer* inner = Make("inner", new ContentLayer());
        ASSERT_EQ(root->AddLayer(group, false), 0);
        ASSERT_EQ(group->AddLayer(moved, false), 0);
        ASSERT_EQ(moved->AddLayer(inner, false), 0);
        // Visibility is set before Reset, so that the reports of this step are dropped and only
        // the move is counted.
        moved->SetVisibleNoUndo(c.visible);
        Reset();
        moved->Changed(64, 0);
        // The children of the moved layer hear of the move with 0x100, whatever the kind or
        // visibility of the layer above them.
        ASSERT_FALSE(notes.MasksOf(inner).empty()) << c.what;
        EXPECT_EQ(notes.MasksOf(inner).front(), 0x100u) << c.what;
        EXPECT_EQ(notes.MasksOf(group), std::vector<std::uint32_t>{c.groupMask}) << c.what;
        // Each batch opened on the way up must be closed again. A count left above 0 would keep
        // that level in a batch and hold back its later reports.
        EXPECT_EQ(page.openBatches, 0) << c.what;
        EXPECT_EQ(group->GetChangeNesting(), 0) << c.what;
        EXPECT_EQ(root->GetChangeNesting(), 0) << c.what;
    }
}

TEST_F(LayerTreeTest, ChangesArrivingWhileTheParentClosesItsBatchAreReplayed)
{
    GSLayer* group = Make("group");
    GSLayer* child = Make("child", new ContentLayer());
    ASSERT_EQ(root->AddLayer(group, false), 0);
    ASSERT_EQ(group->AddLayer(child, false), 0);
    Reset();
    // An observer of the group renames the child while the group reports the child's change.
    bool renamed = false;
    // The flag lets the observer act once. The rename is itself a change of the child that travels
    // to the group, so without the flag each report could set off the next rename.
    notes.onNote = [&](const LayerNotes::Note& note) {
        if (!renamed && note.name == "LayerDidChange" && note.object == group) {
            renamed = true;
            child->SetNameNoUndo(GSString("renamed"));
        }
    };
    child->BeginChanges();
    child->Changed(4, 0);
    (void)child->EndChanges();
    ASSERT_TRUE(renamed);
    // The rename arrives while the first batch is closing. It must be neither lost nor merged into
    // the mask already posted: 4 goes out as 0x2004 and the rename follows as 0x2008 in a round of
    // its own.
    EXPECT_EQ(notes.MasksOf(child), (std::vector<std::uint32_t>{0x2004u, 0x2008u}));
    EXPECT_EQ(page.openBatches, 0);
}

TEST_F(LayerTreeTest, ABatchClosesOnTheParentItWasOpenedOn)
{
    GSLayer* group = Make("group");
    GSLayer* layer = Make("layer", new ContentLayer());
    ASSERT_EQ(root->AddLayer(group, false), 0);
    ASSERT_EQ(group->AddLayer(layer, false), 0);
    Reset();
    // An open batch of a layer also counts on its parent, here the group. The layer changes
    // parents before the end, which must still go to the group. Sent to the root instead, it would
    // leave the group's count at 1 and put the root's out of step.
    layer->BeginChanges();
    layer->Changed(8, 0);
    ASSERT_EQ(group->DetachLayer(layer, false), 0);
    ASSERT_EQ(root->AddLayer(layer, false), 0);
    (void)layer->EndChanges();
    EXPECT_EQ(group->GetChangeNesting(), 0);
    EXPECT_EQ(root->GetChangeNesting(), 0);
    EXPECT_EQ(page.openBatches, 0);
    // The change collected under the old parent is still reported after the move. Only the last
    // note is compared, so reports made during the move do not disturb the check.
    EXPECT_EQ(notes.MasksOf(layer).back(), 0x2008u);
}

TEST_F(LayerTreeTest, QuietPagesAndSuppressedLayersPostNothing)
{
    GSLayer* layer = Make("a", new ContentLayer());
    ASSERT_EQ(root->AddLayer(layer, false), 0);
    Reset();
    // Suppression on the layer stops the report before it travels: there is no notification and no
    // call to the page either.
    layer->SuppressNotifications();
    layer->Changed(4, 0);
    layer->ResumeNotifications();
    layer->ResumeNotifications(); // never below 0
    EXPECT_TRUE(notes.notes.empty());
    EXPECT_TRUE(page.calls.empty());

    // A quiet page holds back the notifications only. The page itself still gets its batch and the
    // change report. That the change gets this far also shows that the extra resume above did no
    // harm.
    page.quiet = true;
    layer->Changed(8, 0);
    EXPECT_TRUE(notes.notes.empty());
    EXPECT_EQ(page.calls, (std::vector<std::string>{"begin", "changed 1", "end"}));

    // A layer without page still collects and replays its masks, and posts nothing.
    GSLayer* loose = Make("loose");
    Reset();
    loose->BeginChanges();
    // The mask is collected as on a page, but at the outermost end there is no page to ask, so the
    // answer is 0.
    loose->Changed(4, 0);
    EXPECT_EQ(loose->EndChanges(), 0);
    EXPECT_TRUE(notes.notes.empty());
}

TEST_F(LayerTreeTest, InvalidationsSkipSuppressedBranches)
{
    GSLayer* group = Make("group");
    GSLayer* layer = Make("layer", new ContentLayer());
    ASSERT_EQ(root->AddLayer(group, false), 0);
    ASSERT_EQ(group->AddLayer(layer, false), 0);
    layer->InvalidateArea(nullptr, 1);
    // Suppressing the group covers the layers below it: the next call on the child leaves no line
    // in the expected list.
    group->SuppressRedraw();
    layer->InvalidateArea(nullptr, 1);
    group->ResumeRedraw();
    // This resume has no partner and must leave the count at 0; the area redraw that follows still
    // gets through.
    group->ResumeRedraw();
    GSTRect<float> area{1, 2, 3, 4};
    layer->InvalidateArea(&area, 1);
    // This call redraws the parent, not the layer it is made on: the expected line names the group
    // and gives no area.
    layer->NotifyParentChanged(6, true);
    EXPECT_EQ(page.invalidations,
              (std::vector<std::string>{"layer whole 1", "layer area 1", "group whole 1"}));
}

TEST_F(LayerTreeTest, UndoGroupsWrapABatch)
{
    GSLayer* layer = Make("a", new ContentLayer());
    ASSERT_EQ(root->AddLayer(layer, false), 0);
    Reset();
    // The undo group encloses the batch: the page opens the group first, then the batch, and the
    // end of the group is its last call. The change in between is held by that batch, which is why
    // its mask comes back with 0x2000.
    EXPECT_EQ(layer->BeginUndoGroup(GSString("Edit"), nullptr, 0), 1);
    layer->Changed(4, 0);
    layer->EndUndoGroup();
    EXPECT_EQ(page.calls.front(), "begin group");
    EXPECT_EQ(page.calls[1], "begin");
    EXPECT_EQ(page.calls.back(), "end group");
    EXPECT_EQ(notes.MasksOf(layer), std::vector<std::uint32_t>{0x2004u});
}

// ---- attributes ----------------------------------------------------------------------------------

class FilteringAttribute : public GSAttribute, public LayerDidChangeInterface
{
public:
    GSAttribute* Clone() const override { return new FilteringAttribute(); }
    void* GetInterface(const GSString& name) override
    {
        // The filter is offered under the interface's name. The cast is needed because a void
        // pointer carries no type: the interface is the second base and has its own address inside
        // the object, so returning plain this would point to the wrong part.
        if (name.EqualsBytesN(GSString(LayerDidChangeInterface::kName), -1))
            return static_cast<LayerDidChangeInterface*>(this);
        return GSAttribute::GetInterface(name);
    }
    std::uint32_t FilterChange(GSLayer* layer, std::uint32_t mask, std::int32_t) override
    {
        ++calls;
        // Takes the attribute out of the layer while the layer is still asking it to filter. The
        // test's own reference keeps the object alive for the return below.
        if (removeSelf)
            (void)layer->RemoveAttribute(0, GetRuntimeClass(), false);
        return mask | 0x1000u;
    }
    int calls = 0;
    bool removeSelf = false;
};

TEST_F(LayerTreeTest, AttributesFilterChangesAndReplaceTheirClass)
{
    GSLayer* layer = Make("a", new ContentLayer());
    ASSERT_EQ(root->AddLayer(layer, false), 0);
    auto* first = new FilteringAttribute();
    auto* second = new FilteringAttribute();
    first->Retain();
    second->Retain();
    layer->SetAttributeNoUndo(first);
    layer->SetAttributeNoUndo(second);
    // The class declares no runtime class of its own, so both attributes are found under that of
    // GSAttribute and the second takes the place of the first, which then belongs to no list.
    EXPECT_EQ(layer->FindAttribute(&GSAttribute::s_runtimeClass), second);
    EXPECT_EQ(first->List(), nullptr);
    Reset();
    layer->Changed(8, 0);
    // The mask 8 passes the second filter, which adds 0x1000. Had the first stayed in the chain,
    // its call count would show it.
    EXPECT_EQ(notes.MasksOf(layer), std::vector<std::uint32_t>{0x1008u});
    EXPECT_EQ(first->calls, 0);

    // A filter that takes itself out of the chain during the change.
    second->removeSelf = true;
    layer->Changed(8, 0);
    EXPECT_EQ(layer->FindAttribute(&GSAttribute::s_runtimeClass), nullptr);
    first->Release();
    second->Release();
}

// A layer attribute without a runtime class of its own, so two of these are found under the class
// of GSLayerAttribute and replace each other.
class OwnedAttribute : public GSLayerAttribute
{
public:
    GSAttribute* Clone() const override { return new OwnedAttribute(); }
};

TEST_F(LayerTreeTest, ASecondAttributeOfAClassReplacesTheFirstWithUndo)
{
    GSLayer* layer = Make("a", new ContentLayer());
    ASSERT_EQ(root->AddLayer(layer, false), 0);
    auto* first = new OwnedAttribute();
    auto* second = new OwnedAttribute();
    first->Retain();
    second->Retain();
    layer->SetAttribute(first, true);
    EXPECT_EQ(first->GetLayer(), layer);
    Reset();
    // The record of adding the first attribute holds a reference to it. It has to be released
    // here, so that the count of 2 below can stand for the test and the removal record.
    for (GSObject* action : page.actions)
        action->Release();
    page.actions.clear();

    // A replacement is recorded as a removal followed by an addition. Walked backwards, the two
    // records take the second attribute out before the first goes back in.
    layer->SetAttribute(second, true);
    EXPECT_EQ(layer->FindAttribute(&GSLayerAttribute::s_runtimeClass), second);
    EXPECT_EQ(first->GetLayer(), nullptr);
    EXPECT_EQ(second->GetLayer(), layer);
    EXPECT_EQ(first->RetainCount(), 2); // the test and the removal record
    ASSERT_EQ(page.actions.size(), 2u);
    auto* removal = dynamic_cast<LayerAttributeUndoAction*>(page.actions[0]);
    auto* addition = dynamic_cast<LayerAttributeUndoAction*>(page.actions[1]);
    ASSERT_TRUE(removal && addition);
    EXPECT_EQ(removal->GetAttribute(), first);
    EXPECT_TRUE(removal->WasRemoved());
    EXPECT_EQ(addition->GetAttribute(), second);
    EXPECT_FALSE(addition->WasRemoved());
    // Removal and addition each post an attribute notification, but they share one batch, so the
    // layer reports a single change: 0x30 with the batch's 0x2000.
    EXPECT_EQ(std::count_if(notes.notes.begin(), notes.notes.end(),
                            [](const LayerNotes::Note& n) { return n.name == "GSAttributesDidChange"; }),
              2);
    // One batch: one report with the attribute bits.
    EXPECT_EQ(notes.MasksOf(layer), std::vector<std::uint32_t>{0x2030u});

    // Removing a class the layer does not carry changes nothing.
    Reset();
    // The class asked for is that of a layer, which no attribute on this layer has. The call
    // answers false and posts nothing, even with undo asked for.
    EXPECT_FALSE(layer->RemoveAttribute(0, &GSLayer::s_runtimeClass, true));
    EXPECT_TRUE(notes.notes.empty());
    first->Release();
    second->Release();
}

TEST_F(LayerTreeTest, DeepAttributesReplaceThoseOfTheSubtree)
{
    GSLayer* group = Make("group");
    GSLayer* child = Make("child", new ContentLayer());
    ASSERT_EQ(root->AddLayer(group, false), 0);
    ASSERT_EQ(group->AddLayer(child, false), 0);
    child->SetAttributeNoUndo(new OwnedAttribute());
    // The new attribute is set on the group alone. The child loses its own attribute of the same
    // class and does not get a copy of the new one.
    group->SetAttributeEx(new OwnedAttribute(), true, false);
    EXPECT_EQ(child->FindAttribute(&GSLayerAttribute::s_runtimeClass), nullptr);
    EXPECT_NE(group->FindAttribute(&GSLayerAttribute::s_runtimeClass), nullptr);
}

// The drawing method is empty because the test never draws; it only follows how delegates are
// linked to a layer, moved, and unlinked by their destructors.
class RecordingDrawDelegate : public GSLayerDrawDelegate
{
public:
    void DrawLayer(GSLayer*, GSDrawing*, const GSTRect<float>&, const GSLayerDrawParameters&) override {}
};

TEST(LayerDrawDelegates, LeaveTheStackInAnyOrder)
{
    GSLayer* layer = NewLayer("a");
    GSLayer* other = NewLayer("b");
    {
        // Destroyed last attached first.
        auto a = std::make_unique<RecordingDrawDelegate>();
        auto b = std::make_unique<RecordingDrawDelegate>();
        // A new delegate goes on top and its next link names the one below. Each one also holds a
        // reference to the layer, so the test's own and two delegates make 3.
        GSLayer::AttachDrawDelegate(a.get(), layer);
        GSLayer::AttachDrawDelegate(b.get(), layer);
        EXPECT_EQ(layer->GetFirstDrawDelegate(), b.get());
        EXPECT_EQ(b->GetNext(), a.get());
        EXPECT_EQ(layer->RetainCount(), 3);
        b.reset();
        EXPECT_EQ(layer->GetFirstDrawDelegate(), a.get());
    }
    EXPECT_EQ(layer->GetFirstDrawDelegate(), nullptr);
    {
        // Destroyed first attached first: the later delegate stays on top, then leaves too.
        auto a = std::make_unique<RecordingDrawDelegate>();
        auto b = std::make_unique<RecordingDrawDelegate>();
        GSLayer::AttachDrawDelegate(a.get(), layer);
        GSLayer::AttachDrawDelegate(b.get(), layer);
        // The delegate that goes is below the other one, so its destructor has to mend the link of
        // the one above: the next link of b must become null and not point to a destroyed object.
        a.reset();
        EXPECT_EQ(layer->GetFirstDrawDelegate(), b.get());
        EXPECT_EQ(b->GetNext(), nullptr);
    }
    EXPECT_EQ(layer->GetFirstDrawDelegate(), nullptr);
    {
        // A delegate moved to another layer leaves the first layer's stack.
        RecordingDrawDelegate a;
        GSLayer::AttachDrawDelegate(&a, layer);
        // Moving a delegate also gives back its reference on the first layer, whose count falls to
        // 1, the test's own.
        GSLayer::AttachDrawDelegate(&a, other);
        EXPECT_EQ(layer->GetFirstDrawDelegate(), nullptr);
        EXPECT_EQ(other->GetFirstDrawDelegate(), &a);
        EXPECT_EQ(layer->RetainCount(), 1);
    }
    EXPECT_EQ(other->GetFirstDrawDelegate(), nullptr);
    // The delegates' scopes have ended by now, so a count of 1 shows that none of them kept its
    // reference to the layer.
    EXPECT_EQ(other->RetainCount(), 1);
    other->Release();
    layer->Release();
}

// ---- names and walks -----------------------------------------------------------------------------

TEST_F(LayerTreeTest, AutoNameNumbersAfterTheSiblings)
{
    struct Case
    {
        std::vector<std::string> siblings;
        const char* expected;
    };
    // The bare name and the numbers 2 to 64 make sixty-four siblings and use up the whole range of
    // numbers.
    std::vector<std::string> upTo64{"Text"};
    for (int i = 2; i <= 64; ++i)
        upTo64.push_back("Text " + std::to_string(i));
    // The bare name is taken when it is free, otherwise the lowest free number from 2 to 64. So
    // "Text" and "Text 3" leave 2, while 0 and 65 lie outside the range and do not count.
    // "Textile" is enough to make the bare name count as taken. With the whole range used up, the
    // result is the bare name again.
    const Case cases[] = {
        {{"Text", "Text 2", "Other"}, "Text 3"},
        {{"Text 2"}, "Text"},
        {{"Text", "Text 0", "Text 65"}, "Text 2"},
        {{"Text 0", "Text 65"}, "Text"},
        {{"Text", "Text 3"}, "Text 2"},
        {{"Textile"}, "Text 2"},
        {upTo64, "Text"},
    };
    // The numbering needs this static switch to be on; with it off the names would come out empty,
    // as the end of the test shows.
    ASSERT_TRUE(GSLayer::GetAutonameLayers());
    for (const Case& c : cases) {
        GSLayer* group = Make("group");
        ASSERT_EQ(root->AddLayer(group, false), 0);
        for (const std::string& name : c.siblings)
            ASSERT_EQ(group->AddLayer(Make(name.c_str()), false), 0);
        // The layer joins the group before it is named, so it is among the children that are
        // looked at; its empty name must not influence the number.
        GSLayer* layer = Make("");
        ASSERT_EQ(group->AddLayer(layer, false), 0);
        layer->AutoName(GSString("Text"), nullptr, false);
        EXPECT_EQ(layer->GetName().ToUtf8(), c.expected) << c.siblings.size() << " " << c.siblings.front();
    }
    // Without a base name the layer's own name is numbered; a detached layer takes a given parent.
    GSLayer* group = Make("group");
    ASSERT_EQ(group->AddLayer(Make("Shape"), false), 0);
    GSLayer* loose = Make("Shape");
    // The base is empty, so "Shape" comes from the layer itself. The layer is in no tree, and the
    // group passed in provides the siblings; one of them is already called "Shape", hence the 2.
    loose->AutoName(GSString(), group, false);
    EXPECT_EQ(loose->GetName().ToUtf8(), "Shape 2");

    GSLayer::SetAutonameLayers(false);
    // With automatic names off the layer does not keep "Shape 2": its name becomes empty. The
    // switch is shared by all layers, so it is turned on again for the tests that follow.
    loose->AutoName(GSString("Text"), group, false);
    EXPECT_EQ(loose->GetName().ToUtf8(), "");
    GSLayer::SetAutonameLayers(true);
}

TEST_F(LayerTreeTest, TheEnumeratorWalksDepthFirstBelowTheRoot)
{
    GSLayer* a = Make("a");
    GSLayer* a1 = Make("a1");
    GSLayer* a2 = Make("a2");
    GSLayer* b = Make("b");
    ASSERT_EQ(root->AddLayer(a, false), 0);
    ASSERT_EQ(a->AddLayer(a1, false), 0);
    ASSERT_EQ(a->AddLayer(a2, false), 0);
    ASSERT_EQ(root->AddLayer(b, false), 0);
    // The walk leaves out the layer it was started on and gives a parent before its children: a,
    // its two children, then b. Null at the end stops the loop.
    GSLayerEnumerator walk(root);
    std::vector<GSLayer*> seen;
    while (GSLayer* layer = walk.Next())
        seen.push_back(layer);
    EXPECT_EQ(seen, (std::vector<GSLayer*>{a, a1, a2, b}));
}

TEST_F(LayerTreeTest, ChangedDeepReportsChildrenBeforeTheirParentInOneBatch)
{
    GSLayer* group = Make("group");
    GSLayer* child = Make("child", new ContentLayer());
    ASSERT_EQ(root->AddLayer(group, false), 0);
    ASSERT_EQ(group->AddLayer(child, false), 0);
    Reset();
    // The child comes first, with 6 and the 0x2000 of the batch. The group's own change and the
    // one arriving from its child are merged, so the group reports once, and the page sees one
    // batch for the whole subtree.
    group->ChangedDeep();
    std::vector<void*> order;
    for (const auto& note : notes.notes)
        order.push_back(note.object);
    ASSERT_FALSE(order.empty());
    EXPECT_EQ(order.front(), child);
    EXPECT_EQ(notes.MasksOf(child), std::vector<std::uint32_t>{0x2006u});
    EXPECT_EQ(notes.MasksOf(group).size(), 1u);
    EXPECT_EQ(std::count(page.calls.begin(), page.calls.end(), "begin"), 1);
}

// ---- comparing and copying -----------------------------------------------------------------------

TEST_F(LayerTreeTest, SameContentComparesPlacementOpacityAndChildren)
{
    // Builds groups that differ only in the number of children and the placement. The check inside
    // is an EXPECT because the ASSERT macros return without a value and do not compile in a lambda
    // that returns a layer.
    auto build = [&](int children, const GSDrawingMatrix& placement) {
        GSLayer* group = Make("group");
        group->SetMatrixToParentNoUndo(placement);
        for (int i = 0; i < children; ++i)
            EXPECT_EQ(group->AddLayer(Make("child"), false), 0);
        return group;
    };
    const GSDrawingMatrix none = GSDrawingMatrix::Identity();
    GSLayer* a = build(2, none);
    // Two groups built separately count as the same although they are different objects with
    // different children. Both one child fewer and one more are tried below, so a surplus on
    // either side must be noticed.
    EXPECT_TRUE(a->IsSameContent(build(2, none)));
    EXPECT_FALSE(a->IsSameContent(build(1, none)));
    EXPECT_FALSE(a->IsSameContent(build(3, none)));
    EXPECT_FALSE(a->IsSameContent(build(2, GSDrawingMatrix::MakeTranslation(1, 0))));
    EXPECT_FALSE(a->IsSameContent(Make("image", new ContentLayer())));
}

TEST_F(LayerTreeTest, ACloneCopiesFieldsAttributesAndChildrenDetached)
{
    GSLayer* group = Make("group");
    GSLayer* child = Make("child");
    group->SetMatrixToParentNoUndo(GSDrawingMatrix::MakeTranslation(5, 0));
    ASSERT_EQ(root->AddLayer(group, false), 0);
    child->SetMatrixToParentNoUndo(GSDrawingMatrix::MakeScale(2, 2));
    ASSERT_EQ(group->AddLayer(child, false), 0);
    // The insertion above rewrote the matrix to keep the child's page placement. Setting it again
    // makes the scale relative to the group, so the child's page matrix is now 2p + (5, 0).
    child->SetMatrixToParentNoUndo(GSDrawingMatrix::MakeScale(2, 2));
    group->SetVisibleNoUndo(false);
    group->SetAttributeNoUndo(new OwnedAttribute());

    // The clone is handed out without a reference, so the test retains it and releases it at the
    // end.
    GSLayer* copy = group->Clone(0);
    copy->Retain();
    EXPECT_EQ(copy->GetParentLayer(), nullptr);
    EXPECT_EQ(copy->GetName().ToUtf8(), "group");
    EXPECT_FALSE(copy->IsVisible());
    EXPECT_NE(copy->GetUniqueId(), group->GetUniqueId());
    // The attribute's Clone gives a new object that knows no layer, so its layer being the copy
    // shows that cloning attached it properly and did not share the original.
    auto* attribute = static_cast<GSLayerAttribute*>(copy->FindAttribute(&GSLayerAttribute::s_runtimeClass));
    ASSERT_NE(attribute, nullptr);
    EXPECT_NE(attribute, group->FindAttribute(&GSLayerAttribute::s_runtimeClass));
    EXPECT_EQ(attribute->GetLayer(), copy);
    ASSERT_EQ(copy->CountChildren(), 1);
    GSLayer* childCopy = copy->GetFirstChildLayer();
    EXPECT_NE(childCopy, child);
    // Both groups carry the shift of 5 in their own matrix, so the copied child lands in the same
    // place on the page although the copy has no parent.
    EXPECT_TRUE(childCopy->GetMatrixToPage().IsEqual(child->GetMatrixToPage()));
    EXPECT_TRUE(copy->IsSameContent(group));

    // Moved children keep their placement moved by the matrix.
    GSLayer* target = Make("target");
    const GSDrawingMatrix shift = GSDrawingMatrix::MakeTranslation(0, 10);
    // The child's page matrix 2p + (5, 0) followed by the shift of 10 in y gives 2p + (5, 10) for
    // the copy in the target.
    group->CopyChildrenInto(target, &shift);
    ASSERT_EQ(target->CountChildren(), 1);
    EXPECT_TRUE(target->GetFirstChildLayer()->GetMatrixToPage().IsEqual(child->GetMatrixToPage() * shift));
    copy->Release();
}

TEST_F(LayerTreeTest, AnObserverMayDeleteTheLayerThatChanged)
{
    GSLayer* group = Make("group");
    ASSERT_EQ(root->AddLayer(group, false), 0);
    // Held by the tree alone.
    GSLayer* layer = new ContentLayer();
    layer->SetNameNoUndo(GSString("doomed"));
    ASSERT_EQ(group->AddLayer(layer, false), 0);
    ASSERT_EQ(layer->RetainCount(), 1);
    Reset();
    notes.onNote = [&](const LayerNotes::Note& note) {
        // The last condition makes the delete happen once: after it the layer is no longer the
        // group's first child, even if it reports again.
        if (note.name == "LayerDidChange" && note.object == layer && group->GetFirstChildLayer() == layer) {
            EXPECT_EQ(group->DeleteLayer(layer, false), 0);
        }
    };
    layer->Changed(4, 0);
    // The callback captured the address of the deleted layer, which a new layer could be given
    // again, so it is removed before the next one is made.
    notes.onNote = nullptr;
    EXPECT_EQ(group->CountChildren(), 0);
    EXPECT_EQ(group->GetChangeNesting(), 0);
    EXPECT_EQ(page.openBatches, 0);

    // The same while a batch of the layer is open on its parent.
    GSLayer* batched = new ContentLayer();
    ASSERT_EQ(group->AddLayer(batched, false), 0);
    // Now the delete falls into the close of a batch that is also open above the layer. The page's
    // batch must still be closed although the layer has left its parent by then.
    batched->BeginChanges();
    batched->Changed(8, 0);
    notes.onNote = [&](const LayerNotes::Note& note) {
        if (note.name == "LayerDidChange" && note.object == batched &&
            group->GetFirstChildLayer() == batched) {
            EXPECT_EQ(group->DeleteLayer(batched, false), 0);
        }
    };
    (void)batched->EndChanges();
    notes.onNote = nullptr;
    EXPECT_EQ(group->CountChildren(), 0);
    EXPECT_EQ(page.openBatches, 0);
}

TEST_F(LayerTreeTest, ACachedAlphaIsDroppedByAppearanceChangesOnly)
{
    GSLayer* layer = Make("a", new ContentLayer());
    ASSERT_EQ(root->AddLayer(layer, false), 0);
    layer->AttachClippingAttribute();
    auto* clip =
        static_cast<LayerAlphaAttribute*>(layer->FindAttribute(&LayerClippingAttribute::s_runtimeClass));
    ASSERT_NE(clip, nullptr);
    const PIC alpha(0, GSPixelPoint{4, 4}, false);
    struct Case
    {
        std::uint32_t mask;
        bool kept;
    };
    // The alpha is set anew in each round because some masks drop it: 8 and 0x40 keep it, 4 and 1
    // do not. A dropped alpha shows in three ways: it is not valid, the scale is -1 and the
    // picture is empty.
    for (const Case& c : {Case{8, true}, Case{0x40, true}, Case{4, false}, Case{1, false}}) {
        clip->SetAlpha(alpha, 0.5f, GSDrawingMatrix::Identity(), layer);
        layer->Changed(c.mask, 0);
        EXPECT_EQ(clip->HasValidAlpha(), c.kept) << c.mask;
        EXPECT_EQ(clip->GetScale(), c.kept ? 0.5f : -1.0f) << c.mask;
        EXPECT_EQ(clip->GetAlphaPicture().IsEmpty(), !c.kept) << c.mask;
    }
    // Copies take the alpha only while it is current.
    GSLayer* other = Make("b", new ContentLayer());
    // The last round, with mask 1, dropped the alpha, so there is nothing to copy and the answer
    // is null until the alpha is set again.
    EXPECT_EQ(GSLayer::CopyAlphaAttributeFor(clip, other), nullptr);
    clip->SetAlpha(alpha, 0.5f, GSDrawingMatrix::Identity(), layer);
    auto* copy = static_cast<LayerAlphaAttribute*>(GSLayer::CopyAlphaAttributeFor(clip, other));
    ASSERT_NE(copy, nullptr);
    copy->Retain();
    EXPECT_TRUE(copy->HasValidAlpha());
    EXPECT_EQ(copy->GetAlphaLayer(), other);
    EXPECT_TRUE(copy->IsEqual(*clip));
    copy->Release();
}

class TestSelfDeletingAttribute : public SelfDeletingLayerAttribute
{
public:
    GSAttribute* Clone() const override { return new TestSelfDeletingAttribute(); }
};

TEST_F(LayerTreeTest, ASelfDeletingAttributeGoesOnAContentChangeInsideAnUndoGroup)
{
    GSLayer* layer = Make("a", new ContentLayer());
    ASSERT_EQ(root->AddLayer(layer, false), 0);
    auto present = [&] {
        return layer->FindAttribute(&SelfDeletingLayerAttribute::s_runtimeClass) != nullptr;
    };
    layer->SetAttributeNoUndo(new TestSelfDeletingAttribute());

    // Three cases in which the attribute stays come before the one that removes it. Here the mask
    // would do, but no undo group is open.
    layer->Changed(6, 0); // outside a group
    EXPECT_TRUE(present());
    (void)layer->BeginUndoGroup(GSString("Edit"), nullptr, 0);
    // BeginUndoGroup opened a batch as well. The EndChanges below closes it, so the mask is
    // reported now while the group stays open on the page.
    layer->Changed(4, 0); // no bit 1
    (void)layer->EndChanges();
    EXPECT_TRUE(present());
    // The group is still open and the mask is the same 7 that removes the attribute further down,
    // so the replay alone keeps it in place.
    page.replaying = true;
    layer->BeginChanges();
    layer->Changed(7, 0);
    (void)layer->EndChanges();
    EXPECT_TRUE(present());
    page.replaying = false;
    Reset();
    layer->BeginChanges();
    layer->Changed(7, 0);
    (void)layer->EndChanges();
    EXPECT_FALSE(present());
    // The removal happens inside the batch of the change that caused it, so both come in one
    // report: 7 | 0x30 | 0x2000 is 0x2037.
    EXPECT_EQ(notes.MasksOf(layer), std::vector<std::uint32_t>{0x2037u});
    // The batch of this group was closed earlier. An end without a partner does nothing, so what
    // is left to close here is the group itself.
    layer->EndUndoGroup();
}

} // namespace
