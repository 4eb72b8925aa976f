// Named data records and the empty scripting record.

#include "foundation/archive/GSBasicData.h"

#include "foundation/archive/GSObjectDictionary.h"
#include "foundation/archive/GSTagReader.h"
#include "foundation/archive/GSTagWriter.h"
#include "foundation/file/GSFile.h"

// Keeps named records in a tree, saves and loads them as numbered tags, and adds a record type
// that carries no parameters. The display title is a cache derived from the name: changing or
// reading the name empties it, and the next request fills it again. Base versions of the record
// operations give neutral or "not supported" answers for subclasses to override. Searching the
// tree goes through the virtual equality test, so a subclass's own comparison decides what
// matches.
GS_IMPLEMENT_ABSTRACT_RUNTIME_CLASS(GSBasicData, GSRetainingTree)
GS_IMPLEMENT_RUNTIME_CLASS(GSEmptyScriptingData, GSBasicData)

GSBasicData::~GSBasicData() = default;

GSBasicData* GSBasicData::AsBasicData(GSRetainingTree* node)
{
    // The kind test is what makes the static cast below valid; it also accepts subclasses of the
    // record class.
    if (!node || !node->IsKindOfClass(&GSBasicData::s_runtimeClass))
        return nullptr;
    return static_cast<GSBasicData*>(node);
}

// ---- the seven record operations ------------------------------------------------------------------

std::uint16_t GSBasicData::IsEqual(const GSObject* other) const
{
    // Classes are compared for identity, not kinship, so a record and one of a derived class are
    // unequal. A null object is unequal too.
    return other && other->GetRuntimeClass() == GetRuntimeClass() ? 1 : 0;
}

GSStatus GSBasicData::SetExtended(std::int32_t)
{
    return 1;
}

std::int32_t GSBasicData::GetExtended() const
{
    return 0;
}

GSStatus GSBasicData::ReadScriptingParameters(const GSObjectDictionary&)
{
    return 1;
}

GSStatus GSBasicData::WriteScriptingParameters(GSObjectDictionary&) const
{
    return 1;
}

GSString GSBasicData::GetExtraText() const
{
    return GSString();
}

std::int16_t GSBasicData::IsFolder() const
{
    return 2;
}

// ---- name and title -------------------------------------------------------------------------------

void GSBasicData::SetName(const GSString& name)
{
    if (m_name.CompareBytes(name) == 0)
        return;
    m_name = name;
    // The stale title goes before the notification, so a listener that asks for the title gets one
    // made from the new name.
    m_title = GSString();
    NotifyChange(kChangeContent);
}

const GSString& GSBasicData::GetTitle()
{
    // An empty string marks the title as not yet computed. The returned reference is to the member
    // itself, so a later rename changes what the caller sees.
    if (m_title.Length() == 0)
        m_title = LocalizedString(m_name);
    return m_title;
}

void GSBasicData::CopyNameTo(GSBasicData* destination) const
{
    if (destination)
        destination->m_name = m_name;
}

GSBasicData* GSBasicData::FindEqualChild(const GSObject* probe, bool recursive) const
{
    // Depth first: with children A (holding A1) and B, the order is A, A1, B. This record itself
    // is not tested, and a child that is not a record is skipped with its subtree.
    for (GSRetainingTree* node = FirstChild(); node; node = node->NextSibling()) {
        GSBasicData* child = AsBasicData(node);
        if (!child)
            continue;
        if (child->IsEqual(probe))
            return child;
        if (recursive)
            if (GSBasicData* found = child->FindEqualChild(probe, true))
                return found;
    }
    return nullptr;
}

// ---- archive form ---------------------------------------------------------------------------------

GSStatus GSBasicData::Write(GSFile* file)
{
    if (!file)
        return 1;
    GSTagWriter writer(file);
    if (writer.BeginObject(0x101) != 0)
        return 1;
    // The chain stops at the first failing step, so a failed write returns without closing the tag
    // or the object.
    if (HasChildren() &&
        (writer.BeginTag(0) != 0 || GSRetainingTree::Write(file) != 0 || writer.EndTag() != 0))
        return 1;
    // An empty name leaves no tag; reading still ends up with an empty name because it resets the
    // name first.
    if (m_name.Length() != 0 && (writer.BeginTag(1) != 0 || m_name.Write(*file) != 0 || writer.EndTag() != 0))
        return 1;
    return writer.EndObject() != 0 ? 1 : 0;
}

GSStatus GSBasicData::ReadRecordChildren(GSFile* file)
{
    // The children read must be records: the record operations treat every child as one.
    return ReadChildrenOfKind(file, &GSBasicData::s_runtimeClass);
}

GSStatus GSBasicData::Read(GSFile* file)
{
    if (!file)
        return 1;
    GSTagReader reader(file);
    GSStatus status = reader.BeginObject(0x101);
    // The reset comes before the status check, so a failed object header also leaves the record
    // without its old name and title.
    m_name.Reset();
    // The cached title belongs to the old name.
    m_title = GSString();
    if (status != 0)
        return status;
    return reader.ReadFields([&](std::int32_t tag) {
        if (tag == 0)
            return ReadRecordChildren(file);
        if (tag == 1)
            return m_name.Read(*file);
        // Skipping unknown tags lets an archive with additional fields still be read.
        return reader.SkipTag();
    });
}

// ---- empty scripting record -----------------------------------------------------------------------

GSEmptyScriptingData::~GSEmptyScriptingData() = default;

GSStatus GSEmptyScriptingData::CopyTo(GSObject* other)
{
    // The exact class match makes the cast below valid.
    if (!other || other->GetRuntimeClass() != GetRuntimeClass())
        return 1;
    // Assigned directly, so the target sends no change notification as SetName would.
    static_cast<GSEmptyScriptingData*>(other)->m_name = m_name;
    return 0;
}

// Having no parameters counts as success here, so a caller does not mistake it for the base's "not
// supported" answer of 1.
GSStatus GSEmptyScriptingData::ReadScriptingParameters(const GSObjectDictionary&)
{
    return 0;
}

GSStatus GSEmptyScriptingData::WriteScriptingParameters(GSObjectDictionary&) const
{
    return 0;
}
