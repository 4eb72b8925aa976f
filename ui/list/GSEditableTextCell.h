#pragma once
// What a host of several cells needs of a text cell that can be edited in place: whether it is
// editable by a click now, where its text lies, and how to start editing it at once or later. A
// text cell answers GetInterface("GSEditableTextCellInterface") with this part.

#include "ui/cell/GSCell.h"

#include <cstdint>

class GSObject;
class GSTabKeyFilter;

class GSEditableTextCellInterface
{
public:
    virtual ~GSEditableTextCellInterface();
    // Whether a click edits the text (the cell's click-to-edit switch).
    virtual std::int16_t IsClickToEdit() const = 0;
    // Whether the cell's text may be edited in place at all.
    virtual std::int16_t IsEditableInPlace() const = 0;
    // The rectangle of the text inside the cell's frame.
    virtual GSIntRect GetTextRect(const GSIntRect& frame) = 0;
    // The filter that the in-place editor tells the key that ended an edit (null: none).
    virtual void SetKeyFilter(GSTabKeyFilter* filter) = 0;
    // Starts editing now; non-zero when an edit ran.
    virtual std::int16_t BeginEditing() = 0;
    // Starts editing once the current event is done, keeping the owner alive until then.
    virtual void BeginEditingLater(GSObject* owner) = 0;
};

// The name under which text cells answer the interface.
inline constexpr const char* kEditableTextCellInterfaceName = "GSEditableTextCellInterface";

// The cell's editing part when it is an editable text cell (it answers the interface and a click
// edits it), else null.
GSEditableTextCellInterface* GetEditableTextCell(GSCell* cell);
