// The control base: notification rules, values and the mixed value, steps, attaching, the
// value-range helpers and the control group switch.

#include "ui/control/GSControl.h"

#include "foundation/settings/GSDeclaredSettings.h"
#include "ui/tests/WindowTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <string>
#include <vector>

namespace {

// A control with an integer value and a small attribute store.
class ValueControl : public GSControl
{
public:
    explicit ValueControl(std::int32_t id = 0) : GSControl(id) {}
    std::int32_t GetValue() override { return value; }
    void SetValue(std::int32_t v) override { value = v; }
    // Looks the name up in the floats, then the shorts, then the controls. The caller gets an
    // untyped pointer and must read it as the type that the name stands for, so a test has to put
    // each attribute in the map of the right type.
    const void* GetAttribute(const char* name) override
    {
        auto f = floats.find(name);
        if (f != floats.end())
            return &f->second;
        auto s = shorts.find(name);
        if (s != shorts.end())
            return &s->second;
        auto c = controls.find(name);
        // A control attribute is handed back as the stored pointer itself. The two number maps
        // give the address of the stored number, which stays valid until the entry is erased.
        if (c != controls.end())
            return c->second;
        return nullptr;
    }
    // Public, so that a test can change the value without a notification and without the control's
    // own setters.
    std::int32_t value = 0;
    std::map<std::string, float> floats;
    std::map<std::string, std::int16_t> shorts;
    std::map<std::string, GSControl*> controls;
};

// One delegate call, with the live bit as it stood while the call ran.
struct Call
{
    std::int32_t kind;
    bool inLive;
};

class Recorder : public GSControlDelegate
{
public:
    void ControlAction(std::int32_t kind, GSControl* control) override
    {
        // The bit has to be read here: it is clear again by the time NotifyAction returns, so a
        // test could not see it afterwards.
        calls.push_back({kind, (control->GetFlags() & GSControl::kInLiveNotification) != 0});
    }
    std::vector<Call> calls;
};

} // namespace

TEST(ControlNotification, KindsReachTheDelegateByStateAndLiveBit)
{
    struct Case
    {
        std::int32_t state;
        bool live;
        std::int32_t kind;
        bool reaches;
    };
    // Kinds 0 and 1 depend on the state, and kind 1 also needs live notification. Other kinds pass
    // regardless: -3 arrives with live off, and 5 arrives from a disabled or a hidden control.
    const Case cases[] = {
        {GSControl::kEnabled, true, 0, true},   {GSControl::kEnabled, true, 1, true},
        {GSControl::kEnabled, false, 1, false}, {GSControl::kEnabled, false, -3, true},
        {GSControl::kDisabled, true, 0, false}, {GSControl::kDisabled, true, 1, false},
        {GSControl::kDisabled, true, 5, true},  {GSControl::kHidden, true, 5, true},
        {GSControl::kHidden, true, 0, false},
    };
    for (const Case& c : cases) {
        // A new control and recorder for each row, so the expected count is simply 0 or 1.
        ValueControl control;
        Recorder recorder;
        control.SetDelegate(&recorder, false);
        control.SetState(c.state);
        control.SetLiveNotification(c.live);
        control.NotifyAction(c.kind);
        EXPECT_EQ(recorder.calls.size(), c.reaches ? 1u : 0u) << "state " << c.state << " kind " << c.kind;
    }
}

TEST(ControlNotification, LiveBitIsSetOnlyDuringTheLiveCall)
{
    ValueControl control;
    Recorder recorder;
    control.SetDelegate(&recorder, false);
    control.NotifyAction(1);
    control.NotifyAction(0);
    ASSERT_EQ(recorder.calls.size(), 2u);
    EXPECT_TRUE(recorder.calls[0].inLive);
    EXPECT_FALSE(recorder.calls[1].inLive);
    EXPECT_EQ(control.GetFlags() & GSControl::kInLiveNotification, 0u);
}

TEST(ControlNotification, MutingSuppressesAndWrapsAt128)
{
    ValueControl control;
    Recorder recorder;
    control.SetDelegate(&recorder, false);
    control.MuteNotifications(true);
    control.NotifyAction(0);
    // Kind 7 is muted too, although kinds other than 0 and 1 get past a disabled state.
    control.NotifyAction(7);
    EXPECT_TRUE(recorder.calls.empty());
    control.MuteNotifications(false);
    control.NotifyAction(0);
    EXPECT_EQ(recorder.calls.size(), 1u);

    // The count is back at 0 here, since the notification above got through. The 128th mute in a
    // row therefore ends on 0 and not on 128.
    for (int i = 0; i < 128; ++i)
        control.MuteNotifications(true);
    EXPECT_EQ(control.GetMuteCount(), 0);
    control.MuteNotifications(false); // below zero resets as well
    EXPECT_EQ(control.GetMuteCount(), 0);
}

