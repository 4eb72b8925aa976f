// Run-time bound libraries.

#include "foundation/services/GSDLLLoader.h"

#include "foundation/settings/GSSettingsStore.h"
#include "platform/library/DynamicLibrary.h"

#include <string>

namespace {

// The file in a folder given by a folder spec (its path ends with '/'), when it is there.
bool FileInFolder(const GSFileSpec& folder, const GSString& name, GSFileSpec& found)
{
    // FindByName relies on this test: it passes `system` or `plugIns` unset when that folder is
    // unknown, and the search then moves on to the next one.
    if (!folder.IsSet())
        return false;
    // The name goes onto a copy, so `found` changes only on success.
    GSFileSpec candidate = folder;
    candidate.SetFileName(name);
    // A folder that happens to carry the library's name does not count as a hit.
    if (!candidate.Exists() || candidate.IsFolder())
        return false;
    found = candidate;
    return true;
}

} // namespace

GSDLLLoader::GSDLLLoader(const GSFileSpec& path, bool freeOnDestroy)
    : m_path(path), m_freeOnDestroy(freeOnDestroy ? 1 : 0)
{
}

GSDLLLoader::GSDLLLoader(const char* libraryFileName, bool freeOnDestroy)
    : m_freeOnDestroy(freeOnDestroy ? 1 : 0)
{
    FindByName(GSString(libraryFileName));
}

GSDLLLoader::GSDLLLoader(bool freeOnDestroy) : m_freeOnDestroy(freeOnDestroy ? 1 : 0) {}

GSDLLLoader::~GSDLLLoader()
{
    // Without the flag the handle is dropped unclosed, as GSAero asks for.
    if (m_freeOnDestroy)
        platform::CloseLibrary(m_module.exchange(nullptr));
}

void GSDLLLoader::SetPath(const GSFileSpec& path)
{
    // Load reads m_path under the same lock, so it never sees a half-replaced path.
    std::lock_guard<std::mutex> lock(m_mutex);
    m_path = path;
    m_loadAttempted = 0;
}

void GSDLLLoader::FindByName(const GSString& fileName)
{
    const char* text = fileName.CString();
    // A '/' would let the name lead out of the searched folders: "../x.dll" is refused here and
    // the path stays as it was.
    if (!text || !*text || fileName.FindChar('/', 0) >= 0)
        return;
    std::string systemFolder = platform::SystemLibraryFolder();
    GSFileSpec system;
    // The added '/' makes the text a folder spec, the form FileInFolder expects.
    if (!systemFolder.empty())
        system = GSFileSpec(GSString((systemFolder + "/").c_str()));
    GSFileSpec plugIns = GetProgramFolder();
    if (plugIns.IsSet())
        (void)plugIns.AppendFolder(GSString("PlugIns"), false, false); // cannot fail without create
    GSFileSpec found;
    // SetPath takes m_mutex itself, and a std::mutex cannot be locked twice by one thread, so this
    // method must not hold it here.
    if (FileInFolder(system, fileName, found) || FileInFolder(plugIns, fileName, found) ||
        FileInFolder(LanguageFolder(-1), fileName, found))
        SetPath(found);
}

void GSDLLLoader::Load()
{
    // Once the library is loaded, callers pass here without locking; the acquire pairs with the
    // release store below.
    if (m_module.load(std::memory_order_acquire))
        return;
    std::lock_guard<std::mutex> lock(m_mutex);
    // Another thread may have finished the load while this one waited for the lock. Relaxed order
    // is enough here because the mutex already orders the accesses.
    if (m_module.load(std::memory_order_relaxed) || m_loadAttempted)
        return;
    // Set before the outcome is known, so a failed open or an empty path is not tried again on
    // each call; SetPath and Unload clear it.
    m_loadAttempted = 1;
    if (m_path.IsSet())
        m_module.store(platform::OpenLibrary(std::string(m_path.Path().ByteView())),
                       std::memory_order_release);
}

void* GSDLLLoader::GetEntry(const char* name)
{
    Load();
    return platform::LibrarySymbol(m_module.load(std::memory_order_acquire), name);
}

void* GSDLLLoader::GetEntry(const GSString& name)
{
    return GetEntry(name.CString());
}

bool GSDLLLoader::IsAvailable()
{
    return GetModule() != nullptr;
}

void* GSDLLLoader::GetModule()
{
    Load();
    return m_module.load(std::memory_order_acquire);
}

void GSDLLLoader::Unload()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // The exchange takes the handle out as it is closed, so the destructor cannot close it a
    // second time.
    platform::CloseLibrary(m_module.exchange(nullptr));
    // Left at 1, the flag would make Load return without opening the library again.
    m_loadAttempted = 0;
}

bool GSDLLLoader::WasLoadAttempted() const
{
    // The flag is a plain integer, not an atomic, so even reading it needs the lock.
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_loadAttempted != 0;
}

// ---- GSWinHeap -----------------------------------------------------------------------------------

GSWinHeap::GSWinHeap() : GSDLLLoader("kernel32.dll", true) {}

std::int32_t GSWinHeap::HeapSetInformation(void* heap, std::int32_t informationClass, void* information,
                                           std::size_t length)
{
    using Entry = std::int32_t (*)(void*, std::int32_t, void*, std::size_t);
    // The cast to Entry is unchecked, so the alias must match the library function's real
    // signature. A missing entry is not cached: each call looks it up again, but the failed
    // library load is not repeated.
    auto entry = CachedEntry<Entry>(m_heapSetInformation, "HeapSetInformation");
    return entry ? entry(heap, informationClass, information, length) : 0;
}

std::int32_t GSWinHeap::HeapQueryInformation(void* heap, std::int32_t informationClass, void* information,
                                             std::size_t length, std::size_t* returnLength)
{
    using Entry = std::int32_t (*)(void*, std::int32_t, void*, std::size_t, std::size_t*);
    auto entry = CachedEntry<Entry>(m_heapQueryInformation, "HeapQueryInformation");
    return entry ? entry(heap, informationClass, information, length, returnLength) : 0;
}

std::uint32_t GSWinHeap::GetProcessHeaps(std::uint32_t count, void** heaps)
{
    using Entry = std::uint32_t (*)(std::uint32_t, void**);
    auto entry = CachedEntry<Entry>(m_getProcessHeaps, "GetProcessHeaps");
    return entry ? entry(count, heaps) : 0;
}

std::int32_t GSWinHeap::HeapWalk(void* heap, void* walkEntry)
{
    using Entry = std::int32_t (*)(void*, void*);
    auto entry = CachedEntry<Entry>(m_heapWalk, "HeapWalk");
    return entry ? entry(heap, walkEntry) : 0;
}

GSWinHeap* GetWinHeap()
{
    // A local static is constructed once even when several threads make the first call, and is
    // destroyed at program exit.
    static GSWinHeap heap;
    return &heap;
}

GSAero::GSAero() : GSDLLLoader("dwmapi.dll", false) {}

std::int32_t GSAero::DwmIsCompositionEnabled(std::int32_t* enabled)
{
    using Entry = std::int32_t (*)(std::int32_t*);
    auto entry = CachedEntry<Entry>(m_dwmIsCompositionEnabled, "DwmIsCompositionEnabled");
    if (!entry) {
        // The caller's variable is written because the answer 0 reads as success and the caller
        // will then look at it. A null pointer is accepted on this path.
        if (enabled)
            *enabled = 0;
        return 0;
    }
    return entry(enabled);
}

GSAero* GetGSAero()
{
    static GSAero aero;
    return &aero;
}
