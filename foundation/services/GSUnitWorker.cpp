// The unit worker base: unit lookup, conversion, formatting, text evaluation and the remembered
// unit choice.

#include "foundation/services/GSUnitWorker.h"

#include "foundation/object/GSNotificationCenter.h"
#include "foundation/services/GSMathHelpers.h"
#include "foundation/settings/GSSettingsStore.h"

#include <cmath>
#include <cstring>

namespace {

// The settings section of the remembered units.
GSString UnitsSection()
{
    return GSString("Units");
}

GSString UnitDidChangeName()
{
    return GSString("GSUnitDidChange");
}

// A product of factor and scale used as a divisor: one that is zero or not a finite number
// divides by 1, so that a broken resolution or scale never makes infinities.
float SafeDivisor(float divisor)
{
    return (std::isfinite(divisor) && divisor != 0.0f) ? divisor : 1.0f;
}

bool SameNameAndKind(const GSUnitWorker& a, const GSUnitWorker& b)
{
    return a.GetName().Compare(b.GetName()) == 0 && a.GetKind().Compare(b.GetKind()) == 0;
}

// n bytes of two texts equal with ASCII letters folded.
bool BytesEqualNoCase(const char* a, const char* b, std::int64_t n)
{
    for (std::int64_t i = 0; i < n; ++i) {
        char x = a[i];
        char y = b[i];
        if (x >= 'A' && x <= 'Z')
            x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = static_cast<char>(y - 'A' + 'a');
        if (x != y)
            return false;
    }
    return true;
}

// A rounded value as an integer text: floor(value + 0.49), any magnitude.
void AppendRounded(GSString& text, float value)
{
    // Display text: an append fails only when no storage is got, and the text stays shorter.
    (void)text.AppendDouble(std::floor(static_cast<double>(value) + 0.49), 0);
}

} // namespace

// ---- GSUTFUnit ------------------------------------------------------------------------------------

GSUTFUnit::GSUTFUnit(const GSString& name_, const GSString& abbreviation_, float factor_,
                     std::int32_t digits_, float smallStep_, float largeStep_,
                     std::int16_t appendAbbreviation_, std::int16_t spaceBeforeAbbreviation_)
    : name(name_), title(name_), abbreviation(abbreviation_), factor(factor_), digits(digits_),
      smallStep(smallStep_), largeStep(largeStep_), appendAbbreviation(appendAbbreviation_),
      spaceBeforeAbbreviation(spaceBeforeAbbreviation_)
{
}

// ---- GSUnitWorker: identity and lists ---------------------------------------------------------------

GSUnitWorker::GSUnitWorker(const GSString& name) : m_name(name), m_ownUnits(8)
{
    // A constructor cannot report: a worker the list cannot hold is left out of the changes that
    // go to every worker, and the destructor finds nothing to remove.
    (void)GetAllWorkers().Add(this);
}

GSUnitWorker::~GSUnitWorker()
{
    GetAllWorkers().Remove(this);
}

PointerArray& GSUnitWorker::GetAllWorkers()
{
    // Never destroyed, so that workers living in other static objects can leave it at exit.
    static PointerArray* workers = new PointerArray(16, -100);
    return *workers;
}

void GSUnitWorker::SetName(const GSString& name)
{
    if (m_name.Compare(name) == 0)
        return;
    m_name = name;
    if (m_restored)
        LoadSavedUnit();
}

GSString GSUnitWorker::GetSettingsKey() const
{
    GSString key = GetKind();
    // No key at all rather than a cut one, under which another worker's unit could be stored.
    if (key.AppendChar(':') != 0 || key.Append(m_name) != 0)
        return GSString();
    return key;
}

// ---- the unit menu ----------------------------------------------------------------------------------

void GSUnitWorker::PerformMenuCommand(std::int32_t commandNumber)
{
    SelectUnitAndRemember(commandNumber - kMenuCommandBase);
}

