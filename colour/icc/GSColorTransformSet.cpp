// The transform sets of drawings and the process-wide default display transform.

#include "colour/icc/GSColorTransformSet.h"

#include "colour/icc/GSICCProfile.h"
#include "foundation/object/GSNotificationCenter.h"

#include <initializer_list>

namespace {

// Picks the colour transform for a picture by reducing its type to a colour model, which
// EntryOfModel maps to one of four handles in the set; types with no entry get one shared empty
// handle instead of null. Changing a source or destination passes the entry's other profiles back
// in unchanged. Apart from the sets, one static object holds the default display transform and two
// companions, which SetDefaultTransform replaces together before it tells observers.
const GSTransformHandle& EmptyTransform()
{
    static const GSTransformHandle empty;
    return empty;
}

struct DefaultTransforms
{
    GSTransformHandle display;
    GSTransformHandle outputIdentity;
    GSTransformHandle sRGBToOutput;
};

// Built on first use, so code that runs during static initialisation can call it. The getters hand
// out references into this object, so what a caller holds changes when SetDefaultTransform
// installs another transform.
DefaultTransforms& Defaults()
{
    static DefaultTransforms defaults;
    return defaults;
}

// The model of a picture type's entry: the type without its depth bits; screen types count as RGB.
std::int32_t EntryModelOfType(std::int32_t type)
{
    // -1 matches no case in EntryOfModel, so other negative types end at the empty transform.
    if (type < 0)
        return (type == -1 || type == -24 || type == -32 || type == -64) ? kPicTypeRGB : -1;
    return type & ~kPicDepthMask;
}

std::int32_t ModelOfProfile(const GSICCProfile* profile)
{
    return profile ? ColorModeFromICCColorSpace(profile->GetColorSpace()) : -1;
}

} // namespace

GSTransformHandle* GSColorTransformSet::EntryOfModel(std::int32_t model)
{
    switch (model) {
    case kPicTypeGrey:
        return &m_grey;
    case kPicTypeRGB:
        return &m_rgb;
    case kPicTypeCMYK:
        return &m_cmyk;
    case kPicTypeLab:
        return &m_lab;
    default:
        return nullptr;
    }
}

const GSTransformHandle& GSColorTransformSet::ForType(std::int32_t type) const
{
    const GSTransformHandle* entry =
        const_cast<GSColorTransformSet*>(this)->EntryOfModel(EntryModelOfType(type));
    return entry ? *entry : EmptyTransform();
}

const GSTransformHandle& GSColorTransformSet::PreparedForType(std::int32_t type)
{
    std::int32_t model = ColorModelOfType(PlainRGBType(type));
    GSTransformHandle* entry = EntryOfModel(model);
    if (!entry || !entry->GetDestinationProfile() || entry->GetSourceProfile())
        return EmptyTransform();
    // An RGB entry going to a CMYK profile gets the standard RGB profile as source; one going to
    // an RGB profile gets that same profile on both sides. The source stays in the entry, so a
    // further call returns the empty transform until the source is cleared.
    GSICCProfile* destination = entry->GetDestinationProfile();
    GSICCProfile* standard = nullptr;
    GSICCProfile* source = destination;
    if (ModelOfProfile(destination) != model)
        source = GSICCProfile::GetStandardProfile(model, standard, -1);
    entry->SetProfiles(source, destination, entry->GetProofProfile(), 2);
    // Released only after SetProfiles, because source may be this same object.
    ReleaseObjectField(standard);
    return *entry;
}

void GSColorTransformSet::SetForType(std::int32_t type, const GSTransformHandle& transform)
{
    std::int32_t model = type < 0 ? type : (type & ~kPicDepthMask);
    GSTransformHandle* entry = EntryOfModel(model);
    if (!entry)
        return;
    // Keeps an entry's source in the entry's own model. A handle without a source passes, and the
    // destination is not checked.
    if (transform.GetSourceProfile() && ModelOfProfile(transform.GetSourceProfile()) != model)
        return;
    *entry = transform;
}

