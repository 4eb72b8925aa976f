// Control frames drawn in the program's own light and dark look.

#include "ui/frame/GSControlFrames.h"

#include "colour/theme/GSUITheme.h"
#include "drawing/screen/GSScreenDrawing.h"
#include "drawing/style/GSLineStyle.h"
#include "fonts/system/GSScreenMetrics.h"
#include "ui/frame/GSRoundedPaths.h"
#include "ui/window/GSBaseWindow.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>

namespace {

// System colour indices of the light interface.
enum : std::int32_t {
    kColor3DFace = 15,
    kColor3DShadow = 16,
    kColor3DHighlight = 20,
    kColor3DDarkShadow = 21,
    kColor3DLight = 22,
};

// Both sides must be 0; a rectangle with width 0 and height 5 does not count as empty here.
bool IsEmptyRect(const GSIntRect& r)
{
    return r.width == 0 && r.height == 0;
}

GSIntRect Inset(const GSIntRect& r, std::int32_t n)
{
    return InsetIntRectBy(r, n);
}

void Hairline(GSDrawing& drawing)
{
    drawing.SetLineStyle(GSLineStyle::HairlineStyle());
}

// The left and top edges from the bottom-left corner up and across, and the right and bottom
// edges from the top-right corner down and back, at pixel centres. Without `paint` only the
// colours are set (the pixels come from a record).
void StrokeBevel(GSDrawing& drawing, const GSIntRect& r, const GSColor& topLeft, const GSColor& bottomRight,
                 bool paint = true)
{
    // The last pixel inside the rectangle, not the one after it: x 10 with width 5 gives right 14.
    const std::int32_t right = r.x + r.width - 1, bottom = r.y + r.height - 1;
    drawing.SetLineColor(topLeft);
    if (paint) {
        drawing.MoveToPixel({r.x, bottom});
        (void)drawing.LineToPixel({r.x, r.y}); // a path that cannot grow is stroked as far as it got
        (void)drawing.LineToPixel({right, r.y});
        drawing.StrokePath(1);
    }
    // Stroked second, so this colour wins at the top-right and bottom-left corners, which both
    // strokes touch. It is also the line colour the drawing is left with, with or without paint.
    drawing.SetLineColor(bottomRight);
    if (paint) {
        drawing.MoveToPixel({right, r.y});
        (void)drawing.LineToPixel({right, bottom});
        (void)drawing.LineToPixel({r.x, bottom});
        drawing.StrokePath(1);
    }
}

// Copies the bits instead of converting, so any change of the value changes the key, even one that
// rounding would hide.
std::uint64_t FloatBits(float value)
{
    std::uint32_t bits = 0;
    static_assert(sizeof(bits) == sizeof(value));
    std::memcpy(&bits, &value, sizeof(value));
    return bits;
}

// A colour as one word of a key: its mode, components and extended data mixed.
std::uint64_t ColourWord(const GSColor& colour)
{
    // The mixing depends on order, so two colours with the same components in different places
    // give different words.
    std::uint64_t h = 0x9E3779B97F4A7C15ull ^ std::uint64_t(std::uint32_t(colour.GetMode()));
    const auto mix = [&h](std::uint64_t v) {
        h ^= v + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
        h *= 0xBF58476D1CE4E5B9ull;
    };
    for (int i = 0; i < 5; ++i)
        mix(FloatBits(colour.GetComponent(i)));
    // The extended data enters by its address and not by its content.
    mix(reinterpret_cast<std::uintptr_t>(colour.GetExtendedData()));
    return h ^ (h >> 29);
}

} // namespace

namespace {

// Declared ahead because the template below needs it, while its definition stands further down
// with the colour cache.
std::uint64_t ThemeStamp();

// Paints a frame piece that repeats across a window (one kind, size and state) through its
// paths once, and from then on from the screen drawing's record of it, wherever it stands.
// draw() paints the piece (false when it could not draw it whole); setState() leaves the drawing
// in the state draw() leaves it in, for when the piece came from its record. The key holds the
// piece's own words and what the drawing's state adds to its pixels (the theme's colours and
// scale, the opacity, the quality, the modes, the flatness, the OS painting switch that decides
// how hairlines are antialiased); `bounds` holds every pixel of the piece. Other drawings
// (pictures, printing), matrices other than whole-pixel moves and a path left open by the caller
// draw the piece each time.
template <class Draw, class SetState>
void PaintRepeatedPiece(GSDrawing* drawing, std::uint64_t word0, std::uint64_t word1, const GSIntRect& bounds,
                        Draw&& draw, SetState&& setState)
{
    // Gives null for other kinds of drawing and for a null pointer alike. In the null case draw()
    // would still run, so callers must check the drawing before they come here.
    auto* screen = dynamic_cast<GSScreenDrawing*>(drawing);
    GSTPoint<std::int32_t> offset;
    if (!screen || !screen->GetWholePixelOffset(offset) || !screen->GetCurrentPath().IsEmpty()) {
        (void)draw(); // without a record there is nothing to keep or drop
        return;
    }
    GSScreenPaintKey key;
    // The shift binds tighter than the xor, so the switch lands in bit 63. Callers must leave that
    // bit free in word0; those in this file use bits up to 41. The third word holds only the size,
    // because a record can be played at another position.
    key.words = {word0 ^ std::uint64_t(screen->GetOSPaintingAllowed() != 0 ? 1 : 0) << 63,
                 word1,
                 std::uint64_t(std::uint32_t(bounds.width)) << 32 | std::uint32_t(bounds.height),
                 ThemeStamp(),
                 FloatBits(drawing->GetOpacity()) << 32 | FloatBits(drawing->GetFlatness()),
                 std::uint64_t(std::uint32_t(drawing->GetQuality())) << 32 |
                     std::uint64_t(std::uint16_t(drawing->GetROPMode())) << 16 |
                     std::uint16_t(drawing->GetDrawMode())};
    // Bounds of {10, 10, 20, 8} with an offset of {100, 50} give {110, 60, 20, 8}.
    const GSIntRect device{bounds.x + offset.x, bounds.y + offset.y, bounds.width, bounds.height};
    if (screen->PlayPaintRecord(key, {device.x, device.y})) {
        // Replaying brings the pixels only. The colours and modes are set here and the path is
        // emptied, so code after the piece cannot tell which way it was painted.
        setState();
        drawing->ClearPath();
        return;
    }
    // The recording may be refused; the piece is then simply drawn. When it is accepted, the
    // result of draw() goes to EndPaintRecord, which has to know that a piece is incomplete.
    const bool recording = screen->BeginPaintRecord(key, device);
    const bool drawn = draw();
    if (recording)
        screen->EndPaintRecord(drawn);
}

} // namespace

