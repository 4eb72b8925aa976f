#pragma once
// The array form of the dictionary's array value classes: an inner object version, the element
// count and the elements, without tags or end mark of their own (the enclosing field delimits
// it). Written with inner version 0x100. Read with inner versions up to 0x200: below 0x108 and
// from 0x200 on the elements follow one by one (from 0x200 inside an archive session of their
// own, which cannot begin inside an open session), from 0x108 to 0x1FF as one zlib block of raw
// element bytes, which only plain numbers can take.
//
// An element type is described by a GSDictionaryArrayElement specialisation: kMinBytes (the
// fewest bytes one element takes in a stream, which bounds a count by the bytes left), kBulk
// (whether the raw bulk form is accepted), Read and Write (one element in its own archive form),
// and for bulk types kRawSize and FromRaw (one element from its little-endian raw bytes). The
// value kinds of other areas add a specialisation beside their value type.

#include "foundation/archive/GSObjectDictionary.h"
#include "foundation/archive/GSTagReader.h"
#include "foundation/archive/GSTagWriter.h"
#include "foundation/containers/GSDynaArray.h"
#include "foundation/file/GSFile.h"
#include "foundation/file/GSFileCompressor.h"
#include "foundation/string/GSString.h"

#include <cstdint>
#include <cstring>
#include <type_traits>

template <class T> struct GSDictionaryArrayElement;

template <> struct GSDictionaryArrayElement<unsigned char>
{
    static constexpr std::int64_t kMinBytes = 1;
    static constexpr bool kBulk = true;
    static constexpr std::int64_t kRawSize = 1;
    static unsigned char FromRaw(const unsigned char* raw) { return raw[0]; }
};

template <> struct GSDictionaryArrayElement<float>
{
    static constexpr std::int64_t kMinBytes = 4;
    static constexpr bool kBulk = true;
    static constexpr std::int64_t kRawSize = 4;
    [[nodiscard]] static GSStatus Write(GSFile& file, float value) { return file.WriteFloat(value); }
    [[nodiscard]] static GSStatus Read(GSFile& file, float& value) { return file.ReadFloat(value); }
    // The bulk form holds the elements' memory as written on a little-endian machine.
    static float FromRaw(const unsigned char* raw)
    {
        std::uint32_t bits = std::uint32_t(raw[0]) | std::uint32_t(raw[1]) << 8 |
                             std::uint32_t(raw[2]) << 16 | std::uint32_t(raw[3]) << 24;
        float value;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }
};

template <> struct GSDictionaryArrayElement<std::int32_t>
{
    static constexpr std::int64_t kMinBytes = 4;
    static constexpr bool kBulk = true;
    static constexpr std::int64_t kRawSize = 4;
    [[nodiscard]] static GSStatus Write(GSFile& file, std::int32_t value) { return file.WriteLong(value); }
    [[nodiscard]] static GSStatus Read(GSFile& file, std::int32_t& value) { return file.ReadLong(value); }
    static std::int32_t FromRaw(const unsigned char* raw)
    {
        return static_cast<std::int32_t>(std::uint32_t(raw[0]) | std::uint32_t(raw[1]) << 8 |
                                         std::uint32_t(raw[2]) << 16 | std::uint32_t(raw[3]) << 24);
    }
};

// Strings and dictionaries hold storage of their own: the raw bulk form cannot describe them.
template <> struct GSDictionaryArrayElement<GSString>
{
    static constexpr std::int64_t kMinBytes = 2;
    static constexpr bool kBulk = false;
    [[nodiscard]] static GSStatus Write(GSFile& file, const GSString& value) { return value.Write(file); }
    [[nodiscard]] static GSStatus Read(GSFile& file, GSString& value) { return value.Read(file); }
};

template <> struct GSDictionaryArrayElement<GSObjectDictionary>
{
    static constexpr std::int64_t kMinBytes = 2;
    static constexpr bool kBulk = false;
    [[nodiscard]] static GSStatus Write(GSFile& file, GSObjectDictionary& value)
    {
        return value.Write(&file);
    }
    [[nodiscard]] static GSStatus Read(GSFile& file, GSObjectDictionary& value) { return value.Read(&file); }
};

