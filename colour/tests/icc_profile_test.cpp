// GSICCProfile: sharing through the live-profile list, the header cache, bytes for an intent, the
// archive form, lifetimes and the files a profile reads.

#include "colour/icc/GSICCProfile.h"
#include "colour/icc/GSICCProfileWriter.h"
#include "foundation/archive/GSObjectDictionary.h"
#include "foundation/file/GSFile.h"
#include "foundation/object/GSAutoreleasePool.h"
#include "foundation/thread/GSGenericThreadActionObject.h"
#include "geometry/curves/GSCurve.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// A matrix profile with a description, its header intent patched.
GSDynaArray<unsigned char> ProfileBytes(const char* description, std::uint8_t headerIntent = 0,
                                        float gamma = 2.2f)
{
    GSFile file(-100, 2048);
    EXPECT_EQ(WriteMatrixProfile(file, 1, GSString(description), nullptr, nullptr, gamma, nullptr, nullptr),
              0);
    GSDynaArray<unsigned char> bytes = file.GetMemoryData();
    // The header keeps the intent as a big-endian number in bytes 64 to 67, so for values 0 to 3
    // only the last byte changes.
    bytes.ElementAt(67) = headerIntent;
    return bytes;
}

// A profile with a white point tag only: no description.
GSDynaArray<unsigned char> BytesWithoutDescription()
{
    GSFile file(-100, 512);
    GSICCProfileWriter writer;
    GSICCHeader header;
    header.fileSignature = ICCSignature("acsp");
    header.colorSpace = kICCColorSpaceRGB;
    header.deviceClass = ICCSignature("mntr");
    const float white[3] = {0.9642f, 1.0f, 0.8249f};
    // Non-zero means failure, and the chain stops there. The result is checked with EXPECT because
    // this function returns a value.
    EXPECT_EQ(writer.Begin(file) || writer.WriteHeader(header) || writer.AddTag(ICCSignature("wtpt")) ||
                  writer.StartTag(ICCSignature("wtpt")) || writer.WriteXYZType(white) ||
                  writer.EndTag(ICCSignature("wtpt")) || writer.Finish(),
              0);
    GSDynaArray<unsigned char> bytes = file.GetMemoryData();
    return bytes;
}

// A temporary folder removed at the end of the test.
struct TempFolder
{
    // The folder is removed by the destructor, so it also goes when an ASSERT leaves the test
    // early. Don't copy a TempFolder: the copy's destructor would delete the folder while the
    // first is still using it.
    TempFolder()
    {
        char pattern[] = "/tmp/qm_icc_profile_XXXXXX";
        path = mkdtemp(pattern);
    }
    ~TempFolder() { std::filesystem::remove_all(path); }
    std::string File(const char* name) const { return path + "/" + name; }
    std::string path;
};

// The parent folder must already exist, otherwise fopen fails. That failure ends only this helper,
// not the test that called it.
void WriteFile(const std::string& path, const GSDynaArray<unsigned char>& bytes)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(bytes.Elements(), 1, static_cast<std::size_t>(bytes.Count()), f);
    std::fclose(f);
}

} // namespace

// Sharing is checked by comparing addresses. The pool keeps its references until the test ends, so
// an address cannot be freed and used again by another profile between two checks.
TEST(ICCProfile, SharedByBytesAndIntent)
{
    GSAutoreleasePool pool;
    GSDynaArray<unsigned char> bytes = ProfileBytes("Shared A");
    GSICCProfile* a = GSICCProfile::GetShared(bytes, 1);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(GSICCProfile::GetShared(bytes, 1), a);
    // Equal bytes in another buffer find the same profile.
    GSDynaArray<unsigned char> copy(0, -100);
    ASSERT_EQ(copy.InsertElements(0, bytes.Elements(), bytes.Count()), 0);
    EXPECT_EQ(GSICCProfile::GetShared(copy, 1), a);
    // The intent is part of what identifies a shared profile: the same bytes at 3 instead of 1
    // give a second object.
    GSICCProfile* b = GSICCProfile::GetShared(copy, 3);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(b, a);
    // The second object shares the first one's byte buffer.
    EXPECT_EQ(b->GetBytes().Elements(), a->GetBytes().Elements());
    EXPECT_EQ(b->GetIntent(), 3);
    EXPECT_EQ(a->GetDescription().Compare(GSString("Shared A")), 0);

    // Bytes that differ only in the header intent share one object for the same explicit intent.
    GSDynaArray<unsigned char> other = ProfileBytes("Shared A", 2);
    EXPECT_EQ(GSICCProfile::GetShared(other, 1), a);
    // Empty bytes give null, while non-empty bytes that are no profile still give an object, as
    // the junk case below shows.
    EXPECT_EQ(GSICCProfile::GetShared(GSDynaArray<unsigned char>(), 1), nullptr);
}

