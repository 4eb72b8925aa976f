/*
 * Keeps, compares, stores, blends and converts the fill and line paint of vector shapes, for one
 * attribute and for an ordered list of them. Visibility steers the saved forms: the archive and
 * dictionary writers leave out an invisible fill or line, so the archive reader starts from the
 * invisible attribute and sets only what it finds. For a morph, MatchCount makes two lists equally
 * long, so that Interpolate, which stops at the shorter one, covers every element. Gradient
 * conversion goes through two process-wide function pointers and changes nothing until
 * SetGradientPlacementForms has stored them.
 */
#include "drawing/style/GSDrawingAttribute.h"

#include "drawing/core/GSDrawing.h"
#include "drawing/style/GSListArchive.h"
#include "foundation/archive/GSObjectDictionary.h"
#include "foundation/archive/GSTagReader.h"
#include "foundation/archive/GSTagWriter.h"
#include "foundation/file/GSFile.h"
#include "geometry/matrix/GSDrawingMatrix.h"

#include <atomic>
#include <cmath>
#include <new>

namespace {

// Null until a converter is registered. Atomic, so that registering on one thread and converting
// on another do not race on the pointer.
std::atomic<GSGradientPlacement> g_toAbsolute{nullptr};
std::atomic<GSGradientPlacement> g_toRelative{nullptr};

const GSString& FillKey()
{
    // Built on the first call, so the key does not depend on the initialisation order of other
    // source files.
    static const GSString key("FillColor");
    return key;
}
const GSString& LineColorKey()
{
    static const GSString key("LineColor");
    return key;
}
const GSString& LineStyleKey()
{
    static const GSString key("LineStyle");
    return key;
}

// Works on a copy and touches only the alpha, so an element padded by MatchCount blends from the
// same colour instead of drifting in from another one.
GSColor WithoutAlpha(const GSColor& colour)
{
    GSColor copy = colour;
    copy.SetAlphaByte(0);
    return copy;
}

// Converts each colour from the last element to the first; true when one changed.
bool ConvertGradients(GSDrawingAttributes& list, const GSTRect<float>& rect, const GSDrawingMatrix& matrix,
                      GSGradientPlacement convert)
{
    bool changed = false;
    for (std::int64_t i = list.Count() - 1; i >= 0; --i) {
        for (GSColor* colour : {&list[i].lineColor, &list[i].fillColor}) {
            // The result goes to a separate object: the element is overwritten only when the
            // converter reports a change, although PlaceGradient fills the output in both cases.
            GSColor converted;
            if (convert(*colour, rect, matrix, converted)) {
                *colour = converted;
                changed = true;
            }
        }
    }
    return changed;
}

} // namespace

// ==== one attribute ====================================================================================

GSDrawingAttribute::GSDrawingAttribute()
    : fillColor(GSColor::Clear), lineColor(GSColor::Black), lineStyle(GSLineStyle::DefaultStyle())
{
}

bool GSDrawingAttribute::IsEqual(const GSDrawingAttribute& other) const
{
    // Colours count even when they cannot be seen, so two attributes that both paint nothing may
    // still be unequal.
    return fillColor.IsEqual(other.fillColor, true) && lineColor.IsEqual(other.lineColor, true) &&
           lineStyle.IsEqual(other.lineStyle);
}

void GSDrawingAttribute::SetInvisible()
{
    fillColor = GSColor::Clear;
    lineColor = GSColor::Clear;
    // The negative width alone already makes HasVisibleLine false, so setting just a line colour
    // afterwards does not bring the line back.
    lineStyle = GSLineStyle::NoLineStyle();
}

void GSDrawingAttribute::SetDefault()
{
    fillColor = GSColor::Clear;
    lineColor = GSColor::Black;
    lineStyle = GSLineStyle::DefaultStyle();
}

