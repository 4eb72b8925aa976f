#pragma once
// What the fuzz targets share: the fuzzer's input taken apart (a first byte that chooses what the
// target does, parts split at a NUL byte) and handed over as bytes, text or a memory file;
// objects held for one run; a scratch folder for targets that read files; and the check that
// stops the run when a property that holds for every input fails (libFuzzer then keeps the
// input).

#include "foundation/containers/GSDynaArray.h"
#include "foundation/file/GSFile.h"
#include "foundation/string/GSString.h"
#include "platform/file/FileSystem.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <utility>

namespace fuzz {

// Stops the run when a property fails.
inline void Check(bool holds)
{
    if (!holds)
        __builtin_trap();
}

// A run of the fuzzer's bytes.
struct Input
{
    const std::uint8_t* data = nullptr;
    std::size_t size = 0;

    Input(const std::uint8_t* bytes, std::size_t length) : data(bytes), size(length) {}

    bool Empty() const { return size == 0; }
    // The first byte (0 when there is none) and what follows it.
    std::uint8_t First() const { return size > 0 ? data[0] : 0; }
    Input Rest() const { return size > 0 ? Input(data + 1, size - 1) : *this; }
    // The part before the first NUL byte (the whole input without one), and the part after it
    // (the whole input again without one, so that inputs without a NUL still reach both uses).
    Input BeforeNul() const
    {
        const void* nul = size > 0 ? std::memchr(data, 0, size) : nullptr;
        return nul ? Input(data, static_cast<std::size_t>(static_cast<const std::uint8_t*>(nul) - data))
                   : *this;
    }
    Input AfterNul() const
    {
        Input before = BeforeNul();
        return before.size < size ? Input(data + before.size + 1, size - before.size - 1) : *this;
    }

    std::string_view View() const { return {reinterpret_cast<const char*>(data), size}; }
    std::string String() const { return std::string(View()); }
    GSDynaArray<unsigned char> Bytes() const
    {
        GSDynaArray<unsigned char> bytes;
        if (size > 0 && bytes.InsertElements(0, data, static_cast<std::int64_t>(size)) != 0)
            bytes.RemoveAll(); // without room the input counts as empty
        return bytes;
    }
    // The bytes as a string under an encoding rule (-2: taken as they are).
    GSString Text(int encoding = -2) const
    {
        return GSString(reinterpret_cast<const char*>(data), static_cast<std::int64_t>(size), encoding);
    }
};

// Holds the one reference of a new reference-counted object for the length of a scope.
template <class T> class Held
{
public:
    template <class... Arguments>
    explicit Held(Arguments&&... arguments) : m_object(new T(std::forward<Arguments>(arguments)...))
    {
        m_object->Retain();
    }
    ~Held() { m_object->Release(); }
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;

    T* operator->() const { return m_object; }
    T* Get() const { return m_object; }

private:
    T* m_object;
};

// A folder of the process's own for targets that read files: in memory (/dev/shm) where there is
// one, so that writing and syncing files costs little; removed when the process ends.
inline const std::string& ScratchFolder()
{
    static const std::string folder = [] {
        struct stat st;
        std::string parent = ::stat("/dev/shm", &st) == 0 && S_ISDIR(st.st_mode)
                                 ? std::string("/dev/shm/")
                                 : platform::TemporaryFolder();
        std::string pattern = parent + "quillmere-fuzz-XXXXXX";
        if (!::mkdtemp(pattern.data()))
            std::abort();
        static const std::string removed = pattern;
        std::atexit([] { (void)platform::RemoveTree(removed); }); // best effort at exit
        return pattern;
    }();
    return folder;
}

// Writes bytes into a file (replacing it); false when that failed.
inline bool WriteFile(const std::string& path, Input bytes)
{
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (!out)
        return false;
    bool written = bytes.size == 0 || std::fwrite(bytes.data, 1, bytes.size, out) == bytes.size;
    return std::fclose(out) == 0 && written;
}

// The bytes of a file ("" when it cannot be read).
inline std::string ReadFile(const std::string& path)
{
    std::string bytes;
    std::FILE* in = std::fopen(path.c_str(), "rb");
    if (!in)
        return bytes;
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, in)) > 0;)
        bytes.append(buffer, n);
    std::fclose(in);
    return bytes;
}

} // namespace fuzz
