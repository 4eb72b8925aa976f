// Image works applied by the picture drawing through a test work: row by row over rectangles and
// masks, over whole areas drawn back, over quadrilaterals in bands; the pictures a work reads; what
// the work is told while it runs and what it gets back afterwards.

#include "drawing/core/ImageWorkInterface.h"
#include "drawing/picture/GSPictureDrawing.h"
#include "drawing/tests/PictureDrawingSetup.h"
#include "picture/core/GSPicture.h"
#include "picture/core/PIC.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

namespace {

using drawing_test::BandTestPool;
using drawing_test::FilledPicture;
using drawing_test::MakePictureDrawing;

PIC Noise(std::int32_t width, std::int32_t height, std::uint32_t seed)
{
    PIC picture = FilledPicture(kPicTypeRGB, width, height, 0);
    std::mt19937 random(seed);
    for (std::int32_t y = 0; y < height; ++y) {
        std::uint8_t* row = picture.GetWritableRow(y);
        for (std::int64_t i = 0; i < picture.GetPackedRowBytes(); ++i)
            row[i] = static_cast<std::uint8_t>(random());
    }
    return picture;
}

std::vector<std::uint8_t> PixelAt(const PIC& picture, std::int32_t x, std::int32_t y)
{
    const std::uint8_t* p = picture.GetRow(y) + static_cast<std::size_t>(x) * 3;
    return {p[0], p[1], p[2]};
}

std::vector<std::uint8_t> Inverted(std::vector<std::uint8_t> pixel)
{
    for (std::uint8_t& v : pixel)
        v = static_cast<std::uint8_t>(255 - v);
    return pixel;
}

// A work that inverts the pixels (or, shifting, shows each pixel the one above it in the picture it
// reads), with the answers a test sets and a record of what it was told.
class TestWork : public ImageWorkInterface
{
public:
    enum class Kind {
        Invert,
        ShiftDown,
    };
    struct Settings
    {
        Kind kind = Kind::Invert;
        bool colourPass = true;
        bool reads = true;
        double radius = 0.0;
        bool wantsPicture = false;
        bool wantsCopy = false;
        bool noEffect = false;
        bool refuses = false;
        bool cloneable = false;
        // ProcessArea gives no result.
        bool fails = false;
        std::int32_t flags = 7;
        // ProcessArea gives an alpha of this level (0: none).
        std::int32_t areaAlpha = 0;
    };
    // What every clone adds to.
    struct Seen
    {
        std::atomic<std::int32_t> rows{0};
        std::atomic<std::int32_t> clones{0};
        std::atomic<std::int32_t> areas{0};
        // While working.
        float intensity = -1.0f;
        float opacity = -1.0f;
        double scale = 0.0;
        std::int32_t quality = -99;
        std::int32_t model = -99;
        GSDrawingMatrix matrix;
        GSTPoint<std::int32_t> offset{};
        GSTRect<std::int32_t> area{};
        GSPixelPoint sourceSize{};
    };

    explicit TestWork(const Settings& settings, std::shared_ptr<Seen> seen = std::make_shared<Seen>())
        : settings(settings), seen(std::move(seen))
    {
    }

    bool HasNoEffect(const PIC*) const override { return settings.noEffect; }
    bool NeedsColorPass() const override { return settings.colourPass; }
    ImageWorkInterface* CloneForTarget(const GSPicture&) override
    {
        if (!settings.cloneable)
            return nullptr;
        ++seen->clones;
        auto* clone = new TestWork(settings, seen);
        clone->intensity = intensity;
        clone->drawing = drawing;
        return clone;
    }
    std::int32_t GetWorkFlags() const override { return settings.flags; }
    void SetWorkDrawing(GSDrawing* d) override { drawing = d; }
    void SetWorkScale(double s) override { scale = s; }
    void SetWorkQuality(std::int32_t q) override { quality = q; }
    void PrepareForColorModel(std::int32_t m) override { model = m; }
    void SetWorkMatrix(const GSDrawingMatrix& m) override { matrix = m; }
    GSDrawingMatrix GetWorkMatrix() const override { return matrix; }
    float GetIntensity() const override { return intensity; }
    void SetIntensity(float i) override { intensity = i; }
    bool GetClipRect(GSTRect<float>* rect, bool* userSpace) const override
    {
        if (!hasClip)
            return false;
        *rect = clip;
        *userSpace = false;
        return true;
    }
    void ClearClipRect() override { hasClip = false; }
    bool ReadsTarget(std::int32_t, const GSTRect<std::int32_t>&) override { return settings.reads; }
    double GetRadius() const override { return settings.radius; }
    bool WantsTargetPicture() const override { return settings.wantsPicture; }
    bool WantsTargetCopy() const override { return settings.wantsCopy; }
    bool RefusesArea(const GSTRect<float>&) override { return settings.refuses; }

