// The mesh gradient: knot colours and their upkeep, the colour table of a drawing, the per-cell
// interpolation (bilinear or monotone cubic), painting flat sub-patches, and the archive record.

#include "drawing/mesh/GSBezierMeshGradient.h"

#include "colour/icc/GSColorTransformSet.h"
#include "colour/icc/GSICCProfile.h"
#include "drawing/core/GSCommonDrawing.h"
#include "foundation/archive/GSTagReader.h"
#include "foundation/archive/GSTagWriter.h"
#include "foundation/containers/GSBadIndex.h"
#include "foundation/file/GSFile.h"
#include "geometry/curves/GSCurve.h"
#include "pixel/types/GSPictureTypes.h"

#include <algorithm>
#include <cmath>
#include <new>

// Colours a Bezier mesh with one colour per knot, stored row by row, so knot (r, c) sits at r *
// columns + c. Curve edits run in the base class first and are then repeated on the colour array.
// For drawing, PrepareColorTable converts the knot colours into floats of one mode; DrawCell gives
// each cell its own cache, which PrepareCellColors fills, and DrawFlatPatch paints each patch in
// the colour EvaluateColor finds at its middle. The archive record keeps mesh, colours and
// interpolation in separate tags.
GS_IMPLEMENT_RUNTIME_CLASS(GSBezierMeshGradient, GSBezierMesh)

namespace {

constexpr std::int32_t kModeRGB = 1;
// The depth flags of a picture type that a colour mode does not carry.
constexpr std::int32_t kDepthFlags = 0x800 | 0x1000 | 0x2000;

// The default colour of knot (row, column): white and black in a checkerboard, white at knot 0,
// so that each row starts with the colour the row above did not start with.
GSColor DefaultKnotColor(std::int64_t row, std::int64_t column)
{
    GSColor colour;
    // Knot (1, 2) has the odd sum 3 and is black; (1, 1) is white.
    float v = (row + column) % 2 == 0 ? 1.0f : 0.0f;
    colour.SetValues(kModeRGB, v, v, v, 1.0f, 0.0f);
    return colour;
}

// Coefficients run from the constant term up. With a = {1, 0, 0, 1} and x = 2 the nesting gives
// ((1 * 2 + 0) * 2 + 0) * 2 + 1 = 9.
double Polynomial(const double* a, double x)
{
    return ((a[3] * x + a[2]) * x + a[1]) * x + a[0];
}

} // namespace

GSBezierMeshGradient::GSBezierMeshGradient()
{
    Reset();
}

GSBezierMeshGradient::~GSBezierMeshGradient() = default;

void GSBezierMeshGradient::Reset()
{
    // The state is 0 when no knot is transparent, 1 when one is, and 2 when that is unknown and
    // must be worked out at the next question.
    m_alphaState = 2;
    m_colours.RemoveAll();
    m_interpolation = 0;
    SetMode(-1);
}

// ==== colours ========================================================================================

std::int16_t GSBezierMeshGradient::HasTransparency()
{
    // Scans the colours only when the state is unknown and keeps the answer, so code that changes
    // colours must set the state again.
    if (m_alphaState == 2) {
        m_alphaState = 0;
        for (const GSColor& colour : m_colours)
            if (colour.GetAlpha() != 1.0f)
                m_alphaState = 1;
    }
    return m_alphaState;
}

void GSBezierMeshGradient::SetInterpolation(std::int16_t value)
{
    if (m_interpolation != value)
        m_interpolation = value;
}

// Throws away the present colours and gives each knot its default. It returns 0 even when memory
// runs out; the array is then too short, which KeepColorsValid notices by its count.
std::int32_t GSBezierMeshGradient::CurvesChanged()
{
    m_colours.RemoveAll();
    const std::int64_t rows = RowCount();
    const std::int64_t columns = ColumnCount();
    if (m_colours.SetMinimumCapacity(rows * columns) != 0)
        return 0;
    for (std::int64_t r = 0; r < rows; ++r)
        for (std::int64_t c = 0; c < columns; ++c)
            if (m_colours.Append(DefaultKnotColor(r, c)) != 0)
                return 0;
    // The default colours all have alpha 1, so no scan is needed.
    m_alphaState = 0;
    return 0;
}