// ---- kinds and insets ----------------------------------------------------------------------------------

GSIntRect InsetIntRectBy(const GSIntRect& r, std::int32_t n)
{
    // An empty rectangle stays as it is instead of getting a negative size. Others are not
    // clamped: {5, 5, 20, 10} by 2 gives {7, 7, 16, 6}, but a width of 1 inset by 1 becomes -1.
    if (IsEmptyRect(r))
        return r;
    return GSIntRect{r.x + n, r.y + n, r.width - 2 * n, r.height - 2 * n};
}

// Bit 0x10 marks the kinds whose low four bits are a side mask. Kind 0x35 splits into part 0x30
// and mask 5, while kind 5 has no such bit and comes back whole with mask 0. The mask pointer may
// be null.
std::int32_t SplitFrameKind(std::int32_t kind, std::int32_t* sideMask)
{
    if (kind & 0x10) {
        if (sideMask)
            *sideMask = kind & 0xF;
        return kind & ~0xF;
    }
    if (sideMask)
        *sideMask = 0;
    return kind;
}

// A set bit means the side is left out: 1 left, 2 right, 4 top, 8 bottom. The insets are in the
// order left, top, right, bottom, so mask 5 gives {0, 0, 1, 1}. DrawFrameSides uses the same bits
// and the two must stay in step.
GSFrameInsets GetSideMaskInsets(const GSIntRect& rect, std::int32_t mask)
{
    if (mask == 0)
        return IsEmptyRect(rect) ? GSFrameInsets{} : GSFrameInsets{1, 1, 1, 1};
    return GSFrameInsets{(mask & 1) ? 0 : 1, (mask & 4) ? 0 : 1, (mask & 2) ? 0 : 1, (mask & 8) ? 0 : 1};
}

GSFrameInsets GetFrameInsets(std::int32_t kind, const GSIntRect& rect)
{
    std::int32_t mask = 0;
    const std::int32_t part = SplitFrameKind(kind, &mask);
    switch (part) {
    case 1:
    case 4:
    case 33:
    case 36:
    case 65:
    case 68:
    case 129:
    case 132:
        return {1, 1, 1, 1};
    case 2:
    case 5:
    case 9:
    case 10:
    case 37:
    case 41:
    case 69:
    case 133:
    case 137:
        return {2, 2, 2, 2};
    case 3:
        return {3, 3, 3, 3};
    case 6:
    case 38:
    case 70:
    case 134:
        // One pixel more at the right and bottom, as DrawRaisedFrame leaves with an inner shadow:
        // {0, 0, 20, 10} becomes {1, 1, 17, 7}.
        return {1, 1, 2, 2};
    case 7:
    case 39:
    case 71:
    case 135:
        return {1, 1, 1, 1};
    case 16:
    case 48:
    case 80:
    case 144:
        return GetSideMaskInsets(rect, mask);
    default:
        // A kind not listed has no frame, so its content is the full rectangle.
        return {};
    }
}

GSIntRect InsetRectByFrame(const GSIntRect& rect, std::int32_t kind, bool outward)
{
    const GSFrameInsets in = GetFrameInsets(kind, rect);
    // The sign turns the same formula round. For kind 3, {10, 10, 20, 20} becomes {13, 13, 14, 14}
    // inward and {7, 7, 26, 26} outward.
    const std::int32_t s = outward ? -1 : 1;
    return GSIntRect{rect.x + s * in.left, rect.y + s * in.top, rect.width - s * (in.left + in.right),
                     rect.height - s * (in.top + in.bottom)};
}

// ---- colours -----------------------------------------------------------------------------------------

bool DarkInterfaceAppliesTo(GSBaseWindow* window)
{
    if (!IsDarkInterface())
        return false;
    // Without a window the interface setting alone decides. With one, only the answer 1 counts as
    // following it.
    return !window || window->FollowsDarkInterface() == 1;
}

GSColor GetSystemFrameColor(std::int32_t index)
{
    GSColor color(GSColor::kSystemColor, std::uint8_t(index), 255, 0, 0, 0);
    color.ResolveSystemColor();
    color.SetAlpha(1.0f); // resolving keeps the channels only
    return color;
}

