#pragma once
// The base of every attribute: a piece of styling attached to text runs (fonts, colours,
// outlines, paragraph settings) or kept in the attribute lists of layers, pages and documents.
// Attributes are shared objects: once made they are not changed in place; a changed value is a
// new attribute. The link of GSRetainingChain puts an attribute into one attribute chain; arrays
// of attributes hold them without that link.
//
// Optional abilities are asked for by name through GSObject::GetInterface, compared exactly:
// "GSTextStyleDiffInterface" (differences between text styles) and "GSAttributeScaleInterface"
// (attributes whose lengths follow the size of the text). An answer points into the attribute
// itself and carries no reference of its own.

#include "foundation/containers/GSChain.h"
#include "foundation/object/GSObject.h"
#include "foundation/string/GSString.h"

#include <cstdint>

class GSObjectDictionary;

class GSAttribute : public GSRetainingChain
{
    GS_DECLARE_RUNTIME_CLASS(GSAttribute)

public:
    // A new attribute of the same class with the same values (count 0), null when none can be
    // made.
    virtual GSAttribute* Clone() const = 0;
    // True for attributes that are left out when attribute lists are archived.
    virtual bool IsTransient() const { return false; }
    // True when the other attribute has the same runtime class; classes with values also compare
    // their values.
    virtual bool IsEqual(const GSAttribute& other) const;
    // The values stored under the key of the dictionary; 0 on success, 1 when the class has no
    // dictionary form.
    [[nodiscard]] virtual GSStatus ReadFromDictionary(const GSString& key,
                                                      const GSObjectDictionary& dictionary);
    // Stores the values under the key; 0 on success, 1 when the class has no dictionary form.
    [[nodiscard]] virtual GSStatus WriteToDictionary(const GSString& key,
                                                     GSObjectDictionary& dictionary) const;
};

// Differences between text styles, per attribute class: one bit per value that differs.
class GSTextStyleDiffInterface
{
public:
    static constexpr const char* kName = "GSTextStyleDiffInterface";
    // The mask asking Describe for the whole attribute.
    static constexpr std::int32_t kWholeAttribute = 0x7FFFFFFF;

    virtual ~GSTextStyleDiffInterface() = default;
    // -1 when the other attribute is not of this class; otherwise a mask of the values that
    // differ, 0 when they are equal.
    virtual std::int32_t Compare(const GSAttribute& other) const = 0;
    // The base with the masked values of this attribute put in: the base itself when it is of
    // another class or the mask is 0, otherwise a new attribute (not retained for the caller).
    virtual GSAttribute* Apply(std::int32_t mask, GSAttribute* base) const = 0;
    // The masked values named for the user, the parts joined by ", ".
    virtual GSString Describe(std::int32_t mask) const = 0;
};

// Attributes whose lengths follow the size of the text.
class GSAttributeScaleInterface
{
public:
    static constexpr const char* kName = "GSAttributeScaleInterface";

    virtual ~GSAttributeScaleInterface() = default;
    // The attribute itself when nothing changes, otherwise a new attribute of the same class with
    // its lengths scaled (not retained for the caller); null when none can be made.
    virtual GSAttribute* Scale(float horizontal, float vertical) = 0;
};