std::int32_t GSUnitWorker::ValidateMenuItem(std::int32_t commandNumber) const
{
    if (commandNumber - kMenuCommandBase == GetCurrentUnit())
        return kMenuItemEnabled | kMenuItemChecked;
    return kMenuItemEnabled;
}

GSString GSUnitWorker::GetMenuTitle(std::int32_t index) const
{
    GSUTFUnit unit = GetUnit(index);
    GSString title = unit.title;
    if (m_menuAbbreviation && unit.abbreviation.HasText()) {
        // Display text: an append fails only when no storage is got, and the title stays shorter.
        (void)title.AppendCString(" [");
        (void)title.Append(unit.abbreviation);
        (void)title.AppendChar(']');
    }
    return title;
}

// ---- units ------------------------------------------------------------------------------------------

std::int32_t GSUnitWorker::CheckedIndex(std::int32_t index) const
{
    if (index == -1)
        index = GetCurrentUnit();
    if (index < 0 || index >= GetUnitCount())
        return 0;
    return index;
}

GSUTFUnit GSUnitWorker::ResolveUnit(std::int32_t index, bool precisionFlag) const
{
    GSUTFUnit unit = GetUnitRecord(CheckedIndex(index));
    std::int64_t own = FindOwnUnit(unit.name);
    if (own >= 0)
        unit = m_ownUnits[own];
    ApplyPrecisionMode(unit, precisionFlag);
    return unit;
}

GSUTFUnit GSUnitWorker::GetUnit(std::int32_t index) const
{
    return ResolveUnit(index, false);
}

void GSUnitWorker::ApplyPrecisionMode(GSUTFUnit& unit, bool flag) const
{
    switch (m_precisionMode) {
    case 0:
        if (flag && unit.digits > 0)
            --unit.digits;
        break;
    case 2:
        if (flag)
            ++unit.digits;
        break;
    case 3:
        unit.digits = -(unit.digits + 1);
        break;
    case 4:
        unit.digits = -(unit.digits + 2);
        break;
    default:
        break;
    }
}

void GSUnitWorker::AddUnit(const GSUTFUnit& unit)
{
    RemoveUnit(unit.name);
    // AddUnit has no result: a unit that cannot be stored is not offered.
    (void)m_ownUnits.Append(unit);
}

void GSUnitWorker::RemoveUnit(const GSString& name)
{
    for (std::int64_t i = m_ownUnits.Count() - 1; i >= 0; --i) {
        if (m_ownUnits[i].name.Compare(name) == 0)
            m_ownUnits.RemoveRange(i, 1);
    }
}

std::int64_t GSUnitWorker::FindOwnUnit(const GSString& name) const
{
    for (std::int64_t i = m_ownUnits.Count() - 1; i >= 0; --i) {
        if (m_ownUnits[i].name.Compare(name) == 0)
            return i;
    }
    return -1;
}

std::int32_t GSUnitWorker::FindUnitBySuffix(const GSString& abbreviation) const
{
    for (std::int32_t i = GetUnitCount() - 1; i >= 0; --i) {
        if (GetUnitRecord(i).abbreviation.Compare(abbreviation) == 0)
            return i;
    }
    return -1;
}

bool GSUnitWorker::TextEndsWithSuffix(const GSString& text, const GSUTFUnit& unit)
{
    GSString scratch;
    const GSString& abbreviation = text.ConvertedIfNeeded(unit.abbreviation, scratch);
    std::int64_t length = abbreviation.Length();
    std::int64_t textLength = text.Length();
    if (length == 0 || length >= textLength)
        return false;
    return text.Substring(textLength - length).CompareNoCase(abbreviation) == 0;
}