namespace {

// The frame colours are asked for many times per paint; each is computed once per state of the
// interface theme (its change count, the dark switch and the interface scale).
enum ColourSlot : std::int32_t {
    kSlotMix05,
    kSlotMix18,
    kSlotMix20,
    kSlotMix27,
    kSlotMix47,
    kSlotMix67,
    kSlotMixScaledShadow,
    kSlotSystem15,
    kSlotSystem16,
    kSlotSystem20,
    kSlotSystem21,
    kSlotSystem22,
    kSlotBackground,
    kSlotWindowBackground,
    kSlotField,
    kSlotEditField,
    kSlotFrameKinds, // 256 slots of GetUIFrameColor by kind & 0xFF
    kSlotCount = kSlotFrameKinds + 256,
};

// The valid flags start out false, so the first request computes its colour whatever the initial
// stamp is.
struct ColourCache
{
    std::uint64_t stamp = ~0ull;
    GSColor colours[kSlotCount];
    bool valid[kSlotCount] = {};
};

// Packs the three things the colours depend on: the change count in the upper half, the scale's
// bits moved up by one, and the dark switch in bit 0. The move frees bit 0, and a positive scale
// has a zero sign bit, so it does not reach the count. The stamp is also part of the paint key, so
// old records stop matching when the theme changes.
std::uint64_t ThemeStamp()
{
    const float scale = GetUIScaleFactor();
    std::uint32_t scaleBits = 0;
    static_assert(sizeof(scaleBits) == sizeof(scale));
    std::memcpy(&scaleBits, &scale, sizeof(scale));
    return (std::uint64_t(std::uint32_t(GetUIColorChangeCount())) << 32) ^ (std::uint64_t(scaleBits) << 1) ^
           (IsDarkInterface() ? 1u : 0u);
}

// The static belongs to the template instance, so each lambda type has its own cache: the Mix
// calls share one, the System calls another. The reference points into that cache and its colour
// may be replaced after a theme change, so use it at once and copy it to keep it.
template <class Compute> const GSColor& Cached(std::int32_t slot, Compute&& compute)
{
    static ColourCache cache;
    const std::uint64_t stamp = ThemeStamp();
    if (stamp != cache.stamp) {
        cache.stamp = stamp;
        // A new stamp only clears the flags; the colours are computed again one by one when they
        // are next asked for.
        std::fill(std::begin(cache.valid), std::end(cache.valid), false);
    }
    if (!cache.valid[slot]) {
        cache.colours[slot] = compute();
        cache.valid[slot] = true;
    }
    return cache.colours[slot];
}

// The slot must belong to one level. The colour is computed only when the slot is not valid, so a
// second level sent to the same slot would get the first level's colour.
const GSColor& Mix(std::int32_t slot, float level)
{
    return Cached(slot, [level] {
        return GSColor(GetUIBackgroundColor(nullptr)).MixedCopy(GSColor(GetUITextColor(nullptr)), level);
    });
}

const GSColor& System(std::int32_t index)
{
    // Any index other than the first four lands in the last slot, so a new system colour needs a
    // slot and a branch of its own.
    const std::int32_t slot = index == 15   ? kSlotSystem15
                              : index == 16 ? kSlotSystem16
                              : index == 20 ? kSlotSystem20
                              : index == 21 ? kSlotSystem21
                                            : kSlotSystem22;
    return Cached(slot, [index] { return GetSystemFrameColor(index); });
}

const GSColor& WindowBackground()
{
    return Cached(kSlotWindowBackground, [] { return GSColor(GetUIWindowBackgroundColor(nullptr)); });
}

const GSColor& Face()
{
    return System(kColor3DFace);
}

} // namespace

// Not cached, because the level is free and has no slot; it therefore returns a copy and not a
// reference.
GSColor GetUIMixColor(float level)
{
    return GSColor(GetUIBackgroundColor(nullptr)).MixedCopy(GSColor(GetUITextColor(nullptr)), level);
}

const GSColor& GetUIFrameColor(std::int32_t kind)
{
    // The slot takes the low eight bits of the kind, while the colour is computed from the full
    // value, so callers should tell kinds apart within those eight bits.
    return Cached(kSlotFrameKinds + (kind & 0xFF),
                  [kind] { return GSColor(GetUIFaintTextColor(kind, nullptr)); });
}

const GSColor& GetUIFrameColorDefault()
{
    return GetUIFrameColor(16);
}

const GSColor& GetFrameFaceColor()
{
    return IsDarkInterface() ? Mix(kSlotMix20, 0.2f) : System(kColor3DFace);
}

// In the light interface the normal, pressed and hot faces are one system colour, so the state has
// to show in the frame's edges; only the dark interface varies the face.
const GSColor& GetFramePressedFaceColor()
{
    return IsDarkInterface() ? Mix(kSlotMix47, 0.47f) : System(kColor3DFace);
}

const GSColor& GetFrameHotFaceColor()
{
    return IsDarkInterface() ? Mix(kSlotMix27, 0.27f) : System(kColor3DFace);
}

const GSColor& GetFrameDarkShadowColor()
{
    return IsDarkInterface() ? Mix(kSlotMix67, 0.67f) : System(kColor3DDarkShadow);
}