// An intent of -1 is treated in two ways. From bytes it is replaced during the lookup, so
// GetIntent gives the header's 2. From a name it stays -1 in the object, and only
// GetRenderingIntent answers with the header's value.
TEST(ICCProfile, MinusOneIntentResolvesToTheHeaderIntent)
{
    GSAutoreleasePool pool;
    GSDynaArray<unsigned char> bytes = ProfileBytes("Header intent", 2);
    GSICCProfile* p = GSICCProfile::GetShared(bytes, -1);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->GetIntent(), 2);
    // The lookups at -1 and at 2 meet in one object, because the first was already stored under 2.
    EXPECT_EQ(GSICCProfile::GetShared(bytes, 2), p);
    EXPECT_EQ(p->GetRenderingIntent(), 2);

    // A profile made at -1 (from a name) reports the header's intent.
    GSICCProfile* lab = GSICCProfile::GetNamed(GSString("StandardLab"), -1);
    ASSERT_NE(lab, nullptr);
    EXPECT_EQ(lab->GetIntent(), -1);
    EXPECT_EQ(lab->GetRenderingIntent(), 0);
    // The header intent of this profile is 0, so asking for 0 finds the object made at -1 instead
    // of making another.
    EXPECT_EQ(GSICCProfile::GetNamed(GSString("StandardLab"), 0), lab);
}

TEST(ICCProfile, ProfilesWithoutUsableDescriptionAreNeverShared)
{
    GSAutoreleasePool pool;
    GSDynaArray<unsigned char> bytes = BytesWithoutDescription();
    GSICCProfile* a = GSICCProfile::GetShared(bytes, 0);
    GSICCProfile* b = GSICCProfile::GetShared(bytes, 0);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    // Same bytes and same intent, yet two objects. Code that compares profiles by address cannot
    // count on a match for such profiles.
    EXPECT_NE(a, b);
    EXPECT_EQ(a->GetDescription().Compare(GSString("Unnamed")), 0);

    // Bytes that are no profile: no header fields, no colour model, never shared.
    GSDynaArray<unsigned char> junk(0, -100);
    // 300 bytes of value 7 are longer than the 128-byte ICC header, so it is the content and not
    // the length that fails.
    ASSERT_EQ(junk.InsertRepeated(0, 7, 300), 0);
    GSICCProfile* c = GSICCProfile::GetShared(junk, 0);
    GSICCProfile* d = GSICCProfile::GetShared(junk, 0);
    ASSERT_NE(c, nullptr);
    EXPECT_NE(c, d);
    EXPECT_EQ(c->GetColorSpace(), 0u);
    // Empty here, whereas a readable profile that lacks the tag reports "Unnamed".
    EXPECT_EQ(c->GetDescription().Length(), 0);
    EXPECT_EQ(ColorModeFromICCColorSpace(c->GetColorSpace()), -1);
    // A profile object may exist without an lcms handle, so callers have to check for null.
    EXPECT_EQ(c->GetLcmsProfile(), nullptr);
}

