#pragma once
// The line style as a value of GSObjectDictionary, archived as the dictionary's value objects are
// (version 0x100, tag 1 with the line style's own archive object).

#include "drawing/style/GSLineStyle.h"
#include "foundation/archive/GSDictionaryValues.h"

// A new object (the factory's) holds the default line style (width 0, solid).
GS_DECLARE_DICTIONARY_VALUE_CLASS(GSLineStyleObject, GSLineStyle)