GSString GSUnitWorker::FindSuffixAt(const GSString& text, std::int64_t position) const
{
    std::int64_t textLength = text.Length();
    if (position < 0 || position > textLength)
        return GSString();
    for (std::int32_t i = GetUnitCount() - 1; i >= 0; --i) {
        const GSString& abbreviation = GetUnitRecord(i).abbreviation;
        std::int64_t length = abbreviation.Length();
        if (length == 0 || textLength - position < length)
            continue;
        const char* at = text.CString() + position;
        if (abbreviation.Encoding() == text.Encoding()) {
            if (std::memcmp(at, abbreviation.CString(), static_cast<std::size_t>(length)) == 0)
                return abbreviation;
        } else {
            GSString scratch;
            const GSString& converted = text.ConvertedIfNeeded(abbreviation, scratch);
            std::int64_t convertedLength = converted.Length();
            if (convertedLength > 0 && textLength - position >= convertedLength &&
                BytesEqualNoCase(at, converted.CString(), convertedLength))
                return abbreviation;
        }
    }
    return GSString();
}

void GSUnitWorker::SetOutputModifier(const GSString& unitName, GSUnitOutputModifier* modifier)
{
    for (std::int64_t i = 0; i < m_outputModifiers.Count(); ++i) {
        if (m_outputModifiers[i].unitName.Compare(unitName) == 0) {
            if (modifier)
                m_outputModifiers.ElementAt(i).modifier = modifier;
            else
                m_outputModifiers.RemoveRange(i, 1);
            return;
        }
    }
    // No result here either: a modifier that cannot be stored leaves the unit's values unchanged.
    if (modifier)
        (void)m_outputModifiers.Append(GSUnitWorkerOMStruct{unitName, modifier});
}

GSUnitOutputModifier* GSUnitWorker::GetOutputModifier(const GSString& unitName) const
{
    for (const GSUnitWorkerOMStruct& entry : m_outputModifiers) {
        if (entry.unitName.Compare(unitName) == 0)
            return entry.modifier;
    }
    return nullptr;
}

// ---- values -----------------------------------------------------------------------------------------

float GSUnitWorker::ToBase(float value, std::int32_t unit) const
{
    GSUTFUnit u = GetUnit(unit);
    if (GSUnitOutputModifier* modifier = GetOutputModifier(u.name))
        value = modifier->FromDisplay(*this, value);
    return value * u.factor * m_scale;
}

float GSUnitWorker::FromBase(float value, std::int32_t unit) const
{
    GSUTFUnit u = GetUnit(unit);
    return value / SafeDivisor(u.factor * m_scale);
}

float GSUnitWorker::GetValue() const
{
    return m_storedValue * m_scale;
}

void GSUnitWorker::SetValue(float value, bool updateText)
{
    if (updateText || m_textCell) {
        GSString text = FormatValue(value, 0);
        if (m_control)
            m_control->SetText(text);
        else if (m_textCell)
            m_textCell->SetText(text, updateText);
    }
    m_storedValue = value / SafeDivisor(m_scale);
}

void GSUnitWorker::SetValueFromText(const GSString& text, bool updateText)
{
    SetValue(EvaluateText(text, m_constants, nullptr), updateText);
}

float GSUnitWorker::GetSmallStep(std::int32_t unit) const
{
    GSUTFUnit u = GetUnit(unit);
    float step = u.smallStep * u.factor * m_scale;
    if (GSUnitOutputModifier* modifier = GetOutputModifier(u.name))
        step = modifier->ScaleStep(step);
    return step;
}

float GSUnitWorker::GetLargeStep(std::int32_t unit) const
{
    GSUTFUnit u = GetUnit(unit);
    float step = u.largeStep * u.factor * m_scale;
    if (GSUnitOutputModifier* modifier = GetOutputModifier(u.name))
        step = modifier->ScaleStep(step);
    return step;
}

