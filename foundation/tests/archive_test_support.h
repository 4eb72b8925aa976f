#pragma once
// What the archive tests share: byte vectors of memory streams, streams loaded with given bytes,
// the bytes one write produces in either encoding, and a holder of one reference.

#include "foundation/file/GSFile.h"
#include "foundation/object/GSObject.h"
#include "foundation/string/GSString.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace archive_test {

using Bytes = std::vector<std::uint8_t>;

// Holds one reference on an object for the length of a test.
template <class T> struct Held
{
    explicit Held(T* o) : object(o) { object->Retain(); }
    ~Held() { object->Release(); }
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;
    T* operator->() const { return object; }
    T* get() const { return object; }
    T* object;
};

inline std::string Std(const GSString& text)
{
    return std::string(text.CString() ? text.CString() : "", static_cast<std::size_t>(text.Length()));
}

// Every byte of a memory stream.
inline Bytes AllBytes(GSFile& file)
{
    const auto& data = file.GetMemoryData();
    return Bytes(data.Elements(), data.Elements() + data.Count());
}

// A memory stream holding the given bytes, at position 0.
inline void Load(GSFile& file, const Bytes& bytes)
{
    ASSERT_EQ(file.OpenMemory(-100, 64), 0);
    ASSERT_EQ(file.OpenWorker(), 0);
    if (!bytes.empty()) {
        ASSERT_EQ(file.WriteBytes(bytes.data(), static_cast<std::int64_t>(bytes.size())), 0);
    }
    ASSERT_EQ(file.Seek(0, 0), 0);
}

// The bytes one write produces in the classic encoding (no session).
inline Bytes WriteClassic(const std::function<GSStatus(GSFile&)>& write)
{
    GSFile file(-100, 64);
    EXPECT_EQ(file.OpenWorker(), 0);
    EXPECT_EQ(write(file), 0);
    return AllBytes(file);
}

// The bytes one write produces inside a compact session: the session's 10-byte header and its
// 4-byte empty table are cut off.
inline Bytes WriteCompact(const std::function<GSStatus(GSFile&)>& write)
{
    GSFile file(-100, 64);
    EXPECT_EQ(file.OpenWorker(), 0);
    file.BeginWriteArchive(1);
    EXPECT_TRUE(file.IsCompactArchive());
    EXPECT_EQ(write(file), 0);
    EXPECT_EQ(file.EndWriteArchive(), 0);
    Bytes all = AllBytes(file);
    EXPECT_GE(all.size(), 14u);
    if (all.size() < 14u)
        return {};
    return Bytes(all.begin() + 10, all.end() - 4);
}

// The object's own data (its Write) in the classic encoding.
inline Bytes Written(GSObject* object)
{
    return WriteClassic([object](GSFile& file) { return object->Write(&file); });
}

// Reads the object's own data from the bytes (classic encoding).
[[nodiscard]] inline GSStatus ReadInto(GSObject* object, const Bytes& bytes)
{
    GSFile file;
    Load(file, bytes);
    return object->Read(&file);
}

} // namespace archive_test
