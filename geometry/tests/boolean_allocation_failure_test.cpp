// Boolean operations, and the path operations they build on, when memory runs out: every
// allocation of a kilobyte or more (the polygon library's and the rebuild's containers among them)
// is made to fail in turn. A run that meets a failure either answers a failed status or gives the
// very result of a run without one; nothing leaks (the leak checker of the test run sees the rest)
// and nothing crashes.

#include "geometry/boolean/GSClipper.h"
#include "geometry/paths/GSDrawingPath.h"
#include "geometry/paths/GSPathFlattening.h"
#include "platform/tests/support/HookedOperatorNew.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

namespace {

using Path = GSDrawingPath<float>;

Path Circle(float cx, float cy, float r)
{
    Path path;
    EXPECT_EQ(path.AppendEllipse({cx, cy}, {r, r}), 0);
    return path;
}

Path Star()
{
    Path path;
    for (int k = 0; k < 60; ++k) {
        float a = static_cast<float>(k) * 2.5132741f;
        float r = k % 2 ? 30.0f : 80.0f;
        GSTPoint<float> p{100 + r * std::cos(a), 100 + r * std::sin(a)};
        EXPECT_EQ(k == 0 ? path.MoveTo(p) : path.AppendLineTo(p), 0);
    }
    return path;
}

bool SamePath(const Path& a, const Path& b)
{
    if (a.Count() != b.Count())
        return false;
    for (std::int64_t i = 0; i < a.Count(); ++i)
        if (!(a.points[i] == b.points[i]))
            return false;
    return true;
}

// One operation through a clipper; 0 or the first failed status. With `failFrom`, the nth large
// allocation from that stage on fails: 0 adding the paths, 1 the operation itself.
GSStatus RunOperation(const Path& a, const Path& b, std::int32_t operation, Path& result, int failFrom = -1,
                      std::int64_t n = 0)
{
    if (failFrom == 0)
        platform::FailNthLargeAllocation(n, 1024);
    GSClipper clipper;
    if (!clipper.HasLibrary())
        return 1;
    clipper.SetBounds({0, 0, 220, 220});
    if (GSStatus status = clipper.AddPath(1, GSDrawingMatrix::Identity(), a, 1, kClipperPathClosed);
        status != 0)
        return status;
    if (GSStatus status = clipper.AddPath(0, GSDrawingMatrix::Identity(), b, 0, kClipperPathClosed);
        status != 0)
        return status;
    if (failFrom == 1)
        platform::FailNthLargeAllocation(n, 1024);
    return clipper.Execute(result, operation, 0);
}

// Fails each large allocation of the stage in turn; answers how many runs it took.
std::int64_t FailEachAllocationOfStage(int stage)
{
    const Path circle = Circle(120, 110, 70);
    const Path star = Star();
    std::int64_t most = 0;
    for (std::int32_t operation :
         {kBooleanUnion, kBooleanIntersection, kBooleanDifference, kBooleanExclusiveOr}) {
        SCOPED_TRACE(operation);
        Path reference;
        EXPECT_EQ(RunOperation(circle, star, operation, reference), 0);
        EXPECT_GT(reference.Count(), 10);
        std::int64_t n = 1;
        for (; n < 5000; ++n) {
            SCOPED_TRACE(n);
            Path result;
            GSStatus status = RunOperation(circle, star, operation, result, stage, n);
            bool failed = platform::LargeAllocationWasFailed();
            platform::FailNthLargeAllocation(0);
            if (status == 0) {
                EXPECT_TRUE(SamePath(result, reference)) << "a failure answered as success";
            }
            if (!failed) {
                EXPECT_EQ(status, 0);
                break;
            }
        }
        EXPECT_LT(n, 5000);
        most = std::max(most, n);
    }
    return most;
}

} // namespace

TEST(BooleanAllocationFailure, EveryFailedAllocationOfTheOperationFailsItOrChangesNothing)
{
    if (!kHookedOperatorNew)
        GTEST_SKIP() << "this build keeps the sanitizer's own operator new";
    EXPECT_GT(FailEachAllocationOfStage(1), 1) << "no allocation was counted";
}