// Called before curve edits and before the colour table is built, since both index the array by
// row and column. Only the count is compared; a mismatch replaces all colours by the defaults.
void GSBezierMeshGradient::KeepColorsValid()
{
    if (m_colours.Count() != RowCount() * ColumnCount())
        (void)CurvesChanged();
}

// Takes either one colour for all knots or exactly one per knot. Any other count, or a null
// pointer, falls back to the default checkerboard.
void GSBezierMeshGradient::SetColors(const GSColor* colours, std::int64_t count)
{
    m_colours.RemoveAll();
    m_alphaState = 2;
    const std::int64_t knots = RowCount() * ColumnCount();
    bool usable = colours != nullptr && (count == 1 || count == knots);
    // A single colour with independent components rejects the whole set, not just its own knot.
    for (std::int64_t i = 0; usable && i < count; ++i)
        usable = !colours[i].HasIndependentComponents();
    if (!usable) {
        (void)CurvesChanged();
        return;
    }
    if (count == 1) {
        if (m_colours.InsertRepeated(0, colours[0], knots) != 0)
            (void)CurvesChanged();
        return;
    }
    if (m_colours.InsertElements(0, colours, count) != 0)
        (void)CurvesChanged();
}

void GSBezierMeshGradient::SetColorsFromArray(const GSDynaArray<GSColor>& colours)
{
    SetColors(colours.Elements(), colours.Count());
}

void GSBezierMeshGradient::SetKnotColor(std::int64_t index, const GSColor& colour, GSTRect<float>* dirtyRect)
{
    m_colours.ElementAt(index) = colour;
    // A transparent colour settles the state at once. An opaque one may have replaced the only
    // transparent knot, so a state of 1 becomes unknown; a state of 0 stays true.
    if (colour.HasTransparency(0))
        m_alphaState = 1;
    else if (m_alphaState != 0)
        m_alphaState = 2;
    if (!dirtyRect)
        return;
    // The patches below are built from the curve grids, so the grid must be ready first.
    EnsureGrid();
    const std::int64_t columns = ColumnCount();
    const std::int64_t rows = RowCount();
    *dirtyRect = {};
    // Fewer than two curves in a direction enclose no cell, so the dirty rectangle stays empty.
    if (columns < 2 || rows < 2)
        return;
    const std::int64_t row = index / columns;
    const std::int64_t column = index % columns;
    // Linear colours reach only the cells touching the knot, one on each side. Cubic ones use up
    // to four knots per direction, so a knot also affects the next cell out.
    const std::int64_t g = m_interpolation ? 4 : 2;
    // The cells whose colours depend on the knot: g cells around it in each direction.
    auto range = [g](std::int64_t at, std::int64_t count, std::int64_t& first, std::int64_t& n) {
        // Clipped to the mesh at both ends. With 5 curves and g = 2, knot 0 starts at -1 and
        // becomes cell 0 alone; knot 4 starts at 3 and is cut to the one cell left.
        first = at - g / 2;
        n = g;
        if (first < 0) {
            n = g + first;
            first = 0;
        }
        // There is one cell fewer than curves.
        n = std::min(n, count - 1 - first);
    };
    std::int64_t firstRow = 0, rowCells = 0, firstColumn = 0, columnCells = 0;
    range(row, rows, firstRow, rowCells);
    range(column, columns, firstColumn, columnCells);
    GSTRect<float> bounds{};
    bool any = false;
    for (std::int64_t r = firstRow; r < firstRow + rowCells; ++r) {
        for (std::int64_t c = firstColumn; c < firstColumn + columnCells; ++c) {
            MeshPatch patch;
            MeshPatch::FromGrid(patch, rowCurves, columnCurves, r, c);
            GSTRect<float> cell = patch.GetBounds();
            // The first cell replaces the zero rectangle; merging with it would stretch the bounds
            // to the origin.
            if (!any) {
                bounds = cell;
                any = true;
            } else {
                // The union is built from edges, because widths and heights cannot be combined
                // directly.
                float x0 = std::min(bounds.x, cell.x), y0 = std::min(bounds.y, cell.y);
                float x1 = std::max(bounds.x + bounds.width, cell.x + cell.width);
                float y1 = std::max(bounds.y + bounds.height, cell.y + cell.height);
                bounds = {x0, y0, x1 - x0, y1 - y0};
            }
        }
    }
    *dirtyRect = bounds;
}