const GSColor& GetFrameShadowColor(bool scaled)
{
    if (!IsDarkInterface())
        return System(kColor3DShadow);
    if (!scaled)
        return Mix(kSlotMix47, 0.47f);
    // The level grows with the interface scale up to a full mix: 0.47 at scale 1, 0.94 at scale 2,
    // and 1.41 at scale 3 is cut to 1.0. One slot is enough, because the scale is part of the
    // stamp.
    return Mix(kSlotMixScaledShadow, std::min(0.47f * GetUIScaleFactor(), 1.0f));
}

const GSColor& GetFrameHighlightColor()
{
    if (!IsDarkInterface())
        return System(kColor3DHighlight);
    return Cached(kSlotBackground, [] { return GSColor(GetUIBackgroundColor(nullptr)); });
}

const GSColor& GetFrameFieldColor()
{
    if (IsDarkInterface())
        return Mix(kSlotMix18, 0.18f);
    return Cached(kSlotField, [] { return GSColor(GSColor::kRGB, 212, 208, 200, 255, 0); });
}

const GSColor& GetFrameLightColor()
{
    return IsDarkInterface() ? Mix(kSlotMix20, 0.2f) : System(kColor3DLight);
}

// The order of the tests sets the priority: a button that is not enabled gets the plain fill even
// while pressed, and pressed wins over hover. Hover needs both the active and the slider-hover
// bit.
const GSColor& GetButtonFillColor(std::int32_t state)
{
    if (!(state & kFrameStateEnabled))
        return Mix(kSlotMix05, 0.05f);
    if (state & (kFrameStatePressed | kFrameStateMouseDown))
        return Mix(kSlotMix18, 0.18f);
    if ((state & kFrameStateActive) && (state & kFrameStateSliderHover))
        return Mix(kSlotMix27, 0.27f);
    return Mix(kSlotMix05, 0.05f);
}

const GSColor& GetButtonLineColor(std::int32_t state)
{
    // The state bits are used directly as the colour kind, so they also choose the cache slot.
    return GetUIFrameColor(state);
}

void SetInterfaceTextLine(GSDrawing* drawing)
{
    if (!drawing)
        return;
    drawing->SetDrawMode(1);
    drawing->SetOpacity(1.0f);
    Hairline(*drawing);
    drawing->SetLineColor(GSColor(GetUITextColor(nullptr)));
}

// ---- backgrounds --------------------------------------------------------------------------------------

void FillParentBackground(GSDrawing* drawing, GSBaseWindow* window, const GSIntRect& rect)
{
    if (!drawing)
        return;
    // Without the platform's themes the parent's background is the interface window background.
    (void)window;
    // The fill colour stays set after the call. The replay branches of the frames below set this
    // same colour, so a change here has to be made there as well.
    drawing->SetFillColor(WindowBackground());
    drawing->FillIntRect(rect);
}

void FillEditBackground(GSDrawing* drawing, GSBaseWindow* window, const GSIntRect& rect)
{
    (void)window;
    if (!drawing)
        return;
    drawing->SetFillColor(Cached(kSlotEditField, [] { return GSColor(GetUIColor(0, nullptr)); }));
    drawing->FillIntRect(rect);
}

namespace {

// Up to four strips of rect outside hole (left, top, right, bottom), or the whole rect when the
// two do not overlap.
template <class F> void ForEachStripOutside(const GSIntRect& rect, const GSIntRect& hole, F&& f)
{
    // Clips the hole to the rectangle first, so a hole that sticks out on one side just produces
    // no strip there. The side strips cover only the hole's rows and the top and bottom strips the
    // full width, so no pixel is filled twice. For {0, 0, 10, 10} and hole {2, 3, 4, 4} they are
    // {0, 3, 2, 4}, {0, 0, 10, 3}, {6, 3, 4, 4} and {0, 7, 10, 3}.
    const std::int32_t l = std::max(rect.x, hole.x), t = std::max(rect.y, hole.y);
    const std::int32_t r = std::min(rect.x + rect.width, hole.x + hole.width);
    const std::int32_t b = std::min(rect.y + rect.height, hole.y + hole.height);
    // Touching edges count as no overlap. A hole that covers the whole rectangle passes this test
    // and then yields no strip at all.
    if (l >= r || t >= b) {
        f(rect);
        return;
    }
    if (l > rect.x)
        f(GSIntRect{rect.x, t, l - rect.x, b - t});
    if (t > rect.y)
        f(GSIntRect{rect.x, rect.y, rect.width, t - rect.y});
    if (r < rect.x + rect.width)
        f(GSIntRect{r, t, rect.x + rect.width - r, b - t});
    if (b < rect.y + rect.height)
        f(GSIntRect{rect.x, b, rect.width, rect.y + rect.height - b});
}

} // namespace

// Fills with whatever fill colour the drawing has, so the caller must set it first.
void FillRectOutside(GSDrawing* drawing, const GSIntRect& rect, const GSIntRect& hole)
{
    if (!drawing)
        return;
    ForEachStripOutside(rect, hole, [&](const GSIntRect& strip) { drawing->FillIntRect(strip); });
}

void FillParentBackgroundOutside(GSDrawing* drawing, GSBaseWindow* window, const GSIntRect& rect,
                                 const GSIntRect& hole)
{
    ForEachStripOutside(rect, hole,
                        [&](const GSIntRect& strip) { FillParentBackground(drawing, window, strip); });
}

// ---- sub-frames -------------------------------------------------------------------------------------------

