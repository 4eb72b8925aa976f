// The camera shot record: texts and archive form.

#include "foundation/services/CameraShotInfo.h"

#include "foundation/archive/GSTagReader.h"
#include "foundation/archive/GSTagWriter.h"
#include "foundation/file/GSFile.h"
#include "foundation/file/GSFileSpec.h"
#include "foundation/services/GSDataFileSearch.h"
#include "foundation/string/GSStringTable.h"

#include <cmath>
#include <cstdint>

namespace {

constexpr std::uint16_t kCameraShotVersion = 0x100;

// A number with exactly two decimals.
void AppendTwoDecimals(GSString& text, double value)
{
    // The texts below are display texts without a result: an append fails only when no storage
    // is got, and the text then ends early.
    (void)text.AppendDoubleFormatted(value, 0, 2);
}

// The whole exposure denominator of a short time, floor(1 / time + 0.49). Times so short that it
// passes the 32-bit range are held at the range's end instead of overflowing.
std::int64_t ExposureDenominator(float time)
{
    double denominator = std::floor(1.0 / static_cast<double>(time) + 0.49);
    if (!(denominator <= 2147483647.0))
        return 2147483647;
    return static_cast<std::int64_t>(denominator);
}

// A byte range of a text, cut to the text.
GSString TextPart(const GSString& text, std::int64_t start, std::int64_t length)
{
    std::int64_t total = text.Length();
    if (start < 0)
        start = 0;
    if (start >= total)
        return GSString();
    std::int64_t rest = total - start;
    if (length < 0 || length > rest)
        length = rest;
    if (length == 0)
        return GSString();
    return text.Substring(start, length);
}

// The "Cameras" data file found by the data-file search; an empty spec when there is none.
GSFileSpec FindCamerasFile()
{
    GSString name("Cameras");
    // A short name in the string's own room: appending cannot fail.
    (void)name.Append(GSString(CameraShotInfo::kCamerasExtensionText));
    return FindDataFile(true, name, GSString());
}

// The crop factor of a camera model from the "Cameras" file, 0 when it has none. The file is read
// anew each time.
float CropFactor(const GSString& model)
{
    GSFileSpec spec = FindCamerasFile();
    if (!spec.IsSet())
        return 0.0f;
    GSStringTable table(100, -100);
    // A file that cannot be read leaves the table empty, which answers no crop factor below.
    (void)table.LoadTextFile(spec);
    if (table.GetCount() == 0)
        return 0.0f;
    const GSString& value = table.Lookup(model);
    if (!value.HasText())
        return 0.0f;
    return value.ParseFloat(0, true);
}

} // namespace

void CameraShotInfo::Clear()
{
    *this = CameraShotInfo();
}

bool CameraShotInfo::IsEqual(const CameraShotInfo& other) const
{
    return maker.CompareBytes(other.maker) == 0 && model.CompareBytes(other.model) == 0 &&
           date.IsEqual(other.date) && exposureTime == other.exposureTime && fNumber == other.fNumber &&
           flash == other.flash && isoSpeed == other.isoSpeed && focalLength == other.focalLength &&
           orientation == other.orientation && hasPosition == other.hasPosition;
}

bool CameraShotInfo::HasInformation() const
{
    if (maker.HasText() || model.HasText())
        return true;
    if (exposureTime > 0.0f || fNumber > 0.0f || isoSpeed > 0 || focalLength > 0.0f)
        return true;
    return date.Validate() == 0;
}

// ---- texts ------------------------------------------------------------------------------------------

GSString CameraShotInfo::ExposureText(bool display) const
{
    GSString text;
    if (!(exposureTime > 0.0f))
        return text;
    if (exposureTime > 0.5f) {
        AppendTwoDecimals(text, exposureTime);
    } else {
        (void)text.AppendCString(display ? "1/" : "1_"); // display text (see AppendTwoDecimals)
        (void)text.AppendInteger64(ExposureDenominator(exposureTime));
    }
    (void)text.AppendChar(' ');
    (void)text.Append(GSString(kSecondsText));
    return text;
}

