// Archive sessions and tagged objects read from arbitrary bytes: the session header and object
// table, object references (shared, deferred, unknown classes), nested objects, and the fields of
// a few archived classes. Whatever is read is written again and read back.
//
// The statuses of calls on the fuzzed data are dropped on purpose ((void)): failing is an expected
// answer to random input, and the target looks for crashes, hangs and sanitizer reports.

#include "foundation/archive/GSTagReader.h"
#include "foundation/archive/GSTagWriter.h"
#include "foundation/file/GSFile.h"
#include "foundation/string/GSString.h"
#include "fuzz/FuzzSupport.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

// A node: a number, a name, an owned child, a linked object and a block of counted numbers.
class FuzzArchiveNode : public GSObject
{
    GS_DECLARE_RUNTIME_CLASS(FuzzArchiveNode)

public:
    // Both fields may hold references taken in Read through AssignRetained, so they are given up
    // here; a node that read neither tag still has them null.
    ~FuzzArchiveNode() override
    {
        ReleaseObjectField(m_child);
        ReleaseObjectField(m_link);
    }

    // The chain of || stops at the first call that returns a nonzero status, so nothing more is
    // written after a failure. Tag 4 is left open at the end of the chain because the numbers have
    // to follow their count inside it.
    [[nodiscard]] GSStatus Write(GSFile* file) override
    {
        GSTagWriter writer(file);
        if (writer.BeginObject(0x101) || writer.BeginTag(0) || file->WriteLong(m_value) || writer.EndTag() ||
            writer.BeginTag(1) || m_name.Write(*file) || writer.EndTag() || writer.BeginTag(2) ||
            file->WriteObject(m_child) || writer.EndTag() || writer.BeginTag(3) ||
            file->WriteObjectReference(m_link) || writer.EndTag() || writer.BeginTag(4) ||
            file->WriteCount(static_cast<std::int64_t>(m_numbers.size())))
            return 1;
        for (double number : m_numbers)
            if (file->WriteDouble(number))
                return 1;
        // The || turns whatever status failed into 1, so callers learn that writing failed but not
        // why.
        return writer.EndTag() || writer.EndObject();
    }

    // Tags are taken in whatever order the data has them, and success is returned only at the end
    // tag. A repeated tag 0 overwrites the value, while a repeated tag 4 appends to the numbers
    // already read.
    [[nodiscard]] GSStatus Read(GSFile* file) override
    {
        GSTagReader reader(file);
        if (reader.BeginObject(0x100) != 0)
            return 1;
        for (;;) {
            std::int32_t tag = reader.NextTag();
            if (tag == GSTagReader::kEndTag)
                return 0;
            if (tag == GSTagReader::kReadError)
                return 1;
            GSStatus result = 0;
            GSObject* object = nullptr;
            switch (tag) {
            case 0:
                result = file->ReadLong(m_value);
                break;
            case 1:
                result = m_name.Read(*file);
                break;
            case 2:
                result = file->ReadObject(object);
                // The assignment comes before the status is checked, so an object handed back
                // along with a failure is held by the field and released with the node.
                AssignRetained(m_child, object);
                break;
            case 3:
                result = file->ReadObject(object);
                AssignRetained(m_link, object);
                break;
            case 4: {
                std::int64_t count = 0;
                result = file->ReadBoundedCount(count, 4);
                // A count that failed to read enters no iteration, because result is tested along
                // with the index.
                for (std::int64_t i = 0; i < count && result == 0; ++i) {
                    double number = 0;
                    result = file->ReadDouble(number);
                    // The number is stored before the loop tests the status: with a count of 3 and
                    // a failure on the second read, two entries remain and Read then returns that
                    // status.
                    m_numbers.push_back(number);
                }
                break;
            }
            default:
                result = reader.SkipTag();
                break;
            }
            if (result != 0)
                return result;
        }
    }

private:
    std::int32_t m_value = 0;
    GSString m_name;
    GSObject* m_child = nullptr;
    GSObject* m_link = nullptr;
    std::vector<double> m_numbers;
};
GS_IMPLEMENT_RUNTIME_CLASS(FuzzArchiveNode, GSObject)

