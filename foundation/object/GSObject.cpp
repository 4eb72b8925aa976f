// The root object, runtime class records and their registry.

#include "foundation/object/GSObject.h"

#include "foundation/archive/GSFileObjectTable.h"
#include "foundation/containers/GSFixArray.h"
#include "foundation/file/GSFile.h"
#include "foundation/object/GSAutoreleasePool.h"
#include "foundation/string/GSString.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

GSRuntimeClass GSObject::s_runtimeClass("GSObject", nullptr, nullptr);

namespace {

// Byte comparison of two NUL-terminated names as unsigned values.
int CompareNames(const char* a, const char* b)
{
    int c = std::strcmp(a, b);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

using RuntimeClassRegistry = GSFixArray<const GSRuntimeClass*, 64>;

// The registry: record pointers in ascending name order. Created on first use (a static
// initialiser of any translation unit may be first) and never shrunk; its storage is freed at
// exit.
RuntimeClassRegistry& GetRuntimeClassRegistry()
{
    static RuntimeClassRegistry registry;
    return registry;
}

// The position of the first entry whose name is not less than `name` (an equal name goes before
// its twin).
std::int64_t LowerBound(const RuntimeClassRegistry& registry, const char* name)
{
    std::int64_t low = 0;
    std::int64_t high = registry.Count();
    while (low < high) {
        std::int64_t mid = low + (high - low) / 2;
        if (CompareNames(registry[mid]->Name(), name) < 0)
            low = mid + 1;
        else
            high = mid;
    }
    return low;
}

void InsertSorted(const GSRuntimeClass* record)
{
    auto& registry = GetRuntimeClassRegistry();
    // Registration runs from static initialisers and cannot report: a record that cannot be
    // entered is not found by name, which is how a missing class shows anyway.
    (void)registry.InsertAt(LowerBound(registry, record->Name()), record);
}

} // namespace

// ---- GSRuntimeClass --------------------------------------------------------------------------

GSRuntimeClass::GSRuntimeClass(const char* name, const GSRuntimeClass* base, Factory factory)
    : m_name(name), m_factory(factory), m_base(base)
{
    InsertSorted(this);
}

GSString GSRuntimeClass::GetName() const
{
    GSString name;
    name.SetCString(m_name, true);
    return name;
}

bool GSRuntimeClass::IsSubclassOf(const GSRuntimeClass* other) const
{
    for (const GSRuntimeClass* c = m_base; c; c = c->m_base)
        if (c == other)
            return true;
    return false;
}

GSObject* GSRuntimeClass::CreateObject() const
{
    return m_factory ? m_factory() : nullptr;
}

void GSRuntimeClass::Register(GSRuntimeClass* record)
{
    InsertSorted(record);
}

const GSRuntimeClass* GSRuntimeClass::FindByName(const char* name)
{
    if (!name)
        return nullptr;
    const auto& registry = GetRuntimeClassRegistry();
    std::int64_t at = LowerBound(registry, name);
    if (at < registry.Count() && CompareNames(registry[at]->Name(), name) == 0)
        return registry[at];
    return nullptr;
}

const GSRuntimeClass* GSRuntimeClass::FindByName(const GSString& name)
{
    return FindByName(name.CString());
}

GSObject* GSRuntimeClass::CreateObjectByName(const GSString& name)
{
    const GSRuntimeClass* record = FindByName(name);
    return record ? record->CreateObject() : nullptr;
}

const GSRuntimeClass* GSRuntimeClass::FindInNameTable(const GSString& name, const NameTableEntry* table)
{
    for (; table && table->name; ++table) {
        GSString entry;
        entry.SetCString(table->name, true);
        if (entry.CompareByLengthNoCase(name) == 0)
            return table->runtimeClass;
    }
    return nullptr;
}

GSString GSRuntimeClass::GetNameInTable(const GSRuntimeClass* record, const NameTableEntry* table)
{
    for (; table && table->name; ++table)
        if (table->runtimeClass == record)
            return GSString(table->name);
    return GSString();
}

std::int64_t GSRuntimeClass::RegisteredCount()
{
    return GetRuntimeClassRegistry().Count();
}

const GSRuntimeClass* GSRuntimeClass::RegisteredAt(std::int64_t index)
{
    const auto& registry = GetRuntimeClassRegistry();
    return index >= 0 && index < registry.Count() ? registry[index] : nullptr;
}

// ---- GSObject --------------------------------------------------------------------------------

namespace {

// The registered death observers. The count is read by every destructor; the list and its lock are
// made once and never destroyed, since objects are destroyed until the very end of the process.
std::atomic<std::int32_t> g_deathObserverCount{0};

std::mutex& DeathObserverLock()
{
    static auto* lock = new std::mutex;
    return *lock;
}

std::vector<GSObjectDeathObserver*>& DeathObservers()
{
    static auto* observers = new std::vector<GSObjectDeathObserver*>;
    return *observers;
}

} // namespace

void AddObjectDeathObserver(GSObjectDeathObserver* observer)
{
    std::lock_guard<std::mutex> hold(DeathObserverLock());
    DeathObservers().push_back(observer);
    g_deathObserverCount.fetch_add(1, std::memory_order_release);
}

void RemoveObjectDeathObserver(GSObjectDeathObserver* observer)
{
    std::lock_guard<std::mutex> hold(DeathObserverLock());
    auto& observers = DeathObservers();
    auto found = std::find(observers.begin(), observers.end(), observer);
    if (found == observers.end())
        return;
    observers.erase(found);
    g_deathObserverCount.fetch_sub(1, std::memory_order_release);
}

GSObject::~GSObject()
{
    if (g_deathObserverCount.load(std::memory_order_acquire) == 0)
        return;
    std::lock_guard<std::mutex> hold(DeathObserverLock());
    for (GSObjectDeathObserver* observer : DeathObservers())
        observer->ObjectDestroyed(this);
}

const GSRuntimeClass* GSObject::GetRuntimeClass() const
{
    return &GSObject::s_runtimeClass;
}

GSStatus GSObject::Read(GSFile*)
{
    return 0;
}

GSStatus GSObject::Write(GSFile*)
{
    return 0;
}

GSObject* GSObject::ReplacementAfterRead()
{
    return this;
}

GSObject* GSObject::ReplacementForWrite(GSFile*)
{
    return this;
}

void* GSObject::GetInterface(const GSString&)
{
    return nullptr;
}

bool GSObject::IsKindOfClass(const GSRuntimeClass* record) const
{
    for (const GSRuntimeClass* c = GetRuntimeClass(); c; c = c->Base())
        if (c == record)
            return true;
    return false;
}

void ReleaseObjects(std::int64_t count, GSObject* const* objects) noexcept
{
    for (std::int64_t i = 0; i < count; ++i)
        if (objects[i])
            objects[i]->Release();
}

void RetainObjects(std::int64_t count, GSObject* const* objects) noexcept
{
    for (std::int64_t i = 0; i < count; ++i)
        if (objects[i])
            objects[i]->Retain();
}

// ---- copies ----------------------------------------------------------------------------------

namespace {

// Ends the session a copy began on its stream when the copy leaves early (an exception thrown
// by an object's own read or write), so that the stream never keeps a table behind.
class CopySession
{
public:
    CopySession(GSFile& file, bool reading) : m_file(file), m_reading(reading) {}
    ~CopySession()
    {
        if (m_file.GetObjectTable())
            // Cleanup after an exception: the failure that left early is the one reported.
            (void)End();
    }
    CopySession(const CopySession&) = delete;
    CopySession& operator=(const CopySession&) = delete;

