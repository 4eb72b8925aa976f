#pragma once
// What a layer tree needs of the page that holds it. The document page implements both
// interfaces; the layer model only calls them.
//
// LayerControlDelegate is the page's side of layer changes: batches, change reports, undo groups,
// recorded undo actions and redraw requests. GSLayerPageHost is the page itself as the root layer
// sees it.

#include "foundation/containers/GSTPoint.h"
#include "foundation/string/GSString.h"

#include <cstdint>

class GSLayer;
class GSObject;

class LayerControlDelegate
{
public:
    virtual ~LayerControlDelegate() = default;

    // A batch of layer changes opens on the page (the outermost batch of the root).
    virtual void BeginChanges() = 0;
    // The batch closes; the answer is handed back by the root's EndChanges.
    virtual std::int32_t EndChanges() = 0;
    // A layer of the page reported a change.
    virtual void LayerChanged(std::int32_t redraw) = 0;
    // Undo groups; BeginUndoGroup answers the page's answer (0 when no group was opened).
    virtual std::int32_t BeginUndoGroup(const GSString& name, GSObject* recordedAction,
                                        std::int32_t flags) = 0;
    virtual void EndUndoGroup() = 0;
    // Takes a recorded undo action (the page retains it when it keeps it).
    virtual void AddUndoAction(GSObject* action) = 0;
    // Redraws an area of a layer: the rectangle in the layer's own coordinates, or the whole
    // layer when null.
    virtual void InvalidateLayerArea(GSLayer* layer, const GSTRect<float>* area, std::int32_t redraw) = 0;
};

class GSLayerPageHost
{
public:
    virtual ~GSLayerPageHost() = default;

    // The page's control delegate, null when it has none.
    virtual LayerControlDelegate* GetControlDelegate() = 0;
    // True while the document holds its layer notifications back: no "LayerDidChange" is posted.
    virtual bool NotificationsQuiet() const = 0;
    // True while the document replays undo or redo.
    virtual bool IsReplayingUndo() const = 0;
    // True while the document's undo list has an open group.
    virtual bool HasOpenUndoGroup() const = 0;
    // A layer was inserted directly below the root: the page checks whether its first layer
    // changed.
    virtual void CheckFirstLayer(GSLayer* inserted) = 0;
};
