#pragma once
// How a vector shape is painted: a fill colour, a line colour and a line style per attribute, and
// the ordered list of attributes a shape keeps (drawn one over the other). Both are plain values
// with visibility rules, comparison, count matching and interpolation for morphs, the archive
// forms and the dictionary form used by scripting.
//
// RestoreDrawingOpacity puts a drawing's opacity back when painting code leaves its scope.

#include "colour/value/GSColor.h"
#include "drawing/style/GSLineStyle.h"
#include "foundation/containers/GSFixArray.h"
#include "foundation/containers/GSTPoint.h"

#include <cstdint>

class GSDrawing;
class GSDrawingMatrix;
class GSFile;
class GSObjectDictionary;

using GSDictionaryArray = GSTFixObjectArray<4>;

class GSDrawingAttribute
{
public:
    // Transparent fill, opaque black line, the default attribute line style (width 1, bevel).
    GSDrawingAttribute();

    bool HasVisibleFill() const { return fillColor.IsVisible(); }
    bool HasVisibleLine() const { return lineColor.IsVisible() && lineStyle.GetWidth() >= 0.0f; }
    bool IsVisible() const { return HasVisibleFill() || HasVisibleLine(); }
    bool IsEqual(const GSDrawingAttribute& other) const;
    // Transparent colours and no line.
    void SetInvisible();
    void SetDefault();

    // Object version 0x100: tag 0 the line colour and style (visible line), tag 1 the fill colour
    // (visible fill). Reading starts from the invisible attribute.
    [[nodiscard]] GSStatus Write(GSFile* file) const;
    [[nodiscard]] GSStatus Read(GSFile* file);

    // "FillColor" (visible fill), "LineColor" and "LineStyle" (visible line).
    [[nodiscard]] GSStatus ToDictionary(GSObjectDictionary& dictionary) const;
    [[nodiscard]] GSStatus FromDictionary(const GSObjectDictionary& dictionary);

    GSColor fillColor;
    GSColor lineColor;
    GSLineStyle lineStyle;
};

class GSDrawingAttributes : public GSFixArray<GSDrawingAttribute, 2>
{
public:
    GSDrawingAttributes() = default;
    GSDrawingAttributes(const GSDrawingAttributes&) = default;
    GSDrawingAttributes& operator=(const GSDrawingAttributes&) = default;
    ~GSDrawingAttributes() override = default;

    // Any element (searched from the last) with a visible fill, a visible line, or visible.
    bool HasVisibleFill() const;
    bool HasVisibleLine() const;
    bool IsVisible() const;
    // Every visible line has equal start and end caps of at most 2 (no arrows).
    bool HasOnlyPlainLineCaps() const;
    // Pads the shorter list with invisible copies (alpha 0) of the longer list's extra elements.
    // 0, or 1 when memory ran out.
    [[nodiscard]] GSStatus MatchCount(GSDrawingAttributes& other);
    // first moved towards second by t, element by element (second has at least first's count):
    // colours interpolated, widths first + (second - first) t.
    static GSDrawingAttributes Interpolate(const GSDrawingAttributes& first,
                                           const GSDrawingAttributes& second, float t);
    // Gradient colours between placement relative to the rectangle and absolute placement under
    // the matrix; true when a colour changed.
    bool MakeGradientsAbsolute(const GSTRect<float>& rect, const GSDrawingMatrix& matrix);
    bool MakeGradientsRelative(const GSTRect<float>& rect, const GSDrawingMatrix& matrix);

    // Object version 0x100 (tag 1: count and elements), or 0x200 with an archive of its own.
    [[nodiscard]] GSStatus Write(GSFile* file, bool ownArchive) const;
    [[nodiscard]] GSStatus Read(GSFile* file) { return ReadWithOptions(file, true, false); }
    // Empties the list first when asked; with countOnly the count and the elements follow the
    // header directly, without tags.
    [[nodiscard]] GSStatus ReadWithOptions(GSFile* file, bool clearFirst, bool countOnly);
    // Object version 0x100 with tag 0 holding the list (when it is not empty).
    [[nodiscard]] GSStatus WriteAsField(GSFile* file) const;
    [[nodiscard]] GSStatus ReadAsField(GSFile* file);

    // One new dictionary per element appended to the array; the list rebuilt from an array.
    [[nodiscard]] GSStatus ToDictionaries(GSDictionaryArray& array) const;
    [[nodiscard]] GSStatus FromDictionaries(const GSDictionaryArray& array);

private:
    [[nodiscard]] GSStatus ReadElements(GSFile* file, std::int64_t count);
};

// Puts the saved opacity back on the drawing when it leaves scope.
class RestoreDrawingOpacity
{
public:
    RestoreDrawingOpacity(GSDrawing* drawing, float opacity) : m_drawing(drawing), m_opacity(opacity) {}
    ~RestoreDrawingOpacity();
    RestoreDrawingOpacity(const RestoreDrawingOpacity&) = delete;
    RestoreDrawingOpacity& operator=(const RestoreDrawingOpacity&) = delete;

private:
    GSDrawing* m_drawing;
    float m_opacity;
};

// GSColor::Interpolated: a moved towards b by t (t within 1e-5 of 0 gives a, of 1 gives b).
GSColor InterpolatedColor(const GSColor& a, float t, const GSColor& b);

// The placement of gradient colours belongs to the gradient colour data; until it registers here,
// no colour is converted (both answer false and copy the colour).
using GSGradientPlacement = bool (*)(const GSColor& colour, const GSTRect<float>& rect,
                                     const GSDrawingMatrix& matrix, GSColor& out);
void SetGradientPlacementForms(GSGradientPlacement toAbsolute, GSGradientPlacement toRelative);
bool GradientToAbsolute(const GSColor& colour, const GSTRect<float>& rect, const GSDrawingMatrix& matrix,
                        GSColor& out);
bool GradientToRelative(const GSColor& colour, const GSTRect<float>& rect, const GSDrawingMatrix& matrix,
                        GSColor& out);
