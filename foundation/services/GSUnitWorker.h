#pragma once
// Units of number entries. A unit worker stands behind every field that shows a physical
// quantity: it keeps the value in the quantity's base unit (pixels at the worker's resolution,
// radians, bytes, a fraction for percentages), shows it in the unit the user chose, reads typed
// formulas in which every unit's abbreviation may follow a number, and remembers the chosen unit
// per field name and kind in the settings (section "Units", key "<kind>:<name>"), so that every
// live field with the same name and kind follows the same choice.
//
// Workers, their lists and the unit tables belong to the main thread; there is no locking.

#include "foundation/containers/GSDynaArray.h"
#include "foundation/containers/PointerArray.h"
#include "foundation/object/GSObject.h"
#include "foundation/services/GSFormulaParser.h"
#include "foundation/string/GSString.h"

#include <cfloat>
#include <cstdint>

class GSUnitWorker;

// One unit of a kind's table.
struct GSUTFUnit
{
    // Reads a typed text in this unit instead of the formula parser.
    using ParseCallback = float (*)(const GSString& text);
    // Writes a value in this unit instead of the number formatter.
    using FormatCallback = GSString (*)(float value, std::int32_t digits);

    GSUTFUnit() = default;
    // Title = name, no callbacks.
    GSUTFUnit(const GSString& name, const GSString& abbreviation, float factor, std::int32_t digits,
              float smallStep, float largeStep, std::int16_t appendAbbreviation,
              std::int16_t spaceBeforeAbbreviation);

    ParseCallback parseCallback = nullptr;
    FormatCallback formatCallback = nullptr;
    // Key of the unit: output modifiers and a worker's own units are found by it.
    GSString name;
    // The text of the unit's menu entry.
    GSString title;
    // Written after numbers and accepted in formulas (may be empty).
    GSString abbreviation;
    // Base units per one of this unit.
    float factor = 1.0f;
    // Decimals when formatting: n > 0 exactly n, n < 0 at most -n without trailing zeros, 0 an
    // integer.
    std::int32_t digits = 0;
    // Increments in this unit.
    float smallStep = 1.0f;
    float largeStep = 1.0f;
    std::int16_t appendAbbreviation = 0;
    std::int16_t spaceBeforeAbbreviation = 0;
};

// A value transformation attached to one unit of one worker (an angle mirror, colour-channel
// scalings); the worker only calls it.
class GSUnitOutputModifier
{
public:
    virtual ~GSUnitOutputModifier() = default;
    // The shown value of a raw value in the unit.
    virtual float ToDisplay(const GSUnitWorker& worker, float value) = 0;
    // The raw value of a shown value.
    virtual float FromDisplay(const GSUnitWorker& worker, float value) = 0;
    virtual float ScaleStep(float step) { return step; }
};

// The modifier of the angle unit shown from the limit: shown = limit in degrees minus
// the value, for values of magnitude 1e-5 or more (0 passes unchanged); the same in both
// directions. One instance is shared by every angle worker.
class GSCCAngleModifier : public GSUnitOutputModifier
{
public:
    float ToDisplay(const GSUnitWorker& worker, float value) override;
    float FromDisplay(const GSUnitWorker& worker, float value) override;
    static GSCCAngleModifier& Shared();
};

struct GSUnitWorkerOMStruct
{
    GSString unitName;
    GSUnitOutputModifier* modifier = nullptr; // borrowed
};

// The user value of one unit suffix registered with a formula parser.
struct GSUnitWorkerFormulaParameter
{
    const GSUnitWorker* worker = nullptr;
    std::int32_t unit = 0;
};

// What a unit worker needs of the control that shows its value; the toolkit's unit-capable
// controls implement it.
class GSUnitWorkerControl
{
public:
    virtual ~GSUnitWorkerControl() = default;
    // Shows the formatted value.
    virtual void SetText(const GSString& text) = 0;
    // A notice from the worker: "GSUnitDidChange" with a pointer to the new unit index.
    virtual void Notify(const GSString& name, void* data) = 0;
    // The control's state query (the worker asks with 0).
    virtual bool QueryState(std::int32_t query) = 0;
};