TEST(ControlNotification, AnOwnedDelegateIsDeletedWithTheControl)
{
    // Static, because a member of a local class cannot use an automatic variable of the enclosing
    // function.
    static int deleted = 0;
    struct Counting : GSControlDelegate
    {
        ~Counting() override { ++deleted; }
        void ControlAction(std::int32_t, GSControl*) override {}
    };
    {
        ValueControl control;
        control.SetDelegate(new Counting, true);
    }
    EXPECT_EQ(deleted, 1);
    // Lives on the stack, so the control must not delete it. It is declared outside the block
    // below and so outlives the control that points to it.
    Counting kept;
    {
        ValueControl control;
        control.SetDelegate(&kept, false);
    }
    // Still 1: the control has gone and left the delegate alone. The destructor of kept adds its
    // own count only after this check, at the end of the test.
    EXPECT_EQ(deleted, 1);
}

TEST(ControlNotification, TempAdapterCallsTheOwnersMember)
{
    struct Panel
    {
        void Changed(std::int32_t kind, GSControl* c) { seen.push_back({kind, c}); }
        std::vector<std::pair<std::int32_t, GSControl*>> seen;
    } panel;
    // Declared after the panel and before the control. Destruction runs in reverse, so the control
    // goes before the adapter it points to, and the adapter before its panel.
    GSControlDelegateTemp<Panel> adapter(&panel, &Panel::Changed);
    ValueControl control;
    control.SetDelegate(&adapter, false);
    control.NotifyAction(0);
    ASSERT_EQ(panel.seen.size(), 1u);
    EXPECT_EQ(panel.seen[0].second, &control);
}

TEST(ControlValues, CheckStateAndTheMixedValue)
{
    ValueControl plain;
    plain.SetCheckState(2); // without mixed shown or tri-state: the plain value 2
    EXPECT_EQ(plain.value, 2);
    // The stored 2 stays in the value, but the check state reads it as plain on, which is 1.
    EXPECT_EQ(plain.GetCheckState(), 1);
    EXPECT_FALSE(plain.IsMixed());

    ValueControl mixed;
    // SetMixed does two things: it stores kControlMixedValue and sets kMixedShown. IsMixed needs
    // more than the value, as the last check of this block shows.
    mixed.SetMixed(true);
    EXPECT_EQ(mixed.value, kControlMixedValue);
    EXPECT_TRUE(mixed.IsMixed());
    EXPECT_NE(mixed.GetFlags() & GSControl::kMixedShown, 0u);
    // SetValue in this class only stores the number, so kMixedShown is still set after it. The
    // final notification is what clears the flag, and it does so with no delegate present.
    mixed.SetValue(4);
    mixed.NotifyAction(0); // a final change that leaves it not mixed
    EXPECT_EQ(mixed.GetFlags() & GSControl::kMixedShown, 0u);
    mixed.SetValue(kControlMixedValue);
    EXPECT_FALSE(mixed.IsMixed()); // no longer shown: reads as on

    ValueControl tri;
    tri.SetTriState(true);
    tri.SetValue(kControlMixedValue);
    // The same final notification as above, but the value is still the mixed one and tri-state is
    // on, so the control keeps reading as mixed.
    tri.NotifyAction(0);
    EXPECT_EQ(tri.GetCheckState(), 2);
    EXPECT_TRUE(tri.IsMixed());
}

TEST(ControlValues, FloatValuesRoundWithTheOffsetAndOverflowToMixed)
{
    // The results fit adding a little less than 0.5 and taking the floor: 2.5 stays below 3 and
    // gives 2, 2.52 gets past it and gives 3, and -0.5 ends just below zero and gives -1. Values
    // that no 32-bit integer can hold, NaN among them, become the mixed value.
    const struct
    {
        float in;
        std::int32_t out;
    } cases[] = {
        {2.5f, 2},
        {2.52f, 3},
        {-0.5f, -1},
        {0.0f, 0},
        {1e10f, kControlMixedValue},
        {-1e10f, kControlMixedValue},
        {std::numeric_limits<float>::quiet_NaN(), kControlMixedValue},
        {std::numeric_limits<float>::infinity(), kControlMixedValue},
    };
    for (const auto& c : cases) {
        ValueControl control;
        control.SetFloatValue(c.in);
        EXPECT_EQ(control.value, c.out) << c.in;
    }
}

TEST(ControlValues, ValueStringsParseLeadingBlanks)
{
    ValueControl control;
    // Parsing skips the blanks, takes the sign and the digits and stops at the first other
    // character, so "abc" is dropped without an error.
    control.SetValueString("  -42abc");
    EXPECT_EQ(control.value, -42);
    control.value = 17;
    EXPECT_STREQ(control.GetValueString().CString(), "17");
}

