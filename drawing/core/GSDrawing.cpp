// The drawing interface: its own state, the default bodies of its virtual operations and the
// public forms that convert their arguments.

#include "drawing/core/GSDrawing.h"

#include "colour/icc/GSICCProfile.h"
#include "foundation/thread/GSGenericThreadActionObject.h"
#include "foundation/thread/GSThreadSupport.h"
#include "geometry/points/GSRectHelpers.h"
#include "picture/core/PIC.h"

#include <algorithm>
#include <atomic>
#include <cmath>

namespace {

// Holds the state shared by drawing back ends and the behaviour they inherit. Public calls convert
// their arguments, for instance integer rectangles to float ones, and pass them to the virtual
// Do... operations. Many default setters store nothing and their getters answer a neutral value,
// so a back end that supports such a setting has to override both. Colour transforms are accepted
// only while colour management is on, a check made in the public calls and not in
// DoSetColorTransform. A pass starts with DoBegin, which resets the switches, and finishes with
// EndDrawing, which may delete the object.
const GSTransformHandle& EmptyTransform()
{
    static const GSTransformHandle empty;
    return empty;
}

} // namespace

GSDrawing::~GSDrawing() = default;

// ==== default bodies =================================================================================

void GSDrawing::DoSetPixelFactor(float factor)
{
    m_pixelFactor = factor;
}

// Resets these switches for each pass, so changes made to them before DoBegin are lost. The flags
// word is not touched.
GSStatus GSDrawing::DoBegin()
{
    m_colorManagement = 1;
    m_hairlineOutline = 1;
    m_drawMode = 1;
    m_interpolationMode = -1;
    return 0;
}

// The transforms last for one pass and must be installed again for the next. The pool is only
// forgotten, not deleted.
void GSDrawing::DoEnd()
{
    m_transforms.Reset();
    m_threadPool = nullptr;
}

void GSDrawing::DoSetChangeTracking(bool) {}
void GSDrawing::DoMarkChanged(const GSIntRect&) {}
void GSDrawing::DoSetInverseDeviceMatrix(const GSDrawingMatrix&) {}

namespace {

// Returns the pointer it was given, so a null argument comes back as null with nothing written.
GSDrawingMatrix* IdentityOut(GSDrawingMatrix* matrix)
{
    if (matrix)
        *matrix = GSDrawingMatrix();
    return matrix;
}

} // namespace

GSDrawingMatrix* GSDrawing::DoGetDeviceMatrix(GSDrawingMatrix* matrix, GSIntRect* bounds)
{
    if (bounds)
        *bounds = {};
    return IdentityOut(matrix);
}

GSDrawingMatrix* GSDrawing::DoGetInverseDeviceMatrix(GSDrawingMatrix* matrix)
{
    return IdentityOut(matrix);
}

void GSDrawing::DoSetViewMatrix(const GSDrawingMatrix&) {}

const GSDrawingMatrix& GSDrawing::DoGetViewMatrix()
{
    return GSDrawingMatrix::Identity();
}

void GSDrawing::DoSetPageMatrix(const GSDrawingMatrix&) {}

GSDrawingMatrix* GSDrawing::DoGetPageMatrix(GSDrawingMatrix* matrix)
{
    return IdentityOut(matrix);
}

void GSDrawing::DoSetLayerMatrix(const GSDrawingMatrix&) {}

GSDrawingMatrix* GSDrawing::DoGetLayerMatrix(GSDrawingMatrix* matrix)
{
    return IdentityOut(matrix);
}

// Mode 1 is RGB in the numbering that the colour transforms use; either pointer may be null.
void GSDrawing::DoGetColorMode(std::int32_t* mode, std::int16_t* flag)
{
    if (mode)
        *mode = 1;
    if (flag)
        *flag = 0;
}

float GSDrawing::DoGetScale()
{
    return 1.0f;
}

void GSDrawing::DoSetColorConversionKind(std::int32_t) {}

std::int32_t GSDrawing::DoGetColorConversionKind()
{
    return 0;
}

// Stores without looking at m_colorManagement; SetColorTransform and CopyColorTransforms make that
// check before they call.
void GSDrawing::DoSetColorTransform(std::int32_t mode, const GSTransformHandle& transform)
{
    m_transforms.SetForType(mode, transform);
}

