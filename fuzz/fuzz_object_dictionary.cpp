// Object dictionaries, their key and value objects and retaining trees read from arbitrary
// bytes, inside and outside archive sessions; whatever is read is written again, read back and
// queried through the typed getters.
//
// The statuses of calls on the fuzzed data are dropped on purpose ((void)): failing is an expected
// answer to random input, and the target looks for crashes, hangs and sanitizer reports.

#include "foundation/archive/GSDictionaryValues.h"
#include "foundation/archive/GSObjectDictionary.h"
#include "foundation/containers/GSTree.h"
#include "foundation/file/GSFile.h"
#include "fuzz/FuzzSupport.h"

#include <cstddef>
#include <cstdint>

namespace {

// Asks every typed getter for every key, so that each conversion meets whatever was read.
void Query(const GSObjectDictionary& dictionary)
{
    for (std::int64_t i = 0; i < dictionary.Count(); ++i) {
        GSString key = dictionary.KeyStringAt(i);
        (void)dictionary.GetLong(key, 0);
        (void)dictionary.GetULong(key);
        (void)dictionary.GetBool(key, 0);
        (void)dictionary.GetAngle(key, key, true, 0);
        (void)dictionary.GetAngleFloat(GSString(), key, true, 0);
        (void)dictionary.GetRRect(key, {});
        (void)dictionary.GetRSizeOrScalar(key, {});
        (void)dictionary.GetRPoint3(key, {});
        (void)dictionary.GetBuffer(key);
        (void)dictionary.GetLongArray(key);
        (void)dictionary.GetFileSpec(key);
        (void)dictionary.GetDictionaryRef(key).Count();
    }
}

void RoundTrip(GSObjectDictionary& dictionary, int compact)
{
    GSFile file(-100, 256);
    if (file.OpenWorker() != 0)
        return;
    file.BeginWriteArchive(compact);
    GSStatus written = dictionary.Write(&file);
    (void)file.EndWriteArchive();
    if (written != 0 || file.Seek(0, 0) != 0 || file.BeginReadArchive() != 0)
        return;
    GSObjectDictionary copy;
    (void)copy.Read(&file);
    file.EndReadArchive();
    Query(copy);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const fuzz::Input input(data, size);
    if (input.Empty())
        return 0;
    const std::uint8_t mode = input.First();
    GSFile file(input.Rest().Bytes());
    if (file.OpenWorker() != 0)
        return 0;

    GSObjectDictionary dictionary;
    dictionary.SetCaseFlag(mode & 0x10 ? 1 : 0);
    switch (mode % 4) {
    case 0:
        (void)dictionary.Read(&file);
        break;
    case 1:
        if (file.BeginReadArchive() == 0) {
            (void)dictionary.Read(&file);
            file.EndReadArchive();
        }
        break;
    case 2:
        if (file.BeginReadArchive() == 0) {
            GSObject* object = nullptr;
            for (int i = 0; i < 8 && file.ReadObject(object) == 0 && object; ++i)
                dictionary.SetObject(GSString("v"), object);
            file.EndReadArchive();
        }
        break;
    default: {
        fuzz::Held<GSRetainingTree> tree;
        if (file.BeginReadArchive() == 0) {
            (void)tree->Read(&file);
            file.EndReadArchive();
        }
        (void)tree->CountDescendants();
        break;
    }
    }
    Query(dictionary);
    RoundTrip(dictionary, mode & 0x20 ? 1 : 0);
    return 0;
}