GSIntRect DrawLineFrame(GSDrawing* drawing, GSBaseWindow* window, const GSIntRect& rect, std::int32_t n,
                        bool fill, std::int32_t state, bool enabled)
{
    // A frame that is not enabled loses one outer ring, and a non-zero state adds scaled inner
    // rings. With n 2, enabled, a state and ScaleForUI(2) giving 2, four rings turn {0, 0, 40, 20}
    // into {4, 4, 32, 12}.
    const std::int32_t outer = enabled ? n : n - 1;
    const std::int32_t inner = state != 0 ? ScaleForUI(2) : 0;
    GSIntRect content = rect;
    // Steps by one pixel, just as the painting loop does, so the content returned and the
    // rectangle filled there are the same.
    for (std::int32_t i = 0; i < outer + inner; ++i)
        content = Inset(content, 1);
    if (!drawing)
        return content;
    // Without `paint` the same colours are set and nothing is drawn.
    const auto frame = [&](bool paint) {
        drawing->SetDrawMode(1);
        Hairline(*drawing);
        drawing->SetLineColor(GetUIFrameColorDefault());
        GSIntRect r = rect;
        for (std::int32_t i = 0; i < outer + inner; ++i) {
            // The colour changes once, at the first state ring. Without an outer ring (n 1 and not
            // enabled) the state rings keep the default frame colour.
            if (i == outer && outer > 0) {
                // The innermost rings show the state; the window's active frame is taken as active.
                const int kind = 1 | (enabled ? 0x18 : 0) | 4;
                (void)window;
                drawing->SetLineColor(GSColor(GetUIColor(kind, nullptr)));
            }
            if (paint)
                drawing->FramePixelRect(r);
            r = Inset(r, 1);
        }
        if (fill && paint)
            FillParentBackground(drawing, window, r);
        else if (fill)
            drawing->SetFillColor(WindowBackground());
    };
    // The key lists what changes the pixels: ring count, fill, enabled and state, with a tag in
    // the low byte that keeps the kinds of pieces apart. The window is left out because the
    // painting does not depend on it. A new parameter that affects the look must be added here, or
    // a wrong record would be played.
    PaintRepeatedPiece(
        drawing,
        0x4C /* line frame */ | std::uint64_t(std::uint32_t(n)) << 8 | std::uint64_t(fill ? 1 : 0) << 40 |
            std::uint64_t(enabled ? 1 : 0) << 41,
        std::uint64_t(std::uint32_t(state)), rect,
        [&] {
            frame(true);
            return true;
        },
        [&] { frame(false); });
    return content;
}

GSIntRect DrawRaisedFrame(GSDrawing* drawing, const GSIntRect& rect, bool fill, bool innerShadow, bool threeD)
{
    // The flat frame stands in for the raised one, and the wish for an inner shadow is dropped
    // with it.
    if (!threeD)
        return DrawFlatFrame(drawing, rect, fill, false);
    GSIntRect r = Inset(rect, 1);
    if (drawing) {
        // Without `paint` the same colours are set and nothing is drawn.
        const auto frame = [&](bool paint) {
            drawing->SetDrawMode(1);
            if (fill) {
                drawing->SetFillColor(GetFrameFaceColor());
                if (paint)
                    drawing->FillIntRect(rect);
            }
            Hairline(*drawing);
            StrokeBevel(*drawing, rect, GetFrameHighlightColor(), GetFrameDarkShadowColor(), paint);
            if (innerShadow) {
                // The shadow runs along the last column and row of r, directly inside the dark
                // edge of the bevel.
                const std::int32_t right = r.x + r.width - 1, bottom = r.y + r.height - 1;
                drawing->SetLineColor(GetFrameShadowColor(false));
                if (paint) {
                    drawing->MoveToPixel({right, r.y});
                    (void)drawing->LineToPixel({right, bottom});
                    (void)drawing->LineToPixel({r.x, bottom});
                    drawing->StrokePath(1);
                }
            }
        };
        PaintRepeatedPiece(
            drawing,
            0x52 /* raised frame */ | std::uint64_t(fill ? 1 : 0) << 40 |
                std::uint64_t(innerShadow ? 1 : 0) << 41,
            0, rect,
            [&] {
                frame(true);
                return true;
            },
            [&] { frame(false); });
    }
    // Must follow the painting: frame refers to r itself and needs its full size to place the
    // shadow. Only then does the content give up the shadow's column and row.
    if (innerShadow) {
        r.width -= 1;
        r.height -= 1;
    }
    return r;
}

GSIntRect DrawSunkenFrame(GSDrawing* drawing, const GSIntRect& rect, bool fill, bool innerRing,
                          const GSColor& fillColor)
{
    const GSIntRect r = Inset(rect, 1);
    if (drawing) {
        // Without `paint` the same colours are set and nothing is drawn.
        const auto frame = [&](bool paint) {
            drawing->SetDrawMode(1);
            if (fill) {
                drawing->SetFillColor(fillColor);
                if (paint)
                    drawing->FillIntRect(rect);
            }
            Hairline(*drawing);
            // The colours are in the opposite order to the raised frame, shadow at the top left
            // and highlight at the bottom right, which makes the surface look pressed in.
            StrokeBevel(*drawing, rect, GetFrameShadowColor(false), GetFrameHighlightColor(), paint);
            if (innerRing)
                StrokeBevel(*drawing, r, GetFrameDarkShadowColor(), GetFrameLightColor(), paint);
        };
        // The fill colour comes from the caller, so it has to be in the key. Without a fill the
        // word is 0, so unfilled frames share a record whatever colour was passed.
        PaintRepeatedPiece(
            drawing,
            0x53 /* sunken frame */ | std::uint64_t(fill ? 1 : 0) << 40 |
                std::uint64_t(innerRing ? 1 : 0) << 41,
            fill ? ColourWord(fillColor) : 0, rect,
            [&] {
                frame(true);
                return true;
            },
            [&] { frame(false); });
    }
    return innerRing ? Inset(r, 1) : r;
}