TEST(ControlSteps, StepsFromRangeAndAttributes)
{
    ValueControl control;
    control.SetRange(0, 100);
    // With the range 0 to 100 the line step is a hundredth of the range, 1. The fine step is a
    // tenth of that and the page step ten times it.
    EXPECT_FLOAT_EQ(control.GetLineStep(), 1.0f);
    EXPECT_FLOAT_EQ(control.GetFineStep(), 0.1f);
    EXPECT_FLOAT_EQ(control.GetPageStep(), 10.0f);
    EXPECT_FLOAT_EQ(control.GetLargeModifierStep(), 10.0f);
    EXPECT_TRUE(control.NeedsDecimals());

    // Integer mode raises the fine step from 0.1 to 1, and with whole steps no decimals are
    // needed.
    control.shorts["GSSliderIntegerMode"] = 1;
    EXPECT_FLOAT_EQ(control.GetFineStep(), 1.0f);
    EXPECT_FALSE(control.NeedsDecimals());

    // Integer mode has to go first, so that the granularity alone decides the fine step.
    control.shorts.clear();
    control.floats["GSSliderGranularity"] = 0.25f;
    EXPECT_FLOAT_EQ(control.GetFineStep(), 0.25f);
    control.floats["GSSliderLineStep"] = 4.0f;
    EXPECT_FLOAT_EQ(control.GetLineStep(), 4.0f);
    // The page step follows the line step and not the range: 4 times 10 gives 40, while the range
    // is still 0 to 100.
    EXPECT_FLOAT_EQ(control.GetPageStep(), 40.0f);

    ValueControl unbounded;
    // One missing bound is enough to leave no width to divide, so the steps come out as 0.
    unbounded.SetRange(kUnsetFloat, 100);
    EXPECT_EQ(unbounded.GetLineStep(), 0.0f);
    EXPECT_EQ(unbounded.GetFineStep(), 0.0f);
    EXPECT_EQ(unbounded.GetPageStep(), 0.0f);
    unbounded.shorts["GSSliderIntegerMode"] = 1;
    // In integer mode without a full range the fine step is -1 and not 0, so a caller has to allow
    // for a negative step.
    EXPECT_EQ(unbounded.GetFineStep(), -1.0f);
}

TEST(ControlSteps, ABoundThatIsNotANumberIsUnset)
{
    ValueControl control;
    // NaN is stored as kUnsetFloat, which leaves the range open below. Hence -9 passes unchanged
    // further down, while 90 is still cut to the upper bound of 50.
    control.SetRange(std::numeric_limits<float>::quiet_NaN(), 50);
    EXPECT_EQ(control.GetMinimum(), kUnsetFloat);
    EXPECT_EQ(control.GetLineStep(), 0.0f);
    EXPECT_EQ(control.ClampIntValue(-9), -9);
    EXPECT_EQ(control.ClampIntValue(90), 50);
}

TEST(ControlSteps, RangeChangeIsAnnouncedOnlyWhenItDiffers)
{
    // Counts the calls of the RangeChanged hook. Setting the range the control has already must
    // not add one.
    struct Ranged : ValueControl
    {
        void RangeChanged(float, float) override { ++changes; }
        int changes = 0;
    } control;
    control.SetRange(0, 100); // the constructor's range
    EXPECT_EQ(control.changes, 0);
    control.SetMaximum(50);
    control.SetMinimum(-5);
    EXPECT_EQ(control.changes, 2);
    EXPECT_EQ(control.GetMinimum(), -5.0f);
    EXPECT_EQ(control.GetMaximum(), 50.0f);
}

TEST(ControlSteps, StepValueAndModifiedValueNotify)
{
    ValueControl control;
    Recorder recorder;
    control.SetDelegate(&recorder, false);
    control.value = 10;
    // The step is multiplied by the count: 10 + 2.0 × 1.5 = 13, reported once as a final change.
    control.StepValue(2.0f, 1.5f);
    EXPECT_EQ(control.value, 13);
    ASSERT_EQ(recorder.calls.size(), 1u);
    EXPECT_EQ(recorder.calls[0].kind, 0);

    recorder.calls.clear();
    // 13.2 rounds to the 13 that is already there. The comparison is made on the integer, so small
    // moves of a drag send nothing.
    control.SetModifiedValue(nullptr, 13.2f, false); // same integer value: nothing
    EXPECT_TRUE(recorder.calls.empty());
    // The last argument marks the end of a change: false reports kind 1, the live one, and true
    // reports kind 0.
    control.SetModifiedValue(nullptr, 20.0f, false);
    control.SetModifiedValue(nullptr, 21.0f, true);
    ASSERT_EQ(recorder.calls.size(), 2u);
    EXPECT_EQ(recorder.calls[0].kind, 1);
    EXPECT_EQ(recorder.calls[1].kind, 0);
}

TEST(ControlSteps, ClampingWithABeep)
{
    ValueControl control;
    control.value = 120;
    // The clamped number is returned and also written back to the control, which the next check
    // reads.
    EXPECT_EQ(control.ClampIntValueWithBeep(0, 100), 100);
    EXPECT_EQ(control.value, 100);
    control.value = 50;
    EXPECT_EQ(control.ClampIntValueWithBeep(0, 100), 50);
    control.value = -3;
    // The float form writes back through the integer value too: -3 is raised to 0.0 and stored as
    // 0.
    EXPECT_FLOAT_EQ(control.ClampFloatValueWithBeep(0.0f, 10.0f), 0.0f);
    EXPECT_EQ(control.value, 0);

    control.SetRange(-2.6f, 7.4f);
    // The bounds are rounded before the clamp: -2.6 becomes -3 and 7.4 becomes 7. The result can
    // therefore lie slightly outside the float range.
    EXPECT_EQ(control.ClampIntValue(-10), -3);
    EXPECT_EQ(control.ClampIntValue(10), 7);
    EXPECT_EQ(control.ClampIntValue(3), 3);
    // Bounds beyond the integer range.
    control.SetRange(3e9f, 4e9f);
    // 0 is below the minimum of 3e9, but that minimum does not fit in 32 bits, so the largest
    // integer is the closest result. The negative range below ends on the smallest integer in the
    // same way.
    EXPECT_EQ(control.ClampIntValue(0), 2147483647);
    control.SetRange(-4e9f, -3e9f);
    EXPECT_EQ(control.ClampIntValue(0), std::numeric_limits<std::int32_t>::min());
    // Both bounds are beyond the integers, so they must not limit a value between them.
    control.SetRange(-1e20f, 1e20f);
    EXPECT_EQ(control.ClampIntValue(-7), -7);
}

