#pragma once
// GSColorTransformSet: the four transforms of a drawing, one for each colour model its content may
// come in (grey, RGB, CMYK, Lab), all going to the drawing's output profile. Layers and attributes
// with profiles of their own change the entries while they draw. Every change of an entry goes
// through GSTransformHandle::SetProfiles or assignment, so a changed entry drops its built
// transform.
//
// The process also keeps one default display transform (the working RGB space to the monitor) with
// two companions derived from it: the monitor profile to itself, and "sRGBLocal" to the monitor.
// Installing a new one posts "DefaultICCTransformDidChangeNotification".

#include "colour/icc/GSTransformHandle.h"

#include <cstdint>

class GSICCProfile;

class GSColorTransformSet
{
public:
    GSColorTransformSet() = default;

    // The entry of a picture type's model (depth bits ignored; screen types count as RGB); the
    // shared empty transform for types without an entry (the alpha marker among them).
    const GSTransformHandle& ForType(std::int32_t type) const;
    // The entry of the type's model (four-sample RGB and screen types as RGB) given a source when it
    // has a destination but no source yet: the destination itself when it is of the model, else the
    // model's standard profile. The empty transform when the entry has no destination or already a
    // source, or the model has no entry.
    const GSTransformHandle& PreparedForType(std::int32_t type);
    // Copies the handle into the entry of the type's model, unless its source is of another model.
    void SetForType(std::int32_t type, const GSTransformHandle& transform);
    // The entry of the profile's model takes it as source (destination and proof kept).
    void SetSource(GSICCProfile* profile);
    // The entry of the model loses its source.
    void ClearSource(std::int32_t model);
    // Every entry takes the profile as destination (sources and proofs kept).
    void SetDestination(GSICCProfile* profile);
    // Every entry takes its model's standard profile as source.
    void SetSourcesToStandard();
    // Every entry emptied.
    void Reset();
    // The destination of the RGB entry.
    GSICCProfile* GetOutputProfile() const;

    GSTransformHandle& Grey() { return m_grey; }
    GSTransformHandle& RGB() { return m_rgb; }
    GSTransformHandle& CMYK() { return m_cmyk; }
    GSTransformHandle& Lab() { return m_lab; }

private:
    // The entry of a colour model (0, 1, 2, 12), or null.
    GSTransformHandle* EntryOfModel(std::int32_t model);

    GSTransformHandle m_grey;
    GSTransformHandle m_rgb;
    GSTransformHandle m_cmyk;
    GSTransformHandle m_lab;
};

// The default display transform and its two companions (empty until SetDefaultTransform).
const GSTransformHandle& GetDefaultTransform();
const GSTransformHandle& GetDefaultOutputIdentity();
const GSTransformHandle& GetDefaultSRGBTransform();
// Installs the handle as the default display transform (built at once when valid), derives the
// companions and posts "DefaultICCTransformDidChangeNotification" with the default transform as
// object; nothing when it describes the installed transform already. Main thread only.
void SetDefaultTransform(const GSTransformHandle& transform);
// The name of the notification.
const GSString& GetDefaultTransformChangeNotificationName();