GSIntRect DrawFlatFrame(GSDrawing* drawing, const GSIntRect& rect, bool fill, bool alternative)
{
    GSIntRect content = Inset(rect, 1);
    if (!drawing)
        return content;
    // Without `paint` the same colours are set and nothing is drawn.
    const auto frame = [&](bool paint) {
        drawing->SetDrawMode(1);
        Hairline(*drawing);
        drawing->SetLineColor(GetFrameShadowColor(false));
        if (paint)
            drawing->FramePixelRect(rect);
        if (fill) {
            // The fill covers only the content, so the line drawn before it stays visible.
            drawing->SetFillColor(alternative ? GetFrameHotFaceColor() : WindowBackground());
            if (paint)
                drawing->FillIntRect(content);
        }
    };
    PaintRepeatedPiece(
        drawing,
        0x46 /* flat frame */ | std::uint64_t(fill ? 1 : 0) << 40 | std::uint64_t(alternative ? 1 : 0) << 41,
        0, rect,
        [&] {
            frame(true);
            return true;
        },
        [&] { frame(false); });
    return content;
}

// Strokes with the line colour and style the drawing already has. With a null drawing it only
// works out the content, which is how DrawEditFrame uses it first. A side left out takes no room:
// mask 1 turns {0, 0, 20, 10} into {0, 1, 19, 8}.
GSIntRect DrawFrameSides(GSDrawing* drawing, const GSIntRect& rect, std::int32_t mask)
{
    if (mask == 0) {
        if (drawing)
            drawing->FramePixelRect(rect);
        return Inset(rect, 1);
    }
    GSIntRect content = rect;
    if (!(mask & 1)) {
        content.x += 1;
        content.width -= 1;
    }
    if (!(mask & 2))
        content.width -= 1;
    if (!(mask & 4)) {
        content.y += 1;
        content.height -= 1;
    }
    if (!(mask & 8))
        content.height -= 1;
    if (!drawing)
        return content;
    // Corners at pixel centres: top-left, top-right, bottom-right, bottom-left; the sides run
    // top, right, bottom, left, and an omitted side starts a new subpath.
    const float x = float(rect.x) + 0.5f, y = float(rect.y) + 0.5f;
    // The distance between the centres of the first and last pixel: x 10 with width 5 runs from
    // 10.5 to 14.5. An empty rectangle gets 0 instead of -1.
    const float w = IsEmptyRect(rect) ? 0.0f : float(rect.width) - 1.0f;
    const float h = IsEmptyRect(rect) ? 0.0f : float(rect.height) - 1.0f;
    const GSFloatPoint corners[4] = {{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}};
    // The mask bit of each side in drawing order: top, right, bottom, left. It must match the
    // corner order above.
    const std::int32_t omitted[4] = {4, 2, 8, 1};
    drawing->ClearPath();
    bool open = false;
    // With mask 2 the top is drawn from corner 0 to 1, the right side is skipped, and the bottom
    // starts anew at corner 2 and continues into the left side: two subpaths in one stroke.
    for (int side = 0; side < 4; ++side) {
        if (mask & omitted[side]) {
            open = false;
            continue;
        }
        if (!open)
            drawing->MoveTo(corners[side]);
        (void)drawing->LineTo(corners[(side + 1) % 4]); // a path that cannot grow is stroked as far as it got
        open = true;
    }
    drawing->StrokePath(1);
    return content;
}

GSIntRect DrawEditFrame(GSDrawing* drawing, GSBaseWindow* window, const GSIntRect& rect, bool fill,
                        std::int32_t state, bool enabled, std::int32_t sideMask)
{
    const GSIntRect content = DrawFrameSides(nullptr, rect, sideMask);
    if (!drawing)
        return content;
    // These settings are made before the piece is painted or replayed, so setState has only the
    // fill colour left to restore. The mode and opacity also go into the key and must be set by
    // then.
    drawing->SetDrawMode(1);
    drawing->SetROPMode(1);
    drawing->SetOpacity(1.0f);
    Hairline(*drawing);
    // State 0 keeps kind 0 even when enabled. Otherwise bit 1 is added, and 0x10 when enabled:
    // state 4 gives 0x15. The key holds this kind and not the state, because the state affects the
    // pixels only through it.
    const std::int32_t kind = state == 0 ? 0 : ((state | 1) | (enabled ? 0x10 : 0));
    drawing->SetLineColor(GetUIFrameColor(kind));
    PaintRepeatedPiece(
        drawing,
        0x45 /* edit frame */ | std::uint64_t(std::uint32_t(sideMask)) << 8 |
            std::uint64_t(fill ? 1 : 0) << 40,
        std::uint64_t(std::uint32_t(kind)), rect,
        [&] {
            (void)DrawFrameSides(drawing, rect, sideMask);
            if (fill)
                FillParentBackground(drawing, window, content);
            return true;
        },
        [&] {
            if (fill)
                drawing->SetFillColor(WindowBackground());
        });
    return content;
}