    std::int32_t BeginRowProcessing(const GSPicture& source, GSPicture& row) override
    {
        m_source = &source;
        m_row = &row;
        return 0;
    }
    std::int32_t ProcessRow(const void*, GSTPoint<std::int32_t> at, const GSTRect<std::int32_t>&,
                            std::int32_t count) override
    {
        if (++seen->rows == 1)
            Record();
        std::uint8_t* p = m_row->GetColor()->GetWritableRow(0);
        if (settings.kind == Kind::Invert) {
            for (std::int32_t i = 0; i < count * 3; ++i)
                p[i] = static_cast<std::uint8_t>(255 - p[i]);
        } else if (at.y > 0) {
            const PIC& source = *m_source->GetColor();
            std::memcpy(p, source.GetRow(at.y - 1) + static_cast<std::size_t>(at.x) * 3,
                        static_cast<std::size_t>(count) * 3);
        }
        return 0;
    }

    std::int32_t ProcessArea(const GSPicture& source, GSTPoint<std::int32_t> offset,
                             const GSTRect<std::int32_t>& area, PIC& colour, PIC& alpha,
                             GSGenericThreadActionObject*) override
    {
        ++seen->areas;
        Record();
        seen->offset = offset;
        seen->area = area;
        seen->sourceSize = source.GetColor()->GetSize();
        if (settings.fails || colour.Create(kPicTypeRGB, {area.width, area.height}, 0, 0) != 0)
            return 1;
        for (std::int32_t y = 0; y < area.height; ++y) {
            const std::uint8_t* from = source.GetColor()->GetRow(area.y - offset.y + y) +
                                       static_cast<std::size_t>(area.x - offset.x) * 3;
            std::uint8_t* to = colour.GetWritableRow(y);
            for (std::int32_t i = 0; i < area.width * 3; ++i)
                to[i] = static_cast<std::uint8_t>(255 - from[i]);
        }
        if (settings.areaAlpha != 0 && (alpha.Create(kPicTypeGrey, {area.width, area.height}, 0, 0) != 0 ||
                                        alpha.FillWithLevel(settings.areaAlpha) != 0))
            return 1;
        return 0;
    }

    Settings settings;
    std::shared_ptr<Seen> seen;
    GSDrawing* drawing = nullptr;
    double scale = 1.0;
    std::int32_t quality = -99;
    std::int32_t model = -99;
    GSDrawingMatrix matrix;
    float intensity = 1.0f;
    bool hasClip = false;
    GSTRect<float> clip{};

private:
    void Record()
    {
        seen->intensity = intensity;
        seen->opacity = drawing ? drawing->DoGetOpacity() : -1.0f;
        seen->scale = scale;
        seen->quality = quality;
        seen->model = model;
        seen->matrix = matrix;
    }

    const GSPicture* m_source = nullptr;
    GSPicture* m_row = nullptr;
};

// Holds a work for the length of a test.
struct HeldWork
{
    explicit HeldWork(const TestWork::Settings& settings) : work(new TestWork(settings)) { work->Retain(); }
    ~HeldWork() { work->Release(); }
    TestWork* operator->() const { return work; }
    TestWork* work;
};

} // namespace