GSStatus GSDrawingAttribute::Write(GSFile* file) const
{
    GSTagWriter writer(file);
    if (writer.BeginObject(0x100) != 0)
        return 1;
    // Colour and style share one tag and are read back in this order. An invisible line is dropped
    // whole, so its colour and width do not survive a round trip.
    if (HasVisibleLine()) {
        if (writer.BeginTag(0) != 0 || lineColor.Write(file) != 0 || lineStyle.Write(file) != 0 ||
            writer.EndTag() != 0)
            return 1;
    }
    if (HasVisibleFill()) {
        if (writer.BeginTag(1) != 0 || fillColor.Write(file) != 0 || writer.EndTag() != 0)
            return 1;
    }
    return writer.EndObject();
}

GSStatus GSDrawingAttribute::Read(GSFile* file)
{
    // Done before the header is read: a missing tag then means invisible, and a failed header
    // leaves an invisible attribute rather than old paint.
    SetInvisible();
    GSTagReader reader(file);
    if (reader.BeginObject(0x100) != 0)
        return 1;
    return reader.ReadFields([&](std::int32_t tag) -> GSStatus {
        switch (tag) {
        case 0:
            return lineColor.Read(file) != 0 || lineStyle.Read(file) != 0 ? 1 : 0;
        case 1:
            return fillColor.Read(file);
        default:
            return reader.SkipTag();
        }
    });
}

GSStatus GSDrawingAttribute::ToDictionary(GSObjectDictionary& dictionary) const
{
    if (HasVisibleFill())
        dictionary.SetColor(FillKey(), fillColor);
    if (HasVisibleLine()) {
        dictionary.SetColor(LineColorKey(), lineColor);
        dictionary.SetLineStyle(LineStyleKey(), lineStyle);
    }
    return 0;
}

GSStatus GSDrawingAttribute::FromDictionary(const GSObjectDictionary& dictionary)
{
    GSColor fill = dictionary.GetColor(FillKey(), GSColor::Clear);
    // A fill with negative alpha is ignored and the present fill stays, whereas a line colour with
    // negative alpha becomes Clear below.
    if (!(fill.GetAlpha() < 0.0f))
        fillColor = fill;
    GSColor line = dictionary.GetColor(LineColorKey(), GSColor::Clear);
    lineColor = line.GetAlpha() < 0.0f ? GSColor::Clear : line;
    const GSLineStyle& style = dictionary.GetLineStyleRef(LineStyleKey(), GSLineStyle::UnsetStyle());
    // The unset style stands for a missing key. Its width is negative, and for negative widths
    // IsEqual looks at the width alone, so this test is enough. The line is then hidden through
    // its colour and lineStyle keeps its value.
    if (style.IsEqual(GSLineStyle::UnsetStyle()))
        lineColor = GSColor::Clear;
    else
        lineStyle = style;
    return 0;
}

// ==== the list =========================================================================================

// Whether an element passes the test, searched from the last element.
template <class Test> bool AnyFromLast(const GSDrawingAttributes& list, Test test)
{
    // The test is a pointer to a member function, so one loop serves all three queries. An empty
    // list answers false.
    for (std::int64_t i = list.Count() - 1; i >= 0; --i)
        if ((list[i].*test)())
            return true;
    return false;
}

bool GSDrawingAttributes::HasVisibleFill() const
{
    return AnyFromLast(*this, &GSDrawingAttribute::HasVisibleFill);
}

bool GSDrawingAttributes::HasVisibleLine() const
{
    return AnyFromLast(*this, &GSDrawingAttribute::HasVisibleLine);
}

bool GSDrawingAttributes::IsVisible() const
{
    return AnyFromLast(*this, &GSDrawingAttribute::IsVisible);
}

bool GSDrawingAttributes::HasOnlyPlainLineCaps() const
{
    // Invisible lines are passed over, so a list that is empty or has no visible line answers
    // true.
    for (const GSDrawingAttribute& attribute : *this)
        if (attribute.HasVisibleLine() && !attribute.lineStyle.HasPlainCaps())
            return false;
    return true;
}

