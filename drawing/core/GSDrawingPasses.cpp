#include "drawing/core/GSDrawingPasses.h"

#include "drawing/core/GSCommonDrawing.h"
#include "drawing/picture/GSPictureDrawing.h"
#include "geometry/matrix/GSDrawingMatrix.h"
#include "picture/core/PIC.h"

#include <atomic>
#include <mutex>

namespace {

// The picture back end until another is registered.
std::atomic<GSOSPictureDrawingFactory> g_pictureFactory{&CreatePictureBackEndDrawing};

std::mutex g_screenHooksLock;
GSScreenDrawingHooks g_screenHooks;

GSScreenDrawingHooks ScreenHooks()
{
    std::lock_guard<std::mutex> guard(g_screenHooksLock);
    return g_screenHooks;
}

void DeleteIfOwned(GSDrawing* drawing, bool owned)
{
    if (owned)
        delete drawing;
}

void SetPassDefaults(GSDrawing* drawing)
{
    (void)drawing->DoSetClipRect(nullptr, nullptr);
    drawing->DoSetQuality(-2);
    drawing->DoSetDrawMode(1);
    drawing->DoSetTextBaseline(0);
    drawing->DoSetROPMode(1);
    drawing->DoSetFillRule(0);
}

// Begins the pass of a drawing whose state flags are set; null (an owned drawing deleted) when it
// cannot begin.
GSDrawing* BeginWithDefaults(GSDrawing* drawing, bool owned)
{
    if (drawing->DoBegin() != 0) {
        DeleteIfOwned(drawing, owned);
        return nullptr;
    }
    SetPassDefaults(drawing);
    return drawing;
}

} // namespace

GSDrawing* StartDrawingPass(GSDrawing* drawing, bool window, bool owned)
{
    if (!drawing)
        return nullptr;
    drawing->ReplaceFlags((window ? kDrawingWindow : 0u) | (owned ? kDrawingOwned : 0u));
    return BeginWithDefaults(drawing, owned);
}

GSDrawing* BeginDrawingOn(GSDrawing* drawing, bool window, bool owned)
{
    if (!drawing)
        return nullptr;
    if (!window)
        return StartDrawingPass(drawing, false, owned);
    GSScreenDrawingHooks hooks = ScreenHooks();
    if (!hooks.setBusy)
        return nullptr;
    hooks.setBusy(drawing, true);
    GSDrawing* begun = StartDrawingPass(drawing, true, owned);
    if (!begun && !owned)
        hooks.setBusy(drawing, false);
    return begun;
}

void EndWindowDrawing(GSDrawing* drawing)
{
    if (!drawing)
        return;
    if (drawing->TestFlags(kDrawingWindow)) {
        GSScreenDrawingHooks hooks = ScreenHooks();
        if (hooks.endShared && hooks.endShared(drawing))
            return;
    }
    drawing->EndDrawing();
}

GSDrawing* CreateOSPictureDrawingUnbegun(PIC* picture, PIC* mask, GSICCProfile* profile)
{
    GSOSPictureDrawingFactory factory = g_pictureFactory.load();
    if (!factory || !picture)
        return nullptr;
    GSDrawing* drawing = factory(picture, mask, profile);
    if (!drawing)
        return nullptr;
    drawing->UseThreadPool(true);
    // A system picture draws thin lines with the system's pens.
    if (auto* common = dynamic_cast<GSCommonDrawing*>(drawing))
        common->SetAppliesPenMasks(true);
    // The back end takes its device bounds from the picture.
    drawing->DoSetDeviceMatrix(GSDrawingMatrix(), {0, 0, 0, 0});
    return drawing;
}

GSDrawing* CreateOSPictureDrawing(PIC* picture, PIC* mask, GSICCProfile* profile)
{
    GSDrawing* drawing = CreateOSPictureDrawingUnbegun(picture, mask, profile);
    if (!drawing)
        return nullptr;
    // Drawing into pixels another picture still shares would change that picture too: without a
    // copy of its own the drawing is not handed out.
    if ((picture->HasStore() && !picture->GetWritableBits()) ||
        (mask && mask->HasStore() && !mask->GetWritableBits())) {
        delete drawing;
        return nullptr;
    }
    drawing->ReplaceFlags(kDrawingOwned);
    return BeginWithDefaults(drawing, true);
}

void SetOSPictureDrawingFactory(GSOSPictureDrawingFactory factory)
{
    g_pictureFactory.store(factory);
}

void SetScreenDrawingHooks(const GSScreenDrawingHooks& hooks)
{
    std::lock_guard<std::mutex> guard(g_screenHooksLock);
    g_screenHooks = hooks;
}
