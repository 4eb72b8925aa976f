#pragma once
// Named data records: the base of presets, tool settings, filter and image-work parameters,
// export options and the brush, curve, colour and shape entries. A record is a node of a retaining
// tree, so records form trees (a preset collection: folders as inner nodes, presets as leaves).
// The record adds a name with a cached display title, an equality test, the hooks through which
// the preset panel and scripting exchange values with it, and its own archive form.

#include "foundation/containers/GSTree.h"
#include "foundation/string/GSString.h"

#include <cstdint>

class GSFile;
class GSObjectDictionary;

class GSBasicData : public GSRetainingTree
{
    GS_DECLARE_RUNTIME_CLASS(GSBasicData)

public:
    GSBasicData() = default;
    ~GSBasicData() override;

    // Archive form: object version 0x101; tag 0 the tree part (the children) when there are any,
    // tag 1 the name when it is not empty. Subclasses store this object inside a tag of their own
    // by calling these two directly. Reading empties the name first and appends the children read
    // to the existing ones.
    [[nodiscard]] GSStatus Read(GSFile* file) override;
    [[nodiscard]] GSStatus Write(GSFile* file) override;

    // True when the other object's runtime class is exactly this record's. Subclasses ask the base
    // first and then compare their parameters.
    virtual std::uint16_t IsEqual(const GSObject* other) const;
    // The preset panel's "extended" option: 0 when the record took the value, 1 when it has no
    // such option (the base).
    [[nodiscard]] virtual GSStatus SetExtended(std::int32_t value);
    virtual std::int32_t GetExtended() const;
    // The record's parameters from or into a dictionary of named values (scripting, recorded
    // actions): 0 done, nonzero failure or not supported (the base answers 1).
    [[nodiscard]] virtual GSStatus ReadScriptingParameters(const GSObjectDictionary& dictionary);
    [[nodiscard]] virtual GSStatus WriteScriptingParameters(GSObjectDictionary& dictionary) const;
    // A text query; empty here.
    virtual GSString GetExtraText() const;
    // 0: an entry with content of its own; nonzero: a folder-like entry (the base answers 2).
    virtual std::int16_t IsFolder() const;

    const GSString& GetName() const { return m_name; }
    // Assigns a name that differs byte for byte, empties the title cache and sends a content
    // change (kind 2); an equal name changes nothing.
    void SetName(const GSString& name);
    // The display title: the string-table translation of the name (the name itself without one),
    // computed when first asked after the name changed.
    const GSString& GetTitle();
    // Gives the destination this record's name and nothing else (no notification; its title cache
    // is left alone).
    void CopyNameTo(GSBasicData* destination) const;
    // The first child (or, recursively, descendant: each child's subtree right after the child)
    // that IsEqual answers true for; null when none.
    GSBasicData* FindEqualChild(const GSObject* probe, bool recursive) const;

    // The node as a record, or null.
    static GSBasicData* AsBasicData(GSRetainingTree* node);

protected:
    // Reads the tree part and makes sure every child read is a record; 1 when one is not (those
    // are removed again).
    [[nodiscard]] GSStatus ReadRecordChildren(GSFile* file);

    GSString m_name;
    GSString m_title;
};

// A record without parameters, for scripting operations that take none.
class GSEmptyScriptingData : public GSBasicData
{
    GS_DECLARE_RUNTIME_CLASS(GSEmptyScriptingData)

public:
    GSEmptyScriptingData() = default;
    ~GSEmptyScriptingData() override;

    // An object of exactly this class gets this record's name (0); any other object 1. Children
    // are not copied.
    [[nodiscard]] GSStatus CopyTo(GSObject* other) override;
    // Nothing to read or write: 0.
    [[nodiscard]] GSStatus ReadScriptingParameters(const GSObjectDictionary& dictionary) override;
    [[nodiscard]] GSStatus WriteScriptingParameters(GSObjectDictionary& dictionary) const override;
};
