// The profiles the program supplies itself: the built-in names, the predefined colour spaces, the
// standard profile of each colour model, the display profile, the sRGB test and the global
// switches.

#include "colour/icc/GSColorimetry.h"
#include "colour/icc/GSICCProfile.h"
#include "colour/icc/GSICCProfileReader.h"
#include "colour/icc/GSICCProfileWriter.h"
#include "colour/icc/GSICCProfile_p.h"
#include "colour/icc/GSICCSignatures_p.h"
#include "colour/icc/GSStandardProfileSettings.h"
#include "colour/icc/GSTransformHandle.h"
#include "foundation/file/GSFile.h"
#include "foundation/settings/GSSettingsStore.h"
#include "pixel/types/GSPictureTypes.h"

#include <atomic>
#include <cstring>

namespace {

using namespace gs::icc;

// The colorants of ACES: the AP0 primaries with the D60 white, adapted to D50 (Bradford), and the
// D60 white itself.
struct ACESColorants
{
    float white[3];
    // Three XYZ triples in the order red, green, blue, so colorant j starts at index 3 * j.
    // PredefinedTable copies them out by these offsets.
    float colorants[9];
};

// Solves for the scale of each primary that makes the three add up to the white, then adapts the
// scaled columns to D50. The white is returned unadapted, while the colorants are relative to D50.
ACESColorants ComputeACES()
{
    ACESColorants result{};
    const float primaries[3][2] = {{0.7347f, 0.2653f}, {0.0f, 1.0f}, {0.0001f, -0.077f}};
    const float whiteXY[2] = {0.32168f, 0.33767f};
    ChromaticityToXYZ(whiteXY, result.white);
    // The primaries as columns of the RGB to XYZ matrix, each scaled so that RGB 1, 1, 1 is white.
    double m[3][3];
    // Each column is the XYZ of a primary at Y = 1: X = x / y and Z = (1 - x - y) / y, so no
    // primary may have y = 0. The blue primary has a negative y, which gives X about -0.0013 and Z
    // about -13.99; its negative scale below turns Z positive again.
    for (int j = 0; j < 3; ++j) {
        double x = primaries[j][0], y = primaries[j][1];
        m[0][j] = x / y;
        m[1][j] = 1.0;
        m[2][j] = (1.0 - x - y) / y;
    }
    // Expansion along the first row. It is zero only when the three primaries lie on one line, and
    // the inverse below divides by it.
    double det = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
                 m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                 m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
    // The adjugate divided by the determinant. It is kept in double because the colorants are
    // rounded to float only at the very end.
    double inverse[3][3] = {
        {(m[1][1] * m[2][2] - m[1][2] * m[2][1]) / det, (m[0][2] * m[2][1] - m[0][1] * m[2][2]) / det,
         (m[0][1] * m[1][2] - m[0][2] * m[1][1]) / det},
        {(m[1][2] * m[2][0] - m[1][0] * m[2][2]) / det, (m[0][0] * m[2][2] - m[0][2] * m[2][0]) / det,
         (m[0][2] * m[1][0] - m[0][0] * m[1][2]) / det},
        {(m[1][0] * m[2][1] - m[1][1] * m[2][0]) / det, (m[0][1] * m[2][0] - m[0][0] * m[2][1]) / det,
         (m[0][0] * m[1][1] - m[0][1] * m[1][0]) / det}};
    // The solution of m * scale = white. Because the Y row of m is all ones, the scales add up to
    // the white's Y: about 0.344 for red, 0.728 for green and -0.072 for blue.
    double scale[3];
    for (int i = 0; i < 3; ++i)
        scale[i] = inverse[i][0] * result.white[0] + inverse[i][1] * result.white[1] +
                   inverse[i][2] * result.white[2];
    // The white of the ICC connection space. Without the adaptation to it, equal RGB values would
    // carry the D60 tint into the connection space instead of landing on its neutral axis.
    static const float kD50[3] = {0.9642f, 1.0f, 0.8249f};
    float adapt[9];
    BradfordAdaptationMatrix(result.white, kD50, adapt);
    for (int j = 0; j < 3; ++j) {
        double column[3] = {m[0][j] * scale[j], m[1][j] * scale[j], m[2][j] * scale[j]};
        // The adaptation matrix is stored by rows and multiplies the column from the left. The
        // result is stored by colorant, not by matrix row, as the profile writer expects its nine
        // values.
        for (int i = 0; i < 3; ++i)
            result.colorants[3 * j + i] = static_cast<float>(
                adapt[3 * i] * column[0] + adapt[3 * i + 1] * column[1] + adapt[3 * i + 2] * column[2]);
    }
    return result;
}

// The rows end with one whose name is null, and GetPredefinedInfo stops there, so a new row must
// go before it.
const GSICCProfile::PredefinedInfo* PredefinedTable()
{
    // The initialiser runs once, even when several threads arrive together, and the pointer is
    // available only after the ACES row has been filled in. The rows are static themselves, so
    // references to them stay valid after the lambda returns.
    static const GSICCProfile::PredefinedInfo* table = [] {
        static GSICCProfile::PredefinedInfo rows[] = {
            {0,
             "sRGB",
             2.2f,
             1,
             {0.95045f, 1.0f, 1.08905f},
             {0.43607f, 0.22249f, 0.01392f},
             {0.38515f, 0.71687f, 0.09708f},
             {0.14307f, 0.06061f, 0.7141f},
             {0, 0, 0}},
            {1,
             "Adobe RGB (1998)",
             2.2f,
             1,
             {0.95045f, 1.0f, 1.08905f},
             {0.60974f, 0.31111f, 0.01947f},
             {0.20528f, 0.62567f, 0.06087f},
             {0.14919f, 0.06322f, 0.74457f},
             {0, 0, 0}},
            {2,
             "Apple RGB",
             1.8f,
             1,
             {0.95045f, 1.0f, 1.08905f},
             {0.47554f, 0.25516f, 0.01845f},
             {0.33972f, 0.67259f, 0.11333f},
             {0.14896f, 0.07225f, 0.69312f},
             {0, 0, 0}},
            {3,
             "ColorMatch RGB",
             1.8f,
             1,
             {0.9642f, 1.0f, 0.82489f},
             {0.50945f, 0.27495f, 0.02426f},
             {0.32085f, 0.6581f, 0.10875f},
             {0.13391f, 0.06697f, 0.69189f},
             {0, 0, 0}},
            {4,
             "ProPhoto RGB",
             1.8f,
             1,
             {0.9642f, 1.0f, 0.82489f},
             {0.79767f, 0.28804f, 0.0f},
             {0.13519f, 0.71188f, 0.0f},
             {0.03134f, 0.00009f, 0.82491f},
             {0, 0, 0}},
            {5, "ACES", 1.0f, 1, {}, {}, {}, {}, {0, 0, 0}},
            {6, "Gray 1.8", 1.8f, 0, {0.95045f, 1.0f, 1.08905f}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}},
            {7, "Gray 2.2", 2.2f, 0, {0.95045f, 1.0f, 1.08905f}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}},
            {-1, nullptr, 0.0f, 0, {}, {}, {}, {}, {}},
        };
        ACESColorants aces = ComputeACES();
        // The ACES row is found by its position, not by its number. Inserting or moving rows ahead
        // of it means changing this index too.
        GSICCProfile::PredefinedInfo& row = rows[5];
        std::memcpy(row.white, aces.white, sizeof row.white);
        std::memcpy(row.red, aces.colorants, sizeof row.red);
        std::memcpy(row.green, aces.colorants + 3, sizeof row.green);
        std::memcpy(row.blue, aces.colorants + 6, sizeof row.blue);
        return rows;
    }();
    return table;
}

