// String trees: text nodes, checkable nodes with state propagation, nodes with an attribute table
// and their XML output, the string tree text format and the archive forms.

#include "foundation/string/GSStringTree.h"

#include "foundation/archive/GSKeyValueTree.h"
#include "foundation/archive/GSTagReader.h"
#include "foundation/archive/GSTagWriter.h"
#include "foundation/file/GSFile.h"
#include "foundation/file/GSFileSpec.h"

#include <new>

GS_IMPLEMENT_RUNTIME_CLASS(GSStringTree, GSRetainingTree)
GS_IMPLEMENT_RUNTIME_CLASS(GSCheckableStringTree, GSStringTree)
GS_IMPLEMENT_RUNTIME_CLASS(GSStringWithStringTableTree, GSStringTree)

// ==== GSStringTree =================================================================================

GSStringTree::GSStringTree()
{
    SetNotificationSwitch(1);
}

GSStringTree::GSStringTree(const GSString& text) : m_text(text) {}

GSStringTree::~GSStringTree() = default;

GSStringTree* GSStringTree::AsStringTree(GSRetainingTree* node)
{
    if (!node || !node->IsKindOfClass(&GSStringTree::s_runtimeClass))
        return nullptr;
    return static_cast<GSStringTree*>(node);
}

void GSStringTree::SetString(const GSString& text)
{
    m_text = text;
    NotifyChange(kChangeContent);
}

// ---- searches ---------------------------------------------------------------------------------------

GSStringTree* GSStringTree::FindChild(const GSString& text, bool recursive) const
{
    for (GSRetainingTree* node = FirstChild(); node; node = node->NextSibling()) {
        GSStringTree* child = AsStringTree(node);
        if (!child)
            continue;
        if (child->m_text.Compare(text) == 0)
            return child;
        if (recursive)
            if (GSStringTree* found = child->FindChild(text, true))
                return found;
    }
    return nullptr;
}

GSStringTree* GSStringTree::FindChildByLocalName(const GSString& name, GSString& prefix, bool recursive) const
{
    for (GSRetainingTree* node = FirstChild(); node; node = node->NextSibling()) {
        GSStringTree* child = AsStringTree(node);
        if (!child)
            continue;
        std::int64_t colon = child->m_text.FindChar(':', 0);
        GSString localName = colon < 0 ? child->m_text : child->m_text.Substring(colon + 1);
        if (localName.CompareBytes(name) == 0) {
            prefix = colon < 0 ? GSString() : child->m_text.Substring(0, colon);
            return child;
        }
        if (!recursive)
            continue;
        for (GSRetainingTree* inner = child->FirstChild(); inner; inner = inner->NextSibling()) {
            GSStringTree* grandchild = AsStringTree(inner);
            if (!grandchild)
                continue;
            if (grandchild->m_text.Compare(name) == 0)
                return grandchild;
            if (GSStringTree* found = grandchild->FindChild(name, true))
                return found;
        }
    }
    return nullptr;
}

GSStringTree* GSStringTree::FindChildWithNumber(std::int32_t number, bool recursive) const
{
    for (GSRetainingTree* node = FirstChild(); node; node = node->NextSibling()) {
        GSStringTree* child = AsStringTree(node);
        if (!child)
            continue;
        if (child->m_number == number)
            return child;
        if (recursive)
            if (GSStringTree* found = child->FindChildWithNumber(number, true))
                return found;
    }
    return nullptr;
}

// ---- text format ------------------------------------------------------------------------------------

GSStatus GSStringTree::ReadTextFile(const GSFileSpec& spec)
{
    GSFile file(spec, 0);
    file.SetOpenMode("rb");
    if (file.OpenWorker() != 0)
        return 1;
    GSStatus status = ReadText(&file);
    (void)file.Close(); // a stream only read: the read decides
    return status;
}