void GSDrawing::DoSetDitherOrigin(GSTPoint<std::int32_t> origin)
{
    m_ditherOrigin = origin;
}

const std::uint16_t* GSDrawing::DoGetDitherMatrix()
{
    return nullptr;
}

void GSDrawing::DoSetFillReferenceMode(std::int32_t) {}
void GSDrawing::DoSetFillReferenceRect(const GSFloatRect&) {}
// Writes to neither pointer, so callers have to initialise both variables before asking.
void GSDrawing::DoGetFillReference(std::int16_t*, GSFloatRect*) {}

// Without a device matrix of its own the base has only the user matrix to report. AppendRectPath
// takes its scale from here, so a back end with further matrices should override this.
const GSDrawingMatrix& GSDrawing::DoGetTotalMatrix()
{
    return DoGetMatrix();
}

void GSDrawing::DoSetColorAlphaCreator(GSColorAlphaCreatorInterface*) {}

GSColorAlphaCreatorInterface* GSDrawing::DoGetColorAlphaCreator()
{
    return nullptr;
}

void GSDrawing::DoSetChannelMask(std::uint32_t) {}

std::uint32_t GSDrawing::DoGetChannelMask()
{
    return 0;
}

void GSDrawing::DoSetFillOverprint(std::int16_t) {}

std::int16_t GSDrawing::DoGetFillOverprint()
{
    return 0;
}

void GSDrawing::DoSetLineOverprint(std::int16_t) {}

std::int16_t GSDrawing::DoGetLineOverprint()
{
    return 0;
}

void GSDrawing::DoSetSeparationPlate(std::int16_t, const GSString&) {}

// The name is left as the caller passed it; only the result 0 tells that there is no plate.
std::int16_t GSDrawing::DoGetSeparationPlate(GSString*)
{
    return 0;
}

void GSDrawing::DoGetCollectedColors(GSDynaArray<GSColor>&) {}
void GSDrawing::DoSetPerspectiveMapping(std::int16_t) {}

// Answers 1 whatever was set, since the default setter ignores its argument.
std::int16_t GSDrawing::DoGetPerspectiveMapping()
{
    return 1;
}

void GSDrawing::DoDrawMeshGradient(const GSBezierMeshGradient*, const GSFloatRect&) {}

void GSDrawing::DoDrawPictureAsInk(const PIC&, const PIC*, const GSCurve*, const GSIntRect&,
                                   const GSFloatRect&, const GSColor&, std::int32_t)
{
}

void GSDrawing::DoSetDrawMode(std::int32_t mode)
{
    m_drawMode = mode;
}

// One default style shared by all drawings that do not override this. It does not follow
// DoSetLineStyle, and FrameRect chooses its branch by the width found here.
const GSLineStyle& GSDrawing::DoGetLineStyle()
{
    static const GSLineStyle style;
    return style;
}

void GSDrawing::DoSetFlatness(float) {}

float GSDrawing::DoGetFlatness()
{
    return 0.5f;
}

void* GSDrawing::DoGetOSContext()
{
    return nullptr;
}

// ==== public forms ==================================================================================

void GSDrawing::MarkChanged(const GSFloatRect& rect)
{
    // Rounds outwards so that partly covered pixels count: x = 1.2 with width 2.5 becomes 1 to 4.
    DoMarkChanged(EnclosingIntRect(rect));
}

void GSDrawing::ConcatMatrix(const GSDrawingMatrix& matrix)
{
    // The product is a complete temporary before DoSetMatrix runs, so it does not matter that
    // DoGetMatrix returns a reference to the matrix being replaced.
    DoSetMatrix(matrix * DoGetMatrix());
}

void GSDrawing::SetColorTransform(std::int32_t mode, const GSTransformHandle& transform)
{
    if (m_colorManagement)
        DoSetColorTransform(mode, transform);
}

void GSDrawing::CopyColorTransforms(const GSColorTransformSet& table)
{
    if (!m_colorManagement)
        return;
    // Grey, RGB, CMYK and Lab. The switch was tested once above, so the virtual form is called
    // directly.
    for (std::int32_t mode : {0, 1, 2, 12})
        DoSetColorTransform(mode, table.ForType(mode));
}

