#pragma once
// A library loaded on first use, with its entry points looked up by name, so that the program
// runs when an optional library or function is missing. Every run-time binding derives from it
// and keeps one cached function pointer per entry it needs, bound on its first call; a missing
// entry makes that call answer 0 or null.
//
// A library is loaded from its full path only, never by its bare name through the system's
// search, and the current folder is never changed. A failed load is tried once per path.

#include "foundation/file/GSFileSpec.h"

#include <atomic>
#include <cstdint>
#include <mutex>

class GSDLLLoader
{
public:
    // Uses the given path.
    GSDLLLoader(const GSFileSpec& path, bool freeOnDestroy);
    // Finds the library by its file name (FindByName); the path stays empty when it is found in
    // none of the folders.
    GSDLLLoader(const char* libraryFileName, bool freeOnDestroy);
    // Empty path, to be set later.
    explicit GSDLLLoader(bool freeOnDestroy);
    // Frees a loaded library when free-on-destroy is set.
    virtual ~GSDLLLoader();
    GSDLLLoader(const GSDLLLoader&) = delete;
    GSDLLLoader& operator=(const GSDLLLoader&) = delete;

    // Replaces the path; the next use tries to load again.
    void SetPath(const GSFileSpec& path);
    const GSFileSpec& GetPath() const { return m_path; }
    // Looks for the file in the system's library folder, then in the program folder's "PlugIns"
    // folder, then in the program's "Hlp" folder; the first folder that has it gives the path
    // (and the next use tries to load again). Unchanged when none has it, or when the name is no
    // plain file name.
    void FindByName(const GSString& fileName);

    // Loads on demand, then the address of the named entry, or null.
    void* GetEntry(const char* name);
    void* GetEntry(const GSString& name);
    // Loads on demand, then whether the library is loaded.
    bool IsAvailable();
    // Loads on demand, then the library's handle (null when not loaded).
    void* GetModule();
    // Frees a loaded library; the next use loads it again.
    void Unload();
    // True once a load was tried (successfully or not) for the current path.
    bool WasLoadAttempted() const;

protected:
    // The entry in `cache`, looked up by name on the first call that finds it.
    template <class Function> Function CachedEntry(std::atomic<void*>& cache, const char* name)
    {
        void* address = cache.load(std::memory_order_acquire);
        if (!address) {
            address = GetEntry(name);
            if (address)
                cache.store(address, std::memory_order_release);
        }
        return reinterpret_cast<Function>(address);
    }

private:
    void Load();

    mutable std::mutex m_mutex;
    std::atomic<void*> m_module{nullptr};
    GSFileSpec m_path;
    std::uint16_t m_freeOnDestroy;
    std::uint16_t m_loadAttempted = 0;
};

// The binding of four heap functions of "kernel32.dll". The library does not exist here: every
// call answers 0 (or null). No feature of the program calls them.
class GSWinHeap : public GSDLLLoader
{
public:
    GSWinHeap();

    std::int32_t HeapSetInformation(void* heap, std::int32_t informationClass, void* information,
                                    std::size_t length);
    std::int32_t HeapQueryInformation(void* heap, std::int32_t informationClass, void* information,
                                      std::size_t length, std::size_t* returnLength);
    std::uint32_t GetProcessHeaps(std::uint32_t count, void** heaps);
    std::int32_t HeapWalk(void* heap, void* entry);

private:
    std::atomic<void*> m_heapSetInformation{nullptr};
    std::atomic<void*> m_heapQueryInformation{nullptr};
    std::atomic<void*> m_getProcessHeaps{nullptr};
    std::atomic<void*> m_heapWalk{nullptr};
};

// The process-wide instance, made on first use.
GSWinHeap* GetWinHeap();

// The desktop composition binding ("dwmapi.dll"): absent here, so composition reads as switched off.
class GSAero : public GSDLLLoader
{
public:
    // Finds "dwmapi.dll" by name; the library is never freed.
    GSAero();
    // The entry's answer; without the entry, enabled becomes false and the answer is 0 (success),
    // so a system without desktop composition reads as composition switched off.
    [[nodiscard]] std::int32_t DwmIsCompositionEnabled(std::int32_t* enabled);

private:
    std::atomic<void*> m_dwmIsCompositionEnabled{nullptr};
};

GSAero* GetGSAero();
