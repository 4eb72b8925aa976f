#pragma once
// The archive form of GSDynaArray<T>: an object without field tags (version 0x100, or 0x200 with
// an archive session of its own), the element count and the elements in their own archive form.
// The element types and the readers of every stored version are those of the dictionary's array
// values (GSDictionaryArrayElement); an element type needs such a description to be archived.

#include "foundation/archive/GSDictionaryArrayForm.h"
#include "foundation/containers/GSDynaArray.h"

template <class T> GSStatus GSDynaArray<T>::Write(GSFile& file, bool ownArchive) const
{
    if (!ownArchive)
        return GSWriteDictionaryArray(file, *this);
    // Archive sessions do not nest.
    if (file.GetObjectTable() != nullptr)
        return 1;
    GSTagWriter writer(&file);
    if (writer.BeginObject(gs::detail::kOwnArchiveVersion) != 0)
        return 1;
    file.BeginWriteArchive(1);
    GSStatus status = gs::detail::WriteArrayElements(file, *this);
    GSStatus ended = file.EndWriteArchive();
    return status != 0 || ended != 0 ? 1 : 0;
}

template <class T> GSStatus GSDynaArray<T>::Read(GSFile& file, bool replace)
{
    if (replace)
        ReleaseBlock();
    GSDynaArray read(0, m_growthStep);
    GSStatus status = GSReadDictionaryArray(file, read);
    if (read.Count() > 0) {
        if (Count() == 0)
            *this = read;
        else if (AppendArray(read) != 0)
            status = 1;
    }
    return status != 0 ? 1 : 0;
}
