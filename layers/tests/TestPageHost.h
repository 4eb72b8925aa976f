/*
 * Plays the page in layer tests and collects what the layer tree tells it. The root asks the host
 * for its control delegate and gets the same object back, so batches, undo groups and change
 * reports of one edit land in one list, in call order. Invalidations and undo actions go to lists
 * of their own. A second class listens on the default notification centre from its construction to
 * its destruction and keeps the posted layer notifications. Tests steer the page through its
 * public fields and compare the lists.
 */
#pragma once
// A page for layer tests: it answers as the page and as its control delegate and records every
// call, the invalidations included, as a line of text.

#include "foundation/object/GSNotificationCenter.h"
#include "layers/layer/GSLayer.h"
#include "layers/layer/LayerControlDelegate.h"

#include <functional>
#include <string>
#include <vector>

class TestPageHost : public GSLayerPageHost, public LayerControlDelegate
{
public:
    // Gives back the references that AddUndoAction took; until then the records, and the layers
    // they retain, stay alive.
    ~TestPageHost() override
    {
        for (GSObject* action : actions)
            action->Release();
    }

    LayerControlDelegate* GetControlDelegate() override { return this; }
    bool NotificationsQuiet() const override { return quiet; }
    bool IsReplayingUndo() const override { return replaying; }
    // A count rather than a flag, so with nested groups the answer stays true until the outermost
    // one ends.
    bool HasOpenUndoGroup() const override { return openGroups > 0; }
    void CheckFirstLayer(GSLayer* inserted) override { calls.push_back("first " + Name(inserted)); }

    void BeginChanges() override
    {
        ++openBatches;
        calls.push_back("begin");
    }
    std::int32_t EndChanges() override
    {
        --openBatches;
        calls.push_back("end");
        return endAnswer;
    }
    void LayerChanged(std::int32_t redraw) override { calls.push_back("changed " + std::to_string(redraw)); }
    std::int32_t BeginUndoGroup(const GSString&, GSObject*, std::int32_t) override
    {
        ++openGroups;
        calls.push_back("begin group");
        return 1;
    }
    void EndUndoGroup() override
    {
        --openGroups;
        calls.push_back("end group");
    }
    void AddUndoAction(GSObject* action) override
    {
        action->Retain();
        actions.push_back(action);
    }
    void InvalidateLayerArea(GSLayer* layer, const GSTRect<float>* area, std::int32_t redraw) override
    {
        invalidations.push_back(Name(layer) + (area ? " area " : " whole ") + std::to_string(redraw));
    }

    static std::string Name(GSLayer* layer) { return layer ? layer->GetName().ToUtf8() : "null"; }

    bool quiet = false;
    bool replaying = false;
    int openGroups = 0;
    // Differs from the 1 of a nested end and the 0 of an unpaired one, so a test can tell when a
    // layer's EndChanges hands on the page's answer.
    std::int32_t endAnswer = 5;
    int openBatches = 0;
    std::vector<std::string> calls;
    std::vector<std::string> invalidations;
    std::vector<GSObject*> actions;
};

// Records the layer notifications of the default centre: name, layer and (for "LayerDidChange")
// the mask and value, copied since the record lives only during the posting.
class LayerNotes : public GSNotificationDelegate
{
public:
    struct Note
    {
        std::string name;
        void* object;
        void* userInfo;
        std::uint32_t mask;
        std::int64_t value;
    };

    LayerNotes()
    {
        for (const char* name :
             {GSLayerNotifications::kLayerDidChange, GSLayerNotifications::kGroupDidInsertChild,
              GSLayerNotifications::kLayerDidInsert, GSLayerNotifications::kLayerWillRemove,
              GSLayerNotifications::kLayerWillDelete, GSLayerNotifications::kAttributesDidChange})
            Observe(GetDefaultNotificationCenter(), GSString(name), nullptr);
    }
    ~LayerNotes() override { StopObservingAll(GetDefaultNotificationCenter()); }

    void HandleNotification(const GSString& name, void* object, void* userInfo) override
    {
        std::string text = name.ToUtf8();
        std::uint32_t mask = 0;
        std::int64_t value = 0;
        if (text == GSLayerNotifications::kLayerDidChange) {
            // The cast must stay behind the name check: the insert notifications, for example,
            // carry a layer in userInfo and not a GSLayerChange.
            mask = static_cast<GSLayerChange*>(userInfo)->mask;
            value = static_cast<GSLayerChange*>(userInfo)->value;
        }
        notes.push_back({text, object, userInfo, mask, value});
        // The callback gets a reference into the vector. It must read the note before doing
        // anything that posts again, since a nested push_back may move the elements.
        if (onNote)
            onNote(notes.back());
    }

    // The masks of "LayerDidChange" posted for one layer, in order.
    std::vector<std::uint32_t> MasksOf(GSLayer* layer) const
    {
        std::vector<std::uint32_t> masks;
        for (const Note& note : notes)
            if (note.name == GSLayerNotifications::kLayerDidChange && note.object == layer)
                masks.push_back(note.mask);
        return masks;
    }

    std::vector<Note> notes;
    std::function<void(const Note&)> onNote;
};
