#pragma once
// An ordered list of inks, each a colour with a tone curve: the colour says which ink (a process
// colour, a named spot colour or a gradient), the curve maps a picture's tone to the amount of
// that ink. A raster layer can carry one to colour its picture with these inks; the list is
// cleaned up by Normalise and process colours are expanded into their plate inks for output.

#include "colour/value/GSColor.h"
#include "foundation/archive/GSBasicData.h"
#include "foundation/containers/GSFixArray.h"
#include "geometry/curves/GSCurve.h"
#include "pixel/types/GSPictureTypes.h"

#include <cstdint>

class GSColorWithCurveData : public GSBasicData
{
    GS_DECLARE_RUNTIME_CLASS(GSColorWithCurveData)

public:
    struct Entry
    {
        GSColor colour = GSColor::RGBBlack;
        GSCurve curve;
    };

    // Normalise flags: process colours move ahead of the latest spot colour; invisible inks are
    // kept; every ink is checked (no shortcut for a leading gradient, gradients allowed later).
    enum : std::int32_t { kProcessBeforeSpots = 1, kKeepInvisible = 2, kCheckAll = 4 };

    GSColorWithCurveData() = default;
    GSColorWithCurveData(const GSColorWithCurveData& other);
    GSColorWithCurveData& operator=(const GSColorWithCurveData& other);
    ~GSColorWithCurveData() override;

    // 1 when the other object is of another class (nothing copied), else 0.
    [[nodiscard]] GSStatus CopyTo(GSObject* other) override;
    std::uint16_t IsEqual(const GSObject* other) const override;
    std::int16_t HasEqualEntries(const GSColorWithCurveData& other) const;

    // Cleans up the ink list; 1 when an entry was removed, else 0.
    std::int16_t Normalise(std::int32_t flags);
    // Replaces every ink that is not a spot colour by one named tint per process plate it uses.
    void ExpandProcessColours();
    std::int64_t FirstVisibleIndex() const;
    std::int64_t CountVisible() const;
    // CMYK for more than one visible ink, else the one visible ink's effective mode; RGB for none.
    std::int32_t GetColorMode() const;

    // Object version 0x100: tag 0 the record's name and tree part, tag 1 the entry list (object
    // version 0x100; tag 1 the count and the entries). An entry: tag 1 the colour, tag 2 the curve
    // when it is not the identity (through the curve archive forms: without them such an entry
    // cannot be written, and a stored curve is read as the identity).
    [[nodiscard]] GSStatus Write(GSFile* file) override;
    [[nodiscard]] GSStatus Read(GSFile* file) override;
    // The entry list alone; with ownArchive as version 0x200 in an archive of its own.
    [[nodiscard]] GSStatus WriteEntries(GSFile* file, bool ownArchive) const;
    [[nodiscard]] GSStatus ReadEntries(GSFile* file);

    GSFixArray<Entry, 1> entries;
};

// The shared empty record of a layer without inks.
const GSColorWithCurveData& EmptyColorWithCurveData();