GSStatus GSDrawingAttributes::MatchCount(GSDrawingAttributes& other)
{
    // With equal counts the loop below does not run. With 1 and 3 elements, copies of elements 1
    // and 2 of the longer list are appended to the shorter.
    GSDrawingAttributes& shorter = Count() < other.Count() ? *this : other;
    const GSDrawingAttributes& longer = Count() < other.Count() ? other : *this;
    for (std::int64_t i = shorter.Count(); i < longer.Count(); ++i) {
        // The line style is copied unchanged, so the width stays constant in a morph and only the
        // alpha makes the extra element appear or vanish.
        GSDrawingAttribute copy = longer[i];
        copy.fillColor = WithoutAlpha(copy.fillColor);
        copy.lineColor = WithoutAlpha(copy.lineColor);
        if (shorter.Append(copy) != 0)
            return 1;
    }
    return 0;
}

GSDrawingAttributes GSDrawingAttributes::Interpolate(const GSDrawingAttributes& first,
                                                     const GSDrawingAttributes& second, float t)
{
    GSDrawingAttributes result;
    const std::int64_t count = std::min(first.Count(), second.Count());
    for (std::int64_t i = 0; i < count; ++i) {
        GSDrawingAttribute attribute;
        attribute.fillColor = InterpolatedColor(first[i].fillColor, t, second[i].fillColor);
        attribute.lineColor = InterpolatedColor(first[i].lineColor, t, second[i].lineColor);
        // Caps, join and dashes come from the first list for every t, even t = 1; only the width
        // moves. Widths 2 and 6 at t = 0.25 give 2 + 4 * 0.25 = 3.
        attribute.lineStyle = first[i].lineStyle;
        const float a = first[i].lineStyle.GetWidth();
        const float b = second[i].lineStyle.GetWidth();
        (void)attribute.lineStyle.SetWidth(a + (b - a) * t);
        if (result.Append(attribute) != 0)
            break;
    }
    return result;
}

bool GSDrawingAttributes::MakeGradientsAbsolute(const GSTRect<float>& rect, const GSDrawingMatrix& matrix)
{
    // Passes the wrapper and not the stored pointer, so an unregistered converter and plain
    // colours are handled there.
    return ConvertGradients(*this, rect, matrix, GradientToAbsolute);
}

bool GSDrawingAttributes::MakeGradientsRelative(const GSTRect<float>& rect, const GSDrawingMatrix& matrix)
{
    return ConvertGradients(*this, rect, matrix, GradientToRelative);
}

GSStatus GSDrawingAttributes::Write(GSFile* file, bool ownArchive) const
{
    return WriteCountedList(file, ownArchive, Count(),
                            [&](std::int64_t i) { return (*this)[i].Write(file); });
}

GSStatus GSDrawingAttributes::ReadElements(GSFile* file, std::int64_t count)
{
    // Reserves for the existing elements too, because ReadWithOptions can append to a list it has
    // not cleared.
    if (Reserve(Count() + count) != 0)
        return 1;
    for (std::int64_t i = 0; i < count; ++i) {
        GSDrawingAttribute attribute;
        attribute.SetInvisible();
        if (Append(attribute) != 0)
            return 1;
        // Reads into the element already in the list. After a failure that element and those
        // before it stay, so the caller must heed the status.
        if ((*this)[Count() - 1].Read(file) != 0)
            return 1;
    }
    return 0;
}

GSStatus GSDrawingAttributes::ReadWithOptions(GSFile* file, bool clearFirst, bool countOnly)
{
    if (clearFirst)
        Truncate(0);
    return ReadCountedList(file, countOnly, [&](std::int64_t count) { return ReadElements(file, count); });
}

GSStatus GSDrawingAttributes::WriteAsField(GSFile* file) const
{
    GSTagWriter writer(file);
    if (writer.BeginObject(0x100) != 0)
        return 1;
    // An empty list writes an object without a tag; ReadAsField empties the list before reading,
    // so the missing tag comes back as an empty list.
    if (Count() > 0 && (writer.BeginTag(0) != 0 || Write(file, false) != 0 || writer.EndTag() != 0))
        return 1;
    return writer.EndObject();
}

