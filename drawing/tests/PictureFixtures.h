#pragma once
// Reference pictures kept as small PNG fixtures in drawing/tests/data/, and the comparison of a
// drawn picture with one.
//
// QM_UPDATE_FIXTURES=1 writes what was drawn as the fixture instead of comparing (after a change
// that is meant to change the pictures; look at them before committing). QM_TEST_PICTURES=<folder>
// writes a copy of every compared picture there, to look at.

#include "foundation/containers/GSDynaArray.h"
#include "foundation/file/GSFile.h"
#include "picture/core/GSMemPicData.h"
#include "picture/core/GSPicCodecs.h"
#include "picture/core/PIC.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace drawing_test {

inline std::string FixturePath(const std::string& name)
{
    return std::string(QM_SOURCE_DIR) + "/drawing/tests/data/" + name + ".png";
}

// Writes the picture as a PNG file; false when it cannot be written.
inline bool WritePNGFile(const PIC& picture, const std::string& path)
{
    GSFile file(-100, 0);
    if (WritePICAsPNG(picture, &file, 9) != 0)
        return false;
    GSDynaArray<unsigned char>& bytes = file.GetMemoryData();
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.Elements()), static_cast<std::streamsize>(bytes.Count()));
    return static_cast<bool>(out);
}

// The picture of a PNG file (empty when it cannot be read).
inline PIC ReadPNGFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::vector<unsigned char> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    PIC picture;
    GSDynaArray<unsigned char> bytes;
    if (data.empty() ||
        bytes.InsertRepeated(0, static_cast<unsigned char>(0), static_cast<std::int64_t>(data.size())) != 0)
        return picture;
    std::copy(data.begin(), data.end(), bytes.GetWritableElements());
    // The store learns the type and size from the stream; the handle takes them from the store.
    auto* store = new GSMemPicData();
    picture.AdoptStore(store);
    if (store->SetCompressed(kPicCompressedPNG, bytes, 1, true) != 0)
        return PIC();
    picture.AdoptStore(store);
    return picture;
}

struct PictureDifference
{
    bool sameShape = false;
    std::int32_t largest = 0;
    double mean = 0.0;
};

inline PictureDifference ComparePictures(const PIC& a, const PIC& b)
{
    PictureDifference d;
    if (a.IsEmpty() || b.IsEmpty() || a.GetType() != b.GetType() || a.GetSize() != b.GetSize())
        return d;
    d.sameShape = true;
    const std::int64_t samples =
        a.GetWidth() * static_cast<std::int64_t>(std::max(1, BytesPerPixelOfType(a.GetType())));
    double sum = 0.0;
    for (std::int32_t y = 0; y < a.GetHeight(); ++y) {
        const std::uint8_t* p = a.GetRow(y);
        const std::uint8_t* q = b.GetRow(y);
        for (std::int64_t i = 0; i < samples; ++i) {
            std::int32_t diff = std::abs(p[i] - q[i]);
            d.largest = std::max(d.largest, diff);
            sum += diff;
        }
    }
    d.mean = sum / static_cast<double>(samples * a.GetHeight());
    return d;
}

// Compares a drawn picture with its fixture: no sample may differ by more than `largest`, and the
// samples on average by no more than `mean` (the rasteriser's version may move edges slightly).
inline void ExpectMatchesFixture(const PIC& drawn, const std::string& name, std::int32_t largest, double mean)
{
    if (const char* folder = std::getenv("QM_TEST_PICTURES"); folder && folder[0]) {
        std::filesystem::create_directories(folder);
        EXPECT_TRUE(WritePNGFile(drawn, std::string(folder) + "/" + name + ".png"));
    }
    if (const char* update = std::getenv("QM_UPDATE_FIXTURES"); update && update[0] == '1') {
        EXPECT_TRUE(WritePNGFile(drawn, FixturePath(name)));
        return;
    }
    PIC expected = ReadPNGFile(FixturePath(name));
    ASSERT_FALSE(expected.IsEmpty()) << "no fixture " << FixturePath(name);
    PictureDifference d = ComparePictures(drawn, expected);
    ASSERT_TRUE(d.sameShape) << name;
    EXPECT_LE(d.largest, largest) << name;
    EXPECT_LE(d.mean, mean) << name;
}

// Same type, size and packed row bytes.
inline bool SameRows(const PIC& a, const PIC& b)
{
    if (a.GetSize() != b.GetSize() || a.GetType() != b.GetType())
        return false;
    for (std::int32_t y = 0; y < a.GetHeight(); ++y)
        if (std::memcmp(a.GetRow(y), b.GetRow(y), static_cast<std::size_t>(a.GetPackedRowBytes())) != 0)
            return false;
    return true;
}

} // namespace drawing_test