GSString CameraShotInfo::ApertureText(bool display) const
{
    GSString text;
    if (fNumber == 0.0f)
        return text;
    (void)text.AppendCString(display ? "F/" : "F_"); // display text (see AppendTwoDecimals)
    AppendTwoDecimals(text, fNumber);
    return text;
}

GSString CameraShotInfo::FlashText() const
{
    return GSString((flash & 1) != 0 ? kFlashFiredText : kNoFlashText);
}

GSString CameraShotInfo::ISOText() const
{
    GSString text;
    if (isoSpeed == 0)
        return text;
    text = GSString(kISOPrefixText);
    (void)text.AppendInteger(isoSpeed); // display text (see AppendTwoDecimals)
    return text;
}

GSString CameraShotInfo::FocalLengthText(bool withEquivalent) const
{
    GSString text;
    if (focalLength == 0.0f)
        return text;
    AppendTwoDecimals(text, focalLength);
    (void)text.AppendCString(" mm"); // display text (see AppendTwoDecimals)
    if (withEquivalent) {
        float factor = CropFactor(model);
        if (factor > 0.0f && focalLength > 0.0f) {
            (void)text.AppendCString(" = ");
            AppendTwoDecimals(text, factor * focalLength);
            (void)text.AppendCString(" mm (KB)");
        }
    }
    return text;
}

GSString CameraShotInfo::MakerText(std::int64_t start, std::int64_t length) const
{
    return TextPart(maker, start, length);
}

GSString CameraShotInfo::ModelText(std::int64_t start, std::int64_t length) const
{
    return TextPart(model, start, length);
}

// ---- archive form -----------------------------------------------------------------------------------

GSStatus CameraShotInfo::Write(GSFile& file) const
{
    GSTagWriter writer(&file);
    if (writer.BeginObject(kCameraShotVersion) != 0)
        return 1;
    if (!date.IsEqual(GSDate()) && (writer.BeginTag(1) || date.Write(file) || writer.EndTag()))
        return 1;
    if (maker.HasText() && (writer.BeginTag(2) || maker.Write(file) || writer.EndTag()))
        return 1;
    if (model.HasText() && (writer.BeginTag(3) || model.Write(file) || writer.EndTag()))
        return 1;
    if ((exposureTime != 0.0f || fNumber != 0.0f || focalLength != 0.0f) &&
        (writer.BeginTag(4) || file.WriteFloat(exposureTime) || file.WriteFloat(fNumber) ||
         file.WriteFloat(focalLength) || writer.EndTag()))
        return 1;
    if ((flash != 0 || isoSpeed != 0 || orientation != 0) &&
        (writer.BeginTag(5) || file.WriteUShort(flash) || file.WriteUShort(isoSpeed) ||
         file.WriteUShort(orientation) || writer.EndTag()))
        return 1;
    if (hasPosition != 0 && (writer.BeginTag(6) ||
                             file.WriteSignedByte(static_cast<std::int16_t>(hasPosition)) || writer.EndTag()))
        return 1;
    return writer.EndObject() != 0 ? 1 : 0;
}

GSStatus CameraShotInfo::Read(GSFile& file)
{
    GSTagReader reader(&file);
    if (reader.BeginObject(kCameraShotVersion) != 0)
        return 1;
    GSStatus status = reader.ReadFields([&](std::int32_t tag) -> GSStatus {
        GSStatus result = 0;
        switch (tag) {
        case 1:
            result = date.Read(file);
            break;
        case 2:
            result = maker.Read(file);
            break;
        case 3:
            result = model.Read(file);
            break;
        case 4:
            result = file.ReadFloat(exposureTime) || file.ReadFloat(fNumber) || file.ReadFloat(focalLength);
            break;
        case 5:
            result = file.ReadUShort(flash) || file.ReadUShort(isoSpeed) || file.ReadUShort(orientation);
            break;
        case 6: {
            std::int16_t value = 0;
            result = file.ReadSignedByte(value);
            if (result == 0)
                hasPosition = static_cast<std::uint16_t>(value);
            break;
        }
        default:
            result = reader.SkipTag();
            break;
        }
        return result;
    });
    // A field that cannot be read answers 1, whatever status its reader gave.
    return status != 0 ? 1 : 0;
}
