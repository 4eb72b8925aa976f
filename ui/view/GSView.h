#pragma once
// The base of every document window's view: at the same time a framework view (CView, the pane
// of an MDI child frame) and a toolkit window. Every native input message goes to the input
// translators with the view's toolkit window; the native paint breaks the update region into
// rectangles and paints them one by one; the view keeps the zoom limits of document windows,
// batches invalidations, types the input method's compositions, eats the click that only brings
// an inactive document window to the front, and drops the right button that a touch left behind.

#include "ui/framework/CFrameWnd.h"
#include "ui/toolkit/GSWindow.h"

#include <cstdint>
#include <string>
#include <vector>

class GSView : public CView, public GSWindow
{
public:
    GSView();
    ~GSView() override;

    using CWnd::Invalidate;
    using CWnd::SetFocus;
    using CWnd::SetWindowText;
    using GSBaseWindow::Invalidate;

    // ---- hooks of the document view (empty here) -------------------------------------------------
    virtual void WillRestoreFrame(std::uint64_t command) { (void)command; }
    virtual void WillMaximizeFrame(std::uint64_t command) { (void)command; }
    virtual std::int16_t GetViewMode() { return 0; }
    virtual void ViewDidOpen() {}
    // The rectangle fit operations show: the origin and the content size (also given as size).
    virtual void GetFitRect(GSFrame& rect, bool flag, GSTSize<std::int32_t>* size);
    virtual void WillDeactivate(bool activate) { (void)activate; }
    virtual void DidDeactivate() {}
    virtual void DidActivate() {}
    // The rectangle (content units) redrawn when the view gains or loses the keyboard focus.
    virtual void GetFocusRect(GSWindowFloatRect& rect) { rect = GSWindowFloatRect{}; }
    // The document's composed-input counter: raised (+1) while a composition is typed, then
    // lowered (-1). The document view passes it on to its document.
    virtual void ChangeComposedInputCounter(std::int32_t delta) { (void)delta; }

    // ---- the toolkit window ----------------------------------------------------------------------
    void* QueryInterface(const char* name) override;
    float GetBackingScale() const override;
    bool IsMinimized() const override;
    bool IsMaximized() const override;
    void Maximize() override;
    void Restore() override;
    void SetZoom(float zoom) override;

    // Invalidates content (null: the whole window); inside an invalidation batch it only records.
    void SetNeedsDisplayInRect(const GSWindowFloatRect* rect, bool updateNow) override;
    void BeginInvalidationBatch();
    void EndInvalidationBatch();
    bool IsCollectingInvalidations() const { return m_batchCollecting != 0; }

    // ---- frames ----------------------------------------------------------------------------------
    void SetChildFrame(CMDIChildWnd* frame) { m_childFrame = frame; }
    CMDIChildWnd* GetChildFrame() const { return m_childFrame; }
    std::int16_t IsFrameVisible() const;
    // The rectangle less the width of a shown vertical bar and the height of a shown horizontal one.
    GSFrame GetRectWithoutScrollBars(const GSFrame& rect) const;
    // The zoom that shows one content pixel per screen pixel; with the flag the former visible
    // centre stays in the centre.
    void ZoomToActualSize(bool keepCentre);
    // After the document's content size changed: (maximised first with the flag) the zoom fits
    // the content, the bars follow and the whole window is redrawn.
    void RefreshContentSize(bool maximize);

    // The view state: the visible rectangle relative to the content and the zoom (zoom -1:
    // nothing saved). Restoring applies it; with the flag the saved state is forgotten afterwards.
    void SaveViewState();
    void RestoreViewState(bool forget);
    const GSWindowViewState& GetSavedViewState() const { return m_savedState; }

    // The child frame's client rectangle and window rectangle (screen or parent coordinates).
    GSFrame GetClientRectInFrame(bool screen) const;
    GSFrame GetFrameRect(bool screen) const;
    // Commands to the child frame.
    void ShowFrame();
    void HideFrame();
    void CloseFrame();
    void NextFrame();
    void PreviousFrame();
    // Places the view on the child frame's client area, less its own bar controls (nothing moves
    // when it is there already).
    void LayoutSidePanel();
    // The square between the view's own two bar controls, in the interface background colour.
    void DrawScrollBarCorner(platform::PaintContext& context);

    // The framework's activation of the view (the MDI child frame calls it).
    void OnActivateView(bool activate, CView* activated, CView* deactivated) override;
    // A document change: the hint rectangle (null: everything) is redrawn.
    void OnUpdate(const GSWindowFloatRect* hint, bool hasObject);
    // The initial update: ViewDidOpen, then "GSWindowDidOpen".
    void OnInitialUpdate();

    void OnDraw(platform::PaintContext& context) override { (void)context; }

