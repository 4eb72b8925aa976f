// The matrix with its cached inverse and its archive record.

#include "geometry/matrix/GSMatrixWithInverse.h"

#include "foundation/tests/archive_test_support.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using archive_test::Bytes;

TEST(MatrixWithInverse, InverseIsComputedOnceAndOnlyWhenNeeded)
{
    GSMatrixWithInverse identity(GSDrawingMatrix::Identity());
    EXPECT_TRUE(identity.IsInverseValid());
    EXPECT_TRUE(GetCachedInverseMatrix(identity).IsEqual(GSDrawingMatrix::Identity()));

    GSMatrixWithInverse pair(GSDrawingMatrix::MakeScale(2, 4));
    EXPECT_FALSE(pair.IsInverseValid());
    // The call fills the cache inside the object, so validity flips from false to true although
    // only a matrix was asked for.
    const GSDrawingMatrix& inverse = GetCachedInverseMatrix(pair);
    EXPECT_TRUE(pair.IsInverseValid());
    EXPECT_NEAR(inverse.a, 0.5, 1e-12);
    EXPECT_NEAR(inverse.d, 0.25, 1e-12);
    // A singular matrix still answers a matrix.
    pair.Set(GSDrawingMatrix(0, 0, 0, 0, 0, 0));
    // Set has to drop the cached inverse. Otherwise the next request would answer with the inverse
    // of the 2 by 4 scale.
    EXPECT_FALSE(pair.IsInverseValid());
    EXPECT_TRUE(std::isfinite(GetCachedInverseMatrix(pair).a));
}

TEST(MatrixWithInverse, RecordStartsWith256AndReadsBackUncached)
{
    GSMatrixWithInverse pair(GSDrawingMatrix::MakeTranslation(3, 4));
    (void)GetCachedInverseMatrix(pair);
    Bytes bytes = archive_test::WriteClassic([&](GSFile& file) { return pair.Write(&file); });
    ASSERT_GE(bytes.size(), 2u);
    // 256 is 0x0100, stored high byte first, hence 01 then 00.
    EXPECT_EQ(bytes[0], 0x01);
    EXPECT_EQ(bytes[1], 0x00);
    GSMatrixWithInverse back;
    GSFile file;
    archive_test::Load(file, bytes);
    ASSERT_EQ(back.Read(&file), 0);
    // The inverse was cached before writing, yet the loaded object starts without one and works it
    // out from the matrix, giving -3 for tx.
    EXPECT_FALSE(back.IsInverseValid());
    EXPECT_NEAR(GetCachedInverseMatrix(back).tx, -3.0, 1e-12);
    // A damaged record fails.
    GSFile shortFile;
    // One byte is only half of the leading 256.
    archive_test::Load(shortFile, Bytes(bytes.begin(), bytes.begin() + 1));
    EXPECT_NE(back.Read(&shortFile), 0);
}

} // namespace
