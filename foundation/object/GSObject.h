#pragma once
// The root class of the framework: an intrusive, atomic reference count and the virtual
// operations through which an object names its runtime class, archives itself, offers a
// substitute around reading and writing, and answers for interfaces by name.

#include <atomic>
#include <cstdint>

class GSFile;
class GSString;
class GSObject;

// 16-bit status of operations that can fail: 0 success, any other value failure (usually 1).
using GSStatus = std::uint16_t;

// The record of an archivable class: its name, its base class and a factory of empty instances.
// Every record is a static object; its constructor enters it into the process-wide registry,
// which is kept sorted by name whatever order the static initialisers run in.
class GSRuntimeClass
{
public:
    using Factory = GSObject* (*)();

    // Registers the record. The name must be a NUL-terminated ASCII text that outlives the record
    // (a literal): it is kept as is.
    GSRuntimeClass(const char* name, const GSRuntimeClass* base, Factory factory);
    GSRuntimeClass(const GSRuntimeClass&) = delete;
    GSRuntimeClass& operator=(const GSRuntimeClass&) = delete;

    const char* Name() const { return m_name; }
    GSString GetName() const;
    const GSRuntimeClass* Base() const { return m_base; }
    Factory GetFactory() const { return m_factory; }

    // True when `other` is a strict ancestor of this class.
    bool IsSubclassOf(const GSRuntimeClass* other) const;
    // A new instance (count 0), or null when the class has no factory.
    GSObject* CreateObject() const;

    // Inserts an existing record at its sorted position.
    static void Register(GSRuntimeClass* record);
    static const GSRuntimeClass* FindByName(const GSString& name);
    static const GSRuntimeClass* FindByName(const char* name);
    static GSObject* CreateObjectByName(const GSString& name);

    // Maps outside names (as used in scripting dictionaries) to classes: pairs ended by a null name.
    struct NameTableEntry
    {
        const char* name;
        const GSRuntimeClass* runtimeClass;
    };
    static const GSRuntimeClass* FindInNameTable(const GSString& name, const NameTableEntry* table);
    static GSString GetNameInTable(const GSRuntimeClass* record, const NameTableEntry* table);

    // Registered records in ascending name order (for diagnostics and tests).
    static std::int64_t RegisteredCount();
    static const GSRuntimeClass* RegisteredAt(std::int64_t index);

private:
    const char* m_name;
    Factory m_factory;
    const GSRuntimeClass* m_base;
};

// Declares a class's runtime class record, its factory and its GetRuntimeClass override.
#define GS_DECLARE_RUNTIME_CLASS(Class)                                                                      \
public:                                                                                                      \
    static GSRuntimeClass s_runtimeClass;                                                                    \
    static GSObject* CreateInstance();                                                                       \
    const GSRuntimeClass* GetRuntimeClass() const override                                                   \
    {                                                                                                        \
        return &Class::s_runtimeClass;                                                                       \
    }                                                                                                        \
                                                                                                             \
private:

// Defines the record of a class that the archive can re-create by name.
#define GS_IMPLEMENT_RUNTIME_CLASS(Class, Base)                                                              \
    GSRuntimeClass Class::s_runtimeClass(#Class, &Base::s_runtimeClass, &Class::CreateInstance);             \
    GSObject* Class::CreateInstance()                                                                        \
    {                                                                                                        \
        return new Class();                                                                                  \
    }

// Defines the record of a class that is never instantiated from an archive (no factory).
#define GS_IMPLEMENT_ABSTRACT_RUNTIME_CLASS(Class, Base)                                                     \
    GSRuntimeClass Class::s_runtimeClass(#Class, &Base::s_runtimeClass, nullptr);

class GSObject
{
public:
    GSObject() noexcept : m_refCount(0) {}
    // A copy is a new object: it starts with its own count of 0.
    GSObject(const GSObject&) noexcept : m_refCount(0) {}
    GSObject& operator=(const GSObject&) noexcept { return *this; }
    virtual ~GSObject();

    // Makes `other` (an object of the same class) a copy of this one through the archive format.
    [[nodiscard]] virtual GSStatus CopyTo(GSObject* other);
    virtual const GSRuntimeClass* GetRuntimeClass() const;
    [[nodiscard]] virtual GSStatus Read(GSFile* file);
    [[nodiscard]] virtual GSStatus Write(GSFile* file);
    // The object that takes a freshly read object's place (itself by default).
    virtual GSObject* ReplacementAfterRead();
    // The object written in this one's place inside an archive session (itself by default).
    virtual GSObject* ReplacementForWrite(GSFile* file);
    // The object's implementation of a named interface, or null.
    virtual void* GetInterface(const GSString& name);

    void Retain() noexcept { m_refCount.fetch_add(1, std::memory_order_relaxed); }
    void Release() noexcept
    {
        if (m_refCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
            delete this;
    }
    // Gives back a reference without ever deleting the object.
    void ReleaseNoDelete() noexcept { m_refCount.fetch_sub(1, std::memory_order_acq_rel); }
    // Hands the caller's reference to the thread's current autorelease pool; without a pool the
    // caller keeps it.
    void Autorelease();
    std::int32_t RetainCount() const noexcept { return m_refCount.load(std::memory_order_relaxed); }

    bool IsMemberOfClass(const GSRuntimeClass* record) const { return GetRuntimeClass() == record; }
    bool IsKindOfClass(const GSRuntimeClass* record) const;

    // A new object of the same class with the same contents (count 0), or null.
    GSObject* Clone();
    // A new object made by writing an object reference and reading it back (count 0), or null.
    GSObject* CloneThroughArchive(std::int64_t initialSize = 4096, GSFile* file = nullptr);
    // The same deep copy of an object given as an argument (null gives null); count 0.
    static GSObject* CopyThroughArchive(GSObject* object, std::int64_t initialSize, GSFile* file = nullptr);

    static GSRuntimeClass s_runtimeClass;

private:
    std::atomic<std::int32_t> m_refCount;
};

// Stores `object` in `field`, retaining the new object before releasing the old one.
template <class T> void AssignRetained(T*& field, T* object) noexcept
{
    if (field == object)
        return;
    if (object)
        object->Retain();
    T* old = field;
    field = object;
    if (old)
        old->Release();
}

// Releases the object a field refers to and clears the field.
template <class T> void ReleaseObjectField(T*& field) noexcept
{
    T* old = field;
    field = nullptr;
    if (old)
        old->Release();
}

// Told of every object that is destroyed while it is registered, on the thread that destroys the
// object, after the object's own destructors have run (only its address is left). Archive write
// sessions use it to forget the objects they have written when these die, so that a new object
// made at the same address is not taken for the old one. An observer must not destroy objects or
// register observers from ObjectDestroyed.
class GSObjectDeathObserver
{
public:
    virtual void ObjectDestroyed(const GSObject* object) noexcept = 0;

protected:
    ~GSObjectDeathObserver() = default;
};

void AddObjectDeathObserver(GSObjectDeathObserver* observer);
void RemoveObjectDeathObserver(GSObjectDeathObserver* observer);

void ReleaseObjects(std::int64_t count, GSObject* const* objects) noexcept;
void RetainObjects(std::int64_t count, GSObject* const* objects) noexcept;