// What a unit worker needs of a text cell that shows its value when there is no control.
class GSUnitWorkerTextCell
{
public:
    virtual ~GSUnitWorkerTextCell() = default;
    virtual void SetText(const GSString& text, bool redraw) = 0;
    virtual bool QueryState(std::int32_t query) = 0;
};

class GSUnitWorker
{
public:
    // Menu entries of the unit menu carry this plus the unit index as command number.
    static constexpr std::int32_t kMenuCommandBase = 64000;
    // Answers of ValidateMenuItem.
    enum : std::int32_t { kMenuItemEnabled = 1, kMenuItemChecked = 2 };

    // Joins the process-wide list of workers.
    explicit GSUnitWorker(const GSString& name = GSString());
    GSUnitWorker(const GSUnitWorker&) = delete;
    GSUnitWorker& operator=(const GSUnitWorker&) = delete;
    virtual ~GSUnitWorker();

    // ---- the unit menu --------------------------------------------------------------------------

    // Selects (and remembers) the unit of a command number (kMenuCommandBase + index).
    virtual void PerformMenuCommand(std::int32_t commandNumber);
    // kMenuItemEnabled | kMenuItemChecked for the current unit's command number, else
    // kMenuItemEnabled.
    virtual std::int32_t ValidateMenuItem(std::int32_t commandNumber) const;
    // The title of a unit's menu entry: the unit's title, with " [abbreviation]" when the worker
    // shows abbreviations in menus and the abbreviation is not empty.
    GSString GetMenuTitle(std::int32_t index) const;

    // ---- what each kind supplies ----------------------------------------------------------------

    virtual std::int32_t GetUnitCount() const = 0;
    // A copy of a unit as this worker uses it (index -1: the current unit; an index out of range
    // gives unit 0): the kind's record, replaced by an own unit of the same name, with the
    // precision mode applied.
    virtual GSUTFUnit GetUnit(std::int32_t index) const;
    // The kind's table entry (index within 0..GetUnitCount()-1).
    virtual const GSUTFUnit& GetUnitRecord(std::int32_t index) const = 0;
    // The first half of the settings key.
    virtual GSString GetKind() const = 0;

    // ---- identity ---------------------------------------------------------------------------------

    const GSString& GetName() const { return m_name; }
    // Assigns a different name and, once the saved unit was restored, loads the unit saved for it.
    void SetName(const GSString& name);
    // Named constants offered to formulas (values in base units); borrowed, or null.
    void SetConstants(const GSDynaArray<GSFormulaConstant>* constants) { m_constants = constants; }
    const GSDynaArray<GSFormulaConstant>* GetConstants() const { return m_constants; }
    // The kind text, ":" and the name.
    GSString GetSettingsKey() const;

    // ---- units --------------------------------------------------------------------------------------

    std::int32_t GetCurrentUnit() const { return static_cast<std::int32_t>(m_currentUnit); }
    bool HasUnitChoice() const { return GetUnitCount() > 1; }
    // Replaces an own unit of the same name, or adds one.
    void AddUnit(const GSUTFUnit& unit);
    void RemoveUnit(const GSString& name);
    // Index of the last own unit with the name, -1 when none.
    std::int64_t FindOwnUnit(const GSString& name) const;
    // The highest unit index whose abbreviation equals the text (with case), -1 when none.
    std::int32_t FindUnitBySuffix(const GSString& abbreviation) const;
    // True when the unit's abbreviation is not empty, shorter than the text and equal to the end
    // of the text ignoring case.
    static bool TextEndsWithSuffix(const GSString& text, const GSUTFUnit& unit);
    // The abbreviation of the highest unit that stands in the text at a byte position (byte for
    // byte when both carry the same encoding mark, else ignoring case); empty when none.
    GSString FindSuffixAt(const GSString& text, std::int64_t position) const;
    // Adds, replaces or (with null) removes the modifier of a unit name.
    void SetOutputModifier(const GSString& unitName, GSUnitOutputModifier* modifier);
    GSUnitOutputModifier* GetOutputModifier(const GSString& unitName) const;