std::int32_t GSBezierMeshGradient::BuildFromPath(std::int64_t rows, std::int64_t columns,
                                                 const GSDrawingPath<float>& path, const GSColor* colours,
                                                 std::int64_t count, GSDrawingMatrix& matrixOut)
{
    std::int32_t result = InitFromPath(rows, columns, path, matrixOut);
    // Needs the new row and column counts, so colours are set only once the mesh has been built.
    if (result == 0)
        SetColors(colours, count);
    return result;
}

void GSBezierMeshGradient::CopyMeshAndColors(const GSBezierMesh& source, const GSColor* colours,
                                             std::int64_t count)
{
    // The mesh goes first, because SetColors checks the count against this object's knots.
    CopyMesh(source, *this);
    SetColors(colours, count);
}

// Compares the interpolation and the knot colours only, not the shape of the mesh.
bool GSBezierMeshGradient::IsEqualColors(const GSBezierMeshGradient& other) const
{
    if (m_interpolation != other.m_interpolation)
        return false;
    // Arrays sharing one block hold the same colours, which spares the comparison one by one.
    if (m_colours.GetBlock() == other.m_colours.GetBlock() ||
        (m_colours.Count() == 0 && other.m_colours.Count() == 0))
        return true;
    if (m_colours.Count() != other.m_colours.Count())
        return false;
    for (std::int64_t i = m_colours.Count() - 1; i >= 0; --i)
        if (!m_colours[i].IsEqual(other.m_colours[i], true))
            return false;
    return true;
}

// Finds the colour for a curve just inserted after index. The positions already contain the new
// curve, but m_colours still has the old layout. Knots on the line lie at first + k * stride:
// stride 1 walks along a row, stride equal to the column count walks down a column.
std::int32_t GSBezierMeshGradient::InterpolateKnotColor(std::int64_t first, std::int64_t index,
                                                        std::int64_t stride,
                                                        const GSDynaArray<float>& positions, float position,
                                                        std::int64_t gap, GSColor& out)
{
    if (m_interpolation) {
        // The positions without the new curve at index + 1.
        GSFixArray<float, 16> old;
        // Leaves out the new curve so that positions and old colours pair up again: {0, 0.25, 1}
        // with index 0 becomes {0, 1}.
        for (std::int64_t i = 0; i < positions.Count(); ++i)
            if (i != index + 1 && old.Append(positions[i]) != 0)
                return 0;
        std::int32_t start = 0, segments = 0, offset = 0;
        // When no spline window is available, the code falls through to the linear mix at the end.
        if (SplineWindow(static_cast<std::int32_t>(old.Count()), static_cast<std::int32_t>(index), start,
                         segments, offset)) {
            // A window has one knot more than segments. The local arrays hold four, so it may span
            // three segments at most.
            const std::int32_t count = segments + 1;
            GSColor colours[4];
            for (std::int32_t k = 0; k < count; ++k)
                colours[k] = m_colours[first + (start + k) * stride];
            // All knots are brought to one mode, since components can only be interpolated channel
            // by channel within the same colour model.
            const std::int32_t mode = colours[0].CommonModeWith(colours[1]);
            for (std::int32_t k = 0; k < count; ++k)
                colours[k].ConvertTo(mode, false);
            int channels = GSColor::ChannelCountOfMode(mode) + (HasTransparency() == 1 ? 1 : 0);
            channels = std::min(channels, MeshCellColorCache::kMaxChannels);
            double x[4], y[4], a[4];
            float values[MeshCellColorCache::kMaxChannels];
            for (int ch = 0; ch < channels; ++ch) {
                for (std::int32_t k = 0; k < count; ++k) {
                    x[k] = old[start + k];
                    y[k] = colours[k].GetComponent(ch);
                }
                // The x values are real curve positions, so the polynomial is evaluated at
                // position itself and not at a 0 to 1 fraction.
                MonotoneCubicSegment(count, x, y, offset, a);
                values[ch] = static_cast<float>(Polynomial(a, position));
            }
            out = colours[0];
            (void)out.SetComponentsFromFloats(mode, channels, values);
            return 0;
        }
    }
    const float low = positions[index];
    // The gap of 2 that the insert methods pass steps over the new curve to the old neighbour. For
    // {0, 0.25, 1}, index 0 and position 0.25, f is 0.25.
    const float span = positions[index + gap] - low;
    // Two curves at the same position give a zero span; f = 0 then takes the earlier knot's colour
    // and avoids a division by zero.
    const float f = span != 0.0f ? (position - low) / span : 0.0f;
    out = m_colours[first + index * stride].MixedCopy(m_colours[first + index * stride + stride], f);
    return 0;
}

