// Key-value trees: node operations, lookups, two-level access and the archive form. The XML
// reader and writer are in GSKeyValueXML.cpp.

#include "foundation/archive/GSKeyValueTree.h"

#include "foundation/archive/GSTagReader.h"
#include "foundation/archive/GSTagWriter.h"
#include "foundation/file/GSFile.h"

#include <new>

// Keeps nodes of text keys, values and attributes in a tree, finds and edits them by key, and
// stores them as nested tagged objects. The lookups share one loop over the children, which passes
// over nodes that are not key-value nodes. Two-level access treats a child as a section and its
// children as entries, and the calls that set a value build what is missing on the way. The
// setters announce a content change, while moving, clearing and reading assign the fields
// directly. New nodes have no owner until they are inserted, so failure paths must retain and
// release them. Writing and reading recurse through the children and must agree on the tags and on
// the child count.
GS_IMPLEMENT_RUNTIME_CLASS(GSKeyValueTree, GSRetainingTree)

GSKeyValueTree::GSKeyValueTree() : m_attributes(0, -100) {}

GSKeyValueTree::GSKeyValueTree(const GSString& key, const GSString& value)
    : m_key(key), m_value(value), m_attributes(0, -100)
{
}

GSKeyValueTree::~GSKeyValueTree() = default;

HTMLKeyValueTree::~HTMLKeyValueTree() = default;

// Tests the runtime class before the cast, so null and a node of another kind both give null. The
// loops over children rely on this to skip foreign siblings without a test of their own.
GSKeyValueTree* GSKeyValueTree::AsKeyValueTree(GSRetainingTree* node)
{
    if (!node || !node->IsKindOfClass(&GSKeyValueTree::s_runtimeClass))
        return nullptr;
    return static_cast<GSKeyValueTree*>(node);
}

// ---- fields -------------------------------------------------------------------------------------

void GSKeyValueTree::SetKey(const GSString& key)
{
    m_key = key;
    NotifyChange(kChangeContent);
}

void GSKeyValueTree::SetValue(const GSString& value)
{
    m_value = value;
    NotifyChange(kChangeContent);
}

void GSKeyValueTree::SetAttributes(const GSStringTable& attributes)
{
    m_attributes = attributes;
    NotifyChange(kChangeContent);
}

GSStatus GSKeyValueTree::AppendToValue(const GSString& text)
{
    // The change is announced whatever the status, since a failed append may still have stored
    // part of the text.
    GSStatus status = m_value.Append(text);
    NotifyChange(kChangeContent);
    return status;
}

// ---- whole-node operations ----------------------------------------------------------------------

void GSKeyValueTree::Clear()
{
    RemoveAllChildren(true);
    m_key = GSString();
    m_value = GSString();
    m_attributes.FreeStorage();
    m_transient = 0;
}

void GSKeyValueTree::CopyContentTo(GSKeyValueTree* target) const
{
    // Copying a node to itself would change nothing but still send three notifications, one from
    // each setter.
    if (!target || target == this)
        return;
    target->SetKey(m_key);
    target->SetValue(m_value);
    target->SetAttributes(m_attributes);
}

GSStatus GSKeyValueTree::CopyChildrenTo(GSRetainingTree* target) const
{
    if (!target)
        return 1;
    for (GSRetainingTree* node = FirstChild(); node; node = node->NextSibling()) {
        const GSKeyValueTree* child = AsKeyValueTree(node);
        if (!child)
            continue;
        auto* copy = new (std::nothrow) GSKeyValueTree(child->m_key, child->m_value);
        if (!copy)
            return 1;
        // Held here until the target takes it, so that a failure below frees it.
        copy->Retain();
        // A new node starts with an empty table, so only a filled one is copied. The transient
        // flag is not carried over: the copy of a transient child is an ordinary node and will be
        // written out.
        if (child->m_attributes.GetCount() != 0)
            copy->SetAttributes(child->m_attributes);
        // The copy gets its whole subtree before it is linked, so the target never holds a
        // half-copied branch. If a later sibling fails, the branches already inserted stay in the
        // target.
        GSStatus status = child->CopyChildrenTo(copy);
        if (status == 0)
            InsertChild(target, copy, -1);
        // Gives up only the reference taken above. A copy that was inserted lives on through its
        // new parent; one that was not is freed here.
        copy->Release();
        if (status != 0)
            return status;
    }
    return 0;
}