void GSDrawing::SetOutputTransform(const GSTransformHandle& transform)
{
    for (std::int32_t mode : {0, 1, 2, 12}) {
        GSICCProfile* standard = nullptr;
        GSICCProfile::GetStandardProfile(mode, standard, -1);
        GSTransformHandle handle;
        handle.SetProfiles(standard, transform.GetDestinationProfile(), transform.GetProofProfile(), 2);
        SetColorTransform(mode, handle);
        // Drops this function's reference to the standard profile in every round, before the next
        // one is fetched.
        ReleaseObjectField(standard);
    }
    // Has to follow the loop, which would otherwise overwrite this entry with the one built from
    // the standard profile. Without a source profile the four standard entries stay as they are.
    if (GSICCProfile* source = transform.GetSourceProfile())
        SetColorTransform(ColorModeFromICCColorSpace(source->GetColorSpace()), transform);
}

void GSDrawing::SetColorProfile(GSICCProfile* profile, bool keepProof)
{
    if (!profile)
        return;
    std::int32_t mode = ColorModeFromICCColorSpace(profile->GetColorSpace());
    // Works on a copy, so the changed entry reaches the back end through SetColorTransform and is
    // dropped while colour management is off.
    GSTransformHandle copy = m_transforms.ForType(mode);
    copy.SetProfiles(profile, copy.GetDestinationProfile(), keepProof ? copy.GetProofProfile() : nullptr, 2);
    SetColorTransform(mode, copy);
}

const GSTransformHandle& GSDrawing::GetColorTransform(std::int32_t mode) const
{
    if (!m_colorManagement)
        return EmptyTransform();
    return m_transforms.ForType(mode);
}

// Two records change together: m_colorManagement decides whether transforms are accepted, the flag
// bit is what IsColorManaged reports. SetColorManagementMark alone changes only the second.
void GSDrawing::SetColorManagement(bool on)
{
    m_colorManagement = on ? 1 : 0;
    SetColorManagementMark(on);
}

// The bit means "off", so a flags word of 0 counts as colour managed.
void GSDrawing::SetColorManagementMark(bool on)
{
    if (on)
        ClearFlags(kDrawingColorManagementOff);
    else
        SetFlags(kDrawingColorManagementOff);
}

bool GSDrawing::HasAntialiasQuality()
{
    std::int32_t quality = DoGetQuality();
    return quality == 1 || quality == -1;
}

float GSDrawing::ExchangeOpacity(float opacity)
{
    float previous = DoGetOpacity();
    DoSetOpacity(opacity);
    return previous;
}

void GSDrawing::MoveToPixel(GSTPoint<std::int32_t> point)
{
    DoMoveTo(PixelCentre(point));
}

GSStatus GSDrawing::LineToPixel(GSTPoint<std::int32_t> point)
{
    return DoLineTo(PixelCentre(point));
}