// ==== curve upkeep ===================================================================================

std::int32_t GSBezierMeshGradient::RemoveRowCurve(std::int64_t index)
{
    // Must run before the base class changes the counts, or the old colours would be taken for a
    // mismatch and replaced.
    KeepColorsValid();
    const std::int64_t columns = ColumnCount();
    std::int32_t result = GSBezierMesh::RemoveRowCurve(index);
    if (result != 0)
        return result;
    // Reached only when the base removal succeeded. The row's colours lie together, so one range
    // covers them.
    m_colours.RemoveRange(index * columns, columns);
    return 0;
}

std::int32_t GSBezierMeshGradient::RemoveColumnCurve(std::int64_t index)
{
    KeepColorsValid();
    // Read before the removal, because the colour array keeps the old width until the loop below
    // is done.
    const std::int64_t oldColumns = ColumnCount();
    std::int32_t result = GSBezierMesh::RemoveColumnCurve(index);
    if (result != 0)
        return result;
    // Goes from the last row up so that offsets of the rows still to do stay valid. With 3 old
    // columns, 2 rows and index 1, it removes entry 4, then entry 1.
    for (std::int64_t row = RowCount() - 1; row >= 0; --row)
        m_colours.RemoveRange(row * oldColumns + index, 1);
    return 0;
}

std::int32_t GSBezierMeshGradient::InsertColumnCurve(std::int64_t index, float position)
{
    KeepColorsValid();
    const std::int64_t oldColumns = ColumnCount();
    std::int32_t result = GSBezierMesh::InsertColumnCurve(index, position);
    if (result != 0)
        return result;
    // Last row first, so the rows still to be read keep their old offsets. With 3 old columns and
    // index 0, row 1 gets its colour at entry 4, then row 0 at entry 1.
    for (std::int64_t row = RowCount() - 1; row >= 0; --row) {
        GSColor colour;
        result = InterpolateKnotColor(row * oldColumns, index, 1, columnPositions, position, 2, colour);
        if (m_colours.InsertRepeated(row * oldColumns + index + 1, colour, 1) != 0)
            return 1;
    }
    return result;
}

std::int32_t GSBezierMeshGradient::InsertRowCurve(std::int64_t index, float position)
{
    KeepColorsValid();
    std::int32_t result = GSBezierMesh::InsertRowCurve(index, position);
    if (result != 0)
        return result;
    const std::int64_t columns = ColumnCount();
    // The new row is collected apart, since each interpolation reads m_colours in its old layout
    // and must not meet half a row of new entries.
    GSDynaArray<GSColor> row(columns, -100);
    for (std::int64_t c = 0; c < columns; ++c) {
        GSColor colour;
        result = InterpolateKnotColor(c, index, columns, rowPositions, position, 2, colour);
        if (row.Append(colour) != 0)
            return 1;
    }
    // The row goes in as one block behind row index: with 4 columns and index 1, at entry 8.
    if (m_colours.InsertElements(columns * (index + 1), row.Elements(), columns) != 0)
        return 1;
    return result;
}

GSStatus GSBezierMeshGradient::CopyTo(GSObject* other)
{
    // Both objects must be of exactly the same class, which makes the cast below valid.
    if (!other || other->GetRuntimeClass() != GetRuntimeClass())
        return 1;
    auto* target = static_cast<GSBezierMeshGradient*>(other);
    CopyMesh(*this, *target);
    target->m_colours = m_colours;
    // The colours are copied unchanged, so the known transparency state still holds for the
    // target.
    target->m_alphaState = m_alphaState;
    target->m_interpolation = m_interpolation;
    return 0;
}