TEST(ControlAttach, AttachRestoresAndDetachSaves)
{
    TestBaseWindow parent; // no native window needed for the value model
    ValueControl control;
    control.value = 9;
    // Attaching overwrites the current value with the saved one, so the 9 set while detached is
    // lost. The saved value is then replaced by kControlMixedValue.
    control.AttachToWindow(&parent);
    EXPECT_EQ(control.value, 0); // a new control's saved value
    EXPECT_EQ(control.GetSavedValue(), kControlMixedValue);
    control.value = 33;
    control.AttachToWindow(nullptr);
    EXPECT_EQ(control.GetSavedValue(), 33);
    // A change made while detached does not count: the next attach brings back the 33 saved at the
    // detach.
    control.value = 1;
    control.AttachToWindow(&parent);
    EXPECT_EQ(control.value, 33);
    EXPECT_TRUE(control.IsAttached());
}

TEST(ControlAttach, AttachingTwiceKeepsTheValue)
{
    TestBaseWindow first;
    TestBaseWindow second;
    ValueControl control;
    control.AttachToWindow(&first);
    control.value = 12;
    // Attaching to the same window must not restore again. The saved value has held
    // kControlMixedValue since the first attach, and that would replace the 12.
    control.AttachToWindow(&first);
    EXPECT_EQ(control.value, 12);
    EXPECT_FALSE(control.IsMixed());
    // Moving straight to another window, with no detach between, carries the value over and
    // changes the parent.
    control.AttachToWindow(&second);
    EXPECT_EQ(control.value, 12);
    EXPECT_EQ(control.GetControlParent(), &second);
    control.AttachToWindow(nullptr);
    control.AttachToWindow(nullptr); // a second detach keeps the saved value
    EXPECT_EQ(control.GetSavedValue(), 12);
}

TEST(ValueRange, SliderPageSteps)
{
    const struct
    {
        bool hasPage;
        float page, line, minimum, maximum, expected;
    } cases[] = {
        {false, 0, 1, 0, 100, -1},           {true, 5, 1, 0, 100, 5},
        {true, -1, 2, 0, 100, 20},           {true, 0, 2, 0, 100, 25}, // not positive: a quarter of the range
        {true, 500, 2, 0, 100, 25},                                    // larger than the range
        {true, -1, 0, 0, 100, 25},           {true, 500, 2, 5, 5, 500}, // an empty range leaves it
        {true, -1, 3, kUnsetFloat, 100, 30},
    };
    for (const auto& c : cases) {
        ValueControl control;
        control.SetRange(c.minimum, c.maximum);
        if (c.hasPage)
            control.floats["GSSliderPageStep"] = c.page;
        // Set explicitly, so that the line step does not come from the range of the row.
        control.floats["GSSliderLineStep"] = c.line;
        EXPECT_FLOAT_EQ(GetSliderPageStep(&control), c.expected) << c.page << " " << c.line;
    }
    EXPECT_EQ(GetSliderPageStep(nullptr), -1.0f);
}