    // The digits of a unit copy after the precision mode: 0 one fewer (with the flag, digits > 0),
    // 1 unchanged, 2 one more (with the flag), 3 at most one more without trailing zeros, 4 at
    // most two more.
    void ApplyPrecisionMode(GSUTFUnit& unit, bool flag) const;
    std::uint32_t GetPrecisionMode() const { return m_precisionMode; }
    void SetPrecisionMode(std::uint32_t mode) { m_precisionMode = mode; }

    // ---- values (base units unless stated) ----------------------------------------------------------

    // A value in a unit (-1: the current one) to base units: the unit's modifier first, then times
    // the unit's factor and the scale.
    float ToBase(float value, std::int32_t unit = -1) const;
    // A base value in a unit: value / (factor x scale), without modifier.
    float FromBase(float value, std::int32_t unit = -1) const;
    float FromBaseCurrent(float value) const { return FromBase(value, -1); }
    // The stored value times the scale.
    float GetValue() const;
    // Formats the value for the control (when updateText is set) or the text cell, then stores
    // value / scale.
    void SetValue(float value, bool updateText);
    void SetValueFromText(const GSString& text, bool updateText);
    // Steps in base units (unit -1: the current one).
    float GetSmallStep(std::int32_t unit = -1) const;
    float GetLargeStep(std::int32_t unit = -1) const;
    // Reads a typed text (a formula in the current unit in which unit abbreviations may follow
    // numbers) and answers the value in base units; the formula's flags go to *flags. Syntax
    // errors are not reported: what was compiled is evaluated.
    float EvaluateText(const GSString& text, const GSDynaArray<GSFormulaConstant>* constants,
                       std::uint32_t* flags) const;
    float EvaluateText(const GSString& text) const { return EvaluateText(text, m_constants, nullptr); }
    // The text of a base value in the current unit, with at least minimumDigits decimals.
    GSString FormatValue(float value, std::int32_t minimumDigits) const;
    GSString FormatCurrentValue() const { return FormatValue(GetValue(), 0); }

    float GetScale() const { return m_scale; }
    void SetScale(float scale) { m_scale = scale; }

    // ---- unit choice and settings -------------------------------------------------------------------

    // An index outside the table selects 0. A change reformats the value and tells the control.
    void SelectUnit(std::int32_t index);
    // Selects, stores the choice in the settings, switches every live worker of the same name and
    // kind, and posts "GSUnitDidChange" on the default notification centre (object: the kind
    // text, information: the name). Nothing when the index is the current unit.
    void SelectUnitAndRemember(std::int32_t index);
    void LoadSavedUnit();
    void RestoreSavedUnit();
    void SaveUnit() const;
    // Stores the unit of a field only when none is stored yet.
    static void StoreDefaultUnit(const GSString& kind, const GSString& name, std::int32_t index);
    bool IsRestored() const { return m_restored != 0; }

    bool GetShowSuffix() const { return m_showAbbreviation != 0; }
    // Sets the show-abbreviation flag and reformats; with propagate also every other live worker
    // of the same name and kind whose flag differs.
    void SetShowSuffix(bool show, bool propagate);
    bool GetShowSuffixInMenu() const { return m_menuAbbreviation != 0; }
    void SetShowSuffixInMenu(bool show) { m_menuAbbreviation = show ? 1 : 0; }
    // Re-shows the current value and tells the control that the unit changed.
    void Refresh();

    // ---- the control -------------------------------------------------------------------------------

    void SetControl(GSUnitWorkerControl* control) { m_control = control; }
    GSUnitWorkerControl* GetControl() const { return m_control; }
    void SetTextCell(GSUnitWorkerTextCell* cell) { m_textCell = cell; }
    GSUnitWorkerTextCell* GetTextCell() const { return m_textCell; }
    // The control's state query, else the text cell's, else false.
    bool QueryControlState() const;

    // Every live worker, oldest first (not retained).
    static PointerArray& GetAllWorkers();

protected:
    // The kind's record of a valid index, replaced by an own unit of the same name, through the
    // precision mode with the flag.
    GSUTFUnit ResolveUnit(std::int32_t index, bool precisionFlag) const;
    // -1 becomes the current unit, an index out of range 0.
    std::int32_t CheckedIndex(std::int32_t index) const;
    void NotifyUnitChanged();
    // The suffix conversion of EvaluateText.
    static void ConvertSuffix(const GSFormulaExec& instruction, GSFormulaParser& parser);