GSStatus GSDrawingAttributes::ReadAsField(GSFile* file)
{
    Truncate(0);
    GSTagReader reader(file);
    if (reader.BeginObject(0x100) != 0)
        return 1;
    return reader.ReadFields([&](std::int32_t tag) -> GSStatus {
        return tag == 0 ? ReadWithOptions(file, true, false) : reader.SkipTag();
    });
}

GSStatus GSDrawingAttributes::ToDictionaries(GSDictionaryArray& array) const
{
    (void)array.Reserve(array.Count() + Count());
    for (const GSDrawingAttribute& attribute : *this) {
        auto* dictionary = new (std::nothrow) GSObjectDictionary();
        if (!dictionary)
            return 0;
        // Holds a reference of its own while the dictionary is filled and inserted, and drops it
        // once the array has been given the object.
        dictionary->Retain();
        (void)attribute.ToDictionary(*dictionary);
        (void)array.InsertObject(-1, dictionary);
        dictionary->Release();
    }
    return 0;
}

GSStatus GSDrawingAttributes::FromDictionaries(const GSDictionaryArray& array)
{
    Truncate(0);
    (void)Reserve(array.Count());
    for (GSObject* object : array) {
        // An object that is not a dictionary still yields a default attribute, which keeps the
        // indexes in step with the array. A dictionary without keys yields a clear fill and a
        // clear line instead.
        GSDrawingAttribute attribute;
        if (auto* dictionary = dynamic_cast<GSObjectDictionary*>(object))
            (void)attribute.FromDictionary(*dictionary);
        if (Append(attribute) != 0)
            break;
    }
    return 0;
}

// ==== helpers ==========================================================================================

RestoreDrawingOpacity::~RestoreDrawingOpacity()
{
    // A null drawing is allowed and makes the guard do nothing.
    if (m_drawing)
        (void)m_drawing->ExchangeOpacity(m_opacity);
}

GSColor InterpolatedColor(const GSColor& a, float t, const GSColor& b)
{
    // Near the ends the end colour itself is returned, so no rounding from mixing creeps in: t =
    // 0.999995 gives b exactly. Values of t outside 0 to 1 are passed on unclamped.
    if (std::fabs(t - 1.0f) <= 1e-5f)
        return b;
    if (std::fabs(t) <= 1e-5f)
        return a;
    return a.MixedCopy(b, t);
}

void SetGradientPlacementForms(GSGradientPlacement toAbsolute, GSGradientPlacement toRelative)
{
    // The two stores are separate, so a thread converting meanwhile may see one form and not yet
    // the other. Passing null switches that direction off again.
    g_toAbsolute.store(toAbsolute);
    g_toRelative.store(toRelative);
}

namespace {

bool PlaceGradient(const std::atomic<GSGradientPlacement>& form, const GSColor& colour,
                   const GSTRect<float>& rect, const GSDrawingMatrix& matrix, GSColor& out)
{
    // Loaded once, so that the null test and the call use the same pointer even if another is
    // registered in between.
    GSGradientPlacement convert = form.load();
    if (convert && colour.IsGradient())
        return convert(colour, rect, matrix, out);
    // The output is filled even when nothing is converted, so a caller may use it whatever the
    // answer.
    out = colour;
    return false;
}

} // namespace

bool GradientToAbsolute(const GSColor& colour, const GSTRect<float>& rect, const GSDrawingMatrix& matrix,
                        GSColor& out)
{
    return PlaceGradient(g_toAbsolute, colour, rect, matrix, out);
}

bool GradientToRelative(const GSColor& colour, const GSTRect<float>& rect, const GSDrawingMatrix& matrix,
                        GSColor& out)
{
    return PlaceGradient(g_toRelative, colour, rect, matrix, out);
}