// The bytes a memory stream holds.
GSDynaArray<unsigned char> MemoryBytes(GSFile& file)
{
    GSDynaArray<unsigned char> bytes = file.GetMemoryData();
    return bytes;
}

// Hands the profile to the caller's field and returns the same pointer, so that a lookup, the
// store and the return fit in one statement.
GSICCProfile* StoreInto(GSICCProfile*& out, GSICCProfile* profile)
{
    AssignRetained(out, profile);
    return profile;
}

// 2 means that the setting has not been read yet; ICCUseBlackPoint replaces it on first use.
std::atomic<std::int16_t> gUseBlackPoint{2};

} // namespace

// Writes the profile into memory first and touches the object only once that has succeeded, so an
// unknown model or a write error leaves it as it was. Only the models 0, 1, 12 and 14 can be
// built; CMYK (2) returns 1.
GSStatus GSICCProfile::BuildStandard(GSICCProfile* profile, std::int32_t model)
{
    GSFile output(-100, 2048);
    GSStatus status;
    // Grey is written as a matrix profile with gamma 2.2 and no colorants; the other three models
    // leave white, black and curve to WriteStandardProfile.
    if (model == 0) {
        static const float kWhite[3] = {0.9505f, 1.0f, 1.089f};
        status = WriteMatrixProfile(output, 0, GSString(), kWhite, nullptr, 2.2f, nullptr, nullptr);
    } else if (model == 1 || model == 12 || model == 14) {
        status = WriteStandardProfile(output, model, nullptr, nullptr, 0.0f, nullptr);
    } else {
        return 1;
    }
    if (status != 0)
        return status;
    {
        // The bytes and the header cache have separate locks. This one is released at the end of
        // the block, so the two are not held together here.
        std::lock_guard<std::mutex> guard(profile->m_lock);
        profile->m_bytes = MemoryBytes(output);
        // Set after the bytes, with release order: a thread that sees the flag through an acquire
        // load also sees the complete bytes.
        profile->m_bytesLoaded.store(true, std::memory_order_release);
    }
    // The header cache first from the bytes (version, connection space, tone curve), then the fixed
    // values of the built-in profiles.
    {
        std::lock_guard<std::mutex> guard(profile->m_cacheLock);
        profile->ParseHeader();
    }
    // These calls must follow ParseHeader, whose values they are meant to override. The default
    // case can only be 14, since other models have already returned.
    switch (model) {
    case 0:
        profile->SetBuiltHeader("Gray", kICCColorSpaceGrey, kICCClassColorSpace, 1);
        break;
    case 1:
        profile->SetBuiltHeader("sRGB", kICCColorSpaceRGB, kICCClassDisplay, 0);
        break;
    case 12:
        profile->SetBuiltHeader("Lab", kICCColorSpaceLab, 0, 1);
        break;
    default:
        profile->SetBuiltHeader("XYZ", kICCColorSpaceXYZ, 0, 1);
        break;
    }
    return 0;
}