TEST(ICCProfile, NamedLookups)
{
    GSAutoreleasePool pool;
    EXPECT_EQ(GSICCProfile::GetNamed(GSString(), 0), nullptr);
    EXPECT_EQ(GSICCProfile::GetNamed(GSString("/nonexistent/folder/none.icc"), 0), nullptr);
    EXPECT_EQ(GSICCProfile::GetNamed(GSString("QuillmereNoSuchProfile"), 0), nullptr);
    // Must succeed whether or not a CMYK file is installed on the machine; the archive case below
    // allows for both.
    GSICCProfile* cmyk = GSICCProfile::GetNamed(GSString("StandardCMYK"), 0);
    ASSERT_NE(cmyk, nullptr);
    EXPECT_TRUE(cmyk->HasContent());
    GSICCProfile* srgb = GSICCProfile::GetSRGBLocal(0);
    ASSERT_NE(srgb, nullptr);
    EXPECT_EQ(GSICCProfile::GetNamed(GSString("sRGBLocal"), 0), srgb);
    EXPECT_EQ(srgb->GetColorSpace(), kICCColorSpaceRGB);
    EXPECT_EQ(srgb->GetDeviceClass(), kICCClassDisplay);
    EXPECT_TRUE(srgb->CanBeSource());
    EXPECT_TRUE(srgb->CanBeDestination());
    EXPECT_NE(srgb->GetLcmsProfile(), nullptr);
    // A second call gives the same handle, so the profile keeps it and does not open a new one
    // each time.
    EXPECT_EQ(srgb->GetLcmsProfile(), srgb->GetLcmsProfile());
    // The name is case-sensitive.
    EXPECT_EQ(GSICCProfile::GetNamed(GSString("srgblocal"), 0), nullptr);

    // WithIntent moves between intents of the same profile (through its bytes).
    GSICCProfile* perceptual = GSICCProfile::WithIntent(srgb, 2);
    ASSERT_NE(perceptual, nullptr);
    EXPECT_NE(perceptual, srgb);
    EXPECT_EQ(perceptual->GetIntent(), 2);
    // True although the intents differ, since the comparison leaves the header's intent out.
    EXPECT_TRUE(perceptual->HasSameBytes(srgb->GetBytes()));
    EXPECT_EQ(GSICCProfile::WithIntent(srgb, 2), perceptual);
    // Going back to 0 finds the first object again, because it is still alive in the list.
    EXPECT_EQ(GSICCProfile::WithIntent(srgb, 0), srgb);
    EXPECT_EQ(GSICCProfile::WithIntent(nullptr, 0), nullptr);
    // A profile without any content has nothing to look up by, so the answer is null, as for a
    // null profile.
    GSICCProfile empty;
    EXPECT_EQ(GSICCProfile::WithIntent(&empty, 0), nullptr);
}

TEST(ICCProfile, BytesForIntent)
{
    GSAutoreleasePool pool;
    GSDynaArray<unsigned char> bytes = ProfileBytes("Intent bytes", 0);
    GSICCProfile* p = GSICCProfile::GetShared(bytes, 2);
    ASSERT_NE(p, nullptr);
    // The header says 0 and the profile was asked for at 2, so a patched copy is returned. The
    // profile's own buffer must keep its 0, because other profiles may share it.
    GSDynaArray<unsigned char> patched = p->GetBytesForIntent();
    EXPECT_EQ(patched[67], 2);
    EXPECT_EQ(p->GetBytes()[67], 0);
    EXPECT_TRUE(p->HasSameBytes(patched));
    // Same intent as the header: the buffer itself.
    GSICCProfile* q = GSICCProfile::GetShared(bytes, 0);
    // Addresses are compared, not contents, to show that no copy is made when nothing has to be
    // patched.
    EXPECT_EQ(q->GetBytesForIntent().Elements(), q->GetBytes().Elements());

    // Short byte arrays compare as a whole.
    GSDynaArray<unsigned char> shortBytes(0, -100);
    // 100 bytes are fewer than the 128 of a full header. Byte 67 exists but does not count as an
    // intent, so it stays 1 although the profile was asked for at 2.
    ASSERT_EQ(shortBytes.InsertRepeated(0, 1, 100), 0);
    GSICCProfile* s = GSICCProfile::GetShared(shortBytes, 2);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->GetBytesForIntent()[67], 1);
    // The changed array starts as a copy, and writing to it must leave shortBytes as it was; the
    // last check of this case relies on that.
    GSDynaArray<unsigned char> changed = shortBytes;
    changed.ElementAt(66) = 9;
    EXPECT_FALSE(s->HasSameBytes(changed));
    EXPECT_TRUE(s->HasSameBytes(shortBytes));
}