TEST(BooleanAllocationFailure, EveryFailedAllocationOfAddingAPathFailsItOrChangesNothing)
{
    if (!kHookedOperatorNew)
        GTEST_SKIP() << "this build keeps the sanitizer's own operator new";
    EXPECT_GT(FailEachAllocationOfStage(0), 1) << "no allocation was counted";
}

// The path operations under AddPath, on inputs large enough for their blocks to be large ones: a
// run that meets a failure answers 1, or 0 with the very result of a run without one. Flattening in
// place leaves the path as it was when it fails.
TEST(PathAllocationFailure, FlatteningAndClosingFailOrGiveTheFullResult)
{
    if (!kHookedOperatorNew)
        GTEST_SKIP() << "this build keeps the sanitizer's own operator new";
    Path manyOpen;
    for (int k = 0; k < 300; ++k) {
        const float x = static_cast<float>(k % 20) * 10.0f;
        const float y = static_cast<float>(k / 20) * 10.0f;
        ASSERT_EQ(manyOpen.MoveTo({x, y}), 0);
        ASSERT_EQ(manyOpen.AppendLineTo({x + 5, y}), 0);
        ASSERT_EQ(manyOpen.AppendLineTo({x + 5, y + 5}), 0);
    }
    // A circle so large that one quarter flattens into more points than the flattener's first
    // buffer holds.
    const Path huge = Circle(0, 0, 1e6f);
    constexpr std::int32_t kMarkedFlat =
        kFlattenMarkGenerated | kFlattenMinimumDistance | kFlattenFlatCurvesAsLines;
    struct Case
    {
        const char* name;
        const Path& input;
        std::function<GSStatus(Path&)> run;
        bool unchangedOnFailure;
    } cases[] = {
        {"flatten in place", huge, [](Path& p) { return p.Flatten(0.01f, kMarkedFlat, 0.0f); }, true},
        {"cut long lines in place", manyOpen,
         [](Path& p) { return p.Flatten(0.5f, kFlattenMinimumDistance | kFlattenSplitLongLines, 1.0f); },
         true},
        {"flatten into a new path", huge,
         [](Path& p) {
             Path out;
             if (FlattenPath(p, 0.01f, 0, 0.0f, out) != 0)
                 return GSStatus{1};
             return p.Assign(out);
         },
         false},
        {"close every subpath", manyOpen, [](Path& p) { return p.CloseAllSubpaths(0); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Path reference = c.input;
        ASSERT_EQ(c.run(reference), 0);
        ASSERT_FALSE(SamePath(reference, c.input));
        std::int64_t n = 1;
        for (; n < 5000; ++n) {
            SCOPED_TRACE(n);
            Path path = c.input;
            platform::FailNthLargeAllocation(n, 1024);
            GSStatus status = c.run(path);
            bool failed = platform::LargeAllocationWasFailed();
            platform::FailNthLargeAllocation(0);
            if (status == 0) {
                EXPECT_TRUE(SamePath(path, reference)) << "a failure answered as success";
            } else if (c.unchangedOnFailure) {
                EXPECT_TRUE(SamePath(path, c.input) && path.HasCurves() == c.input.HasCurves());
            }
            if (!failed) {
                EXPECT_EQ(status, 0);
                break;
            }
        }
        EXPECT_GT(n, 1) << "no allocation was counted";
        EXPECT_LT(n, 5000);
    }
}

// The polygon library makes a record, a join or a crossing and only then adds it to a list of its
// own; when that list cannot grow, the new block and the points hung on it are lost inside the
// library. Those blocks are left out of this program's leak check by the library's functions that
// make them: whatever our own code fails to release is still reported.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:ClipperLib::ClipperBase::CreateOutRec\n"
           "leak:ClipperLib::Clipper::AddJoin\n"
           "leak:ClipperLib::Clipper::AddOutPt\n"
           "leak:ClipperLib::Clipper::BuildIntersectList\n"
           "leak:ClipperLib::DupOutPt\n";
}