    // Marks the open session as one whose data is read back inside this process.
    void MarkInProcess()
    {
        if (GSFileObjectTable* table = m_file.GetObjectTable())
            table->SetInProcessCopy(true);
    }
    [[nodiscard]] GSStatus End()
    {
        if (m_reading) {
            m_file.EndReadArchive();
            return 0;
        }
        return m_file.EndWriteArchive();
    }

private:
    GSFile& m_file;
    bool m_reading;
};

} // namespace

GSStatus GSObject::CopyTo(GSObject* other)
{
    if (!other || other->GetRuntimeClass() != GetRuntimeClass())
        return 1;
    GSFile file(-100, 4096);
    if (file.OpenWorker() != 0)
        return 1;
    {
        file.BeginWriteArchive(1);
        CopySession session(file, false);
        session.MarkInProcess();
        GSStatus written = Write(&file);
        GSStatus ended = session.End();
        if (written != 0)
            return written;
        if (ended != 0)
            return 1;
    }
    if (file.Seek(0, 0) != 0 || file.BeginReadArchive() != 0)
        return 1;
    CopySession session(file, true);
    session.MarkInProcess();
    GSStatus read = other->Read(&file);
    // Ending a read session cannot fail.
    (void)session.End();
    return read != 0 ? 1 : 0;
}

GSObject* GSObject::Clone()
{
    GSObject* copy = GetRuntimeClass()->CreateObject();
    if (!copy)
        return nullptr;
    if (CopyTo(copy) != 0) {
        // Never retained: nobody else knows the copy.
        delete copy;
        return nullptr;
    }
    return copy;
}

GSObject* GSObject::CloneThroughArchive(std::int64_t initialSize, GSFile* file)
{
    GSFile memory;
    GSFile* stream = file;
    if (!stream) {
        if (memory.OpenMemory(-100, initialSize) != 0)
            return nullptr;
        stream = &memory;
    }
    // A stream that is open already stays as it is.
    if (!stream->IsOpen() && stream->OpenWorker() != 0)
        return nullptr;
    std::int64_t start = stream->Tell();
    if (start < 0)
        return nullptr;
    {
        stream->BeginWriteArchive(1);
        CopySession session(*stream, false);
        session.MarkInProcess();
        GSStatus written = stream->WriteObject(this);
        if (session.End() != 0 || written != 0)
            return nullptr;
    }
    if (stream->Seek(start, 0) != 0 || stream->BeginReadArchive() != 0)
        return nullptr;
    CopySession session(*stream, true);
    session.MarkInProcess();
    GSObject* copy = stream->ReadObject();
    // The session's table holds the only reference: take one so that the copy outlives the
    // session, then hand it out with count 0.
    if (copy)
        copy->Retain();
    // Ending a read session cannot fail.
    (void)session.End();
    if (copy)
        copy->ReleaseNoDelete();
    return copy;
}

GSObject* GSObject::CopyThroughArchive(GSObject* object, std::int64_t initialSize, GSFile* file)
{
    return object ? object->CloneThroughArchive(initialSize, file) : nullptr;
}

void GSObject::Autorelease()
{
    if (GSAutoreleasePool* pool = GetCurrentAutoreleasePool())
        pool->AddObject(this);
}
