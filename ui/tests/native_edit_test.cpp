// The native edit control on the headless window system with injected input: the text rules
// (grapheme clusters, words), typing, keys, the mouse, the clipboard and the primary selection,
// undo and redo of typing runs, read-only, the text limit, cleaning of incoming text, input-method
// compositions, the caret's blinking, notifications and message answers, and pictures in both
// interfaces.

#include "colour/theme/GSUITheme.h"
#include "platform/clipboard/Clipboard.h"
#include "ui/native/Edit.h"
#include "ui/native/EditText.h"
#include "ui/tests/UIPictureFixtures.h"
#include "ui/tests/WindowTestSupport.h"

#include <filesystem>
#include <functional>

using namespace platform;

namespace {

// ---- the text rules ------------------------------------------------------------------------------------

TEST(EditTextRules, GraphemeClustersAreWalkedWhole)
{
    // Offsets count UTF-16 code units, so one emoji outside the basic plane takes two. The list
    // ends with the text's size and leaves 0 out, which both walks below rely on.
    struct Case
    {
        const char* what;
        std::u16string text;
        std::vector<std::size_t> boundaries; // every boundary after 0, forwards
    };
    // The stops are sums of unit counts. The family is 2+1+2+1+2 = 8 units, then the exclamation
    // mark ends at 9. Five regional indicators of 2 units each pair up to stops at 4 and 8, and
    // the one left over stands alone up to 10.
    const Case cases[] = {
        {"plain letters", u"ab", {1, 2}},
        {"a letter with a combining accent", u"e\u0301x", {2, 3}},
        {"two accents", u"a\u0308\u0301b", {3, 4}},
        {"CR LF together, other controls alone", u"a\r\n\r\tb", {1, 3, 4, 5, 6}},
        {"a pair of surrogates", u"\U0001F600z", {2, 3}},
        {"emoji with a skin tone", u"\U0001F44D\U0001F3FDx", {4, 5}},
        {"a family joined by zero-width joiners", u"\U0001F468\u200D\U0001F469\u200D\U0001F467!", {8, 9}},
        {"flags pair regional indicators", u"\U0001F1E9\U0001F1EA\U0001F1EB\U0001F1F7\U0001F1EE", {4, 8, 10}},
        {"Hangul jamo make one syllable", u"\u1100\u1161\u11A8\uAC00", {3, 4}},
        {"a Devanagari letter with its vowel sign", u"\u0915\u093F\u0916", {2, 3}},
        {"variation selector", u"\u2764\uFE0Fa", {2, 3}},
        {"a lone surrogate is a character of its own",
         std::u16string(u"a") + char16_t(0xD800) + u"b",
         {1, 2, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::size_t> forward;
        // The loop has no step of its own: it ends only because each call must return a boundary
        // beyond the one it was given, up to the text's size.
        for (std::size_t at = 0; at < c.text.size();) {
            at = edit_text::NextGraphemeBoundary(c.text, at);
            forward.push_back(at);
        }
        EXPECT_EQ(forward, c.boundaries);
        // Backwards the same stops, from the end to 0.
        std::vector<std::size_t> backward;
        // Each stop is recorded before stepping back, so the text's end goes in and 0 does not.
        // Inserting at the front puts the list in the same order as the forward walk.
        for (std::size_t at = c.text.size(); at > 0;) {
            backward.insert(backward.begin(), at);
            at = edit_text::PreviousGraphemeBoundary(c.text, at);
        }
        EXPECT_EQ(backward, c.boundaries);
        // From inside a cluster both ways go to its ends.
        for (std::size_t at = 1; at < c.text.size(); ++at) {
            // Starting points inside clusters count here too. In the family, any offset from 1 to
            // 7 has to land on a listed stop such as 8, not on a joiner or half a surrogate pair.
            const std::size_t next = edit_text::NextGraphemeBoundary(c.text, at);
            EXPECT_NE(std::find(c.boundaries.begin(), c.boundaries.end(), next), c.boundaries.end()) << at;
        }
    }
}

TEST(EditTextRules, WordsForControlArrowsAndDoubleClicks)
{
    // Offsets for the tables: "one" 0 to 3, a blank at 3, "two" 4 to 7, the comma at 7, blanks at
    // 8 and 9, "three" 10 to 15, CR LF at 15 and 16, "four" 17 to 21.
    const std::u16string text = u"one two,  three\r\nfour";
    struct Move
    {
        std::size_t from, next, previous;
    };
    // Punctuation and a line break are stops of their own, while blanks are skipped with what
    // stands before them. From 4 the next stop is the comma at 7, from there 10, then the break at
    // 15, and CR LF is crossed in one move to 17. At both ends of the text the position stays put.
    const Move moves[] = {
        {0, 4, 0},   {1, 4, 0},    {4, 7, 0},    {5, 7, 4},    {7, 10, 4},
        {10, 15, 7}, {15, 17, 10}, {17, 21, 15}, {21, 21, 17},
    };
    for (const Move& m : moves) {
        EXPECT_EQ(edit_text::NextWordStart(text, m.from), m.next) << m.from;
        EXPECT_EQ(edit_text::PreviousWordStart(text, m.from), m.previous) << m.from;
    }
    struct Word
    {
        std::size_t at, start, end;
    };
    // A run of blanks counts as one range, so 8 gives 8 to 10, and the comma is a range by itself.
    // At a line break or at the end of the text the word before is taken: 15 gives 10 to 15, and
    // 21 gives 17 to 21.
    const Word words[] = {{1, 0, 3},    {3, 3, 4},    {7, 7, 8},   {8, 8, 10},
                          {15, 10, 15}, {19, 17, 21}, {21, 17, 21}};
    for (const Word& w : words) {
        const auto [start, end] = edit_text::WordRangeAt(text, w.at);
        EXPECT_EQ(start, w.start) << w.at;
        EXPECT_EQ(end, w.end) << w.at;
    }
    // Accented letters are word characters.
    EXPECT_EQ(edit_text::NextWordStart(u"cafe\u0301 bar", 0), 6u);
}

// ---- the control ---------------------------------------------------------------------------------------

// A parent that records the edits' notifications.
class EditParent : public TestBaseWindow
{
public:
    // The command's upper 16 bits hold the notification code and lParam the sending edit's handle.
    // Commands are answered here and do not reach the base class; other messages go on to it.
    std::intptr_t WindowProc(std::uint32_t message, std::uint64_t wParam, std::int64_t lParam) override
    {
        if (message == msg::Command) {
            const std::int32_t code = std::int32_t(wParam >> 16);
            notes.push_back(code);
            // The text is read while the notification is being handled, which is what lets a test
            // tell whether the change was made before or after it. Focus and limit codes add no
            // text, so indexes into the two lists do not match when such codes are mixed in.
            if (code == kEditUpdate || code == kEditChange)
                textAtNote.push_back(platform::GetWindowText(WindowHandle(lParam)));
            return 0;
        }
        return TestBaseWindow::WindowProc(message, wParam, lParam);
    }
    int Count(std::int32_t code) const { return int(std::count(notes.begin(), notes.end(), code)); }
    // Codes in the order they came. The list grows until a test clears it, and it takes in the
    // notifications of all edits under this parent.
    std::vector<std::int32_t> notes;
    std::vector<std::u16string> textAtNote;
};

// A range in UTF-16 units as the edit reports it, with the smaller offset first. Which end is the
// caret is lost: a drag from 8 back to 2 reads as 2 to 8.
struct Selection
{
    std::uint32_t start, end;
    bool operator==(const Selection& other) const { return start == other.start && end == other.end; }
};

// GoogleTest finds this through the type's namespace and prints the offsets when a comparison
// fails, in place of raw bytes.
std::ostream& operator<<(std::ostream& out, const Selection& s)
{
    return out << "(" << s.start << ", " << s.end << ")";
}

// Bits for the modifiers argument of Key, joined with | when both are held.
enum : std::uint32_t { kShift = 1, kCtrl = 2 };

// Holds one popup parent and makes edits as its children. Input is injected and then pumped, so
// each helper returns with the edit's reaction already done, and tests can check the state right
// after a call.
class NativeEditTest : public WindowTest
{
public:
    using WindowTest::Pump;
    // The base fixture comes first, and the edit class must be registered before any edit is
    // created. The in-process clipboard is emptied because text from an earlier test could still
    // be in it, then put in place as the backend so that the tests work on no other clipboard.
    void SetUp() override
    {
        WindowTest::SetUp();
        ASSERT_TRUE(RegisterEditClass());
        ASSERT_TRUE(parent.CreateAt(nullptr, Rect::FromSize(0, 0, 400, 300), kStylePopup));
        GetInProcessClipboard().Clear();
        previousClipboard = SetClipboardBackend(&GetInProcessClipboard());
    }
    // Undoes SetUp in reverse: the former clipboard backend goes back before the base fixture is
    // torn down.
    void TearDown() override
    {
        (void)SetClipboardBackend(previousClipboard);
        WindowTest::TearDown();
    }
    // Creates a visible child of the parent, with the frame in the parent's client coordinates. It
    // does not move the focus, so tests that send keys use MakeFocused instead.
    WindowHandle Make(std::uint32_t style, const std::u16string& text = u"",
                      const Rect& frame = Rect::FromSize(10, 10, 200, 24))
    {
        CreateParams params;
        params.className = kEditClassName;
        params.text = text;
        params.style = kStyleChild | kStyleVisible | kStyleTabStop | style;
        params.frame = frame;
        params.parent = parent.GetSafeHwnd();
        params.id = 7;
        const WindowHandle h = CreateWindow(params);
        // EXPECT and not ASSERT, since a GoogleTest ASSERT returns without a value and cannot
        // stand in a function that returns a handle.
        EXPECT_NE(h, kNoWindow);
        return h;
    }
    // Gives the edit the focus, lets pending messages run and only then clears the parent's lists.
    // In the other order the notification for gaining the focus would be counted among those a
    // test looks for.
    WindowHandle MakeFocused(std::uint32_t style, const std::u16string& text = u"",
                             const Rect& frame = Rect::FromSize(10, 10, 200, 24))
    {
        const WindowHandle h = Make(style, text, frame);
        (void)SetFocus(h);
        Pump();
        parent.notes.clear();
        parent.textAtNote.clear();
        return h;
    }
    // Presses the modifiers first and releases them last, so both the press and the release of the
    // key itself happen while they are held.
    void Key(std::uint32_t key, std::uint32_t modifiers = 0, char16_t character = 0)
    {
        // The keyboard state is the one the last input left: each stroke is handled before the
        // next one comes.
        if (modifiers & kCtrl)
            InjectKey(kKeyControl, true);
        if (modifiers & kShift)
            InjectKey(kKeyShift, true);
        // Without this pump the modifiers could still be waiting when the key arrives, and Ctrl+Z
        // would be handled as a plain Z.
        Pump();
        InjectKey(key, true, 0, false, character);
        Pump();
        InjectKey(key, false);
        if (modifiers & kShift)
            InjectKey(kKeyShift, false);
        if (modifiers & kCtrl)
            InjectKey(kKeyControl, false);
        Pump();
    }
    // Sends the text as typed characters, not as key strokes, so it does not trigger shortcuts.
    // Two calls in a row do not by themselves end an undo run.
    void Type(const std::u16string& text)
    {
        InjectText(text);
        Pump();
    }
    // Passes the addresses of both fields as integers. The send returns after the edit has filled
    // them, so pointers to a local are enough. This way gives full 32-bit offsets, unlike the
    // packed answer.
    Selection Sel(WindowHandle h)
    {
        Selection s{};
        (void)SendWindowMessage(h, kEditGetSelection, reinterpret_cast<std::uint64_t>(&s.start),
                                reinterpret_cast<std::int64_t>(&s.end));
        return s;
    }
    // The anchor comes first and the caret second, and the anchor may be the larger: 3 and 1
    // select the same text as 1 and 3 but leave the caret at 1. A caret of -1 means the end of the
    // text, an anchor of -1 drops the selection.
    void SetSel(WindowHandle h, std::int64_t anchor, std::int64_t caret)
    {
        (void)SendWindowMessage(h, kEditSetSelection, std::uint64_t(anchor), caret);
    }
    // The client point in the middle of the line at a position's caret stop.
    Point PointAt(WindowHandle h, std::size_t position)
    {
        // The answer is at the top of the line. Going 6 pixels down moves the point off the line's
        // edge, so a click there hits this line and not the one above.
        const Point p = UnpackPoint(SendWindowMessage(h, kEditPosFromChar, position, 0));
        return {p.x, p.y + 6};
    }
    // Sends one half of a click, so that a test can move the mouse between press and release.
    // Injected input takes screen coordinates, hence the conversion from the edit's client area.
    void Press(WindowHandle h, Point client, bool down, MouseButton button = MouseButton::Left)
    {
        InjectMouseButton(button, down, ClientToScreen(h, client));
        Pump();
    }
    void Forget() { backend.Virtual().Advance(2000); } // no double click with what came before
    std::string Clipboard(ClipboardKind kind = ClipboardKind::Clipboard)
    {
        return GetInProcessClipboard().GetText(kind).value_or("<none>");
    }

    EditParent parent;
    // The backend in use before SetUp replaced it, kept for TearDown.
    ClipboardBackend* previousClipboard = nullptr;
};

TEST_F(NativeEditTest, TypingNotifiesEachChangeUpdateBeforeChange)
{
    const WindowHandle edit = MakeFocused(0);
    Type(u"ab");
    EXPECT_EQ(GetWindowText(edit), u"ab");
    EXPECT_EQ(Sel(edit), (Selection{2, 2}));
    // Two characters make two separate changes, and within each the update comes before the
    // change.
    const std::vector<std::int32_t> pairs{kEditUpdate, kEditChange, kEditUpdate, kEditChange};
    EXPECT_EQ(parent.notes, pairs);
    // The text is changed already when EN_UPDATE comes.
    EXPECT_EQ(parent.textAtNote[0], u"a");
    // Typing sets the modified flag; setting the text below clears it and leaves nothing to undo.
    EXPECT_EQ(SendWindowMessage(edit, kEditGetModify), 1);

    // Setting the text notifies too, leaves the caret at the start and clears the modified flag.
    parent.notes.clear();
    EXPECT_TRUE(SetWindowText(edit, u"xyz"));
    EXPECT_EQ(parent.notes, (std::vector<std::int32_t>{kEditUpdate, kEditChange}));
    EXPECT_EQ(Sel(edit), (Selection{0, 0}));
    EXPECT_EQ(SendWindowMessage(edit, kEditGetModify), 0);
    EXPECT_EQ(SendWindowMessage(edit, kEditCanUndo), 0);

    // Focus notifications.
    parent.notes.clear();
    (void)SetFocus(parent.GetSafeHwnd());
    (void)SetFocus(edit);
    // The focus goes to the parent and back, which gives one loss and one gain, and no update or
    // change since the text is untouched.
    EXPECT_EQ(parent.notes, (std::vector<std::int32_t>{kEditKillFocus, kEditSetFocus}));
}

TEST_F(NativeEditTest, EveryChangeNotifiesOnceAndNothingElseDoes)
{
    // The action takes the fixture as an argument because the lambdas capture nothing. The number
    // is how many changes it has to cause, each with one update and one change notification.
    struct Case
    {
        const char* what;
        std::function<void(NativeEditTest&, WindowHandle)> act;
        int changes;
    };
    // The undo case expects 2 because typing the "z" is a change as well as taking it back.
    // Copying, moving and commands that find nothing to do expect 0.
    const Case cases[] = {
        {"a paste", [](NativeEditTest& t, WindowHandle) { t.Key('V', kCtrl); }, 1},
        {"a cut", [](NativeEditTest& t, WindowHandle) { t.Key('X', kCtrl); }, 1},
        {"an undo", [](NativeEditTest& t, WindowHandle) { t.Type(u"z"), t.Key('Z', kCtrl); }, 2},
        {"a replacement",
         [](NativeEditTest&, WindowHandle h) {
             (void)SendWindowMessage(h, kEditReplaceSelection, 1, reinterpret_cast<std::int64_t>(u"r"));
         },
         1},
        {"a composition committed",
         [](NativeEditTest& t, WindowHandle) {
             // The first injection only shows provisional text and must not notify. The second
             // commits, and that is the one change counted.
             InjectComposition(u"k", 1, false), InjectComposition(u"K", 1, true), t.Pump();
         },
         1},
        {"a copy", [](NativeEditTest& t, WindowHandle) { t.Key('C', kCtrl); }, 0},
        {"moves and selections",
         [](NativeEditTest& t, WindowHandle h) {
             t.Key(kKeyRight, kShift), t.Key(kKeyHome), t.SetSel(h, 0, 2), t.Key('A', kCtrl);
         },
         0},
        {"an undo with nothing to undo", [](NativeEditTest& t, WindowHandle) { t.Key('Z', kCtrl); }, 0},
        {"Backspace at the start",
         [](NativeEditTest& t, WindowHandle h) { t.SetSel(h, 0, 0), t.Key(kKeyBack); }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Filled afresh for each case, since the cut and copy cases put the edit's own text there.
        ASSERT_TRUE(GetInProcessClipboard().SetText(ClipboardKind::Clipboard, "p"));
        const WindowHandle edit = MakeFocused(0, u"text");
        // Selects "ex" so that cut, copy and replacement have something to work on. The cases that
        // need another position set their own.
        SetSel(edit, 1, 3);
        parent.notes.clear();
        c.act(*this, edit);
        EXPECT_EQ(parent.Count(kEditChange), c.changes);
        EXPECT_EQ(parent.Count(kEditUpdate), c.changes);
        (void)DestroyWindow(edit);
    }
}

TEST_F(NativeEditTest, KeysMoveSelectAndDeleteByCharacterWordAndLine)
{
    // One key stroke per case: the text and selection before it, then the text and selection it
    // has to leave.
    struct Case
    {
        const char* what;
        std::uint32_t style;
        std::u16string text;
        std::int64_t anchor, caret; // the selection before
        std::uint32_t key, modifiers;
        std::u16string after;
        Selection selection;
    };
    // Five units in three clusters, so the caret may rest at 0, 2, 3 and 5.
    const std::u16string accents = u"e\u0301te\u0301";             // "été" with combining accents
    // The joined cluster is 2+1+2 units and lies from 1 to 6, with "b" at 6.
    const std::u16string family = u"a\U0001F468\u200D\U0001F469b"; // a, one cluster of 5 units, b
    // "two" lies from 4 to 7, two blanks follow, and "three" runs from 9 to 14.
    const std::u16string words = u"one two  three";
    // The lines start at 0, 7 and 19. Their texts end at 5, 17 and 22, with CR LF between them.
    const std::u16string lines = u"first\r\nfirst line\r\nend";
    const std::uint32_t multi = kEditMultiLine;
    // Down from offset 2 keeps column 2 and arrives at 7 + 2 = 9. Ctrl+Backspace at 7 removes 4 to
    // 7, which leaves three blanks in a row, while Ctrl+Delete at 4 runs to the next word at 9 and
    // takes the blanks with it. Keys that meet a line break treat CR LF as one character: Right
    // goes from 5 to 7, and Backspace at 7 removes both units.
    const Case cases[] = {
        {"Right steps over a combining accent", 0, accents, 0, 0, kKeyRight, 0, accents, {2, 2}},
        {"Left steps back over it", 0, accents, 5, 5, kKeyLeft, 0, accents, {3, 3}},
        {"Shift+Right extends by a cluster", 0, family, 1, 1, kKeyRight, kShift, family, {1, 6}},
        {"Right collapses a selection to its end", 0, words, 1, 3, kKeyRight, 0, words, {3, 3}},
        {"Left collapses a selection to its start", 0, words, 3, 1, kKeyLeft, 0, words, {1, 1}},
        {"Ctrl+Right to the next word", 0, words, 0, 0, kKeyRight, kCtrl, words, {4, 4}},
        {"Ctrl+Right past two blanks", 0, words, 4, 4, kKeyRight, kCtrl, words, {9, 9}},
        {"Ctrl+Left to the word's start", 0, words, 11, 11, kKeyLeft, kCtrl, words, {9, 9}},
        {"Ctrl+Shift+Left selects back a word", 0, words, 14, 14, kKeyLeft, kCtrl | kShift, words, {9, 14}},
        {"Home", 0, words, 5, 5, kKeyHome, 0, words, {0, 0}},
        {"Shift+End", 0, words, 5, 5, kKeyEnd, kShift, words, {5, 14}},
        {"Backspace removes the whole cluster", 0, family, 6, 6, kKeyBack, 0, u"ab", {1, 1}},
        {"Delete removes the whole cluster", 0, family, 1, 1, kKeyDelete, 0, u"ab", {1, 1}},
        {"Backspace after an accent removes letter and accent",
         0,
         accents,
         2,
         2,
         kKeyBack,
         0,
         u"te\u0301",
         {0, 0}},
        {"Backspace removes a selection", 0, words, 3, 8, kKeyBack, 0, u"one three", {3, 3}},
        {"Ctrl+Backspace removes the word before", 0, words, 7, 7, kKeyBack, kCtrl, u"one   three", {4, 4}},
        {"Ctrl+Delete removes to the next word", 0, words, 4, 4, kKeyDelete, kCtrl, u"one three", {4, 4}},
        {"Ctrl+A selects everything", 0, words, 2, 2, 'A', kCtrl, words, {0, 14}},
        {"Down keeps the column", multi, lines, 2, 2, kKeyDown, 0, lines, {9, 9}},
        {"Up from the first line goes to its start", multi, lines, 3, 3, kKeyUp, 0, lines, {0, 0}},
        {"Down from the last line goes to its end", multi, lines, 21, 21, kKeyDown, 0, lines, {22, 22}},
        {"Home and End keep to the line", multi, lines, 10, 10, kKeyEnd, 0, lines, {17, 17}},
        {"Shift+Home selects to the line's start", multi, lines, 10, 10, kKeyHome, kShift, lines, {7, 10}},
        {"Ctrl+End goes to the text's end", multi, lines, 10, 10, kKeyEnd, kCtrl, lines, {22, 22}},
        {"Right over a line break steps over CR LF", multi, lines, 5, 5, kKeyRight, 0, lines, {7, 7}},
        {"Backspace at a line's start joins the lines",
         multi,
         lines,
         7,
         7,
         kKeyBack,
         0,
         u"firstfirst line\r\nend",
         {5, 5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Multi-line edits are made high enough for the three lines. The width of 300 is there to
        // keep the lines from wrapping, because Home, End, Up and Down go by shown lines.
        const WindowHandle edit =
            MakeFocused(c.style, c.text, Rect::FromSize(10, 10, 300, (c.style & multi) ? 120 : 24));
        SetSel(edit, c.anchor, c.caret);
        Key(c.key, c.modifiers);
        EXPECT_EQ(GetWindowText(edit), c.after);
        EXPECT_EQ(Sel(edit), c.selection);
        (void)DestroyWindow(edit);
    }
}

TEST_F(NativeEditTest, MouseClicksDoubleAndTripleClicksShiftClicksAndDrags)
{
    // "alpha" lies from 0 to 5, "beta" from 6 to 10, CR LF at 10 and 11, "gamma" from 12 to 17 and
    // "delta" from 18 to 23.
    const std::u16string text = u"alpha beta\r\ngamma delta";
    struct Case
    {
        const char* what;
        // Repeating the same position makes a double or triple click, since the presses fall on
        // the same point with no time passing on the virtual clock in between.
        std::vector<std::size_t> clicks; // positions clicked in quick succession
        bool shiftOnLast;
        std::size_t dragTo; // npos: no drag after the last press
        Selection selection;
    };
    constexpr std::size_t none = std::size_t(-1);
    // After a double click a drag grows by whole words: from 2 to 14 both ends widen to 0 and 17.
    // A triple click takes the break along, so the range ends at 12, where the next line starts.
    const Case cases[] = {
        {"a click places the caret", {3}, false, none, {3, 3}},
        {"a double click selects the word", {7, 7}, false, none, {6, 10}},
        {"a triple click selects the line with its break", {7, 7, 7}, false, none, {0, 12}},
        {"a drag selects", {2}, false, 8, {2, 8}},
        {"a drag backwards selects too", {8}, false, 2, {2, 8}},
        {"a double click and drag selects whole words", {2, 2}, false, 14, {0, 17}},
        {"a drag onto the next line", {4}, false, 15, {4, 15}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Forget();
        const WindowHandle edit = MakeFocused(kEditMultiLine, text, Rect::FromSize(10, 10, 300, 120));
        for (std::size_t i = 0; i < c.clicks.size(); ++i) {
            const Point at = PointAt(edit, c.clicks[i]);
            Press(edit, at, true);
            // The last press stays down, because a drag can only follow while the button is held.
            // The release comes after the move.
            if (i + 1 < c.clicks.size())
                Press(edit, at, false);
        }
        if (c.dragTo != none) {
            InjectMouseMove(ClientToScreen(edit, PointAt(edit, c.dragTo)));
            Pump();
        }
        // Released where the pointer already is; a release elsewhere would bring in another
        // position and could change the selection being checked.
        Press(edit, c.dragTo != none ? PointAt(edit, c.dragTo) : PointAt(edit, c.clicks.back()), false);
        EXPECT_EQ(Sel(edit), c.selection);
        // The edit has to give the mouse capture back on release, or later clicks would still go
        // to it.
        EXPECT_EQ(GetCapture(), kNoWindow);
        (void)DestroyWindow(edit);
    }

    // Shift+click extends from the anchor.
    Forget();
    const WindowHandle edit = MakeFocused(kEditMultiLine, text, Rect::FromSize(10, 10, 300, 120));
    // Sets the anchor at 3 that the Shift+click has to keep.
    SetSel(edit, 3, 3);
    // Shift must be handled before the press arrives, so that the click is seen as extending the
    // selection and not as placing a new caret.
    InjectKey(kKeyShift, true);
    Pump();
    Press(edit, PointAt(edit, 15), true);
    Press(edit, PointAt(edit, 15), false);
    InjectKey(kKeyShift, false);
    Pump();
    // From 3 to 15 the text is "ha", " beta", CR LF and "gam". The line break counts as two units
    // and is offered as such below.
    EXPECT_EQ(Sel(edit), (Selection{3, 15}));
    // The selection made with the mouse is offered as the primary selection.
    EXPECT_EQ(Clipboard(ClipboardKind::PrimarySelection), "ha beta\r\ngam");
}

TEST_F(NativeEditTest, CutCopyPasteAndThePrimarySelection)
{
    const WindowHandle edit = MakeFocused(0, u"hello world");
    SetSel(edit, 0, 5);
    Key('C', kCtrl);
    EXPECT_EQ(Clipboard(), "hello");
    SetSel(edit, 5, 11);
    Key('X', kCtrl);
    // The cut takes the range 5 to 11, blank included, so the paste at the start gives "
    // worldhello" with the caret after the six pasted units.
    EXPECT_EQ(Clipboard(), " world");
    EXPECT_EQ(GetWindowText(edit), u"hello");
    Key(kKeyHome);
    Key('V', kCtrl);
    EXPECT_EQ(GetWindowText(edit), u" worldhello");
    EXPECT_EQ(Sel(edit), (Selection{6, 6}));
    // The message forms and the Insert/Delete keys.
    SetSel(edit, 0, 1);
    (void)SendWindowMessage(edit, kEditCopy);
    EXPECT_EQ(Clipboard(), " ");
    SetSel(edit, 1, 6);
    // Shift+Delete cuts "world" and leaves the caret at 1, where Shift+Insert puts the same text
    // back.
    Key(kKeyDelete, kShift);
    EXPECT_EQ(GetWindowText(edit), u" hello");
    Key(kKeyInsert, kShift);
    EXPECT_EQ(GetWindowText(edit), u" worldhello");

    // The middle button pastes the primary selection where it is pressed.
    ASSERT_TRUE(GetInProcessClipboard().SetText(ClipboardKind::PrimarySelection, "[p]"));
    // Position 1 differs from the caret, which stands at 6 after the last paste, so the result
    // shows that the press decides the place. The point is computed before the paste moves the
    // text.
    const Point at = PointAt(edit, 1);
    Press(edit, at, true, MouseButton::Middle);
    Press(edit, at, false, MouseButton::Middle);
    EXPECT_EQ(GetWindowText(edit), u" [p]worldhello");
}

TEST_F(NativeEditTest, PastedAndSetTextIsCleanedCutToOneLineAndBoundedByTheLimit)
{
    // The clipboard holds bytes, and a std::string can carry ill-formed UTF-8 and NUL. The last
    // field says whether the limit notification has to come once or not at all.
    struct Case
    {
        const char* what;
        std::uint32_t style;
        std::uint32_t limit; // 0: the default
        std::string clipboard;
        std::u16string after;
        bool maxText;
    };
    // The limit counts the two brackets already there. With a limit of 5 three units are free, so
    // "abc" fits. With 4 only two are free and the cluster of three units is dropped whole; with 5
    // the "x" fits but the three-unit cluster after it does not. In the ill-formed case the three
    // bytes of an encoded surrogate give three U+FFFD, the cut-off sequence at the end just one.
    const Case cases[] = {
        {"a single-line edit pastes the first line", 0, 0, "one\r\ntwo\nthree", u"<one>", false},
        {"a line starting with a break pastes nothing", 0, 0, "\nsecond", u"<>", false},
        {"a multi-line edit keeps the lines as CR LF", kEditMultiLine, 0, "one\ntwo\rthree\r\n",
         u"<one\r\ntwo\r\nthree\r\n>", false},
        {"ill-formed UTF-8 becomes U+FFFD", 0, 0, "a\xC3(b\xED\xA0\x80z\xF0\x9F\x98",
         u"<a\uFFFD(b\uFFFD\uFFFD\uFFFDz\uFFFD>", false},
        {"a NUL byte becomes U+FFFD", 0, 0, std::string("x\0y", 3), u"<x\uFFFDy>", false},
        {"the limit cuts a paste", 0, 5, "abcdef", u"<abc>", true},
        {"the limit does not split a character", 0, 4, "e\xCC\x81\xCC\x81z", u"<>", true},
        {"the limit keeps whole clusters", 0, 5, "xe\xCC\x81\xCC\x81z", u"<x>", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const WindowHandle edit = MakeFocused(c.style, u"<>");
        // 0 is not sent, because the edit takes a limit of 0 as a request for its largest one.
        if (c.limit)
            (void)SendWindowMessage(edit, kEditSetLimitText, c.limit);
        ASSERT_TRUE(GetInProcessClipboard().SetText(ClipboardKind::Clipboard, c.clipboard));
        // The caret goes between the brackets, so the result shows exactly what was inserted, even
        // when that is nothing.
        SetSel(edit, 1, 1);
        Key('V', kCtrl);
        EXPECT_EQ(GetWindowText(edit), c.after);
        EXPECT_EQ(parent.Count(kEditMaxText), c.maxText ? 1 : 0);
        (void)DestroyWindow(edit);
    }

    // Set and replaced text: lone surrogates become U+FFFD; WM_SETTEXT is not bounded.
    const WindowHandle edit = Make(0);
    (void)SendWindowMessage(edit, kEditSetLimitText, 3);
    // Joined from single units because a universal character name may not name a surrogate. The
    // text has five units, and all of them stay although the limit is 3.
    const std::u16string lone = std::u16string(u"a") + char16_t(0xDC00) + u"bc" + char16_t(0xD83D);
    EXPECT_TRUE(SetWindowText(edit, lone));
    EXPECT_EQ(GetWindowText(edit), u"a\uFFFDbc\uFFFD");
    (void)SendWindowMessage(edit, kEditSetLimitText, 7);
    // Five units are there and the limit is now 7, so two are free: "x" and the replaced surrogate
    // go in and "yz" is cut. Replacing the selection is bounded where setting the text is not.
    SetSel(edit, 5, 5);
    const std::u16string replacement = std::u16string(u"x") + char16_t(0xD800) + u"yz";
    (void)SendWindowMessage(edit, kEditReplaceSelection, 1,
                            reinterpret_cast<std::int64_t>(replacement.c_str()));
    EXPECT_EQ(GetWindowText(edit), u"a\uFFFDbc\uFFFDx\uFFFD");
    // Copying text with a lone surrogate in it (set before cleaning existed) gives well-formed UTF-8.
    EXPECT_EQ(EncodeUtf8Text(lone), "a\xEF\xBF\xBD"
                                    "bc\xEF\xBF\xBD");
}

TEST_F(NativeEditTest, TypingStopsAtTheLimitAndTakesSurrogatePairsWhole)
{
    const WindowHandle edit = MakeFocused(0);
    (void)SendWindowMessage(edit, kEditSetLimitText, 4);
    EXPECT_EQ(SendWindowMessage(edit, kEditGetLimitText), 4);
    // "ab" and the emoji's two units fill the limit of 4 exactly. "c" and "d" are then refused one
    // by one, which gives two limit notifications.
    Type(u"ab\U0001F600cd");
    EXPECT_EQ(GetWindowText(edit), u"ab\U0001F600");
    EXPECT_EQ(parent.Count(kEditMaxText), 2);
    // A lone half typed becomes U+FFFD.
    (void)SendWindowMessage(edit, kEditSetLimitText, 0);
    EXPECT_EQ(SendWindowMessage(edit, kEditGetLimitText), std::intptr_t(kEditLargestLimit));
    // The "x" between the halves keeps them from joining: one after the other they would be a
    // valid pair.
    Type(std::u16string(1, char16_t(0xD83D)) + u"x" + std::u16string(1, char16_t(0xDE00)));
    EXPECT_EQ(GetWindowText(edit), u"ab\U0001F600\uFFFDx\uFFFD");
    // Number edits take digits only.
    const WindowHandle number = MakeFocused(kEditNumber);
    // Each character is judged by itself, so the letter and the point drop out and the digits
    // around them stay.
    Type(u"1a2.3");
    EXPECT_EQ(GetWindowText(number), u"123");
}

TEST_F(NativeEditTest, UndoAndRedoWholeTypingRuns)
{
    const WindowHandle edit = MakeFocused(0);
    Type(u"hello");
    // Typed in a second call on purpose: it still belongs to the first run, and one undo below
    // removes both words.
    Type(u" world");
    Key(kKeyLeft); // a move ends the run
    // Left moved the caret from 11 to 10, so "X" lands before the "d" and starts a new run.
    Type(u"X");
    EXPECT_EQ(GetWindowText(edit), u"hello worlXd");
    Key('Z', kCtrl);
    EXPECT_EQ(GetWindowText(edit), u"hello world");
    Key('Z', kCtrl);
    EXPECT_EQ(GetWindowText(edit), u"");
    EXPECT_EQ(SendWindowMessage(edit, kEditCanUndo), 0);
    Key('Y', kCtrl);
    EXPECT_EQ(GetWindowText(edit), u"hello world");
    // Ctrl+Shift+Z redoes just as Ctrl+Y does, and after this second step nothing is left to redo.
    Key('Z', kCtrl | kShift);
    EXPECT_EQ(GetWindowText(edit), u"hello worlXd");
    EXPECT_EQ(SendWindowMessage(edit, kEditCanRedo), 0);

    // Backspaces make one run; undone, the removed text comes back selected.
    Key(kKeyEnd);
    // Three strokes remove "d", "X" and "l", taking the text from 12 units to 9. One undo brings
    // all three back and selects 9 to 12.
    Key(kKeyBack);
    Key(kKeyBack);
    Key(kKeyBack);
    EXPECT_EQ(GetWindowText(edit), u"hello wor");
    EXPECT_EQ(SendWindowMessage(edit, kEditUndo), 1);
    EXPECT_EQ(GetWindowText(edit), u"hello worlXd");
    EXPECT_EQ(Sel(edit), (Selection{9, 12}));
    // Typing over a selection is one step with what follows.
    Type(u"ld!");
    // The restored "lXd" was still selected, so the typing replaced it. A single undo has to
    // reverse both the removal and the three new characters.
    EXPECT_EQ(GetWindowText(edit), u"hello world!");
    Key('Z', kCtrl);
    EXPECT_EQ(GetWindowText(edit), u"hello worlXd");
    // A paste is a step of its own; a new change drops what could be redone.
    ASSERT_TRUE(GetInProcessClipboard().SetText(ClipboardKind::Clipboard, "++"));
    Key(kKeyEnd);
    Key('V', kCtrl);
    Type(u"a");
    EXPECT_EQ(GetWindowText(edit), u"hello worlXd++a");
    // Takes back only the "a", since the paste closed its own step. The next undo removes "++".
    Key('Z', kCtrl);
    EXPECT_EQ(GetWindowText(edit), u"hello worlXd++");
    Key('Z', kCtrl);
    EXPECT_EQ(GetWindowText(edit), u"hello worlXd");
    EXPECT_EQ(SendWindowMessage(edit, kEditCanRedo), 1);
    // A new change after an undo cuts off the undone steps, so the redo available just before is
    // gone.
    Type(u"?");
    EXPECT_EQ(SendWindowMessage(edit, kEditCanRedo), 0);
    (void)SendWindowMessage(edit, kEditEmptyUndoBuffer);
    EXPECT_EQ(SendWindowMessage(edit, kEditCanUndo), 0);
}

TEST_F(NativeEditTest, ReadOnlyEditsCopyButDoNotChange)
{
    const WindowHandle edit = MakeFocused(kEditReadOnly, u"fixed");
    ASSERT_TRUE(GetInProcessClipboard().SetText(ClipboardKind::Clipboard, "new"));
    // Everything is selected, so each of the following keys would have a visible effect if the
    // edit let it through.
    SetSel(edit, 0, 5);
    Type(u"x");
    Key(kKeyBack);
    Key(kKeyDelete);
    Key('V', kCtrl);
    Key('X', kCtrl);
    // Compositions are a way in besides keys and the clipboard, so both the provisional and the
    // committed text have to be refused as well.
    InjectComposition(u"ka", 2, false);
    InjectComposition(u"か", 1, true);
    Pump();
    EXPECT_EQ(GetWindowText(edit), u"fixed");
    // The refused cut must not act as a copy either: the clipboard still holds what was put there
    // before.
    EXPECT_EQ(Clipboard(), "new");
    Key('C', kCtrl);
    EXPECT_EQ(Clipboard(), "fixed");
    EXPECT_TRUE(parent.notes.empty());
    // EM_SETREADONLY switches it.
    EXPECT_EQ(SendWindowMessage(edit, kEditSetReadOnly, 0), 1);
    EXPECT_FALSE(GetWindowStyle(edit) & kEditReadOnly);
    // The selection of all five units is still in place, so the typed character replaces "fixed".
    Type(u"!");
    EXPECT_EQ(GetWindowText(edit), u"!");
}

TEST_F(NativeEditTest, CompositionsShowAtTheCaretUntilCommitted)
{
    const WindowHandle edit = MakeFocused(0, u"[]");
    SetSel(edit, 1, 1);
    // With false as the last argument the text stays provisional and is drawn by the edit without
    // becoming part of its text. With true it is the final result and is inserted.
    InjectComposition(u"ni", 2, false);
    Pump();
    // While composing the text is unchanged and nothing is notified.
    EXPECT_EQ(GetWindowText(edit), u"[]");
    EXPECT_TRUE(parent.notes.empty());
    EXPECT_TRUE(backend.TextInputOn());
    InjectComposition(u"nihao", 5, false);
    InjectComposition(u"你好", 2, true);
    Pump();
    EXPECT_EQ(GetWindowText(edit), u"[你好]");
    // The caret was at 1 and two characters went in. The provisional letters leave no trace in the
    // text or in the undo steps, so one undo below returns to the brackets.
    EXPECT_EQ(Sel(edit), (Selection{3, 3}));
    EXPECT_EQ(parent.Count(kEditChange), 1) << "the committed text goes in at once";
    Key('Z', kCtrl);
    EXPECT_EQ(GetWindowText(edit), u"[]");

    // A composition shows in the selection's place and replaces it when committed, in one step;
    // an empty result leaves text and selection as they were.
    SetSel(edit, 0, 2);
    InjectComposition(u"x", 1, false);
    Pump();
    EXPECT_EQ(GetWindowText(edit), u"[]");
    // An empty result cancels the composition. The selection must survive, which means that the
    // edit may not delete the selected text when composing starts.
    InjectComposition(u"", 0, true);
    Pump();
    EXPECT_EQ(GetWindowText(edit), u"[]");
    EXPECT_EQ(Sel(edit), (Selection{0, 2}));
    InjectComposition(u"x", 1, false);
    // Removing the selected brackets and inserting "y" is one change, so a single undo brings both
    // brackets back.
    InjectComposition(u"y", 1, true);
    Pump();
    EXPECT_EQ(GetWindowText(edit), u"y");
    Key('Z', kCtrl);
    EXPECT_EQ(GetWindowText(edit), u"[]");
    SetSel(edit, 0, 2);
    // A click ends it; the text stays and the click places the caret.
    const Point between = PointAt(edit, 1);
    // The point for the click was taken before this, since provisional text is shown in the
    // selection's place and shifts what is drawn around it.
    InjectComposition(u"abc", 3, false);
    Pump();
    Click(edit, between);
    EXPECT_EQ(GetWindowText(edit), u"[]");
    EXPECT_EQ(Sel(edit), (Selection{1, 1}));
    SetSel(edit, 0, 2);
    // Losing the focus ends it.
    InjectComposition(u"abc", 3, false);
    Pump();
    (void)SetFocus(parent.GetSafeHwnd());
    Pump();
    // Text input is switched off with the focus, and the provisional "abc" is dropped, not
    // committed.
    EXPECT_FALSE(backend.TextInputOn());
    EXPECT_EQ(GetWindowText(edit), u"[]");
}

TEST_F(NativeEditTest, TheCaretBlinksWhileFocusedOnly)
{
    // An empty edit, so that nothing but the caret can colour the pixel looked at.
    const WindowHandle edit = MakeFocused(0, u"");
    (void)UpdateWindow(parent.GetSafeHwnd());
    const Point p = UnpackPoint(SendWindowMessage(edit, kEditPosFromChar, 0, 0));
    // Repaints first so that the pixel shows the current phase, then reads one pixel 4 below the
    // top of the caret's stop. The buffer is the local variable itself, one pixel wide and high.
    const auto caretPixel = [&] {
        (void)UpdateWindow(edit);
        std::uint32_t pixel = 0;
        const PixelBuffer out{&pixel, 1, 1, 1};
        EXPECT_TRUE(ReadWindowPixels(edit, Rect::FromSize(p.x, p.y + 4, 1, 1), out));
        return pixel;
    };
    // The colour to compare with is taken 20 pixels to the right, in the empty field on the same
    // row.
    std::uint32_t background = 0;
    {
        const PixelBuffer out{&background, 1, 1, 1};
        ASSERT_TRUE(ReadWindowPixels(edit, Rect::FromSize(p.x + 20, p.y + 4, 1, 1), out));
    }
    EXPECT_NE(caretPixel(), background) << "shown at once";
    // The virtual clock makes the half second exact and costs no waiting. The pump then lets the
    // edit handle the timer that came due.
    backend.Virtual().Advance(500);
    Pump();
    EXPECT_EQ(caretPixel(), background) << "hidden after half a second";
    backend.Virtual().Advance(500);
    Pump();
    EXPECT_NE(caretPixel(), background) << "shown again";
    (void)SetFocus(parent.GetSafeHwnd());
    Pump();
    EXPECT_EQ(caretPixel(), background) << "not shown without the focus";
}

TEST_F(NativeEditTest, DialogCodesAndMessageAnswers)
{
    const WindowHandle single = Make(0, u"abc");
    const WindowHandle multi = Make(kEditMultiLine, u"one\ntwo words\n", Rect::FromSize(10, 40, 200, 80));
    const WindowHandle wantsReturn =
        Make(kEditMultiLine | kEditWantReturn, u"", Rect::FromSize(10, 130, 200, 80));
    // A kind of 0 stands for a query without a message. Otherwise the key message under decision
    // is passed along by pointer.
    struct Case
    {
        WindowHandle edit;
        std::uint32_t kind;
        std::uint64_t key;
        std::intptr_t answer;
    };
    // The answers are sets of flags: the base set fits any of the edits, and the wider one also
    // claims all keys from the dialog.
    const std::intptr_t base = kDialogCodeWantArrows | kDialogCodeWantChars | kDialogCodeHasSetSel;
    const std::intptr_t all = base | kDialogCodeWantAllKeys;
    // A multi-line edit claims keys in general but leaves Escape, Tab and Return to the dialog.
    // With the want-return style Return stays with the edit. The single-line edit gives the base
    // answer in each case.
    const Case cases[] = {
        {single, 0, 0, base},
        {single, msg::KeyDown, kKeyReturn, base},
        {single, msg::KeyDown, kKeyUp, base},
        {multi, 0, 0, all},
        {multi, msg::KeyDown, 'A', all},
        {multi, msg::KeyDown, kKeyEscape, base},
        {multi, msg::KeyDown, kKeyTab, base},
        {multi, msg::KeyDown, kKeyReturn, base},
        {wantsReturn, msg::KeyDown, kKeyReturn, all},
    };
    for (const Case& c : cases) {
        LoopMessage message{};
        message.target = c.edit;
        message.kind = c.kind;
        message.wParam = c.key;
        EXPECT_EQ(SendWindowMessage(c.edit, msg::GetDlgCode, c.key,
                                    c.kind ? reinterpret_cast<std::int64_t>(&message) : 0),
                  c.answer)
            << c.kind << " " << c.key;
    }

    // Lines: set text gets CR LF breaks; a final break makes an empty last line.
    EXPECT_EQ(GetWindowText(multi), u"one\r\ntwo words\r\n");
    // The text is 16 units long: the lines start at 0, 5 and 16, the last one empty after the
    // final break. Asking for a fourth line gives -1.
    EXPECT_EQ(SendWindowMessage(multi, kEditGetLineCount), 3);
    EXPECT_EQ(SendWindowMessage(single, kEditGetLineCount), 1);
    struct LineCase
    {
        std::int64_t line;
        std::intptr_t index;
    };
    for (const LineCase& l : {LineCase{0, 0}, LineCase{1, 5}, LineCase{2, 16}, LineCase{3, -1}})
        EXPECT_EQ(SendWindowMessage(multi, kEditLineIndex, std::uint64_t(l.line)), l.index) << l.line;
    // The argument is a character position, not a line number: 7 lies in "two words", which is 9
    // units without its break.
    EXPECT_EQ(SendWindowMessage(multi, kEditLineLength, 7), 9);
    EXPECT_EQ(SendWindowMessage(multi, kEditLineFromChar, 7), 1);
    EXPECT_EQ(SendWindowMessage(multi, kEditLineFromChar, 16), 2);
    // The first element tells the edit how many units fit. Six of the line's nine are copied and
    // counted in the answer, and the string below is built with that length, so it does not depend
    // on a terminator.
    char16_t buffer[8] = {6};
    EXPECT_EQ(SendWindowMessage(multi, kEditGetLine, 1, reinterpret_cast<std::int64_t>(buffer)), 6);
    EXPECT_EQ(std::u16string(buffer, 6), u"two wo");
    // The caret's line with -1; the selection's packed answer.
    SetSel(multi, 6, 9);
    EXPECT_EQ(SendWindowMessage(multi, kEditLineIndex, std::uint64_t(-1)), 5);
    // The packed answer keeps the start in the lower 16 bits and the end above them, here 6 + 9 *
    // 65536 = 589830. Sel goes through pointers and is not bound to 16 bits.
    EXPECT_EQ(SendWindowMessage(multi, kEditGetSelection), std::intptr_t(6 | (9 << 16)));
    SetSel(multi, 0, -1);
    EXPECT_EQ(Sel(multi), (Selection{0, 16}));
    SetSel(multi, -1, 0);
    EXPECT_EQ(Sel(multi), (Selection{16, 16})) << "anchor -1 drops the selection, the caret stays";
    // A selection never splits a surrogate pair.
    EXPECT_TRUE(SetWindowText(single, u"a\U0001F600"));
    // Offset 2 lies between the halves of the pair at 1 to 3, so the edit moves both ends back to
    // 1.
    SetSel(single, 2, 2);
    EXPECT_EQ(Sel(single), (Selection{1, 1}));
    // Positions and points agree.
    const Point p = UnpackPoint(SendWindowMessage(multi, kEditPosFromChar, 8));
    // The answer packs the character below and its line above bit 16. Going down 2 pixels keeps
    // the point inside the line and off its upper edge.
    EXPECT_EQ(SendWindowMessage(multi, kEditCharFromPos, 0, PackPoint(p.x, p.y + 2)),
              std::intptr_t(8 | (1 << 16)));
}

TEST_F(NativeEditTest, TheCaretStaysInViewAndTheWheelScrollsLines)
{
    // A long single line scrolls sideways to keep the caret in the edit.
    std::u16string longText;
    for (int i = 0; i < 40; ++i)
        longText += u"word ";
    const WindowHandle single = MakeFocused(0, longText, Rect::FromSize(10, 10, 120, 24));
    // Uses the end of the selection as the caret, which holds here because the tests below leave
    // no selection.
    const auto caretX = [&](WindowHandle h) {
        Selection s = Sel(h);
        return UnpackPoint(SendWindowMessage(h, kEditPosFromChar, s.end)).x;
    };
    Key(kKeyEnd);
    // The text is 200 units long and far wider than the 120 pixels, so the caret can only be
    // inside if the content has moved left. Position 0 then has a negative x.
    EXPECT_GT(caretX(single), 0);
    EXPECT_LT(caretX(single), 120);
    EXPECT_LT(UnpackPoint(SendWindowMessage(single, kEditPosFromChar, 0)).x, 0) << "the start scrolled out";
    Key(kKeyHome);
    EXPECT_EQ(UnpackPoint(SendWindowMessage(single, kEditPosFromChar, 0)).x, caretX(single));
    EXPECT_GE(caretX(single), 0);

    // Many lines: the caret's line comes into view; the wheel scrolls three lines a notch.
    std::u16string lines;
    // Thirty breaks make 31 lines, the last one empty, which is where Ctrl+End goes.
    for (int i = 0; i < 30; ++i)
        lines += u"line\n";
    const WindowHandle multi = MakeFocused(kEditMultiLine, lines, Rect::FromSize(10, 40, 120, 80));
    EXPECT_EQ(SendWindowMessage(multi, kEditGetFirstVisibleLine), 0);
    Key(kKeyEnd, kCtrl);
    const std::intptr_t first = SendWindowMessage(multi, kEditGetFirstVisibleLine);
    // An edit 80 pixels high shows only a few lines, so bringing the last one into view puts the
    // first visible line well past 20.
    EXPECT_GT(first, 20);
    const Point caret = UnpackPoint(SendWindowMessage(multi, kEditPosFromChar, Sel(multi).end));
    EXPECT_GE(caret.y, 0);
    EXPECT_LT(caret.y, 80);
    // A positive delta scrolls towards the start. The pointer's place is given in screen
    // coordinates and lies over the multi-line edit.
    InjectMouseWheel(kWheelDelta, false, ClientToScreen(multi, {20, 20}));
    Pump();
    EXPECT_EQ(SendWindowMessage(multi, kEditGetFirstVisibleLine), first - 3);
    // Twenty notches of three lines are more than the text has, so scrolling has to stop at the
    // first line.
    for (int i = 0; i < 20; ++i)
        InjectMouseWheel(kWheelDelta, false, ClientToScreen(multi, {20, 20}));
    Pump();
    EXPECT_EQ(SendWindowMessage(multi, kEditGetFirstVisibleLine), 0);
}

TEST_F(NativeEditTest, MultiLineEditsWrapAtBlanksUnlessTheyScrollSideways)
{
    // The first paragraph is 35 units, CR LF is at 35 and 36, and the long word starts at 37. The
    // checks in the loop use these numbers.
    const std::u16string text =
        u"alpha beta gamma delta epsilon zeta\r\nunbreakablewordthatislongerthanaline";
    const WindowHandle wraps = MakeFocused(kEditMultiLine, text, Rect::FromSize(10, 10, 90, 200));
    const std::intptr_t count = SendWindowMessage(wraps, kEditGetLineCount);
    EXPECT_GT(count, 4);
    bool brokeInsideTheWord = false;
    // Goes through the lines as shown, not the paragraphs, taking each start and length from the
    // edit itself.
    for (std::intptr_t line = 0; line < count; ++line) {
        const std::intptr_t start = SendWindowMessage(wraps, kEditLineIndex, std::uint64_t(line));
        const std::intptr_t length = SendWindowMessage(wraps, kEditLineLength, std::uint64_t(start));
        ASSERT_GE(start, 0);
        // Every line fits; lines of the first paragraph start at a word's start.
        const Point end =
            UnpackPoint(SendWindowMessage(wraps, kEditPosFromChar, std::uint64_t(start + length)));
        EXPECT_LE(end.x, 90) << line;
        // A wrapped line starts right after a blank, so the blank stays at the end of the line
        // before.
        if (start > 0 && start < 35) {
            EXPECT_EQ(text[std::size_t(start) - 1], u' ') << line;
        }
        // A line that starts after 37 begins in the middle of the long word, which has no blank to
        // wrap at.
        if (start > 37)
            brokeInsideTheWord = true;
    }
    EXPECT_TRUE(brokeInsideTheWord) << "a word wider than the line is broken";
    // End stays on the line; Down from there goes to the next line, not past it.
    SetSel(wraps, 0, 0);
    Key(kKeyEnd);
    const std::intptr_t second = SendWindowMessage(wraps, kEditLineIndex, 1);
    // The offset where the second line starts belongs to that line, so End has to stop one unit
    // earlier, before the blank, to stay on the first.
    EXPECT_EQ(Sel(wraps).end, std::uint32_t(second - 1));
    EXPECT_EQ(SendWindowMessage(wraps, kEditLineFromChar, Sel(wraps).end), 0);
    Key(kKeyHome);
    Key(kKeyDown);
    // Home returned the caret to column 0, so Down arrives exactly at the second line's start.
    EXPECT_EQ(Sel(wraps).end, std::uint32_t(second));
    EXPECT_EQ(SendWindowMessage(wraps, kEditLineFromChar, std::uint64_t(second)), 1);

    // With sideways scrolling the lines stay whole.
    const WindowHandle scrolls =
        Make(kEditMultiLine | kEditAutoHScroll, text, Rect::FromSize(110, 10, 90, 200));
    // One line for each paragraph, as nothing wraps.
    EXPECT_EQ(SendWindowMessage(scrolls, kEditGetLineCount), 2);
}

// Pictures of a focused single-line edit with a selection, a multi-line edit with a composition,
// and a read-only one, in the light and the dark interface.
TEST_F(NativeEditTest, PicturesInBothInterfaces)
{
    // Saved for a look where the shots folder exists.
    const auto Save = [&](const char* name) {
        // Where the folder is missing the pictures are skipped, and the test still does its pixel
        // checks.
        const std::filesystem::path folder = "/work/brief/shots";
        if (!std::filesystem::is_directory(folder))
            return;
        const PixelSurface shot = backend.Screenshot(0xFF808080u);
        PixelSurface crop;
        // 400 by 150 takes in all three edits, which reach to 390 across and 134 down.
        ASSERT_TRUE(crop.Resize(400, 150, 0));
        for (std::int32_t y = 0; y < 150; ++y)
            std::copy_n(shot.Row(y), 400, crop.Row(y));
        EXPECT_TRUE(SavePixelSurfacePng(crop, (folder / name).string()));
    };
    for (const bool dark : {false, true}) {
        // Stands before the edits and lives to the end of the pass, so they are created, drawn and
        // destroyed under the same interface.
        ui_test::DarkInterfaceScope scope(dark);
        const WindowHandle single = Make(0, u"Selected words here", Rect::FromSize(10, 10, 220, 24));
        const WindowHandle readOnly =
            Make(kEditReadOnly, u"Read-only text", Rect::FromSize(240, 10, 150, 24));
        // This style keeps the selection visible while the focus is in the single-line edit, so
        // the first picture shows both selections.
        const WindowHandle multi = Make(kEditMultiLine | kEditNoHideSelection,
                                        u"First line of text\nsecond line, wider than the rest\nthird line, "
                                        u"long enough to wrap at the edge of this edit",
                                        Rect::FromSize(10, 44, 300, 90));
        // The first line has 18 units and its break becomes CR LF, so 20 to 26 is the word
        // "second".
        SetSel(multi, 20, 26);
        (void)SetFocus(single);
        // Selects "words", 9 to 14. The pixel check below looks at position 10, which lies inside
        // it.
        SetSel(single, 9, 14);
        (void)InvalidateRect(parent.GetSafeHwnd(), nullptr, true);
        Pump();
        (void)UpdateWindow(parent.GetSafeHwnd());
        Pump();
        // Selection fill where the selected text lies.
        const Point inside = UnpackPoint(SendWindowMessage(single, kEditPosFromChar, 10));
        std::uint32_t pixel = 0, field = 0;
        // One pixel below the line's top, where the fill is expected and not a letter's stroke.
        // The second pixel, near the edit's corner, is outside the selection and gives the plain
        // field colour.
        ASSERT_TRUE(ReadWindowPixels(single, Rect::FromSize(inside.x, inside.y + 1, 1, 1),
                                     PixelBuffer{&pixel, 1, 1, 1}));
        ASSERT_TRUE(ReadWindowPixels(single, Rect::FromSize(2, 1, 1, 1), PixelBuffer{&field, 1, 1, 1}));
        EXPECT_NE(pixel, field);
        Save(dark ? "native_edit_dark.png" : "native_edit_light.png");
        // The multi-line edit with a composition under way.
        (void)SetFocus(multi);
        SetSel(multi, 5, 5);
        InjectComposition(u"composing", 9, false);
        Pump();
        (void)UpdateWindow(parent.GetSafeHwnd());
        Save(dark ? "native_edit_composing_dark.png" : "native_edit_composing_light.png");
        // Ends the composition with an empty result, so the edit is not destroyed while it is
        // still composing.
        InjectComposition(u"", 0, true);
        Pump();
        // The next pass creates its edits at the same places, so these have to go first.
        for (WindowHandle h : {single, readOnly, multi})
            (void)DestroyWindow(h);
    }
}

} // namespace
