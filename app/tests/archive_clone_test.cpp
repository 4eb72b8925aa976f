// Copies through the archive for every class of the program that can be created by name (this
// test sits in the top layer's test program, so that every layer's classes are loaded): the
// clone (GSObject::Clone and GSObject::CopyThroughArchive) must be of the same class and archive
// to exactly the bytes of the original, in compact and in classic sessions.
//
// With QM_WRITE_ARCHIVE_SEEDS set to a folder, the test also writes there one seed of the archive
// fuzz target per class (its first byte 0 reads a session, then the classic session holding the
// default object), so that the fuzzer reaches every class's Read:
//   QM_WRITE_ARCHIVE_SEEDS=fuzz/seeds/fuzz_archive build/check/app_tests --gtest_filter='ArchiveClone.*'

#include "foundation/file/GSFile.h"
#include "foundation/object/GSObject.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// The bytes of one archive session holding the object, or an empty vector when writing failed.
Bytes SessionBytes(GSObject* object, bool compact)
{
    GSFile file(-100, 0);
    if (file.OpenWorker() != 0)
        return {};
    file.BeginWriteArchive(compact ? 1 : 0);
    GSStatus written = file.WriteObject(object);
    GSStatus ended = file.EndWriteArchive();
    if (written != 0 || ended != 0)
        return {};
    const unsigned char* bytes = file.GetMemoryBytes();
    std::int64_t length = file.GetLength();
    return Bytes(bytes, bytes + length);
}

// Holds a reference for the test's duration.
struct Held
{
    explicit Held(GSObject* o) : object(o)
    {
        if (object)
            object->Retain();
    }
    ~Held()
    {
        if (object)
            object->Release();
    }
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;
    GSObject* object;
};

// True when the class belongs to the program rather than to the test program, whose own test
// classes fail on purpose.
bool IsProgramClass(const GSRuntimeClass* record)
{
    // The program's classes live in its layer libraries (libquillmere_<layer>.so); classes that
    // tests define for themselves live in the test program and are left out.
    Dl_info info{};
    if (!record->GetFactory() || dladdr(reinterpret_cast<void*>(record->GetFactory()), &info) == 0 ||
        !info.dli_fname)
        return false;
    return std::string(info.dli_fname).find("libquillmere_") != std::string::npos;
}

// Writes the seed of the archive fuzz target for one class (see above).
void WriteFuzzSeed(const char* folder, const char* className, const Bytes& session)
{
    std::string path = std::string(folder) + "/class_" + className;
    std::FILE* out = std::fopen(path.c_str(), "wb");
    ASSERT_NE(out, nullptr) << path;
    const unsigned char mode = 0;
    bool written = std::fwrite(&mode, 1, 1, out) == 1 &&
                   std::fwrite(session.data(), 1, session.size(), out) == session.size();
    EXPECT_EQ(std::fclose(out), 0);
    EXPECT_TRUE(written) << path;
}

// Classes whose archive form settles a field when it is read: their first copy may differ from a
// new object, and from then on every copy must archive to the first copy's bytes.
bool SettlesWhenRead(const char* className)
{
    // A font read from an archive always measures at the reference height.
    return std::string(className) == "GSFontObject";
}

} // namespace

TEST(ArchiveClone, EveryCreatableClassClonesToTheSameArchiveBytes)
{
    std::int64_t count = GSRuntimeClass::RegisteredCount();
    ASSERT_GT(count, 0);
    const char* seeds = std::getenv("QM_WRITE_ARCHIVE_SEEDS");
    int cloned = 0;
    for (std::int64_t i = 0; i < count; ++i) {
        const GSRuntimeClass* record = GSRuntimeClass::RegisteredAt(i);
        if (!IsProgramClass(record))
            continue;
        Held created(record->CreateObject());
        if (!created.object)
            continue;
        SCOPED_TRACE(record->Name());
        Held settled(SettlesWhenRead(record->Name()) ? created.object->Clone() : nullptr);
        const Held& original = settled.object ? settled : created;

        Held clone(original.object->Clone());
        ASSERT_NE(clone.object, nullptr) << "Clone failed";
        EXPECT_EQ(clone.object->GetRuntimeClass(), record);
        Held copy(GSObject::CopyThroughArchive(original.object, 0, nullptr));
        ASSERT_NE(copy.object, nullptr) << "CopyThroughArchive failed";
        EXPECT_EQ(copy.object->GetRuntimeClass(), record);

        for (bool compact : {true, false}) {
            SCOPED_TRACE(compact ? "compact" : "classic");
            Bytes expected = SessionBytes(original.object, compact);
            ASSERT_FALSE(expected.empty()) << "the original cannot be written";
            EXPECT_EQ(SessionBytes(clone.object, compact), expected);
            EXPECT_EQ(SessionBytes(copy.object, compact), expected);
            if (seeds && seeds[0] && !compact)
                WriteFuzzSeed(seeds, record->Name(), expected);
        }
        ++cloned;
    }
    EXPECT_GT(cloned, 20);
}
