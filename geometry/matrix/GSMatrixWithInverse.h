#pragma once
// A drawing matrix together with its inverse, computed when first asked for and kept until the
// matrix changes: layers, pages and the transformation tools map points back far more often than
// their matrices change. Also the archive record of a layer's matrix: a 16-bit 256, then the
// matrix's own record (the inverse is not stored).
//
// Reading the inverse writes the cache: a pair shared between threads has its inverse computed
// before it is shared.

#include "geometry/matrix/GSDrawingMatrix.h"

#include <cstdint>

class GSFile;

class GSMatrixWithInverse
{
public:
    // The identity with its inverse known.
    GSMatrixWithInverse() = default;
    explicit GSMatrixWithInverse(const GSDrawingMatrix& matrix) { Set(matrix); }

    // A new matrix: the inverse is computed on the next request, except for (approximately) the
    // identity, whose inverse is the identity at once.
    void Set(const GSDrawingMatrix& matrix);
    const GSDrawingMatrix& GetMatrix() const { return m_matrix; }
    bool IsInverseValid() const { return m_inverseValid != 0; }

    // 256 as a big-endian 16-bit value, then the matrix record. 0, or nonzero when a write failed.
    [[nodiscard]] GSStatus Write(GSFile* file) const;
    // The 16-bit value (whatever it holds), then the matrix record; the inverse is to be computed
    // again. 0, or nonzero when a read failed (the pair holds what was read).
    [[nodiscard]] GSStatus Read(GSFile* file);

    friend const GSDrawingMatrix& GetCachedInverseMatrix(GSMatrixWithInverse& pair);

private:
    GSDrawingMatrix m_matrix;
    GSDrawingMatrix m_inverse;
    std::int16_t m_inverseValid = 1;
};

// The inverse of the pair's matrix, computed first when it is not known yet.
const GSDrawingMatrix& GetCachedInverseMatrix(GSMatrixWithInverse& pair);
