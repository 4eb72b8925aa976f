#pragma once
// The font as a value of GSObjectDictionary, archived as the dictionary's value objects are
// (version 0x100, tag 1 with the font's own archived object). A new object holds the default
// font.

#include "fonts/value/GSFont.h"
#include "foundation/archive/GSDictionaryValues.h"

GS_DECLARE_DICTIONARY_VALUE_CLASS(GSFontObject, GSFont)
