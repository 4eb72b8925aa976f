#pragma once
// The attribute dictionaries that file specs and file streams carry: a GSObjectDictionary with
// string keys, made on first need. Integers are held as GSLongDictionaryKey objects and texts as
// GSStringDictionaryKey objects used as values, byte arrays and file specs as the dictionary's
// own values. A setter's "no value" (0x80000000, an empty text or array, a spec without path or
// with in-memory data) removes the key.

#include "foundation/containers/GSDynaArray.h"
#include "foundation/object/GSObject.h"

#include <cstdint>

class GSFileSpec;
class GSObjectDictionary;
class GSString;

namespace gs::file_attributes {

// The dictionary, made empty first when there is none.
GSObjectDictionary& Ensure(GSObjectDictionary*& attributes);
void Remove(GSObjectDictionary* attributes, const GSString& key);

// An integer value (also one stored as a GSLongObject), else the default.
std::int32_t GetLong(const GSObjectDictionary* attributes, const GSString& key, std::int32_t defaultValue);
void SetLong(GSObjectDictionary*& attributes, const GSString& key, std::int32_t value);
// A text value (also one stored as a GSStringObject), else the empty text.
GSString GetString(const GSObjectDictionary* attributes, const GSString& key);
void SetString(GSObjectDictionary*& attributes, const GSString& key, const GSString& text);
// A byte-array value sharing its storage, else an empty array.
GSDynaArray<unsigned char> GetData(const GSObjectDictionary* attributes, const GSString& key);
void SetData(GSObjectDictionary*& attributes, const GSString& key, const GSDynaArray<unsigned char>& bytes);
// The "GSFileBaseFileSpec" value when it has a path, else null.
const GSFileSpec* GetBaseFileSpec(const GSObjectDictionary* attributes);
void SetBaseFileSpec(GSObjectDictionary*& attributes, const GSFileSpec& spec);

} // namespace gs::file_attributes
