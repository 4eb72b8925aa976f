// The screen resolution: start-up values, the "ScreenResolution" setting with its separators and
// its single-number form, the fall-back to 72 and the document resolution range.

#include "fonts/system/GSScreenMetrics.h"
#include "foundation/settings/GSDeclaredSettings.h"
#include "platform/loop/MessageLoop.h"
#include "platform/window/core/WindowSystem.h"
#include "platform/window/headless/HeadlessBackend.h"

#include <gtest/gtest.h>

namespace {

// Starts and ends with no stored resolution and a 96 pixels-per-inch display.
class ScreenResolutionTest : public ::testing::Test
{
protected:
    void SetUp() override { Reset(); }
    void TearDown() override { Reset(); }
    static void Reset()
    {
        gsScreenResolution.Set(GSString());
        SetScreenPixelsPerInch(96, 96);
    }
};

TEST_F(ScreenResolutionTest, SettingOverridesTheDisplay)
{
    struct Case
    {
        const char* stored;
        float x;
        float y;
    } cases[] = {
        {"", 120, 120},                    // nothing stored: the display's pixels per inch
        {"110.5", 110.5f, 120},            // one number: x only
        {"150,25;300.5", 150.25f, 300.5f}, // either decimal separator
        {"0;0", 72, 72},                   // zeros end as 72
        {"200.000000;0.000001", 72, 72},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        gsScreenResolution.Set(GSString(c.stored));
        SetScreenPixelsPerInch(120, 120);
        GSTPoint<float> r = GetScreenResolution();
        EXPECT_FLOAT_EQ(r.x, c.x);
        EXPECT_FLOAT_EQ(r.y, c.y);
    }
}

TEST_F(ScreenResolutionTest, SetWritesBothNumbersAndRefusesNonPositive)
{
    SetScreenResolution(0.0f, 100.0f);
    EXPECT_EQ(gsScreenResolution.Get().ByteView(), "");
    EXPECT_FLOAT_EQ(GetScreenResolution().x, 96.0f);
    SetScreenResolution(100.0f, -1.0f);
    EXPECT_EQ(gsScreenResolution.Get().ByteView(), "");

    SetScreenResolution(96.0f, 110.5f);
    EXPECT_EQ(gsScreenResolution.Get().ByteView(), "96.000000;110.500000");
    // The stored text is what the next start reads.
    SetScreenPixelsPerInch(144, 144);
    EXPECT_FLOAT_EQ(GetScreenResolution().x, 96.0f);
    EXPECT_FLOAT_EQ(GetScreenResolution().y, 110.5f);
    // Pixels per inch stay the display's.
    EXPECT_FLOAT_EQ(GetScreenPixelsPerInch().x, 144.0f);
}

TEST_F(ScreenResolutionTest, DocumentResolutionWithinItsRange)
{
    SetScreenResolution(100.0f, 100.0f);
    struct Case
    {
        float x, y, outX, outY;
    } cases[] = {
        {16, 300, 100, 100}, {300, 32768, 100, 100}, {16.5f, 300, 16.5f, 300}, {300, 32767, 300, 32767}};
    for (const Case& c : cases) {
        GSTPoint<float> r = GetDocumentResolutionOrScreen(c.x, c.y);
        EXPECT_FLOAT_EQ(r.x, c.outX) << c.x << " " << c.y;
        EXPECT_FLOAT_EQ(r.y, c.outY) << c.x << " " << c.y;
    }
}

} // namespace

namespace {

// The monitors' union, with one monitor left of and above the main one.
TEST(ScreenMetrics, MonitorsBoundsAreTheUnionOfTheMonitors)
{
    platform::HeadlessBackend backend{1024, 768};
    backend.SetMonitors({platform::MonitorInfo{{0, 0, 1024, 768}, {0, 0, 1024, 740}, 1.0f, true},
                         platform::MonitorInfo{{-800, -100, 0, 500}, {-800, -100, 0, 500}, 1.0f, false}});
    platform::MessageLoop loop(&backend.Clock());
    ASSERT_TRUE(platform::StartWindowSystem(loop, backend));
    EXPECT_EQ(GetMonitorsBounds(), (GSTRect<std::int32_t>{-800, -100, 1824, 868}));
    platform::StopWindowSystem();
}

} // namespace
