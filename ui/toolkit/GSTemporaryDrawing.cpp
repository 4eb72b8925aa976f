// Temporary drawings over toolkit windows.

#include "ui/toolkit/GSTemporaryDrawing.h"

#include "colour/theme/GSUITheme.h"
#include "drawing/core/GSDrawing.h"
#include "ui/toolkit/GSWindow.h"

#include <cmath>

namespace {

const char kWillRedraw[] = "GSWindowWillRedraw";
const char kWillScroll[] = "GSWindowWillScroll";

} // namespace

void SetInvertingStrokes(GSDrawing* drawing)
{
    // White in difference mode with hard edges, so that a pixel inverted twice is the pixel it was
    // (partial coverage would not undo itself).
    drawing->SetQuality(0);
    drawing->SetDrawMode(3);
    drawing->SetROPMode(12);
    drawing->SetLineColor(GSColor::White);
}

// Works as a switch: a second call with the same path and matrix erases the first, as long as the
// pixels beneath have not changed in between.
void DrawInvertedPath(GSWindow* window, const GSDrawingPath<float>& path, const GSDrawingMatrix& matrix)
{
    if (!window || path.IsEmpty())
        return;
    GSDrawing* drawing = window->BeginDrawing();
    if (!drawing)
        return;
    // The matrix goes into a copy of the points, which leaves the caller's path as it was.
    GSDrawingPath<float> mapped(path);
    mapped.Transform(matrix);
    SetInvertingStrokes(drawing);
    drawing->SetLineStyle(GSLineStyle::DefaultStyle());
    drawing->SetPath(mapped);
    drawing->StrokePath(1);
    drawing->Flush();
    GSWindow::EndDrawing(drawing);
}

void DrawInvertedLine(GSWindow* window, GSTPoint<float> p, GSTPoint<float> q)
{
    DrawInvertedLineWithMatrix(window, p, q, GSDrawingMatrix());
}

void DrawInvertedLineWithMatrix(GSWindow* window, GSTPoint<float> p, GSTPoint<float> q,
                                const GSDrawingMatrix& matrix)
{
    GSDrawingPath<float> line;
    if (line.AppendLine(p, q) != 0)
        return; // no memory for two points: nothing is drawn, so nothing is left to erase either
    DrawInvertedPath(window, line, matrix);
}

// Draws in the text colour instead of inverting, so a second call does not erase the line; the
// area has to be repainted.
void DrawDashedInterfaceLine(GSWindow* window, GSTPoint<float> p, GSTPoint<float> q,
                             const GSDrawingMatrix& matrix, std::uint16_t dashMask)
{
    if (!window)
        return;
    GSDrawingPath<float> line;
    if (line.AppendLine(p, q) != 0)
        return;
    line.Transform(matrix);
    GSDrawing* drawing = window->BeginDrawing();
    if (!drawing)
        return;
    drawing->SetDrawMode(1);
    drawing->SetLineColor(GetUITextColor(window));
    drawing->SetLineStyle(GSLineStyle::ConstructWithWidth(0.0f, dashMask));
    drawing->SetPath(line);
    drawing->StrokePath(1);
    drawing->Flush();
    GSWindow::EndDrawing(drawing);
}

void DrawDashedInterfaceLineUnscaled(GSWindow* window, GSTPoint<float> p, GSTPoint<float> q,
                                     std::uint16_t dashMask)
{
    DrawDashedInterfaceLine(window, p, q, GSDrawingMatrix(), dashMask);
}

// The observers are only bound to their methods here; SetWindow starts and stops them.
GSWindowTemporaryDrawer::GSWindowTemporaryDrawer(std::int32_t mode)
    : m_mode(mode), m_color(GSColor::kRGB, 255, 255, 255, 255, 0), m_lineStyle(GSLineStyle::DefaultStyle()),
      m_redrawObserver(this, &GSWindowTemporaryDrawer::WillRedraw),
      m_forgetObserver(this, &GSWindowTemporaryDrawer::ForgetWindow),
      m_scrollObserver(this, &GSWindowTemporaryDrawer::WillScroll)
{
}

GSWindowTemporaryDrawer::~GSWindowTemporaryDrawer()
{
    // Stops the notifications, which would otherwise reach a destroyed object. It erases nothing:
    // that takes Remove or Clear beforehand.
    SetWindow(nullptr);
}

void GSWindowTemporaryDrawer::Set(GSWindow* window, const GSDrawingMatrix& matrix,
                                  const GSDrawingPath<float>& path)
{
    // The old drawing must go while m_path and m_matrix still describe it, since inversion is
    // undone only by the very same path. Remove also sets m_window to null, so SetWindow below
    // runs even when the window stays the same.
    if (m_window)
        Remove();
    if (window != m_window)
        SetWindow(window);
    m_matrix = matrix;
    if (m_path.Assign(path) != 0)
        m_path.Clear(); // out of memory: nothing is shown rather than a part of the path
    // Mode 0 only marks the area for repainting, and the path appears when Draw is called with a
    // drawing. The other modes invert the pixels at once.
    if (m_mode == 0)
        InvalidateDrawnArea();
    else if (m_window)
        Draw(nullptr);
}