namespace {

GSIntRect DrawRulerFieldFlat(GSDrawing* drawing, const GSIntRect& rect, std::int32_t state)
{
    GSIntRect content = Inset(rect, 2);
    if (!drawing)
        return content;
    const float saved = drawing->GetOpacity();
    drawing->SetFillReferenceRect(
        GSFloatRect{float(rect.x), float(rect.y), float(rect.width), float(rect.height)});
    // Dims only the background fill. The line further down is drawn at half opacity in either
    // case.
    if (!(state & kFrameStateNotDimmed))
        drawing->SetOpacity(0.5f);
    drawing->SetFillColor(WindowBackground());
    drawing->FillIntRect(rect);
    drawing->SetOpacity(0.5f);
    Hairline(*drawing);
    drawing->SetLineColor(GSColor(GetUITextColor(nullptr)));
    // The line stops a sixth of the height short of each end: for y 0 and height 24 it runs from 4
    // to 19.
    drawing->MoveToPixel({rect.x, rect.y + rect.height / 6});
    (void)drawing->LineToPixel({rect.x, rect.y + rect.height - 1 - rect.height / 6});
    drawing->StrokePath(1);
    // Only the opacity is put back; the fill colour, line style and line colour stay changed for
    // the caller.
    drawing->SetOpacity(saved);
    return content;
}

} // namespace

GSIntRect DrawRulerFieldFrame(GSDrawing* drawing, GSBaseWindow* window, const GSIntRect& rect,
                              std::int32_t state, bool enabled)
{
    // The two looks leave different room: the flat one insets the content by 2, the framed one
    // below by 1. Callers must use the returned rectangle and not assume a border.
    if (!window || DarkInterfaceAppliesTo(window))
        return DrawRulerFieldFlat(drawing, rect, enabled ? state | 0x18 : state);
    if (drawing) {
        drawing->SetDrawMode(1);
        Hairline(*drawing);
        drawing->SetLineColor(GetUIFrameColorDefault());
        drawing->FramePixelRect(rect);
    }
    GSIntRect content = Inset(rect, 1);
    FillParentBackground(drawing, window, content);
    return content;
}

void DrawRoundedButtonFrame(GSDrawing* drawing, const GSIntRect& rect, std::int32_t shape, std::int32_t state)
{
    if (!drawing || IsEmptyRect(rect))
        return;
    // The quality is part of the paint key and of how the curves come out, so it is set before the
    // piece and put back at the end.
    const std::int32_t quality = drawing->GetQuality();
    drawing->SetQuality(1);
    // Half a pixel in on each side puts the one-pixel line on pixel centres: x 10 and width 20
    // become 10.5 and 19.
    GSFloatRect r{float(rect.x) + 0.5f, float(rect.y) + 0.5f, float(rect.width) - 1.0f,
                  float(rect.height) - 1.0f};
    // Without shape bit 2 the left edge moves back to the rectangle's own edge while the right one
    // stays: 10.5 and 19 become 10 and 19.5, both ending at 29.5.
    if (!(shape & 2)) {
        r.x -= 0.5f;
        r.width += 0.5f;
    }
    drawing->SetFillReferenceRect(r);
    drawing->SetSolidLineWidth(1.0f);
    drawing->SetLineColor(GetButtonLineColor(state));
    drawing->SetFillColor(GetButtonFillColor(state));
    // The fill and the stroke stay within the rectangle; the bounds leave a pixel more all round.
    const GSIntRect bounds{rect.x - 1, rect.y - 1, rect.width + 2, rect.height + 2};
    // Colours, line width and reference rectangle are already set, and draw() puts back the
    // opacity it changes, so there is nothing for setState to do after a replay.
    PaintRepeatedPiece(
        drawing, 0x42 /* rounded button */ | std::uint64_t(std::uint32_t(shape)) << 8,
        std::uint64_t(std::uint32_t(state)), bounds,
        [&] {
            GSDrawingPath<float> path;
            GSStatus status;
            // Shape bit 4 chooses square corners and bit 2 a closed outline; with bit 4 alone the
            // rectangle is left open. The callers in this file pass 6 or 2.
            if (!(shape & 4))
                status = AppendRoundedRect(path, r, 2.5f, 2.5f, (shape & 2) ? 15 : 14);
            else if (shape & 2)
                status = AppendRoundedRect(path, r, 0.0f, 0.0f, 0);
            else
                status = AppendOpenRect(path, 0, r);
            // A path that could not be built draws nothing, and false tells the recorder that the
            // piece is not whole.
            if (status != 0)
                return false;
            const float opacity = drawing->GetOpacity();
            // Only the fill is dimmed, and relative to the caller's opacity: at 0.8 the fill uses
            // 0.4 and the outline 0.8 again.
            if (!(state & (kFrameStateEnabled | kFrameStateNotDimmed)))
                drawing->SetOpacity(opacity * 0.5f);
            drawing->SetPath(path);
            drawing->FillPath(0);
            drawing->SetOpacity(opacity);
            drawing->StrokePath(1);
            return true;
        },
        [] {});
    // Needed after a direct draw too: PaintRepeatedPiece keeps no record while the drawing has a
    // path, so leftovers would cost the next piece its record.
    drawing->ClearPath();
    drawing->SetQuality(quality);
}