TEST(ValueRange, WrapAndClamp)
{
    const float unset = kUnsetFloat;
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Wrapping moves the value by whole widths: 725 - 2 × 360 = 5 and -30 + 360 = 330. The upper
    // bound belongs to the range, so 360 stays 360. With a bound unset, wrapping turns into a
    // clamp to the bound that exists. In the reversed range 10 to 5 the value 7 ends on the
    // maximum, 5.
    const struct
    {
        float value, minimum, maximum;
        bool wrap;
        float expected;
    } cases[] = {
        {370, 0, 360, true, 10},
        {-30, 0, 360, true, 330},
        {725, 0, 360, true, 5},
        {360, 0, 360, true, 360},
        {5, 0, 360, true, 5},
        {150, 0, 100, false, 100},
        {-1, 0, 100, false, 0},
        {-1, unset, 100, true, -1},
        {150, unset, 100, true, 100},
        // Empty and unusable ranges clamp instead of looping.
        {7, 5, 5, true, 5},
        {3, 5, 5, true, 5},
        {7, 10, 5, true, 5},
        {1e30f, 0, 360, true, -1}, // checked separately: within the range
        {inf, 0, 360, true, 360},
        {-inf, 0, 360, true, 0},
        {5, -inf, inf, true, 5},
    };
    for (const auto& c : cases) {
        const float r = WrapValue(c.value, c.minimum, c.maximum, c.wrap);
        // -1 is also a genuine result in another row, so the value has to be tested as well. At
        // 1e30 neighbouring floats lie much further apart than 360, so no exact remainder can be
        // expected, just a result within the bounds.
        if (c.expected == -1 && c.value == 1e30f) {
            EXPECT_GE(r, c.minimum);
            EXPECT_LE(r, c.maximum);
        } else {
            EXPECT_NEAR(r, c.expected, 1e-3) << c.value << " in " << c.minimum << ".." << c.maximum;
        }
    }
    // NaN with no bounds comes back as NaN. With a range it becomes the minimum, so a caller with
    // both bounds set gets a usable number.
    EXPECT_TRUE(std::isnan(WrapValue(nan, unset, unset, true)));
    EXPECT_EQ(WrapValue(nan, 0, 10, true), 0.0f);

    // A width lost in float precision ends as well.
    const float big = 1.0e8f;
    // Near 1e8 floats are 8 apart, so big + 8 is the very next float and the two bounds are the
    // only values in the range. Moving up from -5 in steps of 8 would take millions of rounds.
    const float r = WrapValue(-5.0f, big, big + 8.0f, true);
    EXPECT_GE(r, big);
    EXPECT_LE(r, big + 8.0f);

    ValueControl control;
    control.SetRange(0, 360);
    control.shorts["GSSliderWrapAroundMode"] = 1;
    EXPECT_TRUE(control.IsWrapAround());
    // The member takes the bounds and the wrap mode from the control: -90 + 360 = 270.
    EXPECT_NEAR(control.WrapValue(-90), 270, 1e-4);
}

TEST(ValueRange, GranularityBiasAndAngles)
{
    // 7.3 / 0.5 = 14.6, which rounds to 15 steps and gives 7.5. A granularity of 0 turns rounding
    // off.
    EXPECT_FLOAT_EQ(RoundToGranularity(7.3f, 0.5f, 0, 10), 7.5f);
    EXPECT_FLOAT_EQ(RoundToGranularity(10.0f, 3.0f, 0, 10), 10.0f); // on a bound: exact
    EXPECT_FLOAT_EQ(RoundToGranularity(7.3f, 0.0f, 0, 10), 7.3f);
    // Steps count from zero and not from the minimum: 7.3 / 2 = 3.65 rounds to 4 steps, 8. The
    // empty range 5 to 5 does not pull the result back.
    EXPECT_FLOAT_EQ(RoundToGranularity(7.3f, 2.0f, 5, 5), 8.0f);

    // A bias of 0.5 is the straight line, so the value comes back unchanged.
    EXPECT_FLOAT_EQ(BiasValue(30, 0, 100, 0.5f), 30);
    // bias 0.25: t / (2(1 - t) + 1) × range
    EXPECT_NEAR(BiasValue(50, 0, 100, 0.25f), 0.5f / 2.0f * 100.0f, 1e-3);
    // In a range that spans zero each side is measured from zero: -50 is half way to -100, so t is
    // 0.5, the curve gives 0.25 and the result is -25.
    EXPECT_NEAR(BiasValue(-50, -100, 100, 0.25f), -25.0f, 1e-3);
    // Here t is measured from the minimum: (60 - 10) / 100 = 0.5, so 25 is added to 10.
    EXPECT_NEAR(BiasValue(60, 10, 110, 0.25f), 10 + 25.0f, 1e-3);

    const float pi = 3.14159265f;
    // 0.9 radians is about 51.6 degrees. Mode 3 snaps it to 45 degrees and mode 4 to 50, while
    // mode 0 does not snap.
    EXPECT_NEAR(SnapAngleValue(0.9f, 3, 0, 0, 0), pi / 4, 1e-5);
    EXPECT_NEAR(SnapAngleValue(0.9f, 4, 0, 0, 0), 50 * pi / 180, 1e-5);
    EXPECT_FLOAT_EQ(SnapAngleValue(-0.9f, 0, 0, 0, 1), -0.9f);
    // With the last argument 0 a negative angle is moved up by a full turn, -0.5π + 2π = 1.5π.
    // With 1, as above, it keeps its sign.
    const float normal = SnapAngleValue(-0.5f * pi, 0, 0, 0, 0);
    EXPECT_NEAR(normal, 1.5f * pi, 1e-4);
}

