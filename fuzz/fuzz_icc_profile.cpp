// ICC profiles read from arbitrary bytes: the profile reader (header, tag table, description,
// curves, XYZ tags and raw tags of every listed tag), the shared profile and its header cache, and
// the archive form of GSICCProfile. The first input byte chooses how the rest is read: even as
// profile bytes, odd as an archived profile object.
//
// The statuses of calls on the fuzzed data are dropped on purpose ((void)): failing is an expected
// answer to random input, and the target looks for crashes, hangs and sanitizer reports.

#include "colour/icc/GSICCProfile.h"
#include "colour/icc/GSICCProfileReader.h"
#include "foundation/file/GSFile.h"
#include "foundation/object/GSAutoreleasePool.h"
#include "fuzz/FuzzSupport.h"
#include "geometry/curves/GSCurve.h"

#include <cstddef>
#include <cstdint>

namespace {

void ReadEveryTag(const GSDynaArray<unsigned char>& bytes)
{
    GSICCProfileReader reader(bytes);
    const GSICCHeader& header = reader.ReadHeader();
    if (header.size == 0)
        return;
    reader.ReadDescription();
    reader.ReadCopyright();
    float white[3], black[3];
    reader.ReadWhitePoint(white);
    reader.ReadBlackPoint(black);
    GSICCProfileReader other(bytes);
    other.ReadHeader();
    for (std::int64_t i = 0; i < reader.CountTags() && i < 64; ++i) {
        std::uint32_t signature = reader.TagAt(i).signature;
        float gamma = 0;
        GSCurve curve;
        if (reader.ReadCurve(signature, gamma, &curve) == 0 && curve.CountPoints() > 1) {
            float samples[16];
            curve.Evaluate(16, samples);
        }
        (void)reader.ReadCurve(signature, gamma, nullptr);
        float xyz[3];
        (void)reader.ReadXYZTag(signature, xyz);
        GSDynaArray<unsigned char> data = reader.ReadTagBytes(signature);
        fuzz::Check(reader.IsSameTag(other, signature));
    }
}

void UseSharedProfile(const GSDynaArray<unsigned char>& bytes)
{
    GSAutoreleasePool pool;
    GSICCProfile* profile = GSICCProfile::GetShared(bytes, -1);
    if (!profile)
        return;
    profile->GetDescription();
    profile->CanBeSource();
    profile->CanBeDestination();
    float gamma = 0;
    GSCurve curve;
    profile->GetGamma(true, gamma, &curve);
    profile->IsLinear();
    GSDynaArray<unsigned char> forIntent = profile->GetBytesForIntent();
    fuzz::Check(profile->HasSameBytes(forIntent));
}

void ReadArchivedProfile(const GSDynaArray<unsigned char>& bytes)
{
    GSAutoreleasePool pool;
    GSFile file(bytes);
    GSICCProfile* profile = GSICCProfile::Create();
    GSStatus status = profile->Read(&file);
    GSObject* replacement = status == 0 ? profile->ReplacementAfterRead() : nullptr;
    if (status != 0 || replacement == profile)
        delete profile;
    if (replacement && replacement != profile) {
        auto* shared = static_cast<GSICCProfile*>(replacement);
        GSFile out(-100, 1024);
        (void)shared->Write(&out);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const fuzz::Input input(data, size);
    if (input.Empty())
        return 0;
    GSDynaArray<unsigned char> bytes = input.Rest().Bytes();
    if ((input.First() & 1) == 0) {
        ReadEveryTag(bytes);
        UseSharedProfile(bytes);
    } else {
        ReadArchivedProfile(bytes);
    }
    GSICCProfile::PurgeUnusedProfiles();
    return 0;
}