GSIntRect DrawThemedPushButton(GSDrawing* drawing, GSBaseWindow* window, const GSIntRect& rect,
                               std::int32_t state)
{
    // The platform's button theme is not available: the program's own rounded button.
    return DrawControlFrame(drawing, window, 38, rect, 1, state, (state & kFrameStateActive) ? 1 : 0);
}

// ---- the dispatch
// -------------------------------------------------------------------------------------------

GSIntRect DrawControlFrame(GSDrawing* drawing, GSBaseWindow* window, std::int32_t kind, const GSIntRect& rect,
                           std::int16_t fill, std::int32_t state, std::int16_t enabled)
{
    std::int32_t sideMask = 0;
    const std::int32_t o = SplitFrameKind(kind, &sideMask);
    // Bit 0x40 marks the edit-background variants, which are drawn like the kind without it: 65
    // becomes 1 and 80 becomes 16. The bit stays in o for the background test.
    const std::int32_t t = o & ~0x40;
    const bool isEnabled = enabled != 0;
    // Kinds 33, 48, 129 and 144 carry bit 0x20 or 0x80 and are filled even when the caller asks
    // for no fill. The edit background goes in before the frame, so that the frame is painted over
    // it.
    if ((t == 1 || t == 16 || t == 33 || t == 48 || t == 129 || t == 144) && (o & (0x20 | 0x80)))
        fill = 1;
    else if (fill == 0 && (o & 0x40))
        FillEditBackground(drawing, window, rect);

    switch (t) {
    case 1:
    case 33:
    case 129:
        return DrawLineFrame(drawing, window, rect, 1, fill != 0, state, isEnabled);
    case 2:
        return DrawLineFrame(drawing, window, rect, 2, fill != 0, state, isEnabled);
    case 3:
        return DrawLineFrame(drawing, window, rect, 3, fill != 0, state, isEnabled);
    case 4:
        return DrawSunkenFrame(drawing, rect, fill != 0, false, Face());
    case 5:
        return DrawSunkenFrame(drawing, rect, fill != 0, true, Face());
    case 6:
    case 7: {
        // The argument called enabled also picks the look of these buttons. Unfilled and not
        // pressed, kind 6 is raised only when enabled and flat otherwise, while kind 7 is raised
        // either way; pressed, both turn sunken or flat.
        const bool pressed = (state & kFrameStatePressed) != 0;
        if (!pressed) {
            if (fill) {
                // DrawRoundedButtonFrame returns no rectangle, so the content is worked out here;
                // shape 6 is the closed one with square corners.
                DrawRoundedButtonFrame(drawing, rect, 6, (t == 7 || isEnabled) ? 0x18 : 0);
                return Inset(rect, 2);
            }
            return t == 6 ? DrawRaisedFrame(drawing, rect, false, true, isEnabled)
                          : DrawRaisedFrame(drawing, rect, false, false, true);
        }
        if (fill) {
            DrawRoundedButtonFrame(drawing, rect, 6, isEnabled ? 0x19 : 1);
            return Inset(rect, 2);
        }
        if (isEnabled)
            return DrawSunkenFrame(drawing, rect, false, false, Face());
        return DrawFlatFrame(drawing, rect, false, false);
    }
    case 9:
    case 41:
    case 137: {
        const std::int32_t state2 = isEnabled ? state | 0x1C : state;
        // Without a window, or with one that follows the dark interface, the button has rounded
        // corners and a content inset of 3. The other branch ends in kind 38, with square corners
        // and an inset of 2.
        if (!window || DarkInterfaceAppliesTo(window)) {
            DrawRoundedButtonFrame(drawing, rect, 2, state2);
            return Inset(rect, 3);
        }
        return DrawThemedPushButton(drawing, window, rect, state2);
    }
    case 10:
        return DrawRulerFieldFrame(drawing, window, rect, state, isEnabled);
    case 16:
    case 48:
    case 144:
        return DrawEditFrame(drawing, window, rect, fill != 0, state, isEnabled, sideMask);
    case 32:
    case 128:
        // These kinds have no frame, only the background, so the content is the rectangle itself.
        FillParentBackground(drawing, window, rect);
        return rect;
    case 36:
    case 132:
        // Filled whatever the fill argument says, as are the white kinds below. The colour word in
        // the key keeps the records of the two apart.
        return DrawSunkenFrame(drawing, rect, true, false, Face());
    case 37:
    case 133:
        return DrawSunkenFrame(drawing, rect, true, true, GSColor::White);
    case 38:
    case 134:
    case 39:
    case 135: {
        // Kinds 38 and 134 look pressed as soon as the mouse button is down on them; 39 and 135
        // wait for the pressed bit itself.
        const bool pressed = (t == 38 || t == 134)
                                 ? (state & (kFrameStatePressed | kFrameStateMouseDown)) != 0
                                 : (state & kFrameStatePressed) != 0;
        // The state is rebuilt from two facts, which leaves four values (0, 1, 0x18 and 0x19), so
        // other bits of the caller's state do not create further paint records.
        DrawRoundedButtonFrame(drawing, rect, 6, (isEnabled ? 0x18 : 0) | (pressed ? 1 : 0));
        return Inset(rect, 2);
    }
    default:
        // An unknown kind gets no frame and returns the full rectangle, though with bit 0x40 and
        // no fill its edit background has already been painted.
        return rect;
    }
}
