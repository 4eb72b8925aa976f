#pragma once
// The window system's messages and the meanings of their parameters. The numbers and parameter
// layouts are those the program's window code decodes (they follow the classic desktop window
// messages): key flag bits 24 (extended key), 29 (Alt held), 30 (key was down before) and 31 (key
// released); mouse key bits; 120 wheel units per notch; system command, scroll bar, hit-test and
// mouse-activation codes.

#include "platform/window/core/WindowTypes.h"

#include <cstdint>

namespace platform {

namespace msg {
enum : std::uint32_t {
    Null = 0x0000,
    Create = 0x0001,    // lParam: const CreateParams*; answer -1 refuses the window
    Destroy = 0x0002,   // the window goes (sent to the parent first, then the children)
    Move = 0x0003,      // lParam: client origin in the parent (x low 16, y high 16)
    Size = 0x0005,      // wParam: SizeKind; lParam: client width (low 16) and height (high 16)
    Activate = 0x0006,  // wParam: WA_ code (low 16); lParam: the other window
    SetFocus = 0x0007,  // wParam: the window that lost the focus
    KillFocus = 0x0008, // wParam: the window that gets the focus
    Enable = 0x000A,    // wParam: 1 enabled
    SetRedraw = 0x000B, // wParam: 0 suspends painting, 1 resumes it
    SetText = 0x000C,   // lParam: const char16_t* (NUL-terminated)
    GetText = 0x000D,   // wParam: buffer size in characters; lParam: char16_t*; answer: length
    GetTextLength = 0x000E,
    Paint = 0x000F,
    Close = 0x0010,
    Quit = 0x0012,
    EraseBackground = 0x0014, // wParam: PaintContext*; answer non-zero when erased
    ShowWindow = 0x0018,      // wParam: 1 shown, 0 hidden
    ActivateApp = 0x001C,     // wParam: 1 the application became active
    SetCursor = 0x0020,       // wParam: the window under the pointer; lParam: hit code | message << 16
    MouseActivate = 0x0021,   // wParam: the top-level window; lParam: hit code | message << 16
    GetMinMaxInfo = 0x0024,   // lParam: MinMaxInfo*
    WindowPosChanging = 0x0046,
    WindowPosChanged = 0x0047,
    CopyData = 0x004A,     // wParam: the sender; lParam: const CopyDataRecord*
    Notify = 0x004E,       // wParam: control id; lParam: const NotifyHeader*
    ContextMenu = 0x007B,  // wParam: the window; lParam: screen point (-1, -1 from the keyboard)
    StyleChanged = 0x007D, // wParam: -16 style, -20 extended style
    DisplayChange = 0x007E,
    NcCreate = 0x0081,
    NcDestroy = 0x0082,  // the window's last message (children first)
    NcCalcSize = 0x0083, // lParam: Insets* to fill
    NcHitTest = 0x0084,  // lParam: screen point; answer: a hit code
    NcPaint = 0x0085,
    NcActivate = 0x0086, // wParam: 1 active
    GetDlgCode = 0x0087,
    NcMouseMove = 0x00A0, // wParam: hit code; lParam: screen point
    NcLButtonDown = 0x00A1,
    NcLButtonUp = 0x00A2,
    NcLButtonDblClk = 0x00A3,
    NcRButtonDown = 0x00A4,
    NcRButtonUp = 0x00A5,
    NcMButtonDown = 0x00A7,
    NcMButtonUp = 0x00A8,
    KeyDown = 0x0100, // wParam: virtual key; lParam: KeyFlags layout
    KeyUp = 0x0101,
    Char = 0x0102, // wParam: UTF-16 code unit; lParam as the key's
    SysKeyDown = 0x0104,
    SysKeyUp = 0x0105,
    SysChar = 0x0106,
    ImeStartComposition = 0x010D,
    ImeEndComposition = 0x010E,
    ImeComposition = 0x010F, // lParam: ImeComposition bits
    InitDialog = 0x0110,
    Command = 0x0111,    // wParam: id (low 16) | notification code << 16; lParam: control
    SysCommand = 0x0112, // wParam: SC_ code; lParam: screen point or -1
    Timer = 0x0113,      // wParam: timer id
    HScroll = 0x0114,    // wParam: SB_ code (low 16) | position << 16; lParam: bar window
    VScroll = 0x0115,
    Gesture = 0x0119,
    Touch = 0x0240, // wParam: number of touch points (low 16); lParam: the touch input handle
    EnterIdle = 0x0121,
    CtlColor = 0x0019,
    PointerUpdate = 0x0245, // wParam: pointer id (low 16) | PointerFlags << 16; lParam: screen point
    PointerDown = 0x0246,
    PointerUp = 0x0247,
    PointerEnter = 0x0249,
    PointerLeave = 0x024A,
    PointerCaptureChanged = 0x024C,
    MouseMove = 0x0200, // wParam: MouseKey bits; lParam: client point
    LButtonDown = 0x0201,
    LButtonUp = 0x0202,
    LButtonDblClk = 0x0203,
    RButtonDown = 0x0204,
    RButtonUp = 0x0205,
    RButtonDblClk = 0x0206,
    MButtonDown = 0x0207,
    MButtonUp = 0x0208,
    MButtonDblClk = 0x0209,
    MouseWheel = 0x020A,  // wParam: MouseKey bits | delta << 16 (120 per notch); lParam: screen point
    XButtonDown = 0x020B, // wParam: MouseKey bits | button (1 or 2) << 16
    XButtonUp = 0x020C,
    XButtonDblClk = 0x020D,
    MouseHWheel = 0x020E,
    ParentNotify = 0x0210,
    Sizing = 0x0214,
    CaptureChanged = 0x0215, // lParam: the window that gets the capture
    Moving = 0x0216,
    MdiCreate = 0x0220,
    MdiDestroy = 0x0221,
    MdiActivate = 0x0222, // to the client: wParam the child; to a child: wParam loses, lParam gains
    MdiRestore = 0x0223,
    MdiNext = 0x0224,
    MdiMaximize = 0x0225,
    MdiTile = 0x0226, // wParam: 1 horizontal, 0 vertical
    MdiCascade = 0x0227,
    MdiGetActive = 0x0229,
    MdiSetMenu = 0x0230,
    MdiRefreshMenu = 0x0234,
    ImeSetContext = 0x0281,
    ImeNotify = 0x0282,
    MouseLeave = 0x02A3,
    User = 0x0400,
};
} // namespace msg

// Mouse key bits of the mouse messages' wParam.
enum : std::uint32_t {
    kMouseKeyLeft = 0x0001,
    kMouseKeyRight = 0x0002,
    kMouseKeyShift = 0x0004,
    kMouseKeyControl = 0x0008,
    kMouseKeyMiddle = 0x0010,
    kMouseKeyExtra1 = 0x0020,
    kMouseKeyExtra2 = 0x0040,
};

// Key message lParam: repeat count in bits 0-15, scan code in bits 16-23, and these bits.
enum : std::uint32_t {
    kKeyFlagExtended = 1u << 24,
    kKeyFlagAltDown = 1u << 29,
    kKeyFlagWasDown = 1u << 30,
    kKeyFlagReleased = 1u << 31,
};

// Wheel units per notch.
constexpr std::int32_t kWheelDelta = 120;

// WM_SIZE kinds.
enum : std::uint32_t { kSizeRestored = 0, kSizeMinimized = 1, kSizeMaximized = 2 };

// Activation codes of msg::Activate.
enum : std::uint32_t { kInactive = 0, kActive = 1, kClickActive = 2 };

// System commands (msg::SysCommand wParam, low four bits masked off).
enum : std::uint32_t {
    kSysCommandSize = 0xF000,
    kSysCommandMove = 0xF010,
    kSysCommandMinimize = 0xF020,
    kSysCommandMaximize = 0xF030,
    kSysCommandNextWindow = 0xF040,
    kSysCommandPreviousWindow = 0xF050,
    kSysCommandClose = 0xF060,
    kSysCommandKeyMenu = 0xF100,
    kSysCommandRestore = 0xF120,
};

// Scroll bar codes (msg::HScroll, msg::VScroll low word) and bars.
enum : std::uint32_t {
    kScrollLineUp = 0,
    kScrollLineDown = 1,
    kScrollPageUp = 2,
    kScrollPageDown = 3,
    kScrollThumbPosition = 4,
    kScrollThumbTrack = 5,
    kScrollTop = 6,
    kScrollBottom = 7,
    kScrollEnd = 8,
};
enum : std::int32_t { kBarHorizontal = 0, kBarVertical = 1, kBarControl = 2 };

// Hit-test codes (msg::NcHitTest answers).
enum : std::int32_t {
    kHitError = -2,
    kHitTransparent = -1,
    kHitNowhere = 0,
    kHitClient = 1,
    kHitCaption = 2,
    kHitSysMenu = 3,
    kHitMenu = 5,
    kHitHScroll = 6,
    kHitVScroll = 7,
    kHitMinButton = 8,
    kHitMaxButton = 9,
    kHitLeft = 10,
    kHitRight = 11,
    kHitTop = 12,
    kHitTopLeft = 13,
    kHitTopRight = 14,
    kHitBottom = 15,
    kHitBottomLeft = 16,
    kHitBottomRight = 17,
    kHitBorder = 18,
    kHitClose = 20,
    kHitHelp = 21,
};

// Answers to msg::MouseActivate.
enum : std::int32_t {
    kMouseActivate = 1,
    kMouseActivateAndEat = 2,
    kMouseNoActivate = 3,
    kMouseNoActivateAndEat = 4,
};

// Notification codes of msg::Command (high word) from buttons and edit fields, and of msg::Notify.
enum : std::int32_t {
    kButtonClicked = 0,
    kButtonHilite = 2,
    kButtonUnhilite = 3,
    kButtonDoubleClicked = 5,
    kEditSetFocus = 0x0100,
    kEditKillFocus = 0x0200,
    kEditChange = 0x0300,
    kEditUpdate = 0x0400,
    kNotifyCustomDraw = -12,
};

// Window styles.
enum : std::uint32_t {
    kStyleOverlapped = 0x00000000,
    kStyleTabStop = 0x00010000,
    kStyleMaximizeBox = 0x00010000,
    kStyleGroup = 0x00020000,
    kStyleMinimizeBox = 0x00020000,
    kStyleThickFrame = 0x00040000,
    kStyleSysMenu = 0x00080000,
    kStyleHScroll = 0x00100000,
    kStyleVScroll = 0x00200000,
    kStyleDialogFrame = 0x00400000,
    kStyleBorder = 0x00800000,
    kStyleCaption = 0x00C00000,
    kStyleMaximize = 0x01000000,
    kStyleClipChildren = 0x02000000,
    kStyleClipSiblings = 0x04000000,
    kStyleDisabled = 0x08000000,
    kStyleVisible = 0x10000000,
    kStyleMinimize = 0x20000000,
    kStyleChild = 0x40000000,
    kStylePopup = 0x80000000,
    kStyleOverlappedWindow = 0x00CF0000,
};

// Extended window styles.
enum : std::uint32_t {
    kExStyleDialogModalFrame = 0x00000001,
    kExStyleNoParentNotify = 0x00000004,
    kExStyleTopmost = 0x00000008,
    kExStyleAcceptFiles = 0x00000010,
    kExStyleTransparent = 0x00000020,
    kExStyleMdiChild = 0x00000040,
    kExStyleToolWindow = 0x00000080,
    kExStyleWindowEdge = 0x00000100,
    kExStyleClientEdge = 0x00000200,
    kExStyleContextHelp = 0x00000400,
    kExStyleControlParent = 0x00010000,
    kExStyleStaticEdge = 0x00020000,
    kExStyleAppWindow = 0x00040000,
    kExStyleLayered = 0x00080000,
    kExStyleNoActivate = 0x08000000,
};

// Class styles.
enum : std::uint32_t {
    kClassVerticalRedraw = 0x0001,
    kClassHorizontalRedraw = 0x0002,
    kClassDoubleClicks = 0x0008,
    kClassSaveBits = 0x0800,
};

// msg::ImeComposition lParam bits.
enum : std::uint32_t {
    kCompositionString = 0x0008,
    kCompositionCursor = 0x0080,
    kCompositionResult = 0x0800,
};

// Pointer message flags (high word of wParam) and pointer kinds.
enum : std::uint32_t {
    kPointerNew = 0x0001,
    kPointerInRange = 0x0002,
    kPointerInContact = 0x0004,
    kPointerFirstButton = 0x0010,
    kPointerSecondButton = 0x0020,
    kPointerPrimary = 0x2000,
};
enum class PointerKind : std::uint32_t { Pointer = 1, Touch = 2, Pen = 3, Mouse = 4, Touchpad = 5 };

// Virtual keys the window system itself knows (the others pass through as the back end gives them).
enum : std::uint32_t {
    kKeyBack = 0x08,
    kKeyTab = 0x09,
    kKeyReturn = 0x0D,
    kKeyShift = 0x10,
    kKeyControl = 0x11,
    kKeyMenu = 0x12, // Alt
    kKeyPause = 0x13,
    kKeyCapital = 0x14,
    kKeyEscape = 0x1B,
    kKeySpace = 0x20,
    kKeyPrior = 0x21,
    kKeyNext = 0x22,
    kKeyEnd = 0x23,
    kKeyHome = 0x24,
    kKeyLeft = 0x25,
    kKeyUp = 0x26,
    kKeyRight = 0x27,
    kKeyDown = 0x28,
    kKeyInsert = 0x2D,
    kKeyDelete = 0x2E,
    kKeyA = 0x41,
    kKeyZ = 0x5A,
    kKeyNumpad0 = 0x60,
    kKeyMultiply = 0x6A,
    kKeyAdd = 0x6B,
    kKeySubtract = 0x6D,
    kKeyDecimal = 0x6E,
    kKeyDivide = 0x6F,
    kKeyF1 = 0x70,
    kKeyF10 = 0x79,
    kKeyF12 = 0x7B,
    kKeyLeftButton = 0x01,
    kKeyRightButton = 0x02,
    kKeyMiddleButton = 0x04,
    kKeyExtraButton1 = 0x05,
    kKeyExtraButton2 = 0x06,
};

// Parameter packing.
inline std::int64_t PackPoint(std::int32_t x, std::int32_t y)
{
    return std::int64_t((std::uint32_t(std::uint16_t(x)) | (std::uint32_t(std::uint16_t(y)) << 16)));
}
inline Point UnpackPoint(std::int64_t lParam)
{
    return Point{std::int16_t(lParam & 0xFFFF), std::int16_t((lParam >> 16) & 0xFFFF)};
}
inline std::uint32_t LowWord(std::uint64_t value)
{
    return std::uint32_t(value & 0xFFFF);
}
inline std::uint32_t HighWord(std::uint64_t value)
{
    return std::uint32_t((value >> 16) & 0xFFFF);
}
inline std::uint64_t PackWords(std::uint32_t low, std::uint32_t high)
{
    return std::uint64_t((low & 0xFFFF) | ((high & 0xFFFF) << 16));
}

// The record of msg::CopyData.
struct CopyDataRecord
{
    std::uint64_t data = 0;
    std::uint32_t size = 0; // bytes
    const void* bytes = nullptr;
};

// The header of msg::Notify.
struct NotifyHeader
{
    WindowHandle from = kNoWindow;
    std::uint64_t id = 0;
    std::int32_t code = 0;
};

// msg::GetMinMaxInfo: what the window allows of its size.
struct MinMaxInfo
{
    Point minimumTrackSize;
    Point maximumTrackSize;
};

} // namespace platform