TEST(ICCProfile, ArchiveRoundTripGivesTheLiveProfile)
{
    GSAutoreleasePool pool;
    GSICCProfile* p = GSICCProfile::GetShared(ProfileBytes("Archived"), 1);
    GSICCProfile* named = GSICCProfile::GetNamed(GSString("StandardCMYK"), 2);
    ASSERT_NE(p, nullptr);
    ASSERT_NE(named, nullptr);
    GSFile file(-100, 4096);
    ASSERT_EQ(file.WriteObject(p), 0);
    ASSERT_EQ(file.WriteObject(named), 0);
    // Back to the start; the objects are then read in the order in which they were written.
    ASSERT_EQ(file.Seek(0, 0), 0);
    GSObject* first = file.ReadObject();
    GSObject* second = file.ReadObject();
    // Reading goes through the live list too: bytes and intent match a living profile, so that
    // very object comes back and no duplicate is made.
    EXPECT_EQ(first, p);
    // Whether this profile has bytes depends on the files on the machine. Without bytes it must
    // come back as the same object; with bytes only a non-null result is asked for.
    if (named->GetBytes().Count() == 0) {
        EXPECT_EQ(second, named); // written by name
    } else {
        EXPECT_NE(second, nullptr);
    }

    // A damaged archive reads as a failure.
    GSDynaArray<unsigned char> bytes = file.GetMemoryData();
    GSDynaArray<unsigned char> cut(0, -100);
    ASSERT_EQ(cut.InsertElements(0, bytes.Elements(), bytes.Count() / 2), 0);
    GSFile damaged(cut);
    GSObject* none = damaged.ReadObject();
    EXPECT_EQ(none, nullptr);
}

TEST(ICCProfile, LookupsHandOutRetainedReferencesAndUnusedProfilesLeaveTheList)
{
    // Clears what earlier tests left unused. The counts below are relative to "before", since
    // profiles still in use elsewhere may remain.
    GSICCProfile::PurgeUnusedProfiles();
    std::int64_t before = GSICCProfile::CountLiveProfiles();
    GSICCProfile* kept = nullptr;
    {
        GSAutoreleasePool pool;
        GSICCProfile* p = GSICCProfile::GetShared(ProfileBytes("Lifetime"), 1);
        ASSERT_NE(p, nullptr);
        // The list's reference and the one handed to the pool.
        EXPECT_GE(p->RetainCount(), 2);
        GSICCProfile* q = GSICCProfile::GetShared(ProfileBytes("Lifetime 2"), 1);
        // Keeps the second profile alive past the end of the pool; the Release near the end of the
        // test balances it.
        q->Retain();
        kept = q;
        EXPECT_EQ(GSICCProfile::CountLiveProfiles(), before + 2);
    }
    // With the pool gone, the first profile is held by nobody but the list, so the purge drops it.
    // The second has the extra reference and stays: before + 2 becomes before + 1.
    GSICCProfile::PurgeUnusedProfiles();
    // The first profile was released; the kept one stays shared.
    EXPECT_EQ(GSICCProfile::CountLiveProfiles(), before + 1);
    {
        GSAutoreleasePool pool;
        EXPECT_EQ(GSICCProfile::GetShared(ProfileBytes("Lifetime 2"), 1), kept);
    }
    // Gives up the last outside reference; "kept" must not be used after the purge that follows.
    kept->Release();
    GSICCProfile::PurgeUnusedProfiles();
    EXPECT_EQ(GSICCProfile::CountLiveProfiles(), before);
}

namespace {

// Shared by all tasks. The sources are only read while the tasks run, and the counter is atomic,
// so neither needs a lock. Failures are counted here and checked once by the calling thread.
struct ConcurrentJob
{
    std::vector<GSDynaArray<unsigned char>> sources;
    std::atomic<int> mismatches{0};
};

std::uint16_t LookUpAndRelease(GSGenericThreadActionObject* task, GSTRect<std::int32_t>*, void* data)
{
    auto& job = *static_cast<ConcurrentJob*>(data);
    // Without a task object the index counts as 0.
    int t = task ? task->GetTaskIndex() : 0;
    for (int round = 0; round < 300; ++round) {
        // Each worker (and the calling thread) autoreleases into a pool of its own.
        GSAutoreleasePool pool;
        // Tasks start at different sources but meet on the same ones: with four sources, task 4
        // begins at source 0 just like task 0.
        const GSDynaArray<unsigned char>& bytes = job.sources[(round + t) % job.sources.size()];
        // The intent follows the round, not the source. Source 0 is asked for at intent 0 by task
        // 0 (round 0) and at intent 1 by task 1 (round 3), so four sources give eight different
        // profiles.
        GSICCProfile* p = GSICCProfile::GetShared(bytes, round % 2);
        // Comparing the bytes catches a lookup that hands out another source's profile.
        if (!p || p->GetColorSpace() != kICCColorSpaceRGB || !p->HasSameBytes(bytes))
            ++job.mismatches;
        GSICCProfile* s = GSICCProfile::GetSRGBLocal(round % 4);
        if (!s || s->GetLcmsProfile() == nullptr)
            ++job.mismatches;
        // Purges in rounds 0, 7, 14 and so on, while other tasks are looking up. The profiles p
        // and s must survive it, as this round's pool still holds them.
        if (round % 7 == 0)
            GSICCProfile::PurgeUnusedProfiles();
    }
    return 0;
}

} // namespace