void GSColorTransformSet::SetSource(GSICCProfile* profile)
{
    if (!profile)
        return;
    GSTransformHandle* entry = EntryOfModel(ModelOfProfile(profile));
    if (entry)
        entry->SetProfiles(profile, entry->GetDestinationProfile(), entry->GetProofProfile(), 2);
}

void GSColorTransformSet::ClearSource(std::int32_t model)
{
    GSTransformHandle* entry = EntryOfModel(model);
    if (entry)
        entry->SetProfiles(nullptr, entry->GetDestinationProfile(), entry->GetProofProfile(), 2);
}

void GSColorTransformSet::SetDestination(GSICCProfile* profile)
{
    for (GSTransformHandle* entry : {&m_grey, &m_rgb, &m_cmyk, &m_lab})
        entry->SetProfiles(entry->GetSourceProfile(), profile, entry->GetProofProfile(), 2);
}

void GSColorTransformSet::SetSourcesToStandard()
{
    GSICCProfile* grey = nullptr;
    GSICCProfile* rgb = nullptr;
    GSICCProfile* cmyk = nullptr;
    GSICCProfile* lab = nullptr;
    GSICCProfile::GetStandardGrey(grey, -1);
    GSICCProfile::GetStandardRGB(rgb, -1);
    GSICCProfile::GetStandardCMYK(cmyk, -1);
    GSICCProfile::GetStandardLab(lab, -1);
    m_grey.SetProfiles(grey, m_grey.GetDestinationProfile(), m_grey.GetProofProfile(), 2);
    m_rgb.SetProfiles(rgb, m_rgb.GetDestinationProfile(), m_rgb.GetProofProfile(), 2);
    m_cmyk.SetProfiles(cmyk, m_cmyk.GetDestinationProfile(), m_cmyk.GetProofProfile(), 2);
    m_lab.SetProfiles(lab, m_lab.GetDestinationProfile(), m_lab.GetProofProfile(), 2);
    ReleaseObjectField(grey);
    ReleaseObjectField(rgb);
    ReleaseObjectField(cmyk);
    ReleaseObjectField(lab);
}

void GSColorTransformSet::Reset()
{
    for (GSTransformHandle* entry : {&m_grey, &m_rgb, &m_cmyk, &m_lab})
        entry->SetProfiles(nullptr, nullptr, nullptr, 2);
}

GSICCProfile* GSColorTransformSet::GetOutputProfile() const
{
    // SetDestination gives all four entries one profile, so the RGB entry can answer for them.
    // After SetForType or a change through CMYK() the entries may differ, and this tells only
    // about RGB.
    return m_rgb.GetDestinationProfile();
}

// ==== the default display transform =======================================================================

const GSTransformHandle& GetDefaultTransform()
{
    return Defaults().display;
}

const GSTransformHandle& GetDefaultOutputIdentity()
{
    return Defaults().outputIdentity;
}

const GSTransformHandle& GetDefaultSRGBTransform()
{
    return Defaults().sRGBToOutput;
}

const GSString& GetDefaultTransformChangeNotificationName()
{
    static const GSString name("DefaultICCTransformDidChangeNotification");
    return name;
}

void SetDefaultTransform(const GSTransformHandle& transform)
{
    DefaultTransforms& defaults = Defaults();
    // Without this test, setting an equal transform would derive the companions again and notify
    // observers although nothing had changed.
    if (&transform == &defaults.display || transform == defaults.display)
        return;
    defaults.display = transform;
    if (defaults.display.IsValid())
        defaults.display.Prepare();
    // Read from the installed copy, not from transform: the caller may have passed one of the
    // companions, which are overwritten next.
    GSICCProfile* destination = defaults.display.GetDestinationProfile();
    defaults.outputIdentity.SetProfiles(destination, destination, nullptr, 2);
    if (destination)
        defaults.sRGBToOutput.SetProfiles(GSICCProfile::GetSRGBLocal(-1), destination, nullptr, 2);
    else
        defaults.sRGBToOutput.Clear();
    // Posted last, so an observer that asks for either companion finds it matching the new display
    // transform.
    GetDefaultNotificationCenter()->Post(GetDefaultTransformChangeNotificationName(), &defaults.display,
                                         nullptr);
}
