// The transform handle, its built object, the engine transforms per depth and the cache.

#include "colour/icc/GSICCProfile.h"
#include "colour/icc/GSTransformHandle.h"
#include "colour/tests/transform_test_support.h"
#include "foundation/object/GSAutoreleasePool.h"
#include "foundation/settings/GSSettingsStore.h"

#include <gtest/gtest.h>

#include <atomic>
#include <deque>
#include <thread>
#include <vector>

namespace {

using namespace transform_test;

class TransformHandle : public ::testing::Test
{
protected:
    void SetUp() override { ClearTransformCache(); }
    void TearDown() override { ClearTransformCache(); }
    GSAutoreleasePool pool;
};

TEST_F(TransformHandle, SetProfilesKeepsOrDropsTheBuiltObject)
{
    Held lab;
    ASSERT_NE(Standard(kPicTypeLab, lab), nullptr);
    GSTransformHandle handle;
    EXPECT_FALSE(handle.IsValid());
    EXPECT_EQ(handle.GetDestinationColorMode(), -1);
    handle.SetProfiles(SRGB(), lab, nullptr, 1);
    EXPECT_TRUE(handle.IsValid());
    EXPECT_EQ(handle.GetDestinationColorMode(), kPicTypeLab);
    handle.Prepare();
    _GSTransformHandle* built = handle.GetBuilt();
    ASSERT_NE(built, nullptr);
    // The same description keeps it; another black point drops it.
    handle.SetProfiles(SRGB(), lab, nullptr, 1);
    EXPECT_EQ(handle.GetBuilt(), built);
    handle.SetProfiles(SRGB(), lab, nullptr, 0);
    EXPECT_EQ(handle.GetBuilt(), nullptr);
    EXPECT_EQ(handle.GetBlackPoint(), 0);
    // 2 follows the setting "UseBlackPoint" (on by default) and is never stored.
    handle.SetProfiles(SRGB(), lab, nullptr, 2);
    EXPECT_EQ(handle.GetBlackPoint(), ICCUseBlackPoint() ? 1 : 0);
    // Copies share the built object; equality ignores it.
    handle.Prepare();
    GSTransformHandle copy(handle);
    EXPECT_EQ(copy.GetBuilt(), handle.GetBuilt());
    EXPECT_TRUE(copy == handle);
    copy.Clear();
    EXPECT_FALSE(copy == handle);
    EXPECT_EQ(copy.GetBuilt(), nullptr);
}

// The automatic black point (2) follows the stored setting "UseBlackPoint"; changing the setting
// stores it and empties the cache, whose built objects carry the old choice.
TEST_F(TransformHandle, BlackPointFollowsTheSetting)
{
    ASSERT_EQ(ICCUseBlackPoint(), 1);
    Held lab;
    ASSERT_NE(Standard(kPicTypeLab, lab), nullptr);
    GSTransformHandle before(SRGB(), lab, nullptr);
    EXPECT_EQ(before.GetBlackPoint(), 1);
    before.Prepare();
    EXPECT_EQ(CountCachedTransforms(), 1);
    SetICCUseBlackPoint(0);
    EXPECT_EQ(GetSettingInt(GSString(), GSString("UseBlackPoint"), 7), 0);
    EXPECT_EQ(CountCachedTransforms(), 0);
    GSTransformHandle after(SRGB(), lab, nullptr);
    EXPECT_EQ(after.GetBlackPoint(), 0);
    after.Prepare();
    EXPECT_NE(after.GetBuilt(), before.GetBuilt());
    // An explicit choice is kept whatever the setting says.
    after.SetProfiles(SRGB(), lab, nullptr, 1);
    EXPECT_EQ(after.GetBlackPoint(), 1);
    SetICCUseBlackPoint(1);
    EXPECT_EQ(GetSettingInt(GSString(), GSString("UseBlackPoint"), 7), 1);
    after.SetProfiles(SRGB(), lab, nullptr, 2);
    EXPECT_EQ(after.GetBlackPoint(), 1);
}

// Profiles that cannot serve in their role are dropped: a Lab abstract profile... here a profile
// with only a colour space (no bytes) cannot be a source.
TEST_F(TransformHandle, ProfilesThatCannotServeAreDropped)
{
    GSICCProfile* bare = new GSICCProfile(kICCColorSpaceRGB);
    bare->Retain();
    GSTransformHandle handle;
    handle.SetProfiles(bare, SRGB(), nullptr, 0);
    if (!bare->CanBeSource()) {
        EXPECT_EQ(handle.GetSourceProfile(), nullptr);
        EXPECT_FALSE(handle.IsValid());
    }
    bare->Release();
    // No destination, no device link: invalid; nothing builds.
    handle.SetProfiles(SRGB(), nullptr, nullptr, 0);
    EXPECT_FALSE(handle.IsValid());
    handle.Prepare();
    EXPECT_EQ(handle.GetBuilt(), nullptr);
    EXPECT_EQ(handle.GetEngineTransform(kPicTypeRGB), nullptr);
    std::uint8_t row[3] = {1, 2, 3}, out[3] = {};
    EXPECT_EQ(handle.TransformRows({1, 1}, kPicTypeRGB, row, 0, kPicTypeRGB, out, 0), 1);
}

TEST_F(TransformHandle, EngineTransformsPerDepth)
{
    Held lab;
    ASSERT_NE(Standard(kPicTypeLab, lab), nullptr);
    GSTransformHandle handle(SRGB(), lab, nullptr);
    void* eight = handle.GetEngineTransform(kPicTypeRGB);
    ASSERT_NE(eight, nullptr);
    _GSTransformHandle* built = handle.GetBuilt();
    ASSERT_NE(built, nullptr);
    EXPECT_EQ(built->CountEngineTransforms(), 1);
    void* sixteen = handle.GetEngineTransform(kPicTypeRGB | kPicDepth16);
    ASSERT_NE(sixteen, nullptr);
    EXPECT_NE(sixteen, eight);
    void* floats = handle.GetEngineTransform(kPicTypeRGB | kPicDepthFloat);
    ASSERT_NE(floats, nullptr);
    EXPECT_NE(floats, sixteen);
    EXPECT_EQ(built->CountEngineTransforms(), 3);
    EXPECT_EQ(handle.GetEngineTransform(kPicTypeRGB | kPicDepthDouble), nullptr);
    // Made once: the same transforms on later requests, also through a copy.
    GSTransformHandle copy(handle);
    EXPECT_EQ(copy.GetEngineTransform(kPicTypeLab | kPicDepth16), sixteen);
    EXPECT_EQ(handle.GetWindowsTransform(), nullptr);
}

// One object per description; least recently used first out when 64 are cached.
TEST_F(TransformHandle, TheCacheSharesAndEvicts)
{
    GSICCProfile* cmyk = TestCMYKProfile(1);
    ASSERT_NE(cmyk, nullptr);
    GSTransformHandle a(SRGB(), cmyk, nullptr), b(SRGB(), cmyk, nullptr);
    a.Prepare();
    b.Prepare();
    ASSERT_NE(a.GetBuilt(), nullptr);
    EXPECT_EQ(a.GetBuilt(), b.GetBuilt());
    EXPECT_EQ(CountCachedTransforms(), 1);

    // 65 different descriptions: the first leaves the cache; building it again makes a new object
    // while the handle that holds the old one keeps it.
    std::deque<Held> profiles;
    std::vector<GSTransformHandle> handles(65);
    const GSDynaArray<unsigned char> bytes = WriteCMYKProfileBytes();
    // 65 distinct destinations: the CMYK profile at intents 0..3 and 61 matrix profiles of gammas.
    std::vector<GSICCProfile*> destinations;
    for (std::int32_t intent = 0; intent < 4; ++intent)
        destinations.push_back(GSICCProfile::GetShared(bytes, intent));
    for (int i = 0; destinations.size() < 65; ++i) {
        GSICCProfile* made = nullptr;
        GSICCProfile::CreateMatrixProfile(0, GSString("Gamma"), nullptr, nullptr, 1.0f + i * 0.02f, nullptr,
                                          nullptr, made);
        ASSERT_NE(made, nullptr);
        profiles.emplace_back(made);
        ReleaseObjectField(made);
        destinations.push_back(profiles.back().profile);
    }
    GSICCProfile* grey = GSICCProfile::GetGrey22Local(-1);
    ASSERT_NE(grey, nullptr);
    for (std::size_t i = 0; i < 65; ++i) {
        GSICCProfile* source = destinations[i]->GetColorSpace() == kICCColorSpaceCMYK ? SRGB() : grey;
        handles[i].SetProfiles(source, destinations[i], nullptr, 0);
        ASSERT_TRUE(handles[i].IsValid()) << i;
        handles[i].Prepare();
    }
    EXPECT_EQ(CountCachedTransforms(), 64);
    _GSTransformHandle* first = handles[0].GetBuilt();
    GSTransformHandle again(handles[0]);
    again.SetProfiles(handles[0].GetSourceProfile(), handles[0].GetDestinationProfile(), nullptr, 1);
    again.SetProfiles(handles[0].GetSourceProfile(), handles[0].GetDestinationProfile(), nullptr, 0);
    again.Prepare();
    EXPECT_NE(again.GetBuilt(), first);
    EXPECT_EQ(handles[0].GetBuilt(), first);
    std::uint8_t rgb[3] = {128, 128, 128}, ink[4] = {};
    EXPECT_EQ(handles[0].TransformRows({1, 1}, kPicTypeRGB, rgb, 0, kPicTypeCMYK, ink, 0), 0);

    // Emptying the cache leaves the handles their objects.
    ClearTransformCache();
    EXPECT_EQ(CountCachedTransforms(), 0);
    EXPECT_EQ(handles[0].GetBuilt(), first);
}

// Building one description from many threads at once gives one cached object; the engine transform
// of a depth is made once and shared.
TEST_F(TransformHandle, ConcurrentBuildsMakeOneObject)
{
    Held lab;
    ASSERT_NE(Standard(kPicTypeLab, lab), nullptr);
    const GSTransformHandle shared(SRGB(), lab, nullptr);
    std::atomic<int> ready{0};
    std::vector<_GSTransformHandle*> builts(8);
    std::vector<void*> engines(8);
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([&, i] {
            ++ready;
            while (ready.load() < 8) {
            }
            GSTransformHandle own(SRGB(), lab, nullptr);
            own.Prepare();
            builts[i] = own.GetBuilt();
            // The shared (const) handle is prepared from every thread at once as well.
            engines[i] = shared.GetEngineTransform(kPicTypeRGB);
        });
    for (std::thread& t : threads)
        t.join();
    for (int i = 1; i < 8; ++i) {
        EXPECT_EQ(builts[i], builts[0]);
        EXPECT_EQ(engines[i], engines[0]);
    }
    EXPECT_EQ(shared.GetBuilt(), builts[0]);
    EXPECT_EQ(CountCachedTransforms(), 1);
}

TEST_F(TransformHandle, PrepareForPixelTypes)
{
    Held lab, rgb;
    ASSERT_NE(Standard(kPicTypeLab, lab), nullptr);
    ASSERT_NE(Standard(kPicTypeRGB, rgb), nullptr);
    GSTransformHandle handle;
    // Equal colour spaces: empty.
    EXPECT_FALSE(handle.PrepareForPixelTypes(nullptr, kPicTypeRGB, kPicTypeRGB | kPicDepth16, 0, 0));
    EXPECT_EQ(handle.GetSourceProfile(), nullptr);
    // The standard profiles.
    EXPECT_TRUE(handle.PrepareForPixelTypes(nullptr, kPicTypeRGB, kPicTypeLab, 0, 0));
    EXPECT_EQ(handle.GetSourceProfile(), rgb.profile);
    EXPECT_EQ(handle.GetDestinationProfile(), lab.profile);
    // A given transform whose spaces fit is copied; one whose spaces do not fit is ignored.
    GSTransformHandle given(SRGB(), lab, nullptr);
    EXPECT_TRUE(handle.PrepareForPixelTypes(&given, kPicTypeRGB, kPicTypeLab, 0, 0));
    EXPECT_EQ(handle.GetSourceProfile(), SRGB());
    EXPECT_TRUE(handle.PrepareForPixelTypes(&given, kPicTypeLab, kPicTypeRGB, 0, 0));
    EXPECT_EQ(handle.GetSourceProfile(), lab.profile);
    // HIS counts as RGB only with the switch.
    EXPECT_FALSE(handle.PrepareForPixelTypes(nullptr, kPicTypeHIS, kPicTypeLab, 0, 0));
    EXPECT_TRUE(handle.PrepareForPixelTypes(nullptr, kPicTypeHIS, kPicTypeLab, 1, 0));
    // Lab/XYZ only: RGB to grey is refused, RGB to Lab made.
    EXPECT_FALSE(handle.PrepareForPixelTypes(nullptr, kPicTypeRGB, kPicTypeGrey, 0, 1));
    EXPECT_TRUE(handle.PrepareForPixelTypes(nullptr, kPicTypeRGB, kPicTypeLab, 0, 1));
    EXPECT_FALSE(handle.PrepareForPixelTypes(nullptr, kPicTypeGrey, kPicTypeLab, 0, 1));
}

TEST_F(TransformHandle, SetForModesOptions)
{
    Held lab;
    ASSERT_NE(Standard(kPicTypeLab, lab), nullptr);
    GSTransformHandle handle;
    // Option 1 without profiles: empty.
    EXPECT_FALSE(handle.SetForModes(kPicTypeRGB, nullptr, kPicTypeLab, nullptr,
                                    GSTransformHandle::kEmptyWithoutProfiles));
    // Standard profiles fill in.
    EXPECT_TRUE(handle.SetForModes(kPicTypeRGB, SRGB(), kPicTypeLab, nullptr, 0));
    EXPECT_EQ(handle.GetDestinationProfile(), lab.profile);
    // A profile of the wrong space is dropped (the Lab profile for an RGB type).
    EXPECT_TRUE(handle.SetForModes(kPicTypeRGB, lab, kPicTypeLab, nullptr, 0));
    EXPECT_NE(handle.GetSourceProfile(), lab.profile);
    // Option 2: the same model.
    EXPECT_FALSE(handle.SetForModes(kPicTypeRGB, SRGB(), kPicTypeRGB | kPicDepth16, nullptr,
                                    GSTransformHandle::kEmptyForSameModel));
    // Option 4: the same profile on both sides.
    EXPECT_FALSE(handle.SetForModes(kPicTypeRGB, SRGB(), kPicTypeRGB, SRGB(),
                                    GSTransformHandle::kEmptyForSameProfile));
    EXPECT_TRUE(handle.SetForModes(kPicTypeRGB, SRGB(), kPicTypeRGB, SRGB(), 0));
    EXPECT_TRUE(handle.IsNoOp());
}

TEST_F(TransformHandle, NoOpsAndAbstractProfiles)
{
    EXPECT_TRUE(IsNoOpTransform(nullptr));
    GSTransformHandle empty;
    EXPECT_TRUE(IsNoOpTransform(&empty));
    GSTransformHandle same(SRGB(), SRGB(), nullptr);
    EXPECT_TRUE(IsNoOpTransform(&same));
    EXPECT_TRUE(same.IsIdentity());
    // The same bytes at another intent share the byte buffer: identity.
    GSICCProfile* other = GSICCProfile::WithIntent(SRGB(), 3);
    ASSERT_NE(other, nullptr);
    GSTransformHandle intents(SRGB(), other, nullptr);
    if (other != SRGB()) {
        EXPECT_TRUE(intents.IsIdentity());
        EXPECT_TRUE(IsNoOpTransform(&intents));
    }
    // A grey source row converted through a no-op handle uses the plain kernels.
    std::uint8_t grey[2] = {0, 200}, rgb[6] = {};
    EXPECT_EQ(same.TransformRows({2, 1}, kPicTypeGrey, grey, 0, kPicTypeRGB, rgb, 0), 0);
    EXPECT_EQ(rgb[3], 200);
    EXPECT_EQ(rgb[5], 200);

    // SetWithAbstract: nothing without a second profile, the same profile twice, or a null source.
    GSTransformHandle handle;
    EXPECT_EQ(handle.SetWithAbstract(nullptr, SRGB(), 0), 0);
    EXPECT_EQ(handle.SetWithAbstract(SRGB(), nullptr, 0), 0);
    EXPECT_EQ(handle.SetWithAbstract(SRGB(), SRGB(), 0), 0);
    Held lab;
    ASSERT_NE(Standard(kPicTypeLab, lab), nullptr);
    EXPECT_EQ(handle.SetWithAbstract(SRGB(), lab, 0), 1);
    EXPECT_EQ(handle.GetDestinationProfile(), lab.profile);
    EXPECT_EQ(handle.GetProofProfile(), nullptr);
}

} // namespace