TEST(ICCProfile, ConcurrentLookupsAndReleases)
{
    // The pool is enabled before it is fetched.
    EnableThreadPool();
    GSGenericThreadActionObject* workers = GetStartedThreadPool();
    ConcurrentJob job;
    for (int i = 0; i < 4; ++i)
        job.sources.push_back(ProfileBytes(("Concurrent " + std::to_string(i)).c_str()));
    // One more than the workers, because the calling thread takes a share, and at most 6: three
    // workers give 4 tasks, eight give 6.
    std::int32_t tasks = std::min<std::int32_t>(workers->GetWorkerCount() + 1, 6);
    // The job lives on this stack, so the tasks must be finished when the call returns; the
    // counter is read only after that.
    EXPECT_EQ(workers->RunParallel(tasks, LookUpAndRelease, &job), 0);
    EXPECT_EQ(job.mismatches.load(), 0);
}

TEST(ICCProfile, ProfileFilesAreRegularFilesUnderTheSizeLimit)
{
    GSAutoreleasePool pool;
    TempFolder folder;
    GSDynaArray<unsigned char> bytes = ProfileBytes("On disk");
    std::string good = folder.File("good.icc");
    WriteFile(good, bytes);
    GSICCProfile* p = GSICCProfile::GetNamed(GSString(good.c_str()), 1);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->GetBytes().Count(), bytes.Count());
    EXPECT_EQ(p->GetDescription().Compare(GSString("On disk")), 0);
    EXPECT_NE(p->GetLcmsProfile(), nullptr);
    // Found again without the extension.
    std::string base = folder.File("good");
    EXPECT_EQ(GSICCProfile::GetNamed(GSString(good.c_str()), 1), p);
    EXPECT_NE(GSICCProfile::GetNamed(GSString(base.c_str()), 1), nullptr);

    // A pipe and a folder are never opened as profiles.
    std::string pipe = folder.File("pipe.icc");
    // Opening a pipe that has no writer would normally block, so a lookup that opened it would
    // hang here instead of failing.
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    EXPECT_EQ(GSICCProfile::GetNamed(GSString(pipe.c_str()), 1), nullptr);
    std::string sub = folder.File("sub.icc");
    std::filesystem::create_directory(sub);
    EXPECT_EQ(GSICCProfile::GetNamed(GSString(sub.c_str()), 1), nullptr);

    // A file above the size limit is named but never read.
    std::string huge = folder.File("huge.icc");
    WriteFile(huge, bytes);
    // Extends the file to 65 MiB with zeros, without writing them out. It still begins with a
    // valid profile, so the size alone keeps it from being read.
    ASSERT_EQ(truncate(huge.c_str(), 65 * 1024 * 1024), 0);
    GSICCProfile* big = GSICCProfile::GetNamed(GSString(huge.c_str()), 1);
    // A non-null result does not mean that there are bytes: this one has a name, colour space 0
    // and no lcms handle.
    ASSERT_NE(big, nullptr);
    EXPECT_EQ(big->GetBytes().Count(), 0);
    EXPECT_EQ(big->GetColorSpace(), 0u);
    EXPECT_EQ(big->GetLcmsProfile(), nullptr);

    // Saving writes the bytes; a profile without bytes answers 1.
    std::string saved = folder.File("saved.icc");
    EXPECT_EQ(p->SaveToFile(GSFileSpec(GSString(saved.c_str()))), 0);
    EXPECT_EQ(std::filesystem::file_size(saved), static_cast<std::uintmax_t>(bytes.Count()));
    EXPECT_EQ(big->SaveToFile(GSFileSpec(GSString(saved.c_str()))), 1);
}