// ==== the colour table and evaluation ================================================================

GSStatus GSBezierMeshGradient::PrepareColorTable(GSCommonDrawing* drawing, const GSColorTransformSet* source,
                                                 bool alphaOnly, MeshColorTable& table)
{
    KeepColorsValid();
    const std::int64_t knots = m_colours.Count();
    std::int32_t mode = kModeRGB;
    std::int32_t channels = 1;
    bool alpha = false;
    if (alphaOnly) {
        mode = 0;
    } else {
        // The output profile decides the mode first, then the drawing, and RGB serves when neither
        // gives one.
        GSICCProfile* profile = source ? source->GetOutputProfile() : nullptr;
        std::int32_t profileMode = profile ? ColorModeFromICCColorSpace(profile->GetColorSpace()) : -1;
        if (profileMode >= 0) {
            mode = profileMode;
        } else if (drawing) {
            std::int32_t drawingMode = kModeRGB;
            std::int16_t flag = 0;
            drawing->GetColorMode(&drawingMode, &flag);
            // Without the depth flags the mode names just the colour model, which is what the
            // channel count and the conversions need.
            mode = drawingMode < 0 ? kModeRGB : (drawingMode & ~kDepthFlags);
            // Four-sample RGB pictures take RGB colours; a model without colour channels as well.
            if (mode == kPicTypeRGBX || mode == kPicTypeRGBX2 || GSColor::ChannelCountOfMode(mode) <= 0)
                mode = kModeRGB;
        }
        alpha = HasTransparency() == 1;
        channels =
            std::min(GSColor::ChannelCountOfMode(mode) + (alpha ? 1 : 0), MeshCellColorCache::kMaxChannels);
    }
    table.values.reset(
        new (std::nothrow) float[static_cast<std::size_t>(std::max<std::int64_t>(knots, 1) * channels)]);
    // The count and mode are set only after this check, so a new table that fails keeps its
    // negative channel count and still reads as unprepared.
    if (!table.values)
        return 1;
    table.mode = mode;
    table.channelCount = channels;
    table.alpha = alpha ? 1 : 0;
    table.knotCount = knots;
    for (std::int64_t k = 0; k < knots; ++k) {
        // Knot k owns a run of channels values: with 4 channels, knot 5 starts at value 20.
        // KnotValue relies on this layout.
        float* out = table.values.get() + k * channels;
        const GSColor& colour = m_colours[k];
        if (alphaOnly) {
            out[0] = colour.GetAlpha();
            continue;
        }
        // The conversion works on a copy; the gradient keeps its knot colours in their own modes.
        GSColor copy(colour);
        const GSTransformHandle* transform = source ? &source->ForType(copy.GetMode()) : nullptr;
        // The transform is picked by the knot's own mode. Without a valid one, the colour is
        // converted only if its mode differs or it carries extended data.
        if (transform && transform->IsValid())
            transform->ConvertColor(mode, 0, copy);
        else if (copy.GetMode() != mode || copy.GetExtendedData())
            copy.ConvertTo(mode, true);
        const int colourChannels = GSColor::ChannelCountOfMode(mode);
        // Alpha always takes the last slot, and slots past the mode's own channels are 0.
        for (int ch = 0; ch < channels; ++ch)
            out[ch] = alpha && ch == channels - 1 ? copy.GetAlpha()
                                                  : (ch < colourChannels ? copy.GetComponent(ch) : 0.0f);
    }
    return 0;
}

float GSBezierMeshGradient::KnotValue(const MeshColorTable& table, std::int64_t row, std::int64_t column,
                                      int ch) const
{
    std::int64_t knot = row * ColumnCount() + column;
    // Only the knot number is checked, so the caller must keep the column in range: with 4
    // columns, (0, 5) reads knot 5, which is row 1, column 1.
    if (knot < 0 || knot >= table.knotCount)
        throw gs::bad_index();
    return table.values[static_cast<std::size_t>(knot * table.channelCount + ch)];
}