void GSKeyValueTree::MoveContentTo(GSRetainingTree* other)
{
    GSKeyValueTree* target = AsKeyValueTree(other);
    if (!target || target == this)
        return;
    // Without children to move, this block is skipped and the target keeps the children it has;
    // only the fields below are replaced.
    if (HasChildren() && !IsDescendantOf(target) && !target->IsDescendantOf(this)) {
        // The children change parents one by one, so that every link stays consistent; the two
        // trees are silent meanwhile, as a hand-over of the list sends nothing.
        GSRetainingTree* sourceRoot = Root();
        GSRetainingTree* targetRoot = target->Root();
        // Both switches are read before either is set to 0, because the two nodes may hang under
        // the same root. Reading the second one after the first was cleared would save 0, and the
        // restore at the end would leave that tree silent for good.
        std::uint16_t sourceSwitch = sourceRoot->GetNotificationSwitch();
        std::uint16_t targetSwitch = targetRoot->GetNotificationSwitch();
        sourceRoot->SetNotificationSwitch(0);
        targetRoot->SetNotificationSwitch(0);
        target->RemoveAllChildren(true);
        // Takes the first child anew each time, since unlinking changes the list. The extra
        // reference keeps the child alive between its two parents, and appending at -1 preserves
        // the order: a, b, c arrive as a, b, c.
        while (GSRetainingTree* child = FirstChild()) {
            child->Retain();
            RemoveFromParent(child);
            InsertChild(target, child, -1);
            child->Release();
        }
        sourceRoot->SetNotificationSwitch(sourceSwitch);
        targetRoot->SetNotificationSwitch(targetSwitch);
    }
    // The fields are assigned directly and not through the setters, so that the move sends no
    // content change for the target.
    target->m_key = m_key;
    target->m_value = m_value;
    target->m_attributes = m_attributes;
    target->m_transient = m_transient;
    Clear();
}

void GSKeyValueTree::HandOverChildList(GSRetainingTree* other)
{
    MoveContentTo(other);
}

// ---- lookups ------------------------------------------------------------------------------------

template <class Match> GSKeyValueTree* GSKeyValueTree::Search(bool recursive, const Match& match) const
{
    // The node itself is not tested, only what lies below it. With children a and x, where a also
    // has a child x, a recursive search for x returns the one inside a, because a's subtree is
    // finished before the next sibling is looked at. A child of another kind is skipped together
    // with its subtree.
    for (GSRetainingTree* node = FirstChild(); node; node = node->NextSibling()) {
        GSKeyValueTree* child = AsKeyValueTree(node);
        if (!child)
            continue;
        if (match(*child))
            return child;
        if (recursive)
            if (GSKeyValueTree* found = child->Search(true, match))
                return found;
    }
    return nullptr;
}

GSKeyValueTree* GSKeyValueTree::Child(const GSString& key) const
{
    return FindChild(key, false);
}

GSKeyValueTree* GSKeyValueTree::ChildNoCase(const GSString& key) const
{
    return FindChildNoCase(key, false);
}

GSKeyValueTree* GSKeyValueTree::FindChild(const GSString& key, bool recursive) const
{
    return Search(recursive, [&](const GSKeyValueTree& node) { return node.m_key.Compare(key) == 0; });
}

GSKeyValueTree* GSKeyValueTree::FindChildNoCase(const GSString& key, bool recursive) const
{
    return Search(recursive, [&](const GSKeyValueTree& node) { return node.m_key.CompareNoCase(key) == 0; });
}

GSKeyValueTree* GSKeyValueTree::FindChildWithPrefix(const GSString& prefix, bool recursive) const
{
    // The prefix's own length limits the comparison, so "line" finds a node keyed "lineStyle".
    std::int64_t n = prefix.Length();
    return Search(recursive, [&](const GSKeyValueTree& node) { return prefix.CompareN(node.m_key, n) == 0; });
}

GSKeyValueTree* GSKeyValueTree::FindChildWithPrefixNoCase(const GSString& prefix, bool recursive) const
{
    std::int64_t n = prefix.Length();
    return Search(recursive,
                  [&](const GSKeyValueTree& node) { return prefix.CompareNoCaseN(node.m_key, n) == 0; });
}

GSKeyValueTree* GSKeyValueTree::FindChildBytes(const GSString& key, bool recursive) const
{
    // Has a loop of its own because the rule changes with the depth, which Search cannot express.
    // Looking for "A", a direct child "a" does not match, but a grandchild "a" does, and it is
    // returned even when a later direct child is keyed exactly "A".
    for (GSRetainingTree* node = FirstChild(); node; node = node->NextSibling()) {
        GSKeyValueTree* child = AsKeyValueTree(node);
        if (!child)
            continue;
        if (child->m_key.CompareBytes(key) == 0)
            return child;
        if (recursive)
            if (GSKeyValueTree* found = child->FindChildNoCase(key, true))
                return found;
    }
    return nullptr;
}

GSKeyValueTree* GSKeyValueTree::FindChildWithAttribute(const GSString& name, bool recursive) const
{
    return Search(recursive,
                  [&](const GSKeyValueTree& node) { return node.m_attributes.Lookup(name).Length() != 0; });
}