void GSDrawing::AppendRectPath(const GSFloatRect& rect, bool inset)
{
    GSFloatRect r = rect;
    if (inset) {
        double scaleX = 1.0, scaleY = 1.0;
        DoGetTotalMatrix().Decompose(&scaleX, &scaleY, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
        // Below a scale of 1 the amount grows so that it still comes to 1e-4 after scaling: at
        // 0.25 it is 4e-4. From 1 upwards it is a plain 1e-4, and a scale of 0 takes that value
        // too, which avoids a division by zero.
        auto shrink = [](double scale) {
            double magnitude = std::fabs(scale);
            return magnitude > 0.0 && magnitude < 1.0 ? 1e-4 / magnitude : 1e-4;
        };
        r.width = static_cast<float>(r.width - shrink(scaleX));
        r.height = static_cast<float>(r.height - shrink(scaleY));
    }
    GSDrawingPath<float> path;
    // If building the rectangle fails, the current path stays unchanged.
    if (path.AppendRect(r) == 0)
        DoAppendPathData(path);
}

void GSDrawing::FillEllipse(GSFloatPoint centre, float rx, float ry)
{
    // A flat ellipse therefore cannot be asked for: ry = 0 gives a circle, also through
    // FillIntEllipse.
    DoFillEllipse(centre, {rx, ry == 0.0f ? rx : ry});
}

void GSDrawing::StrokeEllipse(GSFloatPoint centre, float rx, float ry)
{
    DoStrokeEllipse(centre, {rx, ry == 0.0f ? rx : ry});
}

void GSDrawing::FillIntEllipse(GSTPoint<std::int32_t> centre, std::int32_t rx, std::int32_t ry)
{
    FillEllipse(PixelCentre(centre), static_cast<float>(rx), static_cast<float>(ry));
}

void GSDrawing::StrokeIntEllipse(GSTPoint<std::int32_t> centre, std::int32_t rx, std::int32_t ry)
{
    StrokeEllipse(PixelCentre(centre), static_cast<float>(rx), static_cast<float>(ry));
}

void GSDrawing::FillIntRect(const GSIntRect& rect)
{
    DoFillRect(ToFloatRect(rect));
}

void GSDrawing::FrameRect(const GSFloatRect& rect)
{
    // This branch goes through the current path, so a path the caller was building is lost and
    // none is left afterwards.
    if (DoGetLineStyle().width == 0.0f) {
        DoClearPath();
        AppendRectPath(rect, true);
        DoStrokePath(1);
    } else {
        DoFrameRect(rect);
    }
}

void GSDrawing::FramePixelRect(const GSIntRect& rect)
{
    // Puts a one-pixel line on pixel centres, inside the rectangle. From (10, 20, 5, 4) comes
    // (10.5, 20.5, 4, 3), whose vertical lines cover pixel columns 10 and 14.
    DoFrameRect({static_cast<float>(rect.x) + 0.5f, static_cast<float>(rect.y) + 0.5f,
                 static_cast<float>(rect.width) - 1.0f, static_cast<float>(rect.height) - 1.0f});
}

void GSDrawing::DrawPictureIntRect(const PIC& picture, const GSIntRect* source, const GSIntRect& destination,
                                   const PIC* mask, float opacity)
{
    DoDrawPicture(picture, source, ToFloatRect(destination), mask, opacity);
}

void GSDrawing::DrawMaskIntRect(const PIC* mask, const GSIntRect* source, const GSIntRect& destination,
                                const GSColor& color, std::int32_t flags)
{
    DoDrawMask(mask, source, ToFloatRect(destination), color, flags);
}

GSIntRect* GSDrawing::SetClipIntRect(GSIntRect* previous, const GSIntRect* rect)
{
    // Null is handed on as null rather than converted, so the back end can tell it from an empty
    // rectangle.
    if (!rect)
        return DoSetClipRect(previous, nullptr);
    // The converted rectangle lives only until this function returns, so DoSetClipRect must not
    // keep its address.
    GSFloatRect r = ToFloatRect(*rect);
    return DoSetClipRect(previous, &r);
}

void GSDrawing::SetSolidLineWidth(float width)
{
    // Starts from a new style, so dashes and other attributes of the previous one do not carry
    // over. A width of 2 at an interface scale of 1.5 becomes 3.
    GSLineStyle style;
    style.dashMask = GSLineStyle::kSolidMask;
    (void)style.SetWidth(width * GetUIScaleFactor());
    DoSetLineStyle(style);
}

void GSDrawing::SetFontSize(float size)
{
    // Replaces the whole font, not just its size; zero and negative sizes become 0.0001.
    DoSetFont(GSDrawingFont::DefaultFont().WithSizeAndScale(std::max(size, 0.0001f), 1.0f));
}

void GSDrawing::DrawTextAtPixel(GSTPoint<std::int32_t> point, const GSString& text, std::int32_t options)
{
    // Unlike MoveToPixel this adds no half pixel: the point is used as it is.
    DoDrawText({static_cast<float>(point.x), static_cast<float>(point.y)}, text, -1, options);
}

void GSDrawing::DoDrawGlyph(GSFloatPoint point, const GSString& text, std::int32_t, std::int32_t options)
{
    DoDrawText(point, text, -1, options);
}

std::int32_t GSDrawing::ExchangeInterpolationMode(std::int32_t mode)
{
    std::int32_t previous = m_interpolationMode;
    m_interpolationMode = mode;
    return previous;
}

std::int16_t GSDrawing::ExchangeOSTextOutput(std::int16_t value)
{
    std::int16_t previous = m_osTextOutput;
    if (value != 2)
        m_osTextOutput = value;
    return previous;
}

void GSDrawing::SetThreadPool(GSGenericThreadActionObject* pool)
{
    // The old pool goes first, so a null or busy argument leaves the drawing without one. The
    // drawing never owns the pool.
    m_threadPool = nullptr;
    if (pool && !pool->IsBusy())
        m_threadPool = pool;
}

void GSDrawing::UseThreadPool(bool on)
{
    GSGenericThreadActionObject* pool = nullptr;
    // The thread is tested first, so a worker thread does not even ask for the pool. With on
    // false, or no usable pool, the null passed below removes the current one.
    if (on && IsOutsideWorkerThread()) {
        pool = GetStartedThreadPool();
        if (pool && pool->IsBusy())
            pool = nullptr;
    }
    SetThreadPool(pool);
}

void GSDrawing::SetDisplayDrawing(bool on)
{
    if (on)
        SetFlags(kDrawingDisplay);
    else
        ClearFlags(kDrawingDisplay);
}

std::uint32_t GSDrawing::AllocateFlagBit()
{
    static std::atomic<std::uint32_t> next{kDrawingFirstDynamicFlag};
    // Relaxed order is enough, since only the bit itself passes between threads. A failed exchange
    // reloads bit, so the loop tests the new value for 0 again. From 0x40 there are 26 bits to
    // hand out, and none is ever returned.
    std::uint32_t bit = next.load(std::memory_order_relaxed);
    // Each caller takes the current bit and leaves the next one (0 after bit 31) for the others.
    while (bit != 0 && !next.compare_exchange_weak(bit, bit << 1, std::memory_order_relaxed))
        ;
    return bit;
}

void GSDrawing::EndDrawing()
{
    DoSetDeviceClipRect({0, 0, 0, 0});
    DoEnd();
    // Must stay last, as no member may be used after it. Set kDrawingOwned only on drawings made
    // with new, and do not touch such a drawing after this call.
    if (TestFlags(kDrawingOwned))
        delete this;
}

// ==== helpers =======================================================================================

void ForEachRectPartOutside(const GSIntRect& a, const GSIntRect& b, GSRectPartCallback callback, void* user)
{
    // An empty a has no parts, so the callback is not called at all.
    if (a.width == 0 || a.height == 0)
        return;
    GSFloatRect r = ToFloatRect(a);
    GSFloatRect other = ToFloatRect(b);
    float ix0 = std::max(r.x, other.x);
    float iy0 = std::max(r.y, other.y);
    float ix1 = std::min(r.x + r.width, other.x + other.width);
    float iy1 = std::min(r.y + r.height, other.y + other.height);
    // Rectangles that merely touch, or an empty b, count as not overlapping.
    if (!(ix1 - ix0 > 0.0f) || !(iy1 - iy0 > 0.0f)) {
        callback(r, user);
        return;
    }
    float x0 = r.x, y0 = r.y, x1 = r.x + r.width, y1 = r.y + r.height;
    // Each strip is cut off what remains, so the parts never overlap. For a = (0, 0, 10, 10) and b
    // = (3, 2, 4, 5) they are (0, 0, 3, 10), (3, 0, 7, 2), (7, 2, 3, 8) and (3, 7, 4, 3): 80
    // units, which is 100 less the 20 shared. If b covers a, there are no calls.
    if (ix0 > x0) {
        callback({x0, y0, ix0 - x0, y1 - y0}, user);
        x0 = ix0;
    }
    if (iy0 > y0) {
        callback({x0, y0, x1 - x0, iy0 - y0}, user);
        y0 = iy0;
    }
    if (ix1 < x1) {
        callback({ix1, y0, x1 - ix1, y1 - y0}, user);
        x1 = ix1;
    }
    if (iy1 < y1)
        callback({x0, iy1, x1 - x0, y1 - iy1}, user);
}
