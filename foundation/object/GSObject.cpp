// The root object, runtime class records and their registry.

#include "foundation/object/GSObject.h"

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

// The registry: record pointers in ascending name order. Created on first use (a static
// initialiser of any translation unit may be first) and never shrunk.
std::vector<const GSRuntimeClass*>& Registry()
{
    static std::vector<const GSRuntimeClass*> registry = [] {
        std::vector<const GSRuntimeClass*> r;
        r.reserve(64);
        return r;
    }();
    return registry;
}

void InsertSorted(const GSRuntimeClass* record)
{
    auto& registry = Registry();
    // Before the first entry whose name is not less (an equal name goes before its twin).
    auto at = std::lower_bound(registry.begin(), registry.end(), record,
                               [](const GSRuntimeClass* a, const GSRuntimeClass* b) {
                                   return CompareNames(a->Name(), b->Name()) < 0;
                               });
    registry.insert(at, record);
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
    const auto& registry = Registry();
    auto at = std::lower_bound(registry.begin(), registry.end(), name,
                               [](const GSRuntimeClass* a, const char* key) { return CompareNames(a->Name(), key) < 0; });
    if (at != registry.end() && CompareNames((*at)->Name(), name) == 0)
        return *at;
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
    const char* text = name.CString();
    std::size_t length = static_cast<std::size_t>(name.Length());
    for (; table && table->name; ++table) {
        if (std::strlen(table->name) != length)
            continue;
        bool same = true;
        for (std::size_t i = 0; i < length && same; ++i) {
            auto a = static_cast<unsigned char>(table->name[i]);
            auto b = static_cast<unsigned char>(text[i]);
            if (a >= 'A' && a <= 'Z')
                a = static_cast<unsigned char>(a + 32);
            if (b >= 'A' && b <= 'Z')
                b = static_cast<unsigned char>(b + 32);
            same = a == b;
        }
        if (same)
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
    return static_cast<std::int64_t>(Registry().size());
}

const GSRuntimeClass* GSRuntimeClass::RegisteredAt(std::int64_t index)
{
    const auto& registry = Registry();
    return index >= 0 && index < static_cast<std::int64_t>(registry.size()) ? registry[static_cast<std::size_t>(index)]
                                                                             : nullptr;
}

// ---- GSObject --------------------------------------------------------------------------------

GSObject::~GSObject() = default;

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

GSStatus GSObject::CopyTo(GSObject* other)
{
    if (!other || other->GetRuntimeClass() != GetRuntimeClass())
        return 1;
    // Copies go through the archive format, which the file stream provides.
    return 1;
}

GSObject* GSObject::Clone()
{
    GSObject* copy = GetRuntimeClass()->CreateObject();
    if (!copy)
        return nullptr;
    if (CopyTo(copy) != 0) {
        delete copy;
        return nullptr;
    }
    return copy;
}

GSObject* GSObject::CloneThroughArchive(std::int64_t, GSFile*)
{
    return nullptr;
}

void GSObject::Autorelease()
{
    // No autorelease pool exists on any thread yet: the caller keeps its reference.
}