void GSWindowTemporaryDrawer::Clear()
{
    if (m_window)
        Remove();
    if (m_window)
        SetWindow(nullptr);
    m_matrix = GSDrawingMatrix();
    m_path.Clear();
}

// Only mode 0 draws with these values. Nothing is invalidated here, and the line width enters the
// area that Set and Remove invalidate, so choose the style before calling Set.
void GSWindowTemporaryDrawer::SetStyle(std::int32_t rasterOp, const GSLineStyle& lineStyle,
                                       const GSColor& colour)
{
    m_rasterOp = rasterOp;
    m_lineStyle = lineStyle;
    m_color = colour;
}

void GSWindowTemporaryDrawer::Remove()
{
    if (!m_window)
        return;
    if (m_mode != 0)
        DrawInvertedPath(m_window, m_path, m_matrix);
    else
        InvalidateDrawnArea();
    // Letting go of the window makes a second Remove do nothing; inverting once more would bring
    // the path back. Path and matrix are kept.
    SetWindow(nullptr);
}

void GSWindowTemporaryDrawer::Draw(GSDrawing* drawing)
{
    if (!m_window || m_path.IsEmpty())
        return;
    // The passed drawing is not used in these modes, and each call inverts again, so an extra Draw
    // hides the path.
    if (m_mode != 0) {
        DrawInvertedPath(m_window, m_path, m_matrix);
        return;
    }
    if (!drawing)
        return;
    RestoreDrawingMatrixGuard guard(*drawing);
    drawing->ConcatMatrix(m_matrix);
    // The guard covers only the matrix, so the raster mode is put back by hand. Line style, colour
    // and path stay changed in the drawing.
    const std::int32_t rop = drawing->GetROPMode();
    drawing->SetROPMode(m_rasterOp);
    drawing->SetLineStyle(m_lineStyle);
    drawing->SetLineColor(m_color);
    drawing->SetPath(m_path);
    drawing->StrokePath(1);
    drawing->SetROPMode(rop);
}

void GSWindowTemporaryDrawer::SetWindow(GSWindow* window)
{
    // Mode 0 needs no notifications, as its path is painted anew through Draw rather than undone
    // on the screen.
    if (m_mode == 0) {
        m_window = window;
        return;
    }
    GSNotificationCenter* centre = GetDefaultNotificationCenter();
    // Observing is tied to the window, so it must end for the old one before m_window changes.
    if (m_window) {
        m_redrawObserver.StopObserving(centre, kWillRedraw, m_window);
        m_forgetObserver.StopObserving(centre, kWillRedraw, m_window);
        m_scrollObserver.StopObserving(centre, kWillScroll, m_window);
    }
    m_window = window;
    if (!window)
        return;
    m_redrawObserver.Observe(centre, kWillRedraw, window);
    m_forgetObserver.Observe(centre, kWillRedraw, window);
    m_scrollObserver.Observe(centre, kWillScroll, window);
}

void GSWindowTemporaryDrawer::InvalidateDrawnArea()
{
    if (!m_window || m_path.IsEmpty())
        return;
    GSDrawingPath<float> mapped(m_path);
    mapped.Transform(m_matrix);
    GSTRect<float> b = mapped.GetBounds();
    // Grows the bounds by half the line width, as a stroke reaches that far on both sides of its
    // path, then rounds outward to whole units. From x 10.3, width 5 and line width 2 come 9.3 to
    // 16.3, and so an area from 9 to 17.
    if (b.width != 0 || b.height != 0) {
        const float half = m_lineStyle.GetWidth() / 2;
        b = GSTRect<float>{b.x - half, b.y - half, b.width + 2 * half, b.height + 2 * half};
    }
    const float x0 = std::floor(b.x), y0 = std::floor(b.y);
    const GSWindowFloatRect area{x0, y0, std::ceil(b.x + b.width) - x0, std::ceil(b.y + b.height) - y0};
    m_window->SetNeedsDisplayInRect(&area, false);
}

void GSWindowTemporaryDrawer::WillRedraw(const GSString&, void*, void*)
{
    Remove();
}

// Listens to the same notification as WillRedraw; once Remove has run, the window is already null
// and this changes nothing.
void GSWindowTemporaryDrawer::ForgetWindow(const GSString&, void*, void*)
{
    SetWindow(nullptr);
}

// The inverted pixels must be restored before they move, or the second inversion would hit other
// pixels than the first and leave both marked.
void GSWindowTemporaryDrawer::WillScroll(const GSString&, void*, void*)
{
    Remove();
}
