#pragma once
// String trees: retaining trees whose nodes carry a text. GSStringTree adds a text and a number
// (the string number the text was taken from, or one the owner assigns); GSCheckableStringTree
// adds a check state that can follow the children and pass on to them; GSStringWithStringTableTree
// adds an attribute table and writes itself as an XML document (element name = text, attributes =
// table, a childless node without attributes = character data).
//
// The string tree text format (the menu structure, "MenuStructure.txt") nests quoted texts,
// string numbers and bracketed prefixes in braces separated by commas:
//     { "File" { 1001, 1002, [Ctrl+O] 1003 }, "Edit" }   // comments run to the line end

#include "foundation/containers/GSTree.h"
#include "foundation/string/GSString.h"
#include "foundation/string/GSStringTable.h"

#include <cstdint>

class GSFile;
class GSFileSpec;

class GSStringTree : public GSRetainingTree
{
    GS_DECLARE_RUNTIME_CLASS(GSStringTree)

public:
    // Nodes nested deeper than this make the text format fail.
    static constexpr std::int32_t kMaxTextNesting = 64;

    // Empty text, number 0, notification switch 1.
    GSStringTree();
    // The text, number 0, notification switch 0 (a tree rooted here stays silent until the owner
    // sets the switch).
    explicit GSStringTree(const GSString& text);
    ~GSStringTree() override;

    // Archive form: object version 0x100; tag 1 the tree part (the children, appended to the
    // existing ones when read), tag 2 the text, tag 3 the number when it is not 0.
    [[nodiscard]] GSStatus Read(GSFile* file) override;
    [[nodiscard]] GSStatus Write(GSFile* file) override;

    const GSString& GetString() const { return m_text; }
    // Replaces the text and sends a content change (kind 2).
    void SetString(const GSString& text);
    std::int32_t GetNumber() const { return m_number; }
    void SetNumber(std::int32_t number) { m_number = number; }

    // The first child whose text equals the text (GSString::Compare); recursive searches look into
    // each child's subtree before its next sibling. Null when absent.
    GSStringTree* FindChild(const GSString& text, bool recursive) const;
    // The first child whose text after its first ':' (the whole text without one) equals the name
    // byte for byte; the prefix receives the text before the ':'. Recursively, the grandchildren of
    // a child that does not match are compared by their whole texts (prefix not set).
    GSStringTree* FindChildByLocalName(const GSString& name, GSString& prefix, bool recursive) const;
    GSStringTree* FindChildWithNumber(std::int32_t number, bool recursive) const;

    // Replaces the children by the tree of a text file; 1 when it cannot be opened.
    [[nodiscard]] GSStatus ReadTextFile(const GSFileSpec& spec);
    // Replaces the children by the tree read from the stream's position on; 0, or 1 for a damaged
    // text (the nodes read before stay).
    [[nodiscard]] GSStatus ReadText(GSFile* file);

    // The node as a string tree node, or null.
    static GSStringTree* AsStringTree(GSRetainingTree* node);

protected:
    // Reads the tree part and makes sure every child read is a string tree node; 1 when one is not
    // (those are removed again).
    [[nodiscard]] GSStatus ReadStringTreeChildren(GSFile* file);

    GSString m_text;
    std::int32_t m_number = 0;
};

class GSCheckableStringTree : public GSStringTree
{
    GS_DECLARE_RUNTIME_CLASS(GSCheckableStringTree)

public:
    // Check states.
    enum : std::uint16_t { kUnchecked = 0, kChecked = 1, kMixed = 2 };

    // Empty text, notification switch 1, check box flag 1, link and display flags 0, state 0.
    GSCheckableStringTree();
    // The text (notification switch 0), the flags as above, then SetCheckState(state).
    GSCheckableStringTree(const GSString& text, std::uint16_t state);
    ~GSCheckableStringTree() override;

    // Archive form: object version 0x100; tag 1 the string tree part, tag 2 the check box flag
    // (when not 1), tag 3 the display flag (when not 0), tag 4 the state (when not 0). Reading
    // stores them as read, without notification or propagation; the link flag is not archived.
    [[nodiscard]] GSStatus Read(GSFile* file) override;
    [[nodiscard]] GSStatus Write(GSFile* file) override;

    // With the link flag set and a parent, the parent recomputes its state from its children
    // (leaving this node out when it is being removed); then the tree notifications go out.
    void NotifyChange(std::int32_t kind) override;

    std::uint16_t GetCheckState() const { return m_state; }
    // Sets the state; on a linked node the linked parent follows (when asked) and a definite state
    // passes down to the children.
    void SetCheckState(std::uint16_t state, bool updateParent = true);
    // Sets the state with a content change but without propagation.
    void SetCheckStateOnly(std::uint16_t state);
    // Recomputes a linked node's state from its children (without `child` when skip is set).
    void UpdateStateFromChildren(const GSRetainingTree* child, bool skip);

    // Flags set directly by the owners: the cell draws a check box (1 after construction); the
    // state follows the children and passes on to them (0; not archived); a value handed to the
    // cell that shows the node (0).
    std::uint16_t GetCheckBoxFlag() const { return m_checkBox; }
    void SetCheckBoxFlag(std::uint16_t flag) { m_checkBox = flag; }
    std::uint16_t GetLinkFlag() const { return m_link; }
    void SetLinkFlag(std::uint16_t flag) { m_link = flag; }
    std::uint16_t GetDisplayFlag() const { return m_display; }
    void SetDisplayFlag(std::uint16_t flag) { m_display = flag; }

private:
    // No children: 0; all (considered) children in one state: that state; else 2.
    std::uint16_t DerivedState(const GSRetainingTree* skipChild) const;

    std::uint16_t m_checkBox = 1;
    std::uint16_t m_link = 0;
    std::uint16_t m_display = 0;
    std::uint16_t m_state = 0;
};

class GSStringWithStringTableTree : public GSStringTree
{
    GS_DECLARE_RUNTIME_CLASS(GSStringWithStringTableTree)

public:
    GSStringWithStringTableTree();
    explicit GSStringWithStringTableTree(const GSString& text);
    ~GSStringWithStringTableTree() override;

    // Archive form: object version 0x100; tag 1 the string tree part, tag 2 the attribute table
    // (when it has entries). Reading frees the table's entries first.
    [[nodiscard]] GSStatus Read(GSFile* file) override;
    [[nodiscard]] GSStatus Write(GSFile* file) override;

    virtual GSStringTable& GetStringTable();
    const GSStringTable& GetStringTable() const { return m_table; }
    // Takes the table over (sorted flag, shared entries, comparisons) and sends a content change.
    void SetStringTable(const GSStringTable& table);

    // Writes the node and its subtree as an XML document: header and trailer (each with a line
    // end when not empty), padding as for key-value trees. 0, or 1 when a write failed.
    [[nodiscard]] GSStatus WriteXML(GSFile* file, const GSString& header, const GSString& trailer,
                                    std::int32_t paddingWidth);

private:
    GSStringTable m_table;
};