// ---- two-level access ---------------------------------------------------------------------------

namespace {

// Both steps compare keys exactly and create nothing. An empty subkey stands for the section
// itself, so a child with an empty key cannot be reached this way.
GSKeyValueTree* Locate(const GSKeyValueTree* tree, const GSString& key, const GSString& subkey)
{
    GSKeyValueTree* node = tree->Child(key);
    if (node && subkey.Length() != 0)
        node = node->Child(subkey);
    return node;
}

} // namespace

GSString GSKeyValueTree::GetValue(const GSString& key, const GSString& subkey) const
{
    GSKeyValueTree* node = Locate(this, key, subkey);
    return node ? node->m_value : GSString();
}

std::int32_t GSKeyValueTree::GetIntValue(const GSString& key, const GSString& subkey,
                                         std::int32_t defaultValue) const
{
    GSKeyValueTree* node = Locate(this, key, subkey);
    // The default answers only for a missing node. A node whose text is empty or not a number goes
    // through the conversion instead.
    return node ? node->m_value.LongValue(0) : defaultValue;
}

int GSKeyValueTree::Remove(const GSString& key, const GSString& subkey)
{
    // With an empty subkey this unlinks the section and with it all its entries. When the section
    // exists but the subkey does not, nothing is removed.
    GSKeyValueTree* node = Locate(this, key, subkey);
    if (!node)
        return 0;
    RemoveFromParent(node);
    return 1;
}

GSStatus GSKeyValueTree::GetEntryAt(const GSString& key, std::int64_t index, GSString& keyOut,
                                    GSString& valueOut) const
{
    GSKeyValueTree* section = Child(key);
    // The index counts children of every kind, so a node of another kind at that place is reported
    // as missing and not skipped.
    GSKeyValueTree* entry = section ? AsKeyValueTree(section->ChildAt(index)) : nullptr;
    if (!entry) {
        keyOut = GSString();
        valueOut = GSString();
        return 1;
    }
    keyOut = entry->m_key;
    valueOut = entry->m_value;
    return 0;
}

GSKeyValueTree* GSKeyValueTree::FindOrCreate(const GSString& key, const GSString& subkey, bool create)
{
    GSKeyValueTree* section = Child(key);
    if (!section) {
        // Without create, only the exact spelling counts: a section that differs in case is still
        // reported as absent.
        if (!create)
            return nullptr;
        // Before making a section, one that differs only in case is taken over. Asking for "fonts"
        // when "Fonts" exists returns that node with its value emptied, its children kept and its
        // key still spelled "Fonts".
        section = ChildNoCase(key);
        if (section) {
            if (section->m_value.Length() != 0)
                section->SetValue(GSString());
        } else {
            section = new (std::nothrow) GSKeyValueTree(key, GSString());
            if (!section)
                return nullptr;
            InsertChild(this, section, 0);
        }
    }
    if (subkey.Length() == 0)
        return section;
    GSKeyValueTree* entry = section->Child(subkey);
    // An entry that differs only in case is reused in the same way and loses its value; otherwise
    // an empty one is inserted first. As kNullWhenEqual is not passed, null here means that no
    // node could be made.
    if (!entry && create)
        entry = section->SetChild(0, subkey, GSString(), kReuseExisting);
    return entry;
}

void GSKeyValueTree::SetValueAt(const GSString& key, const GSString& subkey, const GSString& text)
{
    if (GSKeyValueTree* node = FindOrCreate(key, subkey, true))
        node->SetValue(text);
}

void GSKeyValueTree::SetIntValueAt(const GSString& key, const GSString& subkey, std::int32_t value)
{
    GSString text;
    text.SetInteger(value);
    SetValueAt(key, subkey, text);
}

GSKeyValueTree* GSKeyValueTree::SetChild(std::int32_t index, const GSString& key, const GSString& value,
                                         std::int32_t flags)
{
    // A reused child keeps its position and the spelling of its key; the index matters only for a
    // new node. kNullWhenEqual has no effect without kReuseExisting.
    if (flags & kReuseExisting) {
        if (GSKeyValueTree* child = ChildNoCase(key)) {
            // Comparing first spares listeners a notification, as SetValue sends one even for an
            // unchanged text.
            if (child->m_value.Compare(value) != 0) {
                child->SetValue(value);
                return child;
            }
            return (flags & kNullWhenEqual) ? nullptr : child;
        }
    }
    auto* child = new (std::nothrow) GSKeyValueTree(key, value);
    if (!child)
        return nullptr;
    InsertChild(this, child, index);
    if (child->Parent() != this) {
        // The index lay beyond the children: nothing took the node.
        child->Retain();
        // Nobody holds the new node yet, so taking one reference and dropping it again is what
        // frees it.
        child->Release();
        return nullptr;
    }
    return child;
}

