#pragma once
// Operations on a bare native window (a framework window object or a handle) that do the same
// jobs as the members of GSBaseWindow, and the interface metrics kept beside them (resizer size,
// window snap distance, title-bar metrics, scroll bar thickness). Every operation does nothing,
// or answers false, null or 0, for no window.

#include "foundation/containers/GSTPoint.h"
#include "foundation/string/GSString.h"
#include "platform/window/core/WindowSystem.h"

#include <cstdint>
#include <vector>

class CWnd;
class GSFont;
class GSBaseWindow;

bool IsNativeMinimized(platform::WindowHandle window);
bool IsNativeMaximized(platform::WindowHandle window);
void MinimizeNativeWindow(platform::WindowHandle window);
void MaximizeNativeWindow(platform::WindowHandle window);
void RestoreNativeWindow(platform::WindowHandle window);
void ActivateNativeWindow(platform::WindowHandle window);
void FocusNativeWindow(platform::WindowHandle window);
// Centres the window over its parent, or its owner, or else the screen it is nearest to, kept on
// the screen.
void CenterNativeWindow(platform::WindowHandle window);
// Sends the close request, then destroys the window unless the request was vetoed (the window
// still stands).
void CloseNativeWindow(platform::WindowHandle window);
void ShowNativeWindow(platform::WindowHandle window, bool activate);
void HideNativeWindow(platform::WindowHandle window);
void SetNativeTitle(platform::WindowHandle window, const GSString& text);
GSString GetNativeTitle(platform::WindowHandle window);
// Alpha 1 (or not a number) removes the layered style; other values are clamped to 0 .. 1.
void SetNativeAlpha(platform::WindowHandle window, float alpha);
void SetNativeMouseTransparent(platform::WindowHandle window, bool on);
void SetNativeParent(platform::WindowHandle window, platform::WindowHandle parent);
std::uint64_t GetControlId(platform::WindowHandle window);
void SetControlId(platform::WindowHandle window, std::uint64_t id);
CWnd* GetActiveNativeWindow();
CWnd* GetFocusNativeWindow();
platform::WindowHandle GetFirstChildOf(platform::WindowHandle window);
platform::WindowHandle GetNextSiblingOf(platform::WindowHandle window);
CWnd* GetParentWindowObject(platform::WindowHandle window);
// The first window with a caption walking up from the window; none when there is none.
platform::WindowHandle GetTopLevelOf(platform::WindowHandle window);
bool IsChildStyle(platform::WindowHandle window);
bool IsResizableStyle(platform::WindowHandle window);
// Off removes the sizing frame; on adds it unless the window is a child.
void SetResizableStyle(platform::WindowHandle window, bool on);
// Makes the window a child or a pop-up (the two top style bits).
void SetChildStyle(platform::WindowHandle window, bool child);
// real: shown with every ancestor; else the window's own visible style bit.
bool IsNativeVisible(platform::WindowHandle window, bool real);
// A null ancestor counts as an ancestor of every window.
bool IsDescendantOf(platform::WindowHandle window, platform::WindowHandle ancestor);
// Shows or hides every window of the list, last first.
void ShowAllNativeWindows(const std::vector<platform::WindowHandle>& windows, bool show);
void InvalidateNativeRect(platform::WindowHandle window, const platform::Rect* frame);
void RedrawMainWindow();
// The deepest window at a screen point, descending through the children that are not
// transparent to the pointer.
platform::WindowHandle GetDeepestWindowAtScreenPoint(platform::Point point);

// ---- interface metrics (device pixels; the declared settings of section "UI") ---------------------

float GetUIScale();
float GetScreenScale();
std::int32_t GetResizerSize();
std::int32_t GetWindowSnapDistance();
bool ShowsPanelsAfterFullScreen();
const GSFont& GetTitleBarFont(bool compact);
std::int32_t GetTitleBarHeight(bool compact);
// The same from a given line height and scale (the two inputs of GetTitleBarHeight).
std::int32_t TitleBarHeightFor(bool compact, float lineHeight, float scale);
GSTSize<std::int32_t> GetTitleBarButtonSize(bool compact);
std::int32_t GetHorizontalScrollBarHeight();
std::int32_t GetVerticalScrollBarWidth();
// Three quarters of the system's thickness (truncated) for a window with its own scroll bars.
std::int32_t GetScrollBarThickness(const GSBaseWindow* window, std::int32_t bar);
// There is no desktop compositor to ask here: always false.
bool IsDesktopCompositionEnabled();