GSStatus GSStringTree::ReadText(GSFile* file)
{
    RemoveAllChildren(true);
    if (!file)
        return 1;
    const std::int8_t encoding = file->SkipUTF8BOM() ? GSString::kUTF8 : GSString::kWindows1252;
    GSStringTree* current = this;
    std::int32_t depth = 0;
    for (;;) {
        int c = file->ReadTextChar();
        if (c < 0)
            return 0;
        switch (c) {
        case '\t':
        case '\n':
        case '\f':
        case '\r':
        case ' ':
            break;
        case '"': {
            GSString text;
            text.SetEncoding(encoding);
            if (file->Seek(-1, 1) != 0 || text.ReadQuotedString(*file) != 0)
                return 1;
            current->SetString(text);
            break;
        }
        case '{':
        case ',': {
            GSRetainingTree* parent = c == '{' ? current : current->Parent();
            if (c == ',' && current == this)
                return 1;
            if (c == '{' && ++depth > kMaxTextNesting)
                return 1;
            auto* node = new (std::nothrow) GSStringTree();
            if (!node)
                return 1;
            InsertChild(parent, node, -1);
            current = node;
            break;
        }
        case '}':
            if (current == this)
                return 1;
            current = AsStringTree(current->Parent());
            --depth;
            if (!current)
                return 1;
            break;
        case '[': {
            GSString text;
            text.SetEncoding(encoding);
            if (file->Seek(-1, 1) != 0 || text.ReadQuoted(*file, '[', ']') != 0)
                return 1;
            if (text.Length() != 0) {
                GSString combined;
                combined.SetEncoding(text.Encoding());
                if (combined.AppendChar('[') != 0 || combined.Append(text) != 0 ||
                    combined.AppendChar(']') != 0 || combined.Append(current->m_text) != 0)
                    return 1;
                current->SetString(combined);
            }
            break;
        }
        case '/':
            // A comment line; at the end of the data the next read ends the loop.
            (void)file->SkipLine();
            break;
        default:
            if (c == '-' || (c >= '0' && c <= '9')) {
                std::int32_t number = 0;
                if (file->Seek(-1, 1) != 0 || file->ReadDecimal(number) != 0)
                    return 1;
                current->SetString(GSString(static_cast<int>(number)));
                current->m_number = number;
            }
            break;
        }
    }
}

// ---- archive form -----------------------------------------------------------------------------------

GSStatus GSStringTree::Write(GSFile* file)
{
    if (!file)
        return 1;
    GSTagWriter writer(file);
    if (writer.BeginObject(0x100) != 0 || writer.BeginTag(1) != 0 || GSRetainingTree::Write(file) != 0 ||
        writer.EndTag() != 0 || writer.BeginTag(2) != 0 || m_text.Write(*file) != 0 || writer.EndTag() != 0)
        return 1;
    if (m_number != 0 && (writer.BeginTag(3) != 0 || file->WriteLong(m_number) != 0 || writer.EndTag() != 0))
        return 1;
    return writer.EndObject() != 0 ? 1 : 0;
}

GSStatus GSStringTree::ReadStringTreeChildren(GSFile* file)
{
    // The children read must be string tree nodes: the searches and writers treat every child as
    // one.
    return ReadChildrenOfKind(file, &GSStringTree::s_runtimeClass);
}

GSStatus GSStringTree::Read(GSFile* file)
{
    if (!file)
        return 1;
    GSTagReader reader(file);
    if (reader.BeginObject(0x100) != 0)
        return 1;
    // A number that is not stored is 0.
    m_number = 0;
    GSStatus status = reader.ReadFields([&](std::int32_t tag) {
        if (tag == 1)
            return ReadStringTreeChildren(file);
        if (tag == 2)
            return m_text.Read(*file);
        if (tag == 3)
            return file->ReadLong(m_number);
        return reader.SkipTag();
    });
    return status != 0 ? 1 : 0;
}

// ==== GSCheckableStringTree =========================================================================

GSCheckableStringTree::GSCheckableStringTree() {}

GSCheckableStringTree::GSCheckableStringTree(const GSString& text, std::uint16_t state) : GSStringTree(text)
{
    SetCheckState(state, true);
}