TEST(ICCProfile, DescriptionsOfDictionaries)
{
    GSAutoreleasePool pool;
    GSDynaArray<unsigned char> bytes = ProfileBytes("From data");
    GSObjectDictionary description;
    description.SetBuffer(GSString("Data"), bytes);
    description.SetLong(GSString("RenderingIntent"), 2);
    GSICCProfile* p = GSICCProfile::FromDictionary(description);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->GetIntent(), 2);
    // The description goes through the same sharing as a direct lookup with these bytes and this
    // intent.
    EXPECT_EQ(GSICCProfile::GetShared(bytes, 2), p);

    GSObjectDictionary byName;
    byName.SetString(GSString("Name"), GSString("sRGBLocal"));
    // Without a RenderingIntent entry the intent is -1, hence the comparison with the profile made
    // at -1.
    EXPECT_EQ(GSICCProfile::FromDictionary(byName), GSICCProfile::GetSRGBLocal(-1));
    EXPECT_EQ(GSICCProfile::FromDictionary(GSObjectDictionary()), nullptr);

    // Dictionary values: a stored profile, a nested description, a name.
    GSObjectDictionary values;
    values.SetObject(GSString("stored"), p);
    values.SetDictionary(GSString("nested"), description);
    values.SetString(GSString("text"), GSString("Grey22Local"));
    // Serves only as a recognisable non-null address. It points to no real GSObject, so it may be
    // compared but not used as one.
    GSObject* fallback = reinterpret_cast<GSObject*>(&values);
    EXPECT_EQ(GetICCProfileExact(values, GSString("stored"), nullptr), p);
    // The exact form accepts a stored profile only. The entry exists but is a string, so the
    // fallback is returned.
    EXPECT_EQ(GetICCProfileExact(values, GSString("text"), fallback), fallback);
    EXPECT_EQ(GetICCProfile(values, GSString("nested"), nullptr), p);
    // The general form also turns nested descriptions and names into profiles, a name at intent
    // -1.
    EXPECT_EQ(GetICCProfile(values, GSString("text"), nullptr), GSICCProfile::GetGrey22Local(-1));
    EXPECT_EQ(GetICCProfile(values, GSString("missing"), fallback), fallback);
}

TEST(ICCProfile, ToneCurveAndGamma)
{
    GSAutoreleasePool pool;
    GSICCProfile* plain = GSICCProfile::GetShared(ProfileBytes("Gamma 1.8", 0, 1.8f), 0);
    ASSERT_NE(plain, nullptr);
    EXPECT_TRUE(plain->HasToneCurve());
    float gamma = 0.0f;
    plain->GetGamma(true, gamma, nullptr);
    // A tolerance, since ICC profiles store such numbers in fixed point and 1.8 has no exact form
    // there.
    EXPECT_NEAR(gamma, 1.8f, 0.005f);
    EXPECT_FALSE(plain->IsLinear());
    GSICCProfile* linear = GSICCProfile::GetShared(ProfileBytes("Linear", 0, 1.0f), 0);
    EXPECT_TRUE(linear->IsLinear());

    // The built sRGB has a sampled curve: gamma 0 until fitted, about 2.2 when fitted.
    GSICCProfile* srgb = GSICCProfile::GetSRGBLocal(-1);
    GSCurve curve;
    // The variable still holds about 1.8 from the first profile, so the 0 checked next must have
    // been written by this call.
    srgb->GetGamma(false, gamma, &curve);
    EXPECT_EQ(gamma, 0.0f);
    EXPECT_GT(curve.CountPoints(), 100);
    srgb->GetGamma(true, gamma, nullptr);
    // The sRGB curve is not a pure power, so the fit gives only a near value; 2.1 to 2.3 is
    // accepted.
    EXPECT_NEAR(gamma, 2.2f, 0.1f);
    EXPECT_FALSE(srgb->IsLinear());
}

TEST(ICCProfile, ColourSpaceTables)
{
    EXPECT_EQ(ICCColorSpaceForPictureType(0x2000, false), kICCColorSpaceGrey);
    EXPECT_EQ(ICCColorSpaceForPictureType(-24, false), kICCColorSpaceRGB);
    EXPECT_EQ(ICCColorSpaceForPictureType(0x1002, false), kICCColorSpaceCMYK);
    // A type without a matching colour space answers 0, while ColorModeFromICCColorSpace answers
    // -1 for a space it does not map. Callers must test for the right one.
    EXPECT_EQ(ICCColorSpaceForPictureType(10, false), 0u);
    EXPECT_EQ(ICCColorSpaceForPictureType(11, true), kICCColorSpaceRGB);
    EXPECT_EQ(ICCColorSpaceForPictureType(12, false), kICCColorSpaceLab);
    EXPECT_EQ(ICCColorSpaceForPictureType(3, true), 0u);
    EXPECT_EQ(ColorModeFromICCColorSpace(kICCColorSpaceXYZ), 14);
    // Signatures are four characters long, so the trailing blank belongs to the name.
    EXPECT_EQ(ColorModeFromICCColorSpace(ICCSignature("HSV ")), -1);
}