TEST(ValueRange, TickSteps)
{
    // With a bias of 0.5 the curve is straight, so the step must not depend on where the value
    // stands.
    for (float v : {0.0f, 10.0f, 50.0f, 100.0f}) {
        EXPECT_FLOAT_EQ(ComputeSliderTickStep(200, 0, 100, 0, 0.5f, v), 2.0f);
        EXPECT_FLOAT_EQ(ComputeSliderTickStep(300, 0, 100, 0, 0.5f, v), 1.0f);
    }
    // bias 0.2: the curve stretches the middle (160 steps of 0.625 give 1), halved below 0.25
    EXPECT_FLOAT_EQ(ComputeSliderTickStep(200, 0, 100, 0, 0.2f, 50), 0.5f);
    EXPECT_FLOAT_EQ(ComputeSliderTickStep(300, 0, 100, 3, 0.5f, 50), 3.0f); // 1 rounds to 0 steps of 3
    EXPECT_EQ(ComputeSliderTickStep(200, kUnsetFloat, 100, 0, 0.5f, 1), 0.0f);

    // Empty ranges, non-finite values and tracks under a pixel end with no step.
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(ComputeSliderTickStep(200, 5, 5, 0, 0.5f, 5), 0.0f);
    // An empty range has no step of its own, but a granularity given by the caller is still
    // returned.
    EXPECT_EQ(ComputeSliderTickStep(200, 5, 5, 2, 0.5f, 5), 2.0f);
    EXPECT_EQ(ComputeSliderTickStep(200, 10, 5, 0, 0.5f, 5), 0.0f);
    EXPECT_EQ(ComputeSliderTickStep(0, 0, 100, 0, 0.5f, 5), 0.0f);
    EXPECT_EQ(ComputeSliderTickStep(-4, 0, 100, 0, 0.5f, 5), 0.0f);
    EXPECT_EQ(ComputeSliderTickStep(200, 0, inf, 0, 0.5f, 5), 0.0f);
    EXPECT_EQ(ComputeSliderTickStep(200, 0, 100, 0, 0.5f, nan), 0.0f);
    // Both bounds are finite, but their distance of 6e38 overflows a float to infinity, so this
    // counts as a range that is not finite.
    EXPECT_EQ(ComputeSliderTickStep(200, -3e38f, 3e38f, 0, 0.5f, 1), 0.0f);
    // A one-pixel track: the whole range as one step.
    EXPECT_GT(ComputeSliderTickStep(1, 0, 100, 0, 0.5f, 50), 0.0f);

    ValueControl control;
    control.SetRange(0, 100);
    // The same result as the free function above for 300 pixels, with the bounds taken from the
    // control.
    EXPECT_FLOAT_EQ(control.ComputeTickStep(300, 0.5f, 40), 1.0f);
}

TEST(ControlGroupSwitch, SelectSwapsTheAttachedColumn)
{
    TestBaseWindow panel;
    ValueControl a0, a1, b0, b1;
    GSControlGroupSwitch groups;
    // One mode value for each column. A row lists its controls in the same column order, so 7
    // belongs to a0 and b0 and 9 to a1 and b1.
    groups.AddValues({7, 9});
    groups.AddRow({&a0, &a1});
    groups.AddRow({&b0, &b1});
    // Column 0 is current from the start, so giving the panel attaches that column and leaves the
    // other detached.
    groups.SetPanel(&panel);
    EXPECT_TRUE(a0.IsAttached() && b0.IsAttached());
    EXPECT_FALSE(a1.IsAttached() || b1.IsAttached());

    groups.Select(9);
    EXPECT_EQ(groups.GetCurrentColumn(), 1);
    EXPECT_FALSE(a0.IsAttached() || b0.IsAttached());
    EXPECT_TRUE(a1.IsAttached() && b1.IsAttached());

    a1.value = 5;
    groups.Select(9);  // the current value: nothing
    groups.Select(42); // not a mode value: nothing
    EXPECT_EQ(groups.GetCurrentColumn(), 1);
    EXPECT_EQ(a1.value, 5);

    // Taking the panel away detaches the current column.
    groups.SetPanel(nullptr);
    EXPECT_FALSE(a1.IsAttached());
}

// The fixture for tests that create native windows. The plain tests above use window objects
// without creating them.
class ControlWindowTest : public WindowTest
{
};

TEST_F(ControlWindowTest, StateAndTextReachTheDialogItem)
{
    TestBaseWindow dialog;
    ASSERT_TRUE(dialog.CreateAt(nullptr, {0, 0, 300, 200}));
    TestBaseWindow item;
    ASSERT_TRUE(item.CreateAt(&dialog, {10, 10, 50, 20}));
    // The control finds its item by this window id, so it must match the id given to the control's
    // constructor.
    ASSERT_TRUE(platform::SetWindowId(item.GetSafeHwnd(), 1234));

    ValueControl control(1234);
    // State and text are set before there is an item to receive them. The control keeps them and
    // applies them when it is attached.
    control.SetState(GSControl::kDisabled);
    control.SetWindowText("Amount");
    control.AttachToWindow(&dialog);
    EXPECT_EQ(control.GetDialogItem(), &item);
    EXPECT_FALSE(item.IsWindowEnabled());
    EXPECT_TRUE(item.IsWindowVisible());
    EXPECT_TRUE(item.GetWindowText() == u"Amount");
    EXPECT_STREQ(control.GetDialogItemText().CString(), "Amount");

    control.SetState(GSControl::kHidden);
    EXPECT_FALSE(item.IsWindowVisible());
    control.SetState(GSControl::kEnabled);
    EXPECT_TRUE(item.IsWindowEnabled());
    EXPECT_TRUE(item.IsWindowVisible());

    // Id 0 means no dialog item, even inside a window that has items.
    ValueControl none(0);
    none.AttachToWindow(&dialog);
    EXPECT_EQ(none.GetDialogItem(), nullptr);
}

