// Outside text read into trees: key-value trees from XML (then written as XML and read back,
// which must succeed) and string trees from the string tree text format.
//
// The statuses of calls on the fuzzed data are dropped on purpose ((void)): failing is an expected
// answer to random input, and the target looks for crashes, hangs and sanitizer reports.

#include "foundation/archive/GSKeyValueTree.h"
#include "foundation/containers/GSDynaArray.h"
#include "foundation/file/GSFile.h"
#include "foundation/string/GSStringTree.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

// The input in a memory stream, positioned at its start; false when it cannot be held.
bool LoadBytes(GSFile& file, const std::uint8_t* data, std::size_t size)
{
    return file.OpenMemory(-100, 64) == 0 && file.OpenWorker() == 0 &&
           (size == 0 || file.WriteBytes(data, static_cast<std::int64_t>(size)) == 0) && file.Seek(0, 0) == 0;
}

// Whether every node below has an element name (a name that decodes to nothing writes no tag, so
// its content would stand loose in the document).
bool AllNamed(const GSKeyValueTree* tree)
{
    for (GSRetainingTree* node = tree->FirstChild(); node; node = node->NextSibling()) {
        const GSKeyValueTree* child = GSKeyValueTree::AsKeyValueTree(node);
        if (!child || child->GetKey().Length() == 0 || !AllNamed(child))
            return false;
    }
    return true;
}

void FuzzKeyValueXML(const std::uint8_t* data, std::size_t size)
{
    auto* tree = new GSKeyValueTree();
    tree->Retain();
    GSFile input;
    if (LoadBytes(input, data, size) && ReadKeyValueTreeXML(tree, &input) == 0) {
        // A document the reader took must be written as one that reads back.
        GSFile output(-100, 256);
        if (output.OpenWorker() != 0 || tree->WriteXML(&output, GSString(), GSString(), 0) != 0 ||
            output.Seek(0, 0) != 0)
            std::abort();
        auto* again = new GSKeyValueTree();
        again->Retain();
        bool document = AllNamed(tree) && (tree->GetKey().Length() != 0 || tree->CountChildren() == 1);
        if (document && ReadKeyValueTreeXML(again, &output) != 0)
            std::abort();
        again->Release();
    }
    tree->Release();
}

void FuzzStringTreeText(const std::uint8_t* data, std::size_t size)
{
    auto* tree = new GSStringTree();
    tree->Retain();
    GSFile input;
    if (LoadBytes(input, data, size))
        (void)tree->ReadText(&input);
    tree->Release();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    // The first byte chooses the reader.
    if (data[0] & 1)
        FuzzStringTreeText(data + 1, size - 1);
    else
        FuzzKeyValueXML(data + 1, size - 1);
    return 0;
}
