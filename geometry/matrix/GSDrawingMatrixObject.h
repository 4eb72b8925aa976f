#pragma once
// The drawing matrix as a value of GSObjectDictionary, archived as the dictionary's value objects
// are (version 0x100, tag 1 with the matrix's own archive object).

#include "foundation/archive/GSDictionaryValues.h"
#include "geometry/matrix/GSDrawingMatrix.h"

// A new object (the factory's) holds the identity.
GS_DECLARE_DICTIONARY_VALUE_CLASS(GSDrawingMatrixObject, GSDrawingMatrix)
