// Objects and archive sessions of the file stream: objects stored inline with their class name,
// and the sessions whose object table (GSFileObjectTable) stores shared objects once.

#include "foundation/file/GSFile.h"

#include "foundation/archive/GSFileObjectTable.h"
#include "foundation/archive/GSTagReader.h"
#include "foundation/services/GSMessageLog.h"

#include <cstring>

namespace {

constexpr int kUnknownClassText = 49738;

// Classes that no longer exist and whose objects are passed over without a message.
const char* const kRetiredClassNames[] = {"GifParameter"};

bool IsRetiredClassName(const GSString& name)
{
    const char* text = name.CString();
    if (!text)
        return false;
    for (const char* retired : kRetiredClassNames)
        if (static_cast<std::int64_t>(std::strlen(retired)) == name.Length() &&
            std::strcmp(retired, text) == 0)
            return true;
    return false;
}

} // namespace

// ---- object references ------------------------------------------------------------------------

GSObject* GSFile::ReadObject()
{
    GSObject* object = nullptr;
    (void)ReadObject(object); // the object is null when the read failed
    return object;
}

GSStatus GSFile::ReadObject(GSObject*& object)
{
    object = nullptr;
    if (m_objectTable)
        return m_objectTable->ReadObjectRef(object);
    // Outside a session the null marker that WriteObjectDirect writes for a null object reads
    // back as a null object.
    int marker = ReadTextChar();
    if (marker == GSFileObjectTable::kMarkerNull)
        return 0;
    if (marker < 0 || Seek(-1, 1) != 0)
        return 1;
    return ReadObjectDirect(object);
}

GSObject* GSFile::ReadSessionObject()
{
    if (!m_objectTable)
        return nullptr;
    GSObject* object = nullptr;
    (void)m_objectTable->ReadObjectRef(object); // the object is null when the read failed
    return object;
}

GSStatus GSFile::ReadObjectDirect(GSObject*& object)
{
    object = nullptr;
    if (ReadTextChar() != GSFileObjectTable::kMarkerObject)
        return 1;
    GSString name;
    if (GSStatus result = name.Read(*this); result != 0)
        return result;
    if (!name.HasText()) {
        ReportUnknownClass(name);
        return 1;
    }
    GSObject* created = GSRuntimeClass::CreateObjectByName(name);
    if (!created) {
        // A class that no longer exists: its data is passed over, so that the rest still loads.
        if (!IsRetiredClassName(name))
            ReportUnknownClass(name);
        return SkipObjectData();
    }
    std::int64_t start = Tell();
    GSStatus result;
    {
        GSArchiveNestingGuard nesting;
        result = nesting.IsTooDeep() || start < 0 ? 1 : created->Read(this);
    }
    if (result != 0) {
        // Best effort: placing the stream behind the object lets a reader around it go on; the
        // object fails either way.
        if (start >= 0 && Seek(start, 0) == 0)
            (void)SkipObjectData();
        ReportUnknownClass(name);
        // Never retained: nobody else knows the object.
        delete created;
        return result;
    }
    object = created->ReplacementAfterRead();
    return 0;
}

GSStatus GSFile::SkipObject()
{
    int marker = ReadTextChar();
    if (marker == GSFileObjectTable::kMarkerIndex) {
        std::int32_t index = 0;
        return ReadLong(index);
    }
    if (marker == GSFileObjectTable::kMarkerObject) {
        GSString name;
        if (GSStatus result = name.Read(*this); result != 0)
            return result;
        return SkipObjectData();
    }
    // Nothing follows the null marker; at the end of the data there is nothing to pass over.
    return marker < 0 ? 1 : 0;
}

GSStatus GSFile::SkipObjectData()
{
    GSTagReader reader(this);
    if (GSStatus result = reader.BeginObject(0xF00); result != 0)
        return result;
    return reader.SkipFields();
}

GSStatus GSFile::WriteObject(GSObject* object)
{
    if (m_objectTable)
        return m_objectTable->WriteObjectRef(object, false);
    return WriteObjectDirect(object);
}

GSStatus GSFile::WriteObjectDirect(GSObject* object)
{
    if (!m_worker)
        return 1;
    if (!object)
        return WriteTextChar(GSFileObjectTable::kMarkerNull);
    if (WriteTextChar(GSFileObjectTable::kMarkerObject) != 0)
        return 1;
    if (object->GetRuntimeClass()->GetName().Write(*this) != 0)
        return 1;
    return object->Write(this) != 0 ? 1 : 0;
}

GSStatus GSFile::WriteObjectReference(GSObject* object)
{
    if (!m_objectTable)
        return WriteTextChar(GSFileObjectTable::kMarkerNull);
    return m_objectTable->WriteObjectRef(object, true);
}

// ---- sessions ---------------------------------------------------------------------------------

GSStatus GSFile::BeginReadArchive()
{
    if (m_objectTable)
        throw gs::bad_file();
    auto* table = new GSFileObjectTable(this);
    if (GSStatus result = table->ReadHeader(); result != 0) {
        delete table;
        return result;
    }
    m_objectTable = table;
    if (table->IsCompact())
        m_flags |= kRawFloats | kRawDoubles;
    return 0;
}

void GSFile::BeginWriteArchive(int compact)
{
    if (m_objectTable)
        throw gs::bad_file();
    auto* table = new GSFileObjectTable(this);
    m_objectTable = table;
    // A header that could not be written shows up in the later writes and in the end.
    (void)table->WriteHeader(compact != 0);
    if (compact)
        m_flags |= kRawFloats | kRawDoubles;
}

void GSFile::EndReadArchive()
{
    if (!m_objectTable)
        throw gs::bad_file();
    GSFileObjectTable* table = m_objectTable;
    // No result: a stream that cannot be placed behind the session fails the reads that follow.
    (void)table->EndRead();
    m_objectTable = nullptr;
    delete table;
}

GSStatus GSFile::EndWriteArchive()
{
    if (!m_objectTable)
        throw gs::bad_file();
    GSFileObjectTable* table = m_objectTable;
    GSStatus result = table->EndWrite();
    m_objectTable = nullptr;
    delete table;
    return result;
}

bool GSFile::IsCompactArchive() const
{
    return m_objectTable && m_objectTable->IsCompact();
}

void GSFile::ReportUnknownClass(const GSString& className)
{
    GSString pattern(kUnknownClassText);
    // Without the string tables the message still names the class.
    if (!pattern.HasText())
        pattern = "%1";
    GSString message;
    (void)message.AppendFormat(pattern, className); // a message cut for want of memory still goes out
    PostMessageNotification(message, GSString());
}
