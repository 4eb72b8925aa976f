#pragma once
// A path shown over a window's content without becoming part of it (an outline, a rubber band, a
// guide line) while the user drags. In immediate mode it is drawn on the screen by inversion and
// erased by drawing it again; it follows the window's redraws and scrolls, so that it never
// survives either (the owner sets it again afterwards). In overlay mode the window's overlay
// drawing draws it (the owner calls Draw from DrawOverlay) and changes invalidate its area.

#include "colour/value/GSColor.h"
#include "drawing/style/GSLineStyle.h"
#include "foundation/object/GSNotificationCenter.h"
#include "geometry/matrix/GSDrawingMatrix.h"
#include "geometry/paths/GSDrawingPath.h"

#include <cstdint>

class GSDrawing;
class GSWindow;

class GSWindowTemporaryDrawer
{
public:
    // Mode not 0: immediate (inverted on the screen); 0: overlay.
    explicit GSWindowTemporaryDrawer(std::int32_t mode);
    // Stops observing; a drawing still shown is not erased.
    virtual ~GSWindowTemporaryDrawer();
    GSWindowTemporaryDrawer(const GSWindowTemporaryDrawer&) = delete;
    GSWindowTemporaryDrawer& operator=(const GSWindowTemporaryDrawer&) = delete;

    // Shows the path (mapped by the matrix into the window's content) on the window, removing
    // what was shown before.
    void Set(GSWindow* window, const GSDrawingMatrix& matrix, const GSDrawingPath<float>& path);
    // Removes what is shown and forgets the path.
    void Clear();
    // The raster operation of overlay drawing, the line style and the colour.
    void SetStyle(std::int32_t rasterOp, const GSLineStyle& lineStyle, const GSColor& colour);
    // Takes the path off the window and forgets the window.
    virtual void Remove();
    // Immediate mode: draws the path inverted on the screen (the drawing is not used). Overlay
    // mode: strokes it on the given overlay drawing.
    virtual void Draw(GSDrawing* drawing);
    void SetWindow(GSWindow* window);
    // Overlay mode: invalidates the path's bounds grown by half the line width.
    void InvalidateDrawnArea();

    GSWindow* GetWindow() const { return m_window; }
    std::int32_t GetMode() const { return m_mode; }
    const GSDrawingPath<float>& GetPath() const { return m_path; }

private:
    void WillRedraw(const GSString& name, void* object, void* userInfo);
    void ForgetWindow(const GSString& name, void* object, void* userInfo);
    void WillScroll(const GSString& name, void* object, void* userInfo);

    std::int32_t m_mode;
    GSWindow* m_window = nullptr;
    GSDrawingPath<float> m_path;
    GSColor m_color;
    GSLineStyle m_lineStyle;
    std::int32_t m_rasterOp = 12;
    GSDrawingMatrix m_matrix;
    GSNotificationDelegateTemp<GSWindowTemporaryDrawer> m_redrawObserver;
    GSNotificationDelegateTemp<GSWindowTemporaryDrawer> m_forgetObserver;
    GSNotificationDelegateTemp<GSWindowTemporaryDrawer> m_scrollObserver;
};

// Sets the drawing up for strokes that invert the pixels under them, drawing the same strokes
// twice leaving them as they were.
void SetInvertingStrokes(GSDrawing* drawing);

// Strokes the path, mapped by the matrix into the window's content, on the screen in the inverting
// mode: drawing the same path twice leaves the screen as before. Nothing without a native window.
void DrawInvertedPath(GSWindow* window, const GSDrawingPath<float>& path, const GSDrawingMatrix& matrix);
// The line from p to q (content coordinates) drawn like DrawInvertedPath: twice leaves no trace.
void DrawInvertedLine(GSWindow* window, GSTPoint<float> p, GSTPoint<float> q);
// The same with the points mapped by the matrix first.
void DrawInvertedLineWithMatrix(GSWindow* window, GSTPoint<float> p, GSTPoint<float> q,
                                const GSDrawingMatrix& matrix);

// A hairline from p to q, mapped by the matrix, in the interface text colour and dashed by the
// 16-bit dash mask (one bit per pixel along the line). Nothing without a native window.
void DrawDashedInterfaceLine(GSWindow* window, GSTPoint<float> p, GSTPoint<float> q,
                             const GSDrawingMatrix& matrix, std::uint16_t dashMask);
// DrawDashedInterfaceLine with the points taken as they are.
void DrawDashedInterfaceLineUnscaled(GSWindow* window, GSTPoint<float> p, GSTPoint<float> q,
                                     std::uint16_t dashMask);