// ---- removal and renaming -----------------------------------------------------------------------

int GSKeyValueTree::RemoveChild(const GSString& key)
{
    GSKeyValueTree* child = Child(key);
    if (!child)
        return 0;
    RemoveFromParent(child);
    return 1;
}

int GSKeyValueTree::RemoveChildNoCase(const GSString& key)
{
    GSKeyValueTree* child = ChildNoCase(key);
    if (!child)
        return 0;
    RemoveFromParent(child);
    return 1;
}

int GSKeyValueTree::RemoveChildrenWithPrefix(const GSString& key, const GSString& prefix)
{
    GSKeyValueTree* section = Child(key);
    if (!section)
        return 0;
    int removed = 0;
    GSRetainingTree* node = section->FirstChild();
    while (node) {
        // The next sibling is fetched before the removal, which unlinks the node and may free it.
        // The result is a flag and not a count: three removed children still give 1.
        GSRetainingTree* next = node->NextSibling();
        GSKeyValueTree* child = AsKeyValueTree(node);
        if (child && child->m_key.HasPrefix(prefix)) {
            RemoveFromParent(child);
            removed = 1;
        }
        node = next;
    }
    return removed;
}

void GSKeyValueTree::RenameChildren(const GSString& oldKey, const GSString& newKey)
{
    for (GSRetainingTree* node = FirstChild(); node; node = node->NextSibling()) {
        GSKeyValueTree* child = AsKeyValueTree(node);
        if (child && child->m_key.Compare(oldKey) == 0)
            child->SetKey(newKey);
    }
}

// ---- archive form -------------------------------------------------------------------------------

GSStatus GSKeyValueTree::Write(GSFile* file)
{
    if (!file)
        return 1;
    std::int64_t written = 0;
    // The count goes into the file ahead of the children, so this test must stay the same as the
    // one in the writing loop below. Of three children with one transient, 2 is written and two
    // objects follow. The node's own flag is not looked at, so a transient node written directly
    // is still stored.
    for (GSRetainingTree* node = FirstChild(); node; node = node->NextSibling()) {
        GSKeyValueTree* child = AsKeyValueTree(node);
        if (child && child->m_transient == 0)
            ++written;
    }
    GSTagWriter writer(file);
    if (writer.BeginObject(0x100) != 0 || writer.BeginTag(0) != 0 || m_key.Write(*file) != 0 ||
        m_value.Write(*file) != 0 || writer.EndTag() != 0)
        return 1;
    // An empty table is left out altogether. Read empties the table first, so a missing tag 2
    // comes back as no attributes.
    if (m_attributes.GetCount() != 0 &&
        (writer.BeginTag(2) != 0 || m_attributes.WriteArchive(*file) != 0 || writer.EndTag() != 0))
        return 1;
    if (written != 0) {
        if (writer.BeginTag(1) != 0 || file->WriteCount(written) != 0)
            return 1;
        for (GSRetainingTree* node = FirstChild(); node; node = node->NextSibling()) {
            GSKeyValueTree* child = AsKeyValueTree(node);
            if (child && child->m_transient == 0 && child->Write(file) != 0)
                return 1;
        }
        if (writer.EndTag() != 0)
            return 1;
    }
    return writer.EndObject() != 0 ? 1 : 0;
}

GSStatus GSKeyValueTree::Read(GSFile* file)
{
    if (!file)
        return 1;
    GSTagReader reader(file);
    GSStatus status = reader.BeginObject(0x100);
    // The fields are emptied even when the object could not be opened, so a failed read leaves no
    // old key, value or attributes behind. Existing children and the transient flag are left
    // alone.
    m_key = GSString();
    m_value = GSString();
    m_attributes.FreeStorage();
    if (status != 0)
        return status;
    return reader.ReadFields([&](std::int32_t tag) -> GSStatus {
        switch (tag) {
        case 0:
            return m_key.Read(*file) != 0 ? 1 : m_value.Read(*file);
        case 1: {
            std::int64_t count = 0;
            // A child takes at least its version and its end mark.
            GSStatus result = file->ReadBoundedCount(count, 2);
            for (std::int64_t i = 0; result == 0 && i < count; ++i) {
                auto* child = new (std::nothrow) GSKeyValueTree();
                if (!child)
                    return 1;
                // The child is linked before it is read, so the tree owns it from the start. If
                // its read fails, the loop ends and the partly read child stays in the tree.
                InsertChild(this, child, -1);
                result = child->Read(file);
            }
            return result;
        }
        case 2:
            return m_attributes.ReadArchive(*file);
        default:
            // Tags not known here are skipped, so an object that carries further fields can still
            // be read.
            return reader.SkipTag();
        }
    });
}
