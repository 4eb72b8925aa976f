#pragma once
// The colour value kinds of GSObjectDictionary: a colour and an array of colours, each archived as
// the dictionary's value objects are (version 0x100, tag 1 with the payload). A colour's payload is
// its archive object; an array's is the dictionary array form with colours as elements (never the
// raw bulk form, which cannot describe a colour).

#include "colour/value/GSColor.h"
#include "foundation/archive/GSDictionaryValues.h"
#include "foundation/containers/GSDynaArray.h"

// A new object (the factory's) holds opaque white, grey 1.
GS_DECLARE_DICTIONARY_VALUE_CLASS(GSColorObject, GSColor)
GS_DECLARE_DICTIONARY_VALUE_CLASS(GSColorArrayObject, GSDynaArray<GSColor>)