// A work of the colour pass changes the pixels inside the rectangle, or where the mask stretched
// onto it is set (flags bit 0: where it is clear), and nothing else.
TEST(ImageWorks, ColourPassRowsInsideTheRectangleOrTheMask)
{
    PIC quarters = FilledPicture(kPicTypeGrey, 2, 2, 0);
    quarters.GetWritableRow(0)[0] = 255;
    quarters.GetWritableRow(1)[1] = 255;
    struct Case
    {
        const char* name;
        bool masked;
        std::int32_t flags;
    };
    const Case cases[] = {{"rectangle", false, 0}, {"mask", true, 0}, {"inverted mask", true, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PIC target = Noise(40, 40, 5);
        const PIC before = Noise(40, 40, 5);
        auto drawing = MakePictureDrawing(&target, nullptr);
        drawing->DoSetQuality(0);
        HeldWork work({});
        drawing->DoApplyImageWorkRect(nullptr, c.masked ? &quarters : nullptr, {0, 0, 2, 2}, {10, 10, 20, 20},
                                      work.work, 1.0f, c.flags);
        EXPECT_GT(work->seen->rows.load(), 0);
        for (std::int32_t y : {5, 12, 25, 35})
            for (std::int32_t x : {5, 12, 25, 35}) {
                const bool inside = x >= 10 && x < 30 && y >= 10 && y < 30;
                const bool set = (x < 20) == (y < 20);
                const bool changed = inside && (!c.masked || set != (c.flags == 1));
                EXPECT_EQ(PixelAt(target, x, y),
                          changed ? Inverted(PixelAt(before, x, y)) : PixelAt(before, x, y))
                    << x << "," << y;
            }
    }
}

// A work over a whole area is handed the picture it reads (a view of the area within the clip, its
// origin as the offset) and its result is drawn back over the area, the result's alpha going into
// the target's mask; a work that refuses the area or gives no result leaves the target alone.
TEST(ImageWorks, AreaWorksDrawTheirResultBack)
{
    struct Case
    {
        const char* name;
        std::int32_t alpha;
        bool refuses;
        bool reads;
        bool fails;
    };
    const Case cases[] = {
        {"opaque", 0, false, true, false},
        {"with alpha", 128, false, true, false},
        {"reading no picture: the target itself", 0, false, false, false},
        {"refused", 0, true, true, false},
        {"no result", 0, false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PIC target = Noise(40, 40, 9);
        const PIC before = Noise(40, 40, 9);
        PIC targetMask = FilledPicture(kPicTypeGrey, 40, 40, 255);
        auto drawing = MakePictureDrawing(&target, &targetMask);
        drawing->DoSetQuality(0);
        const GSFloatRect clip{0.0f, 0.0f, 24.0f, 40.0f};
        (void)drawing->DoSetClipRect(nullptr, &clip);
        TestWork::Settings settings;
        settings.colourPass = false;
        settings.radius = 2.0;
        settings.areaAlpha = c.alpha;
        settings.refuses = c.refuses;
        settings.reads = c.reads;
        settings.fails = c.fails;
        HeldWork work(settings);
        drawing->DoApplyImageWorkRect(nullptr, nullptr, {0, 0, 1, 1}, {10, 10, 20, 20}, work.work, 1.0f, 0);
        EXPECT_EQ(work->seen->areas.load(), c.refuses ? 0 : 1);
        if (!c.refuses) {
            EXPECT_EQ(work->seen->area, (GSIntRect{10, 10, 14, 20}));
            EXPECT_EQ(work->seen->offset,
                      (c.reads ? GSTPoint<std::int32_t>{10, 10} : GSTPoint<std::int32_t>{0, 0}));
            EXPECT_EQ(work->seen->sourceSize, (c.reads ? GSPixelPoint{14, 20} : GSPixelPoint{40, 40}));
        }
        const bool drawn = !c.refuses && !c.fails;
        for (std::int32_t y : {5, 12, 25, 35})
            for (std::int32_t x : {5, 12, 22, 26, 35}) {
                const std::vector<std::uint8_t> was = PixelAt(before, x, y), now = PixelAt(target, x, y);
                const bool inside = x >= 10 && x < 24 && y >= 10 && y < 30 && drawn;
                EXPECT_EQ(now, inside ? Inverted(was) : was) << x << "," << y;
                EXPECT_EQ(targetMask.GetRow(y)[x], inside && c.alpha != 0 ? c.alpha : 255) << x << "," << y;
            }
    }
}

// What the work reads: nothing (0) when it does not read the target or reads no neighbourhood and
// wants no picture (the neighbourhood is its radius at the device scale, rounded as floor(v +
// 0.49)); else (1) a picture of the area within the clip and the target, a copy with more than one
// band or when the work asks for one, a view of the target's pixels otherwise; nothing can be done
// (2) outside the target.
TEST(ImageWorks, PreparedWorkPictures)
{
    struct Case
    {
        const char* name;
        bool reads;
        double radius;
        bool wantsPicture;
        bool wantsCopy;
        std::int32_t bands;
        double deviceScale;
        GSIntRect area;
        std::int16_t answer;
        bool copy;
    };
    const Case cases[] = {
        {"reads nothing", false, 3.0, true, false, 1, 1.0, {10, 10, 20, 20}, 0, false},
        {"no neighbourhood", true, 0.0, false, false, 1, 1.0, {10, 10, 20, 20}, 0, false},
        {"radius rounded away", true, 0.5, false, false, 1, 1.0, {10, 10, 20, 20}, 0, false},
        {"radius at twice the scale", true, 0.26, false, false, 1, 2.0, {10, 10, 20, 20}, 1, false},
        {"radius", true, 0.6, false, false, 1, 1.0, {10, 10, 20, 20}, 1, false},
        {"picture asked for", true, 0.0, true, false, 1, 1.0, {10, 10, 20, 20}, 1, false},
        {"copy asked for", true, 1.0, false, true, 1, 1.0, {10, 10, 20, 20}, 1, true},
        {"two bands", true, 1.0, false, false, 2, 1.0, {10, 10, 20, 20}, 1, true},
        {"cut to the target", true, 1.0, false, false, 1, 1.0, {30, -5, 20, 20}, 1, false},
        {"outside the target", true, 1.0, false, false, 1, 1.0, {50, 10, 20, 20}, 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PIC target = Noise(40, 40, 13);
        auto drawing = MakePictureDrawing(&target, nullptr);
        drawing->DoSetDeviceMatrix(GSDrawingMatrix::MakeUniformScale(c.deviceScale), {0, 0, 40, 40});
        TestWork::Settings settings;
        settings.reads = c.reads;
        settings.radius = c.radius;
        settings.wantsPicture = c.wantsPicture;
        settings.wantsCopy = c.wantsCopy;
        HeldWork work(settings);
        PIC colour, mask;
        GSPicture picture;
        GSTPoint<std::int32_t> offset{-1, -1};
        ASSERT_EQ(drawing->PrepareWorkPicture(c.bands, work.work, c.area, colour, mask, picture, offset),
                  c.answer);
        if (c.answer != 1)
            continue;
        GSIntRect expected = c.area;
        ASSERT_NE(IntersectIntRect(expected, {0, 0, 40, 40}), 0);
        EXPECT_EQ(offset, (GSTPoint<std::int32_t>{expected.x, expected.y}));
        ASSERT_EQ(picture.GetColor(), &colour);
        EXPECT_EQ(colour.GetSize(), (GSPixelPoint{expected.width, expected.height}));
        EXPECT_EQ(PixelAt(colour, 0, 0), PixelAt(target, expected.x, expected.y));
        // Writing the target shows through a view, not in a copy.
        const std::vector<std::uint8_t> was = PixelAt(target, expected.x, expected.y);
        std::memset(target.GetWritableRow(expected.y) + static_cast<std::size_t>(expected.x) * 3,
                    255 - was[0], 3);
        EXPECT_EQ(PixelAt(colour, 0, 0), c.copy ? was : PixelAt(target, expected.x, expected.y));
    }
}

// While the work runs it knows the drawing, the smaller device scale, the quality, the target's
// colour model and the matrix; a work that applies the opacity itself (flag 0x800) runs at its
// intensity times the opacity, the drawing at opacity 1. Afterwards the work has forgotten the
// drawing, its scale is 1, its matrix the identity and its intensity its own again; the drawing's
// opacity is back.
TEST(ImageWorks, TheWorkKnowsTheDrawingWhileItRuns)
{
    for (std::int32_t flags : {7, 7 | 0x800}) {
        SCOPED_TRACE(flags);
        PIC target = Noise(40, 40, 17);
        const PIC before = Noise(40, 40, 17);
        auto drawing = MakePictureDrawing(&target, nullptr);
        drawing->DoSetDeviceMatrix(GSDrawingMatrix::MakeScale(3.0, 2.0), {0, 0, 40, 40});
        (void)drawing->DoSetClipRect(nullptr, nullptr);
        drawing->DoSetQuality(1);
        drawing->DoSetOpacity(0.5f);
        TestWork::Settings settings;
        settings.flags = flags;
        HeldWork work(settings);
        drawing->DoApplyImageWork(nullptr, nullptr, {2.0f, 5.0f, 6.0f, 10.0f}, work.work);
        const TestWork::Seen& seen = *work->seen;
        ASSERT_GT(seen.rows.load(), 0);
        EXPECT_EQ(seen.scale, 2.0);
        EXPECT_EQ(seen.quality, 1);
        EXPECT_EQ(seen.model, kPicTypeRGB);
        EXPECT_TRUE(seen.matrix.IsEqual(GSDrawingMatrix::MakeScale(3.0, 2.0)));
        const bool itself = (flags & 0x800) != 0;
        EXPECT_FLOAT_EQ(seen.intensity, itself ? 0.5f : 1.0f);
        EXPECT_FLOAT_EQ(seen.opacity, itself ? 1.0f : 0.5f);
        EXPECT_EQ(work->drawing, nullptr);
        EXPECT_EQ(work->scale, 1.0);
        EXPECT_TRUE(work->matrix.IsEqual(GSDrawingMatrix()));
        EXPECT_FLOAT_EQ(work->intensity, 1.0f);
        EXPECT_FLOAT_EQ(drawing->DoGetOpacity(), 0.5f);
        // The inverted pixels at the opacity the drawing painted with.
        const std::vector<std::uint8_t> was = PixelAt(before, 12, 15), now = PixelAt(target, 12, 15);
        for (std::size_t k = 0; k < 3; ++k)
            EXPECT_NEAR(now[k], itself ? 255 - was[k] : 127.5, 1.5);
    }
}

// A clip rectangle set in the work limits the work (grown by half a pixel and enclosed) and is
// cleared in the work; the drawing's clip is as before afterwards. A work without effect does
// nothing.
TEST(ImageWorks, TheWorksClipRectangleAndWorksWithoutEffect)
{
    PIC target = Noise(40, 40, 21);
    const PIC before = Noise(40, 40, 21);
    auto drawing = MakePictureDrawing(&target, nullptr);
    drawing->DoSetQuality(0);
    const GSIntRect clipBefore = drawing->GetDeviceClipRect();
    {
        HeldWork work({});
        work->hasClip = true;
        work->clip = {0.0f, 0.0f, 15.0f, 40.0f};
        drawing->DoApplyImageWorkRect(nullptr, nullptr, {0, 0, 1, 1}, {10, 10, 20, 20}, work.work, 1.0f, 0);
        EXPECT_FALSE(work->hasClip);
    }
    EXPECT_EQ(drawing->GetDeviceClipRect(), clipBefore);
    for (std::int32_t x : {12, 15, 16, 20})
        EXPECT_EQ(PixelAt(target, x, 12), x <= 15 ? Inverted(PixelAt(before, x, 12)) : PixelAt(before, x, 12))
            << x;
    TestWork::Settings none;
    none.noEffect = true;
    HeldWork idle(none);
    drawing->DoApplyImageWorkRect(nullptr, nullptr, {0, 0, 1, 1}, {0, 0, 40, 40}, idle.work, 1.0f, 0);
    EXPECT_EQ(idle->seen->rows.load(), 0);
}

// A quadrilateral work drawn in bands reads a copy of the target taken before any band wrote: a work
// that shows each pixel the one above it moves the picture down by one row, in every band, as
// drawn in one band by a work that asks for a copy.
TEST(ImageWorks, BandedQuadrilateralWorksReadACopyOfTheTarget)
{
    const GSFloatPoint corners[4] = {{0.0f, 0.0f}, {200.0f, 0.0f}, {200.0f, 200.0f}, {0.0f, 200.0f}};
    for (bool banded : {false, true}) {
        SCOPED_TRACE(banded ? "bands" : "one band, copy asked for");
        PIC target = Noise(200, 200, 25);
        const PIC before = Noise(200, 200, 25);
        auto drawing = MakePictureDrawing(&target, nullptr);
        drawing->DoSetQuality(0);
        if (banded)
            drawing->SetThreadPool(&BandTestPool());
        TestWork::Settings settings;
        settings.kind = TestWork::Kind::ShiftDown;
        settings.radius = 1.0;
        settings.cloneable = true;
        settings.wantsCopy = !banded;
        HeldWork work(settings);
        drawing->DoApplyImageWorkQuad(nullptr, nullptr, {0, 0, 200, 200}, {0, 0, 200, 200}, corners,
                                      work.work, 1.0f, 0);
        drawing->SetThreadPool(nullptr);
        if (banded) {
            EXPECT_GT(work->seen->clones.load(), 0);
        }
        std::int32_t wrong = 0;
        for (std::int32_t y = 1; y < 199; ++y)
            for (std::int32_t x = 1; x < 199; x += 7)
                wrong += PixelAt(target, x, y) != PixelAt(before, x, y - 1);
        EXPECT_EQ(wrong, 0);
    }
}