    std::int16_t m_restored = 0;
    std::uint32_t m_currentUnit = 0;
    std::int16_t m_showAbbreviation = 1;
    std::int16_t m_menuAbbreviation = 1;
    GSString m_name;
    float m_scale = 1.0f;
    float m_storedValue = 0.0f;
    std::uint32_t m_precisionMode = 1;
    GSUnitWorkerControl* m_control = nullptr;
    GSUnitWorkerTextCell* m_textCell = nullptr;
    GSDynaArray<GSUnitWorkerOMStruct> m_outputModifiers;
    GSDynaArray<GSUTFUnit> m_ownUnits;
    const GSDynaArray<GSFormulaConstant>* m_constants = nullptr;
};

// Lengths; base unit the pixel at the worker's resolution. Units: pixel, millimetre, centimetre,
// inch, point.
class GSDistanceUnitWorker : public GSUnitWorker
{
public:
    // Takes the process-wide default resolution; joins the list of distance workers as well.
    explicit GSDistanceUnitWorker(const GSString& name = GSString());
    ~GSDistanceUnitWorker() override;

    std::int32_t GetUnitCount() const override;
    // Every unit but the pixel is scaled by resolution / 300 (a resolution that is not a positive
    // number counts as 300).
    GSUTFUnit GetUnit(std::int32_t index) const override;
    const GSUTFUnit& GetUnitRecord(std::int32_t index) const override;
    GSString GetKind() const override;

    float GetResolution() const { return m_resolution; }
    void SetResolution(float dotsPerInch) { m_resolution = dotsPerInch; }
    // The resolution new distance workers take (300 at start).
    static float GetDefaultResolution();
    static void SetDefaultResolution(float dotsPerInch);
    static PointerArray& GetAllDistanceWorkers();

private:
    float m_resolution;
};

// Angles; base unit the radian. Units: degree and, while the worker has a limit (the angle fields
// of some panels set 2 pi or 0), degree shown from the limit.
class GSAngleUnitWorker : public GSUnitWorker
{
public:
    static constexpr float kNoLimit = -FLT_MAX;

    explicit GSAngleUnitWorker(const GSString& name = GSString());

    std::int32_t GetUnitCount() const override;
    GSUTFUnit GetUnit(std::int32_t index) const override;
    const GSUTFUnit& GetUnitRecord(std::int32_t index) const override;
    GSString GetKind() const override;

    // Sets the limit (radians) and attaches the shared angle modifier to unit 1 (once, however
    // often it is set); a worker without a name is named "CWLimit". kNoLimit clears the limit,
    // removes the modifier and clears the name "CWLimit".
    void SetLimit(float radians);
    float GetLimit() const { return m_limit; }
    bool HasLimit() const { return m_limit != kNoLimit; }

private:
    float m_limit = kNoLimit;
};

// Sizes in bytes. Units: byte, 2^10, 2^20, 2^30 and 2^40 bytes.
class GSByteUnitWorker : public GSUnitWorker
{
public:
    explicit GSByteUnitWorker(const GSString& name = GSString());

    std::int32_t GetUnitCount() const override;
    GSUTFUnit GetUnit(std::int32_t index) const override;
    const GSUTFUnit& GetUnitRecord(std::int32_t index) const override;
    GSString GetKind() const override;
};

// Percentages; base unit the fraction (1 = 100 %). Units: percent and, with the extended flag,
// 8-bit level, 8-bit level in hexadecimal, 16-bit level, 16-bit level in hexadecimal, fraction.
class GSPercentUnitWorker : public GSUnitWorker
{
public:
    explicit GSPercentUnitWorker(const GSString& name = GSString(), bool extended = false);

    std::int32_t GetUnitCount() const override;
    GSUTFUnit GetUnit(std::int32_t index) const override;
    const GSUTFUnit& GetUnitRecord(std::int32_t index) const override;
    GSString GetKind() const override;

    bool IsExtended() const { return m_extended != 0; }
    void SetExtended(bool extended) { m_extended = extended ? 1 : 0; }

private:
    std::uint32_t m_extended = 0;
};
