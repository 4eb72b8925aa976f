#pragma once
// The picture value kind of GSObjectDictionary: a PIC sharing the pixel store of the picture it was
// made from, archived as a picture chunk (read back into OS-bitmap stores where the file allows).

#include "foundation/archive/GSDictionaryValues.h"
#include "picture/core/PIC.h"

// A new object (the factory's) holds an empty picture.
GS_DECLARE_DICTIONARY_VALUE_CLASS(GSPICObject, PIC)