GSCheckableStringTree::~GSCheckableStringTree() = default;

namespace {

GSCheckableStringTree* AsCheckable(GSRetainingTree* node)
{
    if (!node || !node->IsKindOfClass(&GSCheckableStringTree::s_runtimeClass))
        return nullptr;
    return static_cast<GSCheckableStringTree*>(node);
}

} // namespace

std::uint16_t GSCheckableStringTree::DerivedState(const GSRetainingTree* skipChild) const
{
    bool any = false;
    std::uint16_t state = kUnchecked;
    for (GSRetainingTree* node = FirstChild(); node; node = node->NextSibling()) {
        GSCheckableStringTree* child = AsCheckable(node);
        if (!child || node == skipChild)
            continue;
        if (!any) {
            state = child->m_state;
            any = true;
        } else if (child->m_state != state) {
            return kMixed;
        }
    }
    return state;
}

void GSCheckableStringTree::SetCheckState(std::uint16_t state, bool updateParent)
{
    if (m_state == state)
        return;
    m_state = state;
    NotifyChange(kChangeContent);
    if (m_link == 0)
        return;
    if (updateParent) {
        GSCheckableStringTree* parent = AsCheckable(Parent());
        if (parent && parent->m_link != 0) {
            std::uint16_t derived = parent->DerivedState(nullptr);
            if (derived != parent->m_state) {
                parent->m_state = derived;
                parent->NotifyChange(kChangeContent);
            }
        }
    }
    if (state != kMixed) {
        // While the state passes down, this node does not follow its children's notifications.
        std::uint16_t link = m_link;
        m_link = 0;
        for (GSRetainingTree* node = FirstChild(); node; node = node->NextSibling())
            if (GSCheckableStringTree* child = AsCheckable(node))
                child->SetCheckState(state, false);
        m_link = link;
    }
}

void GSCheckableStringTree::SetCheckStateOnly(std::uint16_t state)
{
    if (m_state == state)
        return;
    m_state = state;
    NotifyChange(kChangeContent);
}

void GSCheckableStringTree::UpdateStateFromChildren(const GSRetainingTree* child, bool skip)
{
    if (m_link == 0)
        return;
    std::uint16_t derived = DerivedState(skip ? child : nullptr);
    if (derived != m_state) {
        m_state = derived;
        NotifyChange(kChangeContent);
    }
}

void GSCheckableStringTree::NotifyChange(std::int32_t kind)
{
    if (m_link != 0)
        if (GSCheckableStringTree* parent = AsCheckable(Parent()))
            parent->UpdateStateFromChildren(this, kind == kChangeRemoving);
    GSStringTree::NotifyChange(kind);
}

GSStatus GSCheckableStringTree::Write(GSFile* file)
{
    if (!file)
        return 1;
    GSTagWriter writer(file);
    if (writer.BeginObject(0x100) != 0 || writer.BeginTag(1) != 0 || GSStringTree::Write(file) != 0 ||
        writer.EndTag() != 0)
        return 1;
    if (m_checkBox != 1 &&
        (writer.BeginTag(2) != 0 || file->WriteUShort(m_checkBox) != 0 || writer.EndTag() != 0))
        return 1;
    if (m_display != 0 &&
        (writer.BeginTag(3) != 0 || file->WriteUShort(m_display) != 0 || writer.EndTag() != 0))
        return 1;
    if (m_state != 0 && (writer.BeginTag(4) != 0 || file->WriteUShort(m_state) != 0 || writer.EndTag() != 0))
        return 1;
    return writer.EndObject() != 0 ? 1 : 0;
}

GSStatus GSCheckableStringTree::Read(GSFile* file)
{
    if (!file)
        return 1;
    GSTagReader reader(file);
    if (reader.BeginObject(0x100) != 0)
        return 1;
    // Values that are not stored have their defaults.
    m_checkBox = 1;
    m_display = 0;
    m_state = 0;
    GSStatus status = reader.ReadFields([&](std::int32_t tag) {
        switch (tag) {
        case 1:
            return GSStringTree::Read(file);
        case 2:
            return file->ReadUShort(m_checkBox);
        case 3:
            return file->ReadUShort(m_display);
        case 4:
            return file->ReadUShort(m_state);
        default:
            return reader.SkipTag();
        }
    });
    return status != 0 ? 1 : 0;
}