namespace gs::detail {

// Inner versions of the array form: the elements one by one (below 0x108 and from 0x200 on), or
// the older bulk form (0x108 to 0x1FF) of raw element bytes in one zlib block.
constexpr std::uint16_t kBulkFirstVersion = 0x108;
constexpr std::uint16_t kOwnArchiveVersion = 0x200;
// zlib cannot expand data by more than about 1032 to 1: a bulk block that claims more decoded
// bytes than that for its compressed size is damaged.
constexpr std::int64_t kMaxInflateRatio = 1032;

// The bulk form: an unused byte (except for byte arrays), the compressed size as 32 bits, and
// count raw elements in one zlib block.
template <class T>
[[nodiscard]] GSStatus ReadBulkArrayElements(GSFile& file, GSDynaArray<T>& array, std::int64_t count)
{
    if constexpr (!GSDictionaryArrayElement<T>::kBulk) {
        (void)file;
        (void)array;
        (void)count;
        return 1;
    } else {
        if constexpr (!std::is_same_v<T, unsigned char>) {
            std::uint8_t unused = 0;
            if (file.ReadChar(unused) != 0)
                return 1;
        }
        std::uint32_t compressedSize = 0;
        if (file.ReadULong(compressedSize) != 0)
            return 1;
        std::int64_t left = file.GetBytesLeft();
        if (left >= 0 && static_cast<std::int64_t>(compressedSize) > left)
            return 1;
        if (count > static_cast<std::int64_t>(compressedSize) * kMaxInflateRatio /
                            GSDictionaryArrayElement<T>::kRawSize +
                        64)
            return 1;
        std::int64_t rawSize = count * GSDictionaryArrayElement<T>::kRawSize;
        if (count == 0)
            return 0;
        // Bytes are inflated straight behind the array's elements; other elements into a raw
        // block first, from which they are taken in their byte order.
        GSDynaArray<unsigned char> raw(0, -100);
        GSDynaArray<unsigned char>* target = &raw;
        if constexpr (std::is_same_v<T, unsigned char>)
            target = &array;
        std::int64_t start = target->Count();
        unsigned char* bytes = nullptr;
        if (rawSize <= GSMaxElementCount<unsigned char>() - start &&
            target->SetMinimumCapacity(start + rawSize) == 0)
            bytes = target->AppendSlots(rawSize);
        if (!bytes)
            return 1;
        // A zlib stream that ends early is not a failure: the elements it did not reach are 0.
        std::memset(bytes, 0, static_cast<std::size_t>(rawSize));
        GSFileCompressor inflater;
        GSStatus status = inflater.BeginInflate(file, compressedSize, 0);
        if (status == 0) {
            status = inflater.Inflate(file, bytes, 1, rawSize);
            if (inflater.EndInflate(file) != 0)
                status = 1;
        }
        if (status != 0) {
            target->RemoveRange(start, rawSize);
            return 1;
        }
        if constexpr (!std::is_same_v<T, unsigned char>) {
            if (array.SetMinimumCapacity(array.Count() + count) != 0)
                return 1;
            for (std::int64_t i = 0; i < count; ++i)
                if (array.Append(GSDictionaryArrayElement<T>::FromRaw(
                        bytes + i * GSDictionaryArrayElement<T>::kRawSize)) != 0)
                    return 1;
        }
        return 0;
    }
}

// The count and the elements, each in its own archive form (bytes as one block).
template <class T> [[nodiscard]] GSStatus WriteArrayElements(GSFile& file, const GSDynaArray<T>& array)
{
    std::int64_t count = array.Count();
    if (file.WriteCount(count) != 0)
        return 1;
    if constexpr (std::is_same_v<T, unsigned char>) {
        return count > 0 ? file.WriteBytes(array.Elements(), count) : 0;
    } else {
        // Elements are written from a shared handle, so that they stay put while they are
        // written; dictionaries write through a copy that shares their entries.
        GSDynaArray<T> elements(array);
        for (std::int64_t i = 0; i < count; ++i) {
            T element = elements[i];
            if (GSDictionaryArrayElement<T>::Write(file, element) != 0)
                return 1;
        }
        return 0;
    }
}

template <class T>
[[nodiscard]] GSStatus ReadArrayElementsOneByOne(GSFile& file, GSDynaArray<T>& array, std::int64_t count)
{
    if constexpr (std::is_same_v<T, unsigned char>) {
        // All bytes at once, straight into the array (the count is bounded by the bytes left);
        // after a short read the bytes that arrived stay.
        return file.ReadBytesAppending(array, count) == count ? 0 : 1;
    } else {
        // Plain numbers take at least their own size in the stream, so room for all of them is
        // bounded by the data; elements with storage of their own grow the array as they arrive.
        if constexpr (std::is_trivially_copyable_v<T>) {
            if (array.SetMinimumCapacity(array.Count() + count) != 0)
                return 1;
        }
        for (std::int64_t i = 0; i < count; ++i) {
            T element{};
            if (GSDictionaryArrayElement<T>::Read(file, element) != 0)
                return 1;
            if (array.Append(element) != 0)
                return 1;
        }
        return 0;
    }
}

} // namespace gs::detail