// A leaf whose layout changed between versions 1 and 2.
class FuzzArchiveLeaf : public GSObject
{
    GS_DECLARE_RUNTIME_CLASS(FuzzArchiveLeaf)

public:
    [[nodiscard]] GSStatus Write(GSFile* file) override
    {
        GSTagWriter writer(file);
        return writer.BeginObjectLong(0x200) || writer.BeginTag(0) || file->WriteFloat(m_size) ||
               writer.EndTag() || writer.EndObject();
    }

    [[nodiscard]] GSStatus Read(GSFile* file) override
    {
        GSTagReader reader(file);
        std::uint16_t version = 0;
        if (reader.BeginObject(0x200, &version) != 0)
            return 1;
        for (;;) {
            std::int32_t tag = reader.NextTag();
            if (tag == GSTagReader::kEndTag)
                return 0;
            if (tag == GSTagReader::kReadError)
                return 1;
            GSStatus result;
            // Tag 0 is a float from version 0x200 on and an integer before that: 0x200 takes this
            // branch, 0x1FF the next. Write states 0x200, so the older layout has to come from the
            // input.
            if (tag == 0 && version >= 0x200) {
                result = file->ReadFloat(m_size);
            } else if (tag == 0) {
                std::int32_t old = 0;
                result = file->ReadLong(old);
                // Whole numbers beyond 2^24 may be rounded here: 16777217 becomes 16777216.
                m_size = static_cast<float>(old);
            } else {
                result = reader.SkipTag();
            }
            if (result != 0)
                return result;
        }
    }

private:
    float m_size = 0;
};
GS_IMPLEMENT_RUNTIME_CLASS(FuzzArchiveLeaf, GSObject)

constexpr int kMaxObjects = 64;

// Reads objects until one fails; each is retained into `objects`.
void ReadObjects(GSFile& file, std::vector<GSObject*>& objects, bool session)
{
    // The limit bounds the work for one input, since a read that succeeds without giving an object
    // would otherwise let the loop go on.
    for (int i = 0; i < kMaxObjects; ++i) {
        GSObject* object = nullptr;
        GSStatus result = session ? file.ReadObject(object) : file.ReadObjectDirect(object);
        if (object) {
            // The caller owns this reference and must release each entry. The status is looked at
            // only afterwards, so an object returned with a failure is kept too.
            object->Retain();
            objects.push_back(object);
        }
        if (result != 0)
            break;
    }
}

// Writes the objects into a new session and reads them back.
void RoundTrip(const std::vector<GSObject*>& objects, int compact)
{
    GSFile file(-100, 256);
    if (file.OpenWorker() != 0)
        return;
    file.BeginWriteArchive(compact);
    // A failed write ends the loop but not the function: the session is still closed, and what was
    // written so far is read back.
    for (GSObject* object : objects)
        if (file.WriteObject(object) != 0)
            break;
    (void)file.EndWriteArchive();
    // The stream stands at the end of what was written, so it has to go back to the start before
    // the session can be read.
    if (file.Seek(0, 0) != 0 || file.BeginReadArchive() != 0)
        return;
    for (std::size_t i = 0; i < objects.size(); ++i)
        if (!file.ReadObject())
            break;
    file.EndReadArchive();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const fuzz::Input input(data, size);
    if (input.Empty())
        return 0;
    // The remainder by 4 picks the way of reading and bit 4 the compact argument of the round
    // trip. For example, 6 gives case 2 with compact 1, and 1 gives case 1 with compact 0.
    const std::uint8_t mode = input.First();
    GSFile file(input.Rest().Bytes());
    if (file.OpenWorker() != 0)
        return 0;

    std::vector<GSObject*> objects;
    switch (mode % 4) {
    case 0:
    case 1:
        if (file.BeginReadArchive() == 0) {
            // The list's own references keep the objects usable after the session has ended, when
            // RoundTrip writes them.
            ReadObjects(file, objects, true);
            file.EndReadArchive();
        }
        break;
    case 2:
        ReadObjects(file, objects, false);
        break;
    default:
        // Nothing is added to the list here, so the round trip that follows writes and reads a
        // session without objects.
        while (file.SkipObject() == 0 && !file.IsEOF()) {
        }
        (void)file.Seek(0, 0);
        (void)file.SkipObjectData();
        break;
    }
    RoundTrip(objects, mode & 4 ? 1 : 0);
    // The references are dropped only now because RoundTrip works on the same pointers.
    for (GSObject* object : objects)
        object->Release();
    return 0;
}