TEST_F(ControlWindowTest, FreeControlIdsStartAt20000)
{
    TestBaseWindow dialog;
    ASSERT_TRUE(dialog.CreateAt(nullptr, {0, 0, 300, 200}));
    EXPECT_EQ(FindFreeControlId(static_cast<GSBaseWindow*>(nullptr)), 0);
    // The windows have to stay alive with their ids while the search goes on. Being declared after
    // the dialog, they are also destroyed before it.
    std::vector<std::unique_ptr<TestBaseWindow>> items;
    for (int i = 0; i < 300; ++i) {
        const std::int32_t id = FindFreeControlId(static_cast<GSBaseWindow*>(&dialog));
        ASSERT_GE(id, 20000);
        ASSERT_EQ(dialog.GetDlgItem(static_cast<std::uint64_t>(id)), nullptr);
        // Six of the 300 ids are put to use, at rounds 0, 50 and so on up to 250. Later searches
        // must pass over those, which the GetDlgItem check above confirms.
        if (i % 50 == 0) {
            items.push_back(std::make_unique<TestBaseWindow>());
            ASSERT_TRUE(items.back()->CreateAt(&dialog, {0, 0, 5, 5}));
            ASSERT_TRUE(platform::SetWindowId(items.back()->GetSafeHwnd(), static_cast<std::uint64_t>(id)));
        }
    }
}

TEST_F(ControlWindowTest, ControlListsFindByParentAndId)
{
    TestBaseWindow dialog;
    ASSERT_TRUE(dialog.CreateAt(nullptr, {0, 0, 300, 200}));
    ValueControl slider(77);
    ASSERT_EQ(GetControlList(ControlListKind::Sliders).Add(&slider), 0);
    EXPECT_EQ(FindControl(dialog.GetSafeHwnd(), 77), nullptr); // not attached yet
    slider.AttachToWindow(&dialog);
    EXPECT_EQ(FindControl(dialog.GetSafeHwnd(), 77), &slider);
    EXPECT_EQ(FindControlInWindow(&dialog, 77), &slider);
    EXPECT_EQ(FindControl(dialog.GetSafeHwnd(), 78), nullptr);
    // The list is reached through a global function and holds a pointer to a local control, so the
    // control must come out before the test ends.
    GetControlList(ControlListKind::Sliders).Remove(&slider);
    EXPECT_EQ(FindControl(dialog.GetSafeHwnd(), 77), nullptr);
}

namespace {

// Global, because the registrar functions below get no context of the test.
GSBaseWindow* gFloatingPanel = nullptr;
int gRegistered = 0;

// Accepts the floating panel alone. -1 refuses a parent, and any other result is the first command
// number of the controller.
std::int32_t Reserve(GSBaseWindow* parent, GSPanelShortcutController*, std::int32_t)
{
    if (parent != gFloatingPanel)
        return -1;
    ++gRegistered;
    return 31000;
}

// Counts down without looking at the parent, so a release for a refused parent would make
// gRegistered too low and show up in the test.
void Release(GSBaseWindow*, GSPanelShortcutController*)
{
    --gRegistered;
}

} // namespace

TEST(ControlPanelShortcuts, ShortcutsSetTheValueWhileInAFloatingPanel)
{
    TestBaseWindow floating;
    TestBaseWindow plain;
    gFloatingPanel = &floating;
    gRegistered = 0;
    // The registrar is static and shared by the controllers, so it is set before the first attach
    // and taken out again at the end, for the tests that follow.
    GSPanelShortcutController::SetRegistrar(&Reserve, &Release);
    {
        ValueControl control;
        Recorder recorder;
        control.SetDelegate(&recorder, false);
        control.AddPanelShortcut('1', 0, 10);
        control.AddPanelShortcut('2', 0, 20);
        control.AddPanelShortcut('9', 0, 10); // the value is there already
        GSPanelShortcutController* shortcuts = control.GetPanelShortcutController();
        ASSERT_NE(shortcuts, nullptr);
        EXPECT_EQ(shortcuts->GetCount(), 2);
        // Shortcuts are removed by their value and not by their key.
        control.RemovePanelShortcut(77); // not there
        EXPECT_EQ(shortcuts->GetCount(), 2);
        EXPECT_EQ(gRegistered, 0); // detached: stored, not registered

        control.AttachToWindow(&floating);
        EXPECT_EQ(gRegistered, 1);
        EXPECT_EQ(shortcuts->GetFirstCommand(), 31000);
        EXPECT_EQ(shortcuts->ValidateShortcut('2', 0), 1);
        // The key is known but not with this modifier: the result is 128, not the 1 of a full
        // match.
        EXPECT_EQ(shortcuts->ValidateShortcut('2', 4), 128);
        EXPECT_TRUE(shortcuts->PerformShortcut('2', 0));
        EXPECT_EQ(control.value, 20);
        ASSERT_EQ(recorder.calls.size(), 1u);
        EXPECT_EQ(recorder.calls[0].kind, 0);

        control.AddPanelShortcut('3', 0, 30); // re-registered with three
        // Still 1, so the old registration was released before the new one was made. Without the
        // release the count would be 2.
        EXPECT_EQ(gRegistered, 1);
        control.RemovePanelShortcut(10);
        // Removing the value 10 took out '1', the first entry, so '2' moved from index 1 to index
        // 0.
        EXPECT_EQ(shortcuts->FindShortcutIndex('2', 0), 0);
        EXPECT_EQ(gRegistered, 1);

        control.AttachToWindow(nullptr);
        EXPECT_EQ(gRegistered, 0);
        EXPECT_FALSE(shortcuts->PerformShortcut('2', 0)); // inactive while detached

        control.AttachToWindow(&plain); // no floating panel: inactive
        EXPECT_EQ(gRegistered, 0);
        EXPECT_EQ(shortcuts->GetFirstCommand(), -1);
        control.AttachToWindow(nullptr);
        control.AttachToWindow(&floating);
        // Detaching from the plain window must not release anything, as nothing was registered
        // there. A stray release would leave 0 here.
        EXPECT_EQ(gRegistered, 1);
    }
    EXPECT_EQ(gRegistered, 0); // the controller goes with the control
    GSPanelShortcutController::SetRegistrar(nullptr, nullptr);
}

