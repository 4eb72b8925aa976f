// The matrix with its lazily computed inverse, and its archive record.

#include "geometry/matrix/GSMatrixWithInverse.h"

#include "foundation/file/GSFile.h"

namespace {

// The first value of the record.
constexpr std::uint16_t kRecordMark = 256;

} // namespace

void GSMatrixWithInverse::Set(const GSDrawingMatrix& matrix)
{
    m_matrix = matrix;
    m_inverseValid = 0;
    if (matrix.IsEqual(GSDrawingMatrix::Identity())) {
        m_inverse = GSDrawingMatrix::Identity();
        m_inverseValid = 1;
    }
}

const GSDrawingMatrix& GetCachedInverseMatrix(GSMatrixWithInverse& pair)
{
    if (!pair.m_inverseValid) {
        pair.m_inverse = pair.m_matrix.Inverted();
        pair.m_inverseValid = 1;
    }
    return pair.m_inverse;
}

GSStatus GSMatrixWithInverse::Write(GSFile* file) const
{
    // The matrix writer takes a changeable matrix: it may write a matrix of values that are not
    // numbers as the identity.
    GSDrawingMatrix copy = m_matrix;
    return file->WriteUShort(kRecordMark) != 0 || copy.Write(file) != 0 ? 1 : 0;
}

GSStatus GSMatrixWithInverse::Read(GSFile* file)
{
    m_inverseValid = 0;
    std::uint16_t mark = 0;
    return file->ReadUShort(mark) != 0 || m_matrix.Read(file) != 0 ? 1 : 0;
}