void GSUnitWorker::ConvertSuffix(const GSFormulaExec& instruction, GSFormulaParser& parser)
{
    const auto* parameter = static_cast<const GSUnitWorkerFormulaParameter*>(instruction.userValue);
    const GSUnitWorker& worker = *parameter->worker;
    // The number was typed in the suffix's unit: through base units into the field's unit.
    float base = worker.ToBase(static_cast<float>(parser.Pop()), parameter->unit);
    GSUTFUnit current = worker.GetUnit(-1);
    float raw = base / SafeDivisor(current.factor * worker.m_scale);
    if (GSUnitOutputModifier* modifier = worker.GetOutputModifier(current.name))
        raw = modifier->ToDisplay(worker, raw);
    parser.Push(raw);
}

float GSUnitWorker::EvaluateText(const GSString& text, const GSDynaArray<GSFormulaConstant>* constants,
                                 std::uint32_t* flags) const
{
    if (flags)
        *flags = 0;
    if (!text.HasText())
        return 0.0f;

    // The unit the text ends in: the current one first, else the highest that matches.
    GSString trimmed = text.Trimmed();
    std::int32_t count = GetUnitCount();
    std::int32_t current = CheckedIndex(-1);
    std::int32_t detected = current;
    if (!TextEndsWithSuffix(trimmed, GetUnit(current))) {
        for (std::int32_t i = count - 1; i >= 0; --i) {
            if (TextEndsWithSuffix(trimmed, GetUnit(i))) {
                detected = i;
                break;
            }
        }
    }

    GSUTFUnit detectedUnit = GetUnit(detected);
    if (detectedUnit.parseCallback) {
        float value = detectedUnit.parseCallback(text) * m_scale * detectedUnit.factor;
        return std::isfinite(value) ? value : 0.0f;
    }

    GSFormulaParser parser;
    if (constants) {
        for (const GSFormulaConstant& constant : *constants)
            parser.AddConstant(constant.name, FromBaseCurrent(static_cast<float>(constant.value)));
    }

    // One suffix per unit, the last unit first; units that share the current unit's abbreviation
    // are left out unless the text ends in them.
    GSFixArray<GSUnitWorkerFormulaParameter, 8> parameters;
    if (parameters.Reserve(count) != 0)
        return 0.0f;
    for (std::int32_t i = 0; i < count; ++i)
        if (parameters.Append(GSUnitWorkerFormulaParameter{this, i}) != 0)
            return 0.0f;
    const GSString& currentAbbreviation = GetUnitRecord(current).abbreviation;
    for (std::int32_t i = count - 1; i >= 0; --i) {
        GSUTFUnit unit = GetUnit(i);
        if (unit.parseCallback || !unit.abbreviation.HasText())
            continue;
        if (i == detected || unit.abbreviation.Compare(currentAbbreviation) != 0)
            parser.AddSuffix(unit.abbreviation, &GSUnitWorker::ConvertSuffix, &parameters[i]);
    }

    (void)parser.Parse(text); // a failed parse still evaluates what was compiled
    if (flags)
        *flags = parser.GetFlags();
    double result = parser.Execute();
    float value = ToBase(static_cast<float>(result), -1);
    // A result beyond the float range counts as no result.
    return std::isfinite(value) ? value : 0.0f;
}

GSString GSUnitWorker::FormatValue(float value, std::int32_t minimumDigits) const
{
    GSUTFUnit unit = GetUnit(-1);
    float shown = value / SafeDivisor(unit.factor * m_scale);
    if (GSUnitOutputModifier* modifier = GetOutputModifier(unit.name))
        shown = modifier->ToDisplay(*this, shown);
    std::int32_t digits = unit.digits;
    if (std::abs(digits) < minimumDigits)
        digits = minimumDigits;

    // Display text: an append fails only when no storage is got, and the text stays shorter.
    GSString text;
    if (unit.formatCallback)
        text = unit.formatCallback(shown, digits);
    else if (digits > 0)
        (void)text.AppendFloatFormatted(shown, 0, digits);
    else if (digits < 0)
        (void)text.AppendFloat(shown, -digits);
    else
        AppendRounded(text, shown);

    if (m_showAbbreviation && unit.appendAbbreviation && unit.abbreviation.HasText()) {
        if (unit.spaceBeforeAbbreviation)
            (void)text.AppendChar(' ');
        (void)text.Append(unit.abbreviation);
    }
    return text;
}