namespace {

// Builds an event whose point, 5 and 5, lies inside the frame that the test passes along.
GSEvent ModifierEvent(std::uint32_t kind, std::int32_t key, std::uint32_t modifiers)
{
    GSEvent e;
    e.kind = kind;
    e.key = key;
    e.modifiers = modifiers;
    e.screen = {5, 5};
    return e;
}

} // namespace

TEST(ControlValueModifier, KeysAndWheelStepTheValue)
{
    const GSFrame frame{0, 0, 100, 20};
    struct Case
    {
        bool unitWorker;
        std::int32_t key;
        std::uint32_t modifiers;
        std::int32_t expected;
    };
    // From 500, Up adds the line step of 10, Shift turns it into the small step of 1 and Ctrl into
    // the page step of 100. With a unit worker the steps are finer: 1 alone and 10 with Ctrl.
    const Case cases[] = {
        {false, kKeyCodeUp, 0, 510},
        {false, kKeyCodeDown, 0, 490},
        {false, kKeyCodeUp, kModifierShift, 501},
        {false, kKeyCodeUp, kModifierControl, 600},
        {true, kKeyCodeUp, 0, 501},
        {true, kKeyCodeUp, kModifierControl, 510},
        {true, kKeyCodeDown, kModifierControl, 490},
    };
    for (const Case& c : cases) {
        ValueControl control;
        control.SetRange(0, 1000); // line step 10, small step 1, page step 100
        // The presence of this attribute selects the finer steps, and the control simply points to
        // itself.
        if (c.unitWorker)
            control.controls["GSControlUnitWorker"] = &control;
        Recorder recorder;
        control.SetDelegate(&recorder, false);
        control.value = 500;
        EXPECT_TRUE(control.HandleValueModifierEvent(ModifierEvent(KeyDown, c.key, c.modifiers), frame));
        EXPECT_EQ(control.value, c.expected) << c.key << " " << c.modifiers << " " << c.unitWorker;
        ASSERT_EQ(recorder.calls.size(), 1u);
        EXPECT_EQ(recorder.calls[0].kind, 0);
    }

    ValueControl control;
    control.SetRange(0, 1000);
    control.value = 500;
    GSEvent wheel = ModifierEvent(ScrollWheel, 0, 0);
    // The wheel distance gives the direction and not the size: -3 moves one line step, from 500 to
    // 490.
    wheel.deltaY = -3;
    EXPECT_TRUE(control.HandleValueModifierEvent(wheel, frame));
    EXPECT_EQ(control.value, 490);
    EXPECT_FALSE(control.HandleValueModifierEvent(ModifierEvent(KeyDown, 'a', 0), frame));
    EXPECT_FALSE(control.HandleValueModifierEvent(ModifierEvent(LeftMouseDown, 0, 0), frame)); // no Ctrl
    control.SetState(GSControl::kDisabled);
    EXPECT_FALSE(control.HandleValueModifierEvent(ModifierEvent(KeyDown, kKeyCodeUp, 0), frame));
    EXPECT_EQ(control.value, 490);
}

TEST(ControlValueModifier, ADragThatEndsOnItsLastStepStillReportsTheFinalChange)
{
    ValueControl control;
    Recorder recorder;
    control.SetDelegate(&recorder, false);
    control.SetModifiedValue(nullptr, 7, false); // a step in progress
    // An unchanged value normally sends nothing, but the step before it sent just the live kind 1.
    // The final kind 0 is still owed, and without it the delegate would not learn that the drag
    // has ended.
    control.SetModifiedValue(nullptr, 7, true);  // the end, on the same value
    ASSERT_EQ(recorder.calls.size(), 2u);
    EXPECT_EQ(recorder.calls[0].kind, 1);
    EXPECT_EQ(recorder.calls[1].kind, 0);
    control.SetModifiedValue(nullptr, 7, true); // nothing pending: nothing
    EXPECT_EQ(recorder.calls.size(), 2u);
}
