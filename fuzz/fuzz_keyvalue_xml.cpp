// Outside text read into trees: key-value trees from XML (then written as XML and read back,
// which must succeed) and string trees from the string tree text format.

#include "foundation/archive/GSKeyValueTree.h"
#include "foundation/containers/GSDynaArray.h"
#include "foundation/file/GSFile.h"
#include "foundation/string/GSStringTree.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

void LoadBytes(GSFile& file, const std::uint8_t* data, std::size_t size)
{
    file.OpenMemory(-100, 64);
    file.OpenWorker();
    if (size > 0)
        file.WriteBytes(data, static_cast<std::int64_t>(size));
    file.Seek(0, 0);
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
    LoadBytes(input, data, size);
    if (ReadKeyValueTreeXML(tree, &input) == 0) {
        // A document the reader took must be written as one that reads back.
        GSFile output(-100, 256);
        output.OpenWorker();
        if (tree->WriteXML(&output, GSString(), GSString(), 0) != 0)
            std::abort();
        output.Seek(0, 0);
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
    LoadBytes(input, data, size);
    tree->ReadText(&input);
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
