// Single colours with their own profile: the profile, not the working space, says what the
// components mean when the colour is converted to another model.

#include "colour/icc/GSICCProfile.h"
#include "colour/icc/GSTransformHandle.h"
#include "colour/tests/transform_test_support.h"
#include "colour/value/GSColor.h"
#include "foundation/object/GSAutoreleasePool.h"

#include <gtest/gtest.h>

#include <lcms2.h>

namespace {

using namespace transform_test;

TEST(TransformColourProfile, Probe)
{
    GSAutoreleasePool pool;
    GSICCProfile* adobe = nullptr;
    ASSERT_NE(GSICCProfile::GetPredefined(GSICCProfile::PredefinedAdobeRGB, adobe, -1), nullptr);
    GSColor plain(GSColor::kRGB, 255, 0, 0, 0, 255);
    GSColor tagged(GSColor::kRGB, 255, 0, 0, 0, 255);
    tagged.SetProfile(adobe);
    ASSERT_EQ(tagged.GetProfile(), adobe);
    plain.ConvertComponents(GSColor::kLab);
    tagged.ConvertComponents(GSColor::kLab);
    printf("plain %f %f %f tagged %f %f %f\n", plain.GetComponent(0), plain.GetComponent(1), plain.GetComponent(2),
           tagged.GetComponent(0), tagged.GetComponent(1), tagged.GetComponent(2));
    ReleaseObjectField(adobe);
}

} // namespace