void GSBezierMeshGradient::PrepareCellColors(MeshDrawContext& context, const MeshPatch&)
{
    MeshCellColorCache& cache = *context.cellColorCache;
    // A cell may be split into many flat patches; the first one fills the cache and the others
    // reuse it.
    if (cache.prepared)
        return;
    const MeshColorTable& table = *context.colorTable;
    const std::int64_t row = context.cellRow;
    const std::int64_t column = context.cellColumn;
    // The cell lies between curve column and the next one, so cellColumn + 1 and cellRow + 1 must
    // be valid curves.
    cache.uStart = columnPositions[column];
    cache.uLength = columnPositions[column + 1] - cache.uStart;
    cache.vStart = rowPositions[row];
    cache.vLength = rowPositions[row + 1] - cache.vStart;
    // These two values stand for linear interpolation in u and v. They stay so when the cubic mode
    // is off or SplineWindow finds no window, and each direction is decided separately.
    cache.uSpline = 0;
    cache.vWindowStart = -1;
    if (m_interpolation) {
        std::int32_t start = 0, segments = 0, offset = 0;
        if (SplineWindow(static_cast<std::int32_t>(RowCount()), static_cast<std::int32_t>(row), start,
                         segments, offset)) {
            cache.vWindowStart = start;
            cache.vSegments = segments;
            cache.vOffset = offset;
            for (std::int32_t k = 0; k <= segments; ++k)
                cache.vPositions[k] = rowPositions[start + k];
        }
        if (SplineWindow(static_cast<std::int32_t>(ColumnCount()), static_cast<std::int32_t>(column), start,
                         segments, offset)) {
            cache.uSpline = 1;
            cache.uWindowStart = start;
            cache.uSegments = segments;
            cache.uOffset = offset;
            // The u curves are needed for each row that the v step will combine: all rows of the v
            // window, or just the cell's two. EvaluateColor uses the same rule, so slot r means
            // the same row in both. A window starting at row 1 with 3 segments puts rows 1 to 4 in
            // slots 0 to 3.
            const std::int64_t firstRow = cache.vWindowStart >= 0 ? cache.vWindowStart : row;
            const std::int64_t rows = cache.vWindowStart >= 0 ? cache.vSegments + 1 : 2;
            double x[4], y[4];
            for (std::int64_t r = 0; r < rows; ++r) {
                for (int ch = 0; ch < table.channelCount && ch < MeshCellColorCache::kMaxChannels; ++ch) {
                    for (std::int32_t k = 0; k <= segments; ++k) {
                        x[k] = columnPositions[start + k];
                        y[k] = KnotValue(table, firstRow + r, start + k, ch);
                    }
                    // These coefficients do not depend on the point evaluated, so solving them
                    // once per cell is enough.
                    MonotoneCubicSegment(segments + 1, x, y, offset, cache.uCoefficients[r][ch]);
                }
            }
        }
    }
    cache.prepared = 1;
}

// Interpolates along u in each needed row, then combines the row results along v. The cache must
// have been filled by PrepareCellColors, and values must have room for the table's channels up to
// kMaxChannels.
void GSBezierMeshGradient::EvaluateColor(MeshDrawContext& context, float u, float v, float* values)
{
    const MeshCellColorCache& cache = *context.cellColorCache;
    const MeshColorTable& table = *context.colorTable;
    const int channels = std::min(table.channelCount, MeshCellColorCache::kMaxChannels);
    const bool vSpline = cache.vWindowStart >= 0;
    const std::int64_t firstRow = vSpline ? cache.vWindowStart : context.cellRow;
    const std::int64_t rows = vSpline ? cache.vSegments + 1 : 2;
    // A cell with almost no width takes the colour of its first column instead of dividing by a
    // tiny length.
    const float h = cache.uLength > 1e-5f ? (u - cache.uStart) / cache.uLength : 0.0f;
    double rowValues[4][MeshCellColorCache::kMaxChannels];
    for (std::int64_t r = 0; r < rows; ++r) {
        for (int ch = 0; ch < channels; ++ch) {
            if (cache.uSpline) {
                // Takes u itself, not h, because the coefficients were solved over the real column
                // positions.
                rowValues[r][ch] = Polynomial(cache.uCoefficients[r][ch], u);
            } else {
                float a = KnotValue(table, firstRow + r, context.cellColumn, ch);
                float b = KnotValue(table, firstRow + r, context.cellColumn + 1, ch);
                rowValues[r][ch] = a + (b - a) * h;
            }
        }
    }
    if (vSpline) {
        double x[4], y[4], a[4];
        for (int ch = 0; ch < channels; ++ch) {
            for (std::int64_t r = 0; r < rows; ++r) {
                x[r] = cache.vPositions[r];
                y[r] = rowValues[r][ch];
            }
            // The v curve passes through row values that change with u, so unlike the u
            // coefficients it must be solved for each point.
            MonotoneCubicSegment(static_cast<std::int32_t>(rows), x, y, cache.vOffset, a);
            values[ch] = static_cast<float>(Polynomial(a, v));
        }
        return;
    }
    // Rows at one position (no v extent) take the first row's values.
    const float t = cache.vLength != 0.0f ? (v - cache.vStart) / cache.vLength : 0.0f;
    // For row values 0.2 and 0.6 with t = 0.25 the result is 0.3.
    for (int ch = 0; ch < channels; ++ch)
        values[ch] = static_cast<float>(rowValues[0][ch] + (rowValues[1][ch] - rowValues[0][ch]) * t);
}