    // Marks of the process: set when a view is activated without being the front view (the next
    // click into its content only activates); cleared by the next paint.
    static bool GetActivationMark();
    static void SetActivationMark(bool on);

protected:
    std::intptr_t WindowProc(std::uint32_t message, std::uint64_t wParam, std::int64_t lParam) override;
    void OnPaint() override;
    void PostNcDestroy() override;

private:
    std::intptr_t OnMouseActivate(std::uint64_t wParam, std::int64_t lParam);
    // The input method's composition; false leaves the message to the default handling.
    bool OnComposition(std::int64_t parameter);
    // Right presses and releases after a touch; true when the message was dropped.
    bool DropsRightButton(std::uint32_t message);
    void RedrawFocusRect();
    void SendToFrame(std::uint32_t message, std::uint64_t wParam, std::int64_t lParam);
    // The raw touch message; false leaves it to the default handling.
    bool OnTouch(std::uint64_t wParam, std::int64_t lParam);

    std::int16_t m_batchCollecting = 0;
    std::int16_t m_batchWholeWindow = 0;
    GSFrame m_batchRect{};
    GSWindowViewState m_savedState;
    CMDIChildWnd* m_childFrame = nullptr;
};

// The active frame's view when it is a GSView, else null; the same without the class test; the
// active frame (the active MDI child of the application's main frame).
GSView* GetActiveGSView();
CView* GetActiveView();
CFrameWnd* GetActiveFrame();
bool IsGSView(const CWnd* object);

// Settings of document views. A changed "ViewScrollBars" goes to every view at once.
std::int16_t GetViewScrollBars();
void SetViewScrollBars(std::int16_t value);
// "BackingScale" when it is a usable scale (1 to 4; larger values are capped at 4), else 0.
float GetBackingScaleSetting();
void SetBackingScale(float value);

// "DrawWithTouch": document windows take raw touch input (registered for touch messages).
std::int16_t GetDrawWithTouch();
void SetDrawWithTouch(std::int16_t value);
// Registers every view for touch input when the value differs from the applied state.
void ApplyDrawWithTouch(std::int16_t value);
void SetTouchRegistrationForAllViews(bool on);
void SetTouchRegistration(CWnd* native, bool on);
// Repaints every view's child frame with its child windows, then the main frame, at once.
void RepaintAllViewFrames();

// A view's visible rectangle kept across an operation that rebuilds the view's content.
struct SavedViewState
{
    explicit SavedViewState(GSView* view);
    void Restore();

    GSView* view = nullptr;
    GSWindowViewState state;
};

// Every live view, in the order they were made.
std::int32_t GetViewCount();
GSView* GetViewAt(std::int32_t index);

// ---- printer settings ----------------------------------------------------------------------------

// The printer back end that the print layer registers at start-up (null: no printing).
class GSPrinterDriver
{
public:
    virtual ~GSPrinterDriver() = default;
    // Opens a printer by name; false when there is no such printer.
    [[nodiscard]] virtual bool OpenPrinter(const std::u16string& name, std::uint64_t& handle) = 0;
    virtual void ClosePrinter(std::uint64_t handle) = 0;
    // The size in bytes of the printer's device settings record; 0 or less on failure.
    virtual std::int32_t GetDeviceSettingsSize(std::uint64_t handle) = 0;
    // The printer's current settings into the block (of the size above); false on failure.
    [[nodiscard]] virtual bool ReadDeviceSettings(std::uint64_t handle, std::uint8_t* block,
                                                  std::size_t size) = 0;
    // Checks and completes the settings in place; false on failure.
    [[nodiscard]] virtual bool CompleteDeviceSettings(std::uint64_t handle, CWnd* owner, std::uint8_t* block,
                                                      std::size_t size) = 0;
};
void SetPrinterDriver(GSPrinterDriver* driver);
GSPrinterDriver* GetPrinterDriver();

// The device settings record: the field mask (32-bit, little-endian) at byte 72, the orientation
// (16-bit) at byte 76; bit 0 of the mask says that the orientation is given.
enum : std::size_t { kDeviceSettingsFieldsOffset = 72, kDeviceSettingsOrientationOffset = 76 };
enum : std::uint32_t { kDeviceSettingsOrientationField = 1 };
enum : std::uint16_t { kOrientationPortrait = 1, kOrientationLandscape = 2 };

// The printer's device settings, prepared for printing: a new block of the driver's size holding
// the given settings (null: the printer's current ones), portrait and landscape swapped with the
// flip flag, checked and completed by the driver. False (and an empty block) when the printer
// cannot be opened or any step fails.
[[nodiscard]] bool PreparePrinterDeviceMode(const std::vector<std::uint8_t>* given, CWnd* owner,
                                            const std::u16string& printer, bool flip,
                                            std::vector<std::uint8_t>& out);
