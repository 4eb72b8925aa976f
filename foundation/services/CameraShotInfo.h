#pragma once
// How a photograph was taken: camera maker and model, shooting date, exposure time, f-number,
// flash, ISO speed, focal length, orientation and whether a GPS position is present. The EXIF
// reader fills it; the file browser caches it per file, the document information panel lists it
// and the rename templates insert its texts into file names.

#include "foundation/object/GSObject.h"
#include "foundation/services/GSDate.h"
#include "foundation/string/GSString.h"

#include <cstdint>

class GSFile;

class CameraShotInfo
{
public:
    // Texts of the string tables: labels of the panels, then the parts of the value texts.
    enum : int {
        kExposureLabel = 19082,
        kApertureLabel = 19084,
        kFlashLabel = 19091,
        kFocalLengthLabel = 19092,
        kISOLabel = 19096,
        kDateLabel = 19098,
        kMakerLabel = 19099,
        kModelLabel = 19100,
        kSecondsText = 19102,
        kFlashFiredText = 19103,
        kNoFlashText = 19104,
        kISOPrefixText = 19105,
        kCamerasExtensionText = 40236,
    };

    // Empty texts, zero numbers, the no-date value.
    CameraShotInfo() = default;
    void Clear();

    // All fields equal (texts with case, the date in all its fields).
    bool IsEqual(const CameraShotInfo& other) const;
    // False when maker and model are empty, exposure time, f-number, ISO and focal length are 0 or
    // less and the date does not validate; flash, orientation and the position flag do not count.
    bool HasInformation() const;

    // "1/250 s" (display) or "1_250 s" (file names) for times up to 0.5 s, "2.00 s" above; empty
    // when the time is not above 0.
    GSString ExposureText(bool display) const;
    // "F/2.80" (display) or "F_2.80"; empty when the f-number is 0.
    GSString ApertureText(bool display) const;
    // The text of flash fired (bit 0) or not.
    GSString FlashText() const;
    // The ISO prefix text and the speed; empty when the speed is 0.
    GSString ISOText() const;
    // "50.00 mm"; with withEquivalent and a crop factor for the model in the "Cameras" data file,
    // followed by " = 80.00 mm (KB)". Empty when the focal length is 0.
    GSString FocalLengthText(bool withEquivalent) const;
    // A byte range of the maker or model text (length -1: to the end); a range beyond the text is
    // cut to it.
    GSString MakerText(std::int64_t start, std::int64_t length) const;
    GSString ModelText(std::int64_t start, std::int64_t length) const;

    // The archive form: one tagged object (version 0x100) with only the fields that hold
    // information. 0 on success, 1 on a read or write error.
    [[nodiscard]] GSStatus Write(GSFile& file) const;
    // Fields absent from the object keep their values.
    [[nodiscard]] GSStatus Read(GSFile& file);

    GSString maker;
    GSString model;
    float exposureTime = 0.0f; // seconds
    float fNumber = 0.0f;
    std::uint16_t flash = 0; // the EXIF flash value; bit 0: the flash fired
    std::uint16_t isoSpeed = 0;
    float focalLength = 0.0f;      // millimetres
    std::uint16_t orientation = 0; // the EXIF orientation 1-8
    std::uint16_t hasPosition = 0;
    GSDate date;
};