void GSBezierMeshGradient::EvaluateGSColor(MeshDrawContext& context, float u, float v, GSColor& colour)
{
    float values[MeshCellColorCache::kMaxChannels] = {};
    EvaluateColor(context, u, v, values);
    const MeshColorTable& table = *context.colorTable;
    int channels = std::min(table.channelCount, MeshCellColorCache::kMaxChannels);
    (void)colour.SetComponentsFromFloats(table.mode, channels, values);
    // Without an alpha channel in the table the values say nothing about alpha, so the colour is
    // made opaque.
    if (!table.alpha)
        colour.SetAlpha(1.0f);
}

// ==== drawing ========================================================================================

void GSBezierMeshGradient::DrawCell(MeshDrawContext& context, MeshPatch& patch)
{
    // Lives on the stack for one cell. A fresh cache is unprepared, so no cell can pick up the
    // previous cell's coefficients.
    MeshCellColorCache cache;
    MeshCellColorCache* previous = context.cellColorCache;
    context.cellColorCache = &cache;
    GSBezierMesh::DrawCell(context, patch);
    // Put back so that the context does not keep a pointer to the local cache after it is gone.
    context.cellColorCache = previous;
}

void GSBezierMeshGradient::DrawFlatPatch(MeshDrawContext& context, const MeshPatch& patch)
{
    GSCommonDrawing* drawing = context.drawing;
    // A negative channel count marks a table that has not been prepared.
    if (!drawing || !context.colorTable || !context.cellColorCache || context.colorTable->channelCount < 0)
        return;
    // The quality is lowered for this patch only and restored at the end, as is the matrix, so the
    // caller's drawing state is unchanged.
    const std::int32_t quality = drawing->GetQuality();
    drawing->SetQuality(0);
    PrepareCellColors(context, patch);
    const MeshCellColorCache& cache = *context.cellColorCache;
    // The colour is taken at the middle of the patch's own range, or of the whole cell when it has
    // none. A start of 0.25 and a length of 0.5 give u = 0.5.
    float u = patch.hasRange ? patch.uStart + patch.uLength / 2.0f : cache.uStart + cache.uLength / 2.0f;
    float v = patch.hasRange ? patch.vStart + patch.vLength / 2.0f : cache.vStart + cache.vLength / 2.0f;
    GSColor colour;
    EvaluateGSColor(context, u, v, colour);
    // The corners run round the patch, not row by row. Only they are used, so curved edges become
    // straight lines and the patch must already be nearly flat.
    const GSTPoint<float> corners[4] = {patch.P[0][0], patch.P[0][3], patch.P[3][3], patch.P[3][0]};
    GSDrawingMatrix mapping = GSDrawingMatrix::MakeRectToQuad(GSTRect<float>{0, 0, 100, 100}, corners);
    const GSDrawingMatrix saved = drawing->GetMatrix();
    drawing->ConcatMatrix(mapping);
    // Draws the same 0 to 100 square the mapping was made from; the two must stay alike or the
    // patch misses its corners.
    drawing->DrawMaskIntRect(nullptr, nullptr, {0, 0, 100, 100}, colour, 0);
    drawing->SetMatrix(saved);
    drawing->SetQuality(quality);
}