// An unknown number gives the fallback row, recognised by its null name, rather than an error.
// Asking for -1 gives it as well, because the loop ends before comparing the number of the closing
// row.
const GSICCProfile::PredefinedInfo& GSICCProfile::GetPredefinedInfo(std::int32_t number)
{
    static const PredefinedInfo fallback = {-1, nullptr, 0.0f, -1000, {0.95045f, 1.0f, 1.08905f},
                                            {}, {},      {},   {}};
    for (const PredefinedInfo* row = PredefinedTable(); row->name; ++row)
        if (row->number == number)
            return *row;
    return fallback;
}

// sRGB and grey 2.2 come from the built-in local profiles; the other numbers are written from
// their table row and passed to GetShared. For an unknown number or a write error the result is
// null and the out field keeps its previous content.
GSICCProfile* GSICCProfile::GetPredefined(std::int32_t number, GSICCProfile*& out, std::int32_t intent)
{
    if (number == PredefinedSRGB)
        return StoreInto(out, GetSRGBLocal(intent));
    if (number == PredefinedGray22)
        return StoreInto(out, GetGrey22Local(intent));
    const PredefinedInfo& row = GetPredefinedInfo(number);
    if (!row.name)
        return nullptr;
    GSFile output(-100, 2048);
    float colorants[9];
    // Joins the three separate triples of the row into the red, green, blue order that
    // WriteMatrixProfile takes.
    std::memcpy(colorants, row.red, sizeof row.red);
    std::memcpy(colorants + 3, row.green, sizeof row.green);
    std::memcpy(colorants + 6, row.blue, sizeof row.blue);
    if (WriteMatrixProfile(output, row.model, GSString(row.name, -1, -2), row.white, row.black, row.gamma,
                           nullptr, colorants) != 0)
        return nullptr;
    return StoreInto(out, GetShared(MemoryBytes(output), intent));
}

// Unlike GetPredefined, this gives up the old content of the out field before writing, so after a
// failure the field does not keep the previous profile.
GSICCProfile* GSICCProfile::CreateMatrixProfile(std::int32_t model, const GSString& description,
                                                const float* white, const float* black, float gamma,
                                                const GSCurve* curve, const float* colorants,
                                                GSICCProfile*& out)
{
    ReleaseObjectField(out);
    GSFile output(-100, 2048);
    if (WriteMatrixProfile(output, model, description, white, black, gamma, curve, colorants) != 0)
        return nullptr;
    return StoreInto(out, GetShared(MemoryBytes(output), -1));
}

GSICCProfile* GSICCProfile::GetStandardProfile(std::int32_t typeOrModel, GSICCProfile*& out,
                                               std::int32_t intent)
{
    GSICCProfile* profile = GetStandardProfileSettings().GetProfileForType(typeOrModel, out);
    if (!profile)
        return nullptr;
    // An intent of -1 accepts the profile with whatever intent it has. Otherwise a profile with
    // another intent is exchanged for its variant, and the out field still holds the first one
    // while WithIntent works from it.
    if (intent != -1 && profile->GetIntent() != intent) {
        GSICCProfile* other = WithIntent(profile, intent);
        AssignRetained(out, other);
        return other;
    }
    return profile;
}

GSICCProfile* GSICCProfile::GetStandardRGB(GSICCProfile*& out, std::int32_t intent)
{
    return GetStandardProfile(1, out, intent);
}

GSICCProfile* GSICCProfile::GetStandardGrey(GSICCProfile*& out, std::int32_t intent)
{
    return GetStandardProfile(0, out, intent);
}

