#pragma once
// Set-up shared by the tests of the picture drawing: a begun drawing into pictures, a pool for
// banded runs and pictures filled with one level.

#include "drawing/picture/GSPictureDrawing.h"
#include "foundation/thread/GSGenericThreadActionObject.h"
#include "picture/core/PIC.h"

#include <gtest/gtest.h>

#include <memory>

namespace drawing_test {

// A drawing into the pictures, begun, with the identity device matrix over the whole target.
inline std::unique_ptr<GSPictureDrawing> MakePictureDrawing(PIC* picture, PIC* mask)
{
    auto* drawing = static_cast<GSPictureDrawing*>(CreatePictureBackEndDrawing(picture, mask, nullptr));
    EXPECT_NE(drawing, nullptr);
    drawing->DoSetDeviceMatrix(GSDrawingMatrix(), {0, 0, 0, 0});
    EXPECT_EQ(drawing->DoBegin(), 0);
    (void)drawing->DoSetClipRect(nullptr, nullptr);
    return std::unique_ptr<GSPictureDrawing>(drawing);
}

// The banded runs of these tests split small fills too, so that bands are tried on pictures of
// a few hundred pixels (a test of the split itself sets the least work back).
inline const bool kSmallFillsInBands = [] {
    GSPictureDrawing::SetLeastBandedFillWork(0.0);
    return true;
}();

// A pool of its own for the banded runs: 15 workers.
inline GSGenericThreadActionObject& BandTestPool()
{
    static GSGenericThreadActionObject* pool = [] {
        auto* p = new GSGenericThreadActionObject();
        p->Retain();
        p->StartThreads(15);
        return p;
    }();
    return *pool;
}

inline PIC FilledPicture(std::int32_t type, std::int32_t width, std::int32_t height, std::int32_t level)
{
    PIC picture;
    EXPECT_EQ(picture.Create(type, {width, height}, 0, 0), 0);
    EXPECT_EQ(picture.FillWithLevel(level), 0);
    return picture;
}

} // namespace drawing_test