// Writes inner version 0x100, the count and the elements (bytes as one block).
template <class T> [[nodiscard]] GSStatus GSWriteDictionaryArray(GSFile& file, const GSDynaArray<T>& array)
{
    GSTagWriter writer(&file);
    if (writer.BeginObject(0x100) != 0)
        return 1;
    return gs::detail::WriteArrayElements(file, array);
}

// Reads the array form into an emptied array.
template <class T> [[nodiscard]] GSStatus GSReadDictionaryArray(GSFile& file, GSDynaArray<T>& array)
{
    array.RemoveAll();
    GSTagReader reader(&file);
    std::uint16_t version = 0;
    if (reader.BeginObject(gs::detail::kOwnArchiveVersion, &version) != 0)
        return 1;
    bool ownArchive = version >= gs::detail::kOwnArchiveVersion;
    if (ownArchive) {
        // Archive sessions do not nest: an array with a session of its own inside an open
        // session cannot be read.
        if (file.GetObjectTable() != nullptr)
            return 1;
        if (file.BeginReadArchive() != 0)
            return 1;
    }
    bool bulk = version >= gs::detail::kBulkFirstVersion && !ownArchive;
    std::int64_t count = 0;
    GSStatus status;
    if (bulk) {
        // Compressed elements take fewer bytes than they decode to; the bulk reader bounds the
        // decoded size by the compressed size instead.
        status = file.ReadCount(count);
        if (status == 0 && count < 0)
            status = 1;
        if (status == 0)
            status = gs::detail::ReadBulkArrayElements(file, array, count);
    } else {
        status = file.ReadBoundedCount(count, GSDictionaryArrayElement<T>::kMinBytes);
        if (status == 0)
            status = gs::detail::ReadArrayElementsOneByOne(file, array, count);
    }
    if (ownArchive)
        file.EndReadArchive();
    return status != 0 ? 1 : 0;
}

// Defines the payload operations of an array value class (GS_DECLARE_DICTIONARY_VALUE_CLASS with a
// GSDynaArray value): the array form above.
#define GS_IMPLEMENT_DICTIONARY_ARRAY_VALUE_IO(Class)                                                        \
    GSStatus Class::WriteValue(GSFile* file)                                                                 \
    {                                                                                                        \
        return GSWriteDictionaryArray(*file, m_value);                                                       \
    }                                                                                                        \
    GSStatus Class::ReadValue(GSFile* file)                                                                  \
    {                                                                                                        \
        return GSReadDictionaryArray(*file, m_value);                                                        \
    }