// Uses the caller's table if there is one, else the local one, and fills it only when it is
// unprepared. A caller can thus reuse a table over several draws, but must supply an unprepared
// one after colours change. Null means that the table could not be built, and the callers then
// draw nothing.
MeshColorTable* GSBezierMeshGradient::EnsureColorTable(GSCommonDrawing* drawing, MeshColorTable& local,
                                                       MeshColorTable* table)
{
    MeshColorTable* chosen = table ? table : &local;
    if (chosen->channelCount < 0 && PrepareColorTable(drawing, nullptr, false, *chosen) != 0)
        return nullptr;
    return chosen;
}

void GSBezierMeshGradient::DrawCells(GSBezierMeshDrawDelegate* delegate, MeshColorTable* table,
                                     const GSDrawingMatrix& matrix, const GSTRect<float>& clip,
                                     float tolerance, float limit)
{
    MeshColorTable local;
    // With neither a drawing nor a transform set, a table built here is in RGB.
    MeshColorTable* chosen = EnsureColorTable(nullptr, local, table);
    if (chosen)
        DrawCellsWithDelegate(delegate, chosen, matrix, clip, tolerance, limit);
}

void GSBezierMeshGradient::DrawCellsOn(GSCommonDrawing* drawing, MeshColorTable* table,
                                       const GSDrawingMatrix& matrix, const GSTRect<float>& clip,
                                       float tolerance, float limit)
{
    MeshColorTable local;
    MeshColorTable* chosen = EnsureColorTable(drawing, local, table);
    if (chosen)
        DrawCellsOnDrawing(drawing, chosen, matrix, clip, tolerance, limit);
}

// ==== archive ========================================================================================

GSStatus GSBezierMeshGradient::Write(GSFile* file)
{
    const std::int64_t knots = RowCount() * ColumnCount();
    GSTagWriter writer(file);
    // The chain stops at the first call that fails. Its order is the layout of the record, so it
    // must match what Read expects.
    if (writer.BeginObject(0x100) || writer.BeginTag(0) || GSBezierMesh::Write(file) || writer.EndTag() ||
        writer.BeginTag(1) || file->WriteCount(knots))
        return 1;
    // Exactly one colour per knot, so that the record reads back (missing ones are the defaults).
    for (std::int64_t k = 0; k < knots; ++k) {
        // The row and column come back from the knot number: with 4 columns, knot 5 is row 1,
        // column 1.
        GSColor colour =
            k < m_colours.Count() ? m_colours[k] : DefaultKnotColor(k / ColumnCount(), k % ColumnCount());
        if (colour.Write(file) != 0)
            return 1;
    }
    return writer.EndTag() || writer.BeginTag(2) || file->WriteSignedByte(m_interpolation) ||
                   writer.EndTag() || writer.EndObject()
               ? 1
               : 0;
}

GSStatus GSBezierMeshGradient::Read(GSFile* file)
{
    // Fields absent from the record keep the values set here, such as interpolation 0.
    Reset();
    GSTagReader reader(file);
    if (reader.BeginObject(0x100) != 0)
        return 1;
    return reader.ReadFields([&](std::int32_t tag) -> GSStatus {
        switch (tag) {
        case 0:
            // The mesh has to come before the colours, whose count is checked against its rows and
            // columns.
            return GSBezierMesh::Read(file) || reader.SkipTag() ? 1 : 0;
        case 1: {
            std::int64_t count = 0;
            if (file->ReadBoundedCount(count, 2) != 0 || count != RowCount() * ColumnCount())
                return 1;
            // Collected locally, so a colour that fails to read does not leave a partial set in
            // m_colours.
            GSDynaArray<GSColor> colours(0, -100);
            for (std::int64_t k = 0; k < count; ++k) {
                GSColor colour;
                if (colour.Read(file) != 0 || colours.Append(colour) != 0)
                    return 1;
            }
            m_colours = colours;
            // The new colours have not been scanned for transparency yet.
            m_alphaState = 2;
            return reader.SkipTag();
        }
        case 2:
            return file->ReadSignedByte(m_interpolation) || reader.SkipTag() ? 1 : 0;
        // Unknown tags are passed over, so a record with additional fields can still be read.
        default:
            return reader.SkipTag();
        }
    });
}
