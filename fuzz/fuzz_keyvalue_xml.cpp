// Outside text read into trees: key-value trees from XML (then written as XML and read back,
// which must succeed) and string trees from the string tree text format.
//
// The statuses of calls on the fuzzed data are dropped on purpose ((void)): failing is an expected
// answer to random input, and the target looks for crashes, hangs and sanitizer reports.

#include "foundation/archive/GSKeyValueTree.h"
#include "foundation/containers/GSDynaArray.h"
#include "foundation/file/GSFile.h"
#include "foundation/string/GSStringTree.h"
#include "fuzz/FuzzSupport.h"

#include <cstddef>
#include <cstdint>

namespace {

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

void FuzzKeyValueXML(fuzz::Input bytes)
{
    fuzz::Held<GSKeyValueTree> tree;
    GSFile input(bytes.Bytes());
    fuzz::Check(input.OpenWorker() == 0);
    if (ReadKeyValueTreeXML(tree.Get(), &input) == 0) {
        // A document the reader took must be written as one that reads back.
        GSFile output(-100, 256);
        fuzz::Check(output.OpenWorker() == 0);
        fuzz::Check(tree->WriteXML(&output, GSString(), GSString(), 0) == 0);
        fuzz::Check(output.Seek(0, 0) == 0);
        fuzz::Held<GSKeyValueTree> again;
        bool document = AllNamed(tree.Get()) && (tree->GetKey().Length() != 0 || tree->CountChildren() == 1);
        if (document)
            fuzz::Check(ReadKeyValueTreeXML(again.Get(), &output) == 0);
    }
}

void FuzzStringTreeText(fuzz::Input bytes)
{
    fuzz::Held<GSStringTree> tree;
    GSFile input(bytes.Bytes());
    fuzz::Check(input.OpenWorker() == 0);
    (void)tree->ReadText(&input); // fuzzed data: failing is an expected answer
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const fuzz::Input input(data, size);
    if (input.Empty())
        return 0;
    // The first byte chooses the reader.
    if (input.First() & 1)
        FuzzStringTreeText(input.Rest());
    else
        FuzzKeyValueXML(input.Rest());
    return 0;
}
