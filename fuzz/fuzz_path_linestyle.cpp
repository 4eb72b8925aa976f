// Drawing paths (float and integer points) and line styles read from arbitrary bytes, inside and
// outside archive sessions. Whatever is read is written again and read back: the second reading
// must give the same value, and writing it once more the same bytes. The value read is then used
// the way the drawing uses it (bounds, subpaths, flattening, dash pattern queries), so that a value
// the reader lets through cannot mislead a later walk.

#include "drawing/style/GSLineStyle.h"
#include "foundation/file/GSFile.h"
#include "geometry/paths/GSDrawingPath.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

std::vector<std::uint8_t> BytesOf(GSFile& file)
{
    const auto& data = file.GetMemoryData();
    return std::vector<std::uint8_t>(data.Elements(), data.Elements() + data.Count());
}

// Writes the value (classic or compact) and answers the bytes; false when the write fails.
template <class Value> bool WriteValue(const Value& value, int compact, std::vector<std::uint8_t>& out)
{
    GSFile file(-100, 256);
    if (file.OpenWorker() != 0)
        return false;
    file.BeginWriteArchive(compact);
    GSStatus written = value.Write(&file);
    if (file.EndWriteArchive() != 0 || written != 0)
        return false;
    out = BytesOf(file);
    return true;
}

// Hands a memory stream over a copy of the bytes to use; false when it cannot be opened.
template <class Use> bool WithStream(const std::uint8_t* data, std::size_t size, Use use)
{
    GSDynaArray<unsigned char> copy;
    if (copy.InsertElements(0, data, static_cast<std::int64_t>(size)) != 0)
        return false;
    GSFile file(copy);
    if (file.OpenWorker() != 0)
        return false;
    use(file);
    return true;
}

template <class Value> bool ReadValue(const std::vector<std::uint8_t>& bytes, Value& value)
{
    bool read = false;
    (void)WithStream(bytes.data(), bytes.size(), [&](GSFile& file) {
        if (file.BeginReadArchive() != 0)
            return;
        read = value.Read(&file) == 0;
        file.EndReadArchive();
    });
    return read;
}

template <class T> bool SamePath(const GSDrawingPath<T>& a, const GSDrawingPath<T>& b)
{
    if (a.Count() != b.Count() || a.hasCurves != b.hasCurves)
        return false;
    for (std::int64_t i = 0; i < a.Count(); ++i) {
        if (a.kinds[i] != b.kinds[i] || a.points[i] != b.points[i])
            return false;
    }
    return std::memcmp(&a.endHandle, &b.endHandle, sizeof a.endHandle) == 0 &&
           std::memcmp(&a.startHandle, &b.startHandle, sizeof a.startHandle) == 0;
}

bool SameStyle(const GSLineStyle& a, const GSLineStyle& b)
{
    return a.IsEqual(b);
}

// Write, read back, write again: the two values and the two byte strings must agree. The classic
// number form can hold values (an unnormalised mantissa with a small exponent) that it writes back
// as 0, so the value read from the fuzzed bytes is first brought to the form its own writing gives.
template <class Value, class Same> void RoundTrip(const Value& read, int compact, Same same)
{
    std::vector<std::uint8_t> first;
    if (!WriteValue(read, compact, first))
        return;
    Value value;
    if (!ReadValue(first, value))
        __builtin_trap();
    if (!WriteValue(value, compact, first))
        __builtin_trap();
    Value back;
    if (!ReadValue(first, back) || !same(value, back))
        __builtin_trap();
    std::vector<std::uint8_t> second;
    if (!WriteValue(back, compact, second) || second != first)
        __builtin_trap();
}

template <class T> void UsePath(GSDrawingPath<T>& path)
{
    (void)path.GetBounds();
    GSSubpathCounts counts;
    (void)path.GetSubpathPointCounts(counts);
    std::int64_t total = 0;
    for (std::int64_t count : counts)
        total += count;
    if (total != path.Count())
        __builtin_trap();
    if (path.Count() <= 4096) {
        GSDrawingPath<T> flat = path.Flattened(0.5f, false);
        if (flat.HasCurves())
            __builtin_trap();
    }
}

void UseStyle(const GSLineStyle& style)
{
    (void)style.GetMaximumExtent();
    (void)style.GetPatternLength(2);
    bool on = false;
    float left = 0.0f;
    std::int32_t index = style.GetDashStart(&on, &left);
    if (style.HasDashes() && (index < 0 || index >= style.DashCount()))
        __builtin_trap();
    for (std::int32_t i = 0; i < style.DashCount(); ++i) {
        if (!(style.DashAt(i) >= 0.0f))
            __builtin_trap();
    }
}

template <class T> void ReadPath(GSFile& file, bool session, int compact)
{
    GSDrawingPath<T> path;
    if (session && file.BeginReadArchive() != 0)
        return;
    GSStatus status = path.Read(&file);
    if (session)
        file.EndReadArchive();
    if (status != 0) {
        // A refused path is left empty, never half read.
        if (!path.IsEmpty())
            __builtin_trap();
        return;
    }
    UsePath(path);
    RoundTrip(path, compact, SamePath<T>);
}

void ReadStyle(GSFile& file, bool session, int compact)
{
    GSLineStyle style;
    if (session && file.BeginReadArchive() != 0)
        return;
    GSStatus status = style.Read(&file);
    if (session)
        file.EndReadArchive();
    UseStyle(style);
    if (status == 0)
        RoundTrip(style, compact, SameStyle);
}

} // namespace

// The first byte picks the value (bits 0-1: float path, integer path, line style), whether the
// bytes are read inside a session (bit 2) and the encoding of the rewrite (bit 3).
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    const std::uint8_t mode = data[0];
    const bool session = (mode & 0x04) != 0;
    const int compact = (mode & 0x08) ? 1 : 0;
    (void)WithStream(data + 1, size - 1, [&](GSFile& file) {
        switch (mode & 0x03) {
        case 0:
            ReadPath<float>(file, session, compact);
            break;
        case 1:
            ReadPath<std::int32_t>(file, session, compact);
            break;
        default:
            ReadStyle(file, session, compact);
            break;
        }
    });
    return 0;
}