// ==== GSStringWithStringTableTree ===================================================================

GSStringWithStringTableTree::GSStringWithStringTableTree() : m_table(0, -100) {}

GSStringWithStringTableTree::GSStringWithStringTableTree(const GSString& text)
    : GSStringTree(text), m_table(0, -100)
{
}

GSStringWithStringTableTree::~GSStringWithStringTableTree() = default;

GSStringTable& GSStringWithStringTableTree::GetStringTable()
{
    return m_table;
}

void GSStringWithStringTableTree::SetStringTable(const GSStringTable& table)
{
    m_table = table;
    NotifyChange(kChangeContent);
}

GSStatus GSStringWithStringTableTree::Write(GSFile* file)
{
    if (!file)
        return 1;
    GSTagWriter writer(file);
    if (writer.BeginObject(0x100) != 0 || writer.BeginTag(1) != 0 || GSStringTree::Write(file) != 0 ||
        writer.EndTag() != 0)
        return 1;
    if (m_table.GetCount() != 0 &&
        (writer.BeginTag(2) != 0 || m_table.WriteArchive(*file) != 0 || writer.EndTag() != 0))
        return 1;
    return writer.EndObject() != 0 ? 1 : 0;
}

GSStatus GSStringWithStringTableTree::Read(GSFile* file)
{
    if (!file)
        return 1;
    GSTagReader reader(file);
    if (reader.BeginObject(0x100) != 0)
        return 1;
    m_table.FreeStorage();
    GSStatus status = reader.ReadFields([&](std::int32_t tag) {
        if (tag == 1)
            return GSStringTree::Read(file);
        if (tag == 2)
            return m_table.ReadArchive(*file);
        return reader.SkipTag();
    });
    return status != 0 ? 1 : 0;
}

// ---- XML --------------------------------------------------------------------------------------------

namespace {

const GSStringTable* TableOf(const GSStringTree* node)
{
    if (!node->IsKindOfClass(&GSStringWithStringTableTree::s_runtimeClass))
        return nullptr;
    return &static_cast<const GSStringWithStringTableTree*>(node)->GetStringTable();
}

bool HasAttributes(const GSStringTree* node)
{
    const GSStringTable* table = TableOf(node);
    return table && table->GetCount() != 0;
}

[[nodiscard]] GSStatus WriteXMLNode(KeyValueXMLWriter& writer, const GSStringTree* node, std::int32_t depth)
{
    const GSStringTable* table = TableOf(node);
    GSStringTree* first = GSStringTree::AsStringTree(node->FirstChild());
    if (!first && !HasAttributes(node))
        return writer.WriteEscapedText(node->GetString(), false);
    if (first && (first->HasChildren() || HasAttributes(first))) {
        if (writer.WriteStartTagLine(depth, node->GetString(), table) != 0)
            return 1;
        for (GSRetainingTree* child = node->FirstChild(); child; child = child->NextSibling())
            if (GSStringTree* element = GSStringTree::AsStringTree(child))
                if (WriteXMLNode(writer, element, depth + 1) != 0)
                    return 1;
        return writer.WriteEndTagLine(depth, node->GetString());
    }
    GSString content = first ? first->GetString().Trimmed() : GSString();
    return writer.WriteValueElementLine(depth, node->GetString(), table, content);
}

} // namespace

GSStatus GSStringWithStringTableTree::WriteXML(GSFile* file, const GSString& header, const GSString& trailer,
                                               std::int32_t paddingWidth)
{
    if (!file)
        return 1;
    KeyValueXMLWriter writer(file, paddingWidth);
    return writer.WriteLine(header) || WriteXMLNode(writer, this, 0) || writer.WriteTrailer(trailer) ? 1 : 0;
}