// ---- unit choice and settings -----------------------------------------------------------------------

void GSUnitWorker::NotifyUnitChanged()
{
    if (m_control) {
        std::int32_t unit = GetCurrentUnit();
        m_control->Notify(UnitDidChangeName(), &unit);
    }
}

void GSUnitWorker::SelectUnit(std::int32_t index)
{
    if (index < 0 || index >= GetUnitCount())
        index = 0;
    if (static_cast<std::uint32_t>(index) == m_currentUnit)
        return;
    m_currentUnit = static_cast<std::uint32_t>(index);
    SetValue(GetValue(), true);
    NotifyUnitChanged();
}

void GSUnitWorker::SelectUnitAndRemember(std::int32_t index)
{
    if (index == GetCurrentUnit())
        return;
    SelectUnit(index);
    SaveUnit();
    // Every live field of the same name and kind follows, the newest first.
    PointerArray& workers = GetAllWorkers();
    for (std::int64_t i = workers.GetCount() - 1; i >= 0; --i) {
        auto* worker = static_cast<GSUnitWorker*>(workers.GetItem(i));
        if (worker && SameNameAndKind(*worker, *this))
            worker->SelectUnit(index);
    }
    GSString kind = GetKind();
    GSString name = m_name;
    GetDefaultNotificationCenter()->Post(UnitDidChangeName(), &kind, &name);
}

void GSUnitWorker::SaveUnit() const
{
    GSString key = GetSettingsKey();
    GSString text;
    if (!key.HasText() || text.AppendInteger(GetCurrentUnit()) != 0)
        return; // nothing is stored rather than a wrong value or key
    WriteSettingString(UnitsSection(), key, text);
}

void GSUnitWorker::LoadSavedUnit()
{
    GSString text = GetSettingString(UnitsSection(), GetSettingsKey());
    if (text.HasText())
        SelectUnit(text.LongValue());
}

void GSUnitWorker::RestoreSavedUnit()
{
    if (!m_restored) {
        m_restored = 1;
        SetValue(GetValue(), true);
        NotifyUnitChanged();
    }
    LoadSavedUnit();
}

void GSUnitWorker::StoreDefaultUnit(const GSString& kind, const GSString& name, std::int32_t index)
{
    GSString key = kind;
    // Nothing is stored rather than a value under a cut key or a cut value.
    if (key.AppendChar(':') != 0 || key.Append(name) != 0)
        return;
    if (GetSettingString(UnitsSection(), key).HasText())
        return;
    GSString text;
    if (text.AppendInteger(index) != 0)
        return;
    WriteSettingString(UnitsSection(), key, text);
}

void GSUnitWorker::SetShowSuffix(bool show, bool propagate)
{
    m_showAbbreviation = show ? 1 : 0;
    SetValue(GetValue(), true);
    if (!propagate)
        return;
    PointerArray& workers = GetAllWorkers();
    for (std::int64_t i = workers.GetCount() - 1; i >= 0; --i) {
        auto* worker = static_cast<GSUnitWorker*>(workers.GetItem(i));
        if (worker && worker != this && SameNameAndKind(*worker, *this) && worker->GetShowSuffix() != show)
            worker->SetShowSuffix(show, false);
    }
}

void GSUnitWorker::Refresh()
{
    SetValue(GetValue(), true);
    NotifyUnitChanged();
}

bool GSUnitWorker::QueryControlState() const
{
    if (m_control)
        return m_control->QueryState(0);
    if (m_textCell)
        return m_textCell->QueryState(0);
    return false;
}