// Model 2 is not among those BuildStandard can make, so this depends wholly on what the standard
// profile settings supply.
GSICCProfile* GSICCProfile::GetStandardCMYK(GSICCProfile*& out, std::int32_t intent)
{
    return GetStandardProfile(2, out, intent);
}

GSICCProfile* GSICCProfile::GetStandardLab(GSICCProfile*& out, std::int32_t intent)
{
    return GetStandardProfile(12, out, intent);
}

// RGB and grey pictures get the fixed sRGB and grey 2.2 profiles and bypass the standard profile
// settings, unlike GetStandardRGB and GetStandardGrey. Only the other models ask the settings.
GSICCProfile* GSICCProfile::GetDefaultForPictureType(std::int32_t type, GSICCProfile*& out,
                                                     std::int32_t intent)
{
    std::int32_t model = ColorModelOfType(type);
    if (model == 1)
        return StoreInto(out, GetSRGBLocal(intent));
    if (model == 0)
        return StoreInto(out, GetGrey22Local(intent));
    return GetStandardProfile(model, out, intent);
}

// Keeps a profile that can be a destination, and also a null one; any other is replaced by the
// standard profile of the same colour space, so the channel layout stays the same.
GSICCProfile* GSICCProfile::DestinationOrStandard(GSICCProfile* profile, GSICCProfile*& out)
{
    // Stored before the test, so the early return needs no further step; the last line overwrites
    // it when a replacement is needed.
    AssignRetained(out, profile);
    if (!profile || profile->CanBeDestination())
        return profile;
    // Stays 255 for a colour space outside the five below, and the settings then decide what that
    // yields.
    std::int32_t model = 255;
    switch (profile->GetColorSpace()) {
    case kICCColorSpaceCMYK:
        model = 2;
        break;
    case kICCColorSpaceGrey:
        model = 0;
        break;
    case kICCColorSpaceLab:
        model = 12;
        break;
    case kICCColorSpaceRGB:
        model = 1;
        break;
    case kICCColorSpaceXYZ:
        model = 14;
        break;
    default:
        break;
    }
    return GetStandardProfileSettings().GetProfileForType(model, out);
}

GSICCProfile* GSICCProfile::GetMonitorProfile(std::int32_t)
{
    // No monitor list with profiles and no system display profile exist here: the user's display
    // profile is a device profile setting, and the fallback is sRGB.
    return GetNamed(GSString(gs::icc::kSRGBLocalName), -1);
}

bool GSICCProfile::IsSRGB(GSICCProfile* profile, bool compareWhite)
{
    if (!profile)
        return false;
    GSICCProfile* reference = GetSRGBLocal(-1);
    if (!reference)
        return false;
    // Holds the reference for as long as the reader below works on it. The inner block ends the
    // readers' lives before the matching Release.
    reference->Retain();
    bool same = false;
    {
        GSICCProfileReader a(profile);
        GSICCProfileReader b(reference);
        // Both headers are read before the first tag comparison.
        a.ReadHeader();
        b.ReadHeader();
        same = (!compareWhite || a.IsSameTag(b, kSigWtpt));
        // The colorants and tone curves must all match; after the first difference the && skips
        // the remaining comparisons.
        for (std::uint32_t signature : {kSigRXYZ, kSigGXYZ, kSigBXYZ, kSigRTRC, kSigGTRC, kSigBTRC})
            same = same && a.IsSameTag(b, signature);
    }
    reference->Release();
    return same;
}

// ---- global switches
// ----------------------------------------------------------------------------------------

std::int16_t ICCUseLCMS()
{
    return 1;
}

std::int16_t ReadICCUseLCMS()
{
    return 1;
}

void WriteICCUseLCMS(std::int16_t value)
{
    WriteSettingInt(GSString(), GSString("UseLCMS"), value);
}

// Reads the setting on first use, with 1 as the default, and then answers from the atomic. There
// is no lock: threads arriving together may each read the setting and store what they found.
std::int16_t ICCUseBlackPoint()
{
    std::int16_t value = gUseBlackPoint.load(std::memory_order_acquire);
    if (value == 2) {
        value = static_cast<std::int16_t>(GetSettingInt(GSString(), GSString("UseBlackPoint"), 1));
        gUseBlackPoint.store(value, std::memory_order_release);
    }
    return value;
}

void SetICCUseBlackPoint(std::int16_t value)
{
    // Goes through the getter so that a setting not yet read is loaded before comparing. An
    // unchanged value writes nothing and keeps the built transforms.
    if (value == ICCUseBlackPoint())
        return;
    WriteSettingInt(GSString(), GSString("UseBlackPoint"), value);
    // Must come before the cache is emptied: a transform built between the two steps in the
    // opposite order would use the old choice and stay in the cache.
    gUseBlackPoint.store(value, std::memory_order_release);
    // Built transforms carry the old choice: the transform cache is emptied.
    ClearTransformCache();
}
