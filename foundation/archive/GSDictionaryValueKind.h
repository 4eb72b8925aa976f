#pragma once
// The value kinds that areas above foundation store in object dictionaries (colours, drawing
// matrices, fonts, line styles, pictures). The dictionary names no such type: the area that
// defines a value type specialises GSDictionaryValueKind for it beside the type, and the
// dictionary's typed accessors (GSObjectDictionary::SetColor, GetFont ...) reach the value
// through that specialisation:
//
//     template <> struct GSDictionaryValueKind<GSColor>
//     {
//         // The accessor family that takes this type: SetColor, GetColor, GetColorRef ...
//         static constexpr std::string_view kName = "Color";
//         // A new value object holding a copy (null when memory runs out).
//         static GSObject* NewObject(const GSColor& value);
//         // The value inside a stored object of exactly the kind's value class, else null.
//         static const GSColor* Find(const GSObjectDictionary& dictionary, const GSString& key);
//         // The converting getter: the stored value or one of the forms the kind reads, else
//         // the default.
//         static GSColor Convert(const GSObjectDictionary& dictionary, const GSString& key,
//                                const GSColor& defaultValue);
//     };
//
// A kind may add array forms (NewArrayObject, FindArray, ConvertArray). Using an accessor with a
// type whose kind is not declared, or with another family's name, does not compile.

#include <concepts>
#include <string_view>

class GSObject;
class GSObjectDictionary;
class GSString;

template <class T> struct GSDictionaryValueKind;

// A type whose kind is declared and answers the accessors of the named family.
template <class T>
concept GSDictionaryValueType = requires
{
    {
        GSDictionaryValueKind<T>::kName
        } -> std::convertible_to<std::string_view>;
};

template <class T> constexpr bool GSDictionaryKindIs(std::string_view family)
{
    if constexpr (GSDictionaryValueType<T>)
        return GSDictionaryValueKind<T>::kName == family;
    else
        return false;
}
