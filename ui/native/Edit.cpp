// The native edit window class.

#include "ui/native/Edit.h"

#include "colour/theme/GSUITheme.h"
#include "drawing/core/GSDrawing.h"
#include "fonts/system/GSSystemFace.h"
#include "fonts/value/GSFont.h"
#include "platform/clipboard/Clipboard.h"
#include "ui/cell/GSCellUserWindow.h"
#include "ui/native/EditText.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

using namespace platform;

namespace {

constexpr std::uint64_t kBlinkTimer = 1;
constexpr std::uint32_t kBlinkPeriod = 500; // ms the caret stays shown or hidden
constexpr std::int32_t kMargin = 2;         // pixels between the frame and the text
constexpr std::size_t kUndoSteps = 1000;    // the oldest steps go beyond this

// What a step of the undo list did, so that the next keystroke of the same kind joins it.
enum class RunKind { None, Typing, DeleteBack, DeleteForward };

// One reversible replacement: at position, removed gave way to inserted. Undo puts removed back
// over inserted and redo does the opposite, so positions are right only while the steps are run in
// strict order on an otherwise unchanged text.
struct UndoStep
{
    std::size_t position = 0;
    std::u16string removed;
    std::u16string inserted;
    RunKind kind = RunKind::None;
};

// One shown line: its units [start, end) in the shown text (no line break), the caret stops on it
// (grapheme boundaries) and their x offsets from the line's start.
struct Line
{
    std::size_t start = 0;
    std::size_t end = 0;
    // Parallel to xs and never empty: the first stop is start and the last is end, even for an
    // empty line, where the two are one stop.
    std::vector<std::size_t> stops;
    std::vector<float> xs;
    bool wrapped = false; // the text goes on on the next line without a line break
};

bool IsBlankUnit(char16_t unit)
{
    return unit == u' ' || unit == u'\t' || unit == 0x3000;
}

// Splits a measured line into lines no wider than `width`: after the last blank that fits, or
// after the last character that fits when a word is wider than the line (at least one character a
// line). Blanks at a wrap stay at the end of the line before.
void WrapLine(Line line, const std::u16string& shown, float width, std::vector<Line>& out)
{
    // With characters 10 wide and a width of 35, "ab cd" has offsets 0 to 50. Three characters
    // fit, the last of them the blank, so the first piece is "ab " and is marked wrapped. The next
    // pass starts at stop 3, the rest fits, and "cd" becomes the final piece.
    std::size_t first = 0; // index of the current piece's first stop
    const std::size_t last = line.stops.size() - 1;
    while (true) {
        std::size_t fits = first;
        while (fits < last && line.xs[fits + 1] - line.xs[first] <= width)
            ++fits;
        if (fits == last) {
            Line piece;
            piece.start = line.stops[first];
            piece.end = line.end;
            for (std::size_t i = first; i <= last; ++i) {
                piece.stops.push_back(line.stops[i]);
                piece.xs.push_back(line.xs[i] - line.xs[first]);
            }
            out.push_back(std::move(piece));
            return;
        }
        // Blanks after the last fitting stop go along on this line.
        std::size_t cut = fits;
        // Lets blanks hang over the edge: at a width of 25 just "ab" fits, but the blank after it
        // still joins that line, so the next one starts with the word.
        while (cut < last && IsBlankUnit(shown[line.stops[cut]]))
            ++cut;
        // No blank follows the fitting part, so the cut goes back to just after the last blank in
        // it. A single long word is cut where it stops fitting, and at least one character is
        // taken even if none fits, because otherwise the loop would not advance.
        if (cut == fits) {
            std::size_t blank = fits;
            while (blank > first && !IsBlankUnit(shown[line.stops[blank] - 1]))
                --blank;
            cut = blank > first ? blank : std::max(fits, first + 1);
        }
        if (cut >= last) {
            cut = last;
        }
        Line piece;
        piece.start = line.stops[first];
        piece.end = line.stops[cut];
        piece.wrapped = cut < last;
        for (std::size_t i = first; i <= cut; ++i) {
            piece.stops.push_back(line.stops[i]);
            // Offsets restart at 0 for each piece, since drawing and hit tests count from the
            // line's own left edge.
            piece.xs.push_back(line.xs[i] - line.xs[first]);
        }
        if (!piece.wrapped)
            piece.end = line.end;
        out.push_back(std::move(piece));
        if (cut >= last)
            return;
        first = cut;
    }
}

// Positions in here count UTF-16 units of text, except where a member concerns shown, which also
// holds the composition. Anything that changes text, composition, wrapping style or size has to
// call Relayout, or lines goes on describing the old content.
struct EditState
{
    std::u16string text;
    // The fixed end of the selection; caret is the moving end and may lie on either side. Equal
    // values mean that nothing is selected.
    std::size_t anchor = 0;
    std::size_t caret = 0;
    std::uint32_t limit = kEditDefaultLimit;
    bool modified = false;
    bool focused = false;
    bool caretOn = false;
    std::vector<UndoStep> undo;
    std::vector<UndoStep> redo;
    bool runOpen = false;     // the last undo step may still grow
    char16_t pendingHigh = 0; // a typed high surrogate waiting for its low half
    // The input method's composition, shown at the caret.
    std::u16string composition;
    std::size_t compositionCursor = 0;
    // Scrolling: the x offset of the text and the first line shown.
    float scrollX = 0.0f;
    std::size_t firstLine = 0;
    // Below 0 means unset. The first vertical move stores the caret's x here, and further ones
    // reuse it, so passing through a short line does not lose the column.
    float wantedX = -1.0f; // the x that Up and Down keep
    // The mouse: a drag selects by character (0), word (1) or line (2) from the unit first hit.
    bool dragging = false;
    int dragUnit = 0;
    // With dragTo, the range of the unit first hit, which stays selected whichever way the drag
    // goes.
    std::size_t dragFrom = 0;
    std::size_t dragTo = 0;
    bool doubleClickArmed = false;
    std::uint64_t doubleClickTime = 0;
    Point doubleClickPoint;
    // The layout of the shown text (the text with the composition), made when needed.
    bool layoutValid = false;
    std::u16string shown;
    std::vector<Line> lines;
    std::int32_t lineHeight = 0;
};

std::map<WindowHandle, EditState>& States()
{
    static std::map<WindowHandle, EditState> states;
    return states;
}

// Null once the window is destroyed, or before NcCreate. Code that has sent a notification or
// moved the focus calls this again instead of keeping its old pointer. Other edits coming and
// going do not move an entry.
EditState* Find(WindowHandle edit)
{
    auto it = States().find(edit);
    return it == States().end() ? nullptr : &it->second;
}

bool IsMultiLine(WindowHandle edit)
{
    return (GetWindowStyle(edit) & kEditMultiLine) != 0;
}

bool IsReadOnly(WindowHandle edit)
{
    return (GetWindowStyle(edit) & kEditReadOnly) != 0;
}

void Notify(WindowHandle edit, std::int32_t code)
{
    const WindowHandle parent = GetParentWindow(edit);
    if (!parent)
        return;
    const std::uint64_t wParam = (GetWindowId(edit) & 0xFFFF) | (std::uint64_t(std::uint16_t(code)) << 16);
    (void)SendWindowMessage(parent, msg::Command, wParam, std::int64_t(edit));
}

// ---- layout ---------------------------------------------------------------------------------------

std::size_t SelectionStart(const EditState& state)
{
    return std::min(state.anchor, state.caret);
}

std::size_t SelectionEnd(const EditState& state)
{
    return std::max(state.anchor, state.caret);
}

bool HasSelection(const EditState& state)
{
    return state.anchor != state.caret;
}

// Shown positions and text positions. A composition is shown in the place of the selection it
// will replace (the text keeps the selection until the result comes).
std::size_t ShownPosition(const EditState& state, std::size_t position)
{
    // With a selection from 1 to 3 and a composition of 4 units, position 5 is shown at 5 - 2 + 4
    // = 7, while position 2, inside the hidden selection, is shown at 1.
    if (state.composition.empty() || position <= SelectionStart(state))
        return position;
    if (position < SelectionEnd(state))
        return SelectionStart(state);
    return position - (SelectionEnd(state) - SelectionStart(state)) + state.composition.size();
}

std::size_t ShownCaret(const EditState& state)
{
    return state.composition.empty() ? state.caret : SelectionStart(state) + state.compositionCursor;
}

// Rebuilds shown, lineHeight and lines if something invalidated them, and otherwise answers the
// stored lines. The result is a reference into the state: the next rebuild clears it, so it must
// not be used after a text change. There is at least one line, even for an empty text, and LineOf
// counts on that.
const std::vector<Line>& Layout(WindowHandle edit, EditState& state)
{
    if (state.layoutValid)
        return state.lines;
    GSFont font = GSFont::GetStandardFont(); // the interface font
    // At least 1, because rows are found by dividing by it. Adding 0.49 before the floor rounds a
    // height of 13.6 up to 14 and 13.2 down to 13.
    state.lineHeight = std::max(1, std::int32_t(std::floor(font.GetTextHeight() + 0.49f)));
    state.shown = state.text;
    if (!state.composition.empty())
        state.shown.replace(SelectionStart(state), SelectionEnd(state) - SelectionStart(state),
                            state.composition);
    state.lines.clear();
    const std::u16string& shown = state.shown;
    const bool multi = IsMultiLine(edit);
    // Caret stops are measured as the drawing places glyphs: from the line shaped as one run, so
    // that the caret, the selection and hit tests meet the drawn text.
    const std::shared_ptr<GSSystemFace> face = font.GetSystemFace();
    const GSFontMetrics& metrics = font.GetMetrics();
    const double scale = double(metrics.size) * double(metrics.horizontalScale);
    const double unitsPerEm = face ? double(face->Tables().unitsPerEm) : 0.0;
    // A multi-line edit without sideways scrolling wraps its lines at the edit's width.
    const float wrapWidth = multi && !(GetWindowStyle(edit) & kEditAutoHScroll)
                                ? float(std::max(1, GetClientRect(edit).Width() - 2 * kMargin - 1))
                                : 0.0f;
    for (std::size_t start = 0;;) {
        Line line;
        line.start = start;
        std::size_t end = shown.size();
        std::size_t next = std::u16string::npos; // where the next line starts, none after the last
        if (multi) {
            const std::size_t at = shown.find_first_of(u"\r\n", start);
            if (at != std::u16string::npos) {
                end = at;
                // CR LF counts as one break of two units, a lone CR or LF as a break of one. The
                // break belongs to no line: in "ab\r\ncd" the lines cover 0 to 2 and 4 to 6. A
                // single-line edit does not look for breaks and keeps everything on one line.
                next = at + ((shown[at] == u'\r' && at + 1 < shown.size() && shown[at + 1] == u'\n') ? 2 : 1);
            }
        }
        line.end = end;
        const std::u16string_view view(shown);
        // The stops and the line's UTF-8 text with the byte offset of each stop.
        std::string utf8;
        std::vector<std::size_t> bytes;
        for (std::size_t stop = start;;) {
            line.stops.push_back(stop);
            bytes.push_back(utf8.size());
            if (stop >= end)
                break;
            const std::size_t after = std::min(end, edit_text::NextGraphemeBoundary(view, stop));
            utf8 += EncodeUtf8Text(view.substr(stop, after - stop));
            stop = after;
        }
        // A stop's x is the advance of the glyphs of the characters before it.
        line.xs.assign(line.stops.size(), 0.0f);
        if (face && unitsPerEm > 0 && !utf8.empty()) {
            const std::shared_ptr<const GSShapedRun> shaped =
                face->Shape(utf8.data(), std::int64_t(utf8.size()), false);
            std::vector<double> advanceFrom(utf8.size() + 1, 0.0); // advance of the glyphs of each byte
            for (const GSShapedGlyph& glyph : *shaped)
                if (glyph.cluster < utf8.size())
                    advanceFrom[glyph.cluster] += glyph.advance;
            double pen = 0.0;
            std::size_t byte = 0;
            for (std::size_t i = 0; i < bytes.size(); ++i) {
                // The pen adds up the bytes before each stop in one pass over the line. Advances
                // are in font units: 1024 in a font of 2048 units per em, at size 12 and scale 1,
                // is 1024 * 12 / 2048 = 6 pixels. Without a face the offsets stay 0.
                for (; byte < bytes[i]; ++byte)
                    pen += advanceFrom[byte];
                line.xs[i] = float(pen * scale / unitsPerEm);
            }
        }
        if (wrapWidth > 0.0f)
            WrapLine(std::move(line), shown, wrapWidth, state.lines);
        else
            state.lines.push_back(std::move(line));
        if (next == std::u16string::npos)
            break;
        start = next; // a text that ends with a line break ends with an empty line
    }
    state.layoutValid = true;
    return state.lines;
}

void Relayout(EditState& state)
{
    state.layoutValid = false;
}

// The line holding a shown position.
// The line holding a shown position; the position where a line wraps belongs to the next line.
std::size_t LineOf(const std::vector<Line>& lines, std::size_t shownPosition)
{
    for (std::size_t i = 0; i + 1 < lines.size(); ++i)
        if (shownPosition < lines[i].end || (shownPosition == lines[i].end && !lines[i].wrapped))
            return i;
    return lines.size() - 1;
}

// A position between two stops takes the offset of the next one, and a position past the line
// takes that of its end.
float XOf(const Line& line, std::size_t shownPosition)
{
    for (std::size_t i = 0; i < line.stops.size(); ++i)
        if (line.stops[i] >= shownPosition)
            return line.xs[i];
    return line.xs.back();
}

// The stop of a line nearest to an x offset.
std::size_t StopNear(const Line& line, float x)
{
    std::size_t best = 0;
    // A wrapped line's last stop is the next line's first.
    const std::size_t count = line.wrapped ? line.stops.size() - 1 : line.stops.size();
    // The strict comparison keeps the earlier stop on a tie: with stops at 0 and 10, an x of 5
    // gives the first.
    for (std::size_t i = 1; i < count; ++i)
        if (std::fabs(line.xs[i] - x) < std::fabs(line.xs[best] - x))
            best = i;
    return line.stops[best];
}

// The text's top left in client coordinates (scrolling applied).
struct Origin
{
    float x;
    float y;
};

Origin TextOrigin(WindowHandle edit, EditState& state)
{
    Layout(edit, state);
    const Rect client = GetClientRect(edit);
    float y;
    if (IsMultiLine(edit))
        y = float(kMargin) - float(state.firstLine) * float(state.lineHeight);
    else
        y = float(std::max(0, (client.Height() - state.lineHeight) / 2));
    return {float(kMargin) - state.scrollX, y};
}

// The composition's units map to the start of the selection it replaces.
std::size_t TextPosition(const EditState& state, std::size_t shownPosition)
{
    const std::size_t start = SelectionStart(state);
    if (state.composition.empty() || shownPosition <= start)
        return shownPosition;
    // Undoes ShownPosition outside the composition: with a selection from 1 to 3 and 4 composed
    // units, shown position 7 gives 7 - 4 + 2 = 5.
    if (shownPosition <= start + state.composition.size())
        return start;
    return shownPosition - state.composition.size() + (SelectionEnd(state) - start);
}

std::size_t PositionAt(WindowHandle edit, EditState& state, Point client)
{
    const std::vector<Line>& lines = Layout(edit, state);
    const Origin origin = TextOrigin(edit, state);
    std::int64_t row = 0;
    if (IsMultiLine(edit)) {
        row = std::int64_t(std::floor((float(client.y) - origin.y) / float(state.lineHeight)));
        // A point above the text takes the first line and one below it the last, so a drag that
        // leaves the edit still gives a position.
        row = std::clamp<std::int64_t>(row, 0, std::int64_t(lines.size()) - 1);
    }
    return TextPosition(state, StopNear(lines[std::size_t(row)], float(client.x) - origin.x));
}

Rect CaretRect(WindowHandle edit, EditState& state)
{
    const std::vector<Line>& lines = Layout(edit, state);
    const std::size_t shown = ShownCaret(state);
    const std::size_t row = LineOf(lines, shown);
    const Origin origin = TextOrigin(edit, state);
    const std::int32_t x = std::int32_t(std::floor(origin.x + XOf(lines[row], shown)));
    const std::int32_t y = std::int32_t(std::floor(origin.y + float(row) * float(state.lineHeight)));
    return Rect::FromSize(x, y, 1, state.lineHeight);
}

// Scrolls so that the caret shows.
void ScrollToCaret(WindowHandle edit, EditState& state)
{
    const std::vector<Line>& lines = Layout(edit, state);
    const Rect client = GetClientRect(edit);
    const std::size_t shown = ShownCaret(state);
    const std::size_t row = LineOf(lines, shown);
    const float x = XOf(lines[row], shown);
    const float width = float(std::max(1, client.Width() - 2 * kMargin - 1));
    // Goes past the caret by a third of the width, at most 32 pixels, so that the next characters
    // do not scroll again at once. With a width of 90 and the caret at 200, the offset becomes 200
    // - 90 + 30 = 140 and the caret shows at 60.
    if (x - state.scrollX > width)
        state.scrollX = x - width + std::min(width / 3.0f, 32.0f);
    if (x < state.scrollX)
        state.scrollX = std::max(0.0f, x - std::min(width / 3.0f, 32.0f));
    if (IsMultiLine(edit)) {
        const std::size_t visible =
            std::size_t(std::max(1, (client.Height() - 2 * kMargin) / std::max(1, state.lineHeight)));
        // Moves the least number of lines that brings the caret's row into view: for row 9 with 5
        // visible rows the first line becomes 9 + 1 - 5 = 5.
        if (row < state.firstLine)
            state.firstLine = row;
        else if (row >= state.firstLine + visible)
            state.firstLine = row + 1 - visible;
    }
}

// ---- caret and redraw -------------------------------------------------------------------------------

void Redraw(WindowHandle edit)
{
    (void)InvalidateRect(edit, nullptr, false);
}

void TellTextInput(WindowHandle edit, EditState& state)
{
    if (state.focused)
        SetTextInput(edit, true, CaretRect(edit, state));
}

// After every move or change: the caret shows at once and blinks again from there.
void CaretMoved(WindowHandle edit, EditState& state)
{
    // Scrolling comes first, because the caret rectangle given to the text input below depends on
    // the scroll position.
    ScrollToCaret(edit, state);
    if (state.focused) {
        state.caretOn = true;
        (void)KillWindowTimer(edit, kBlinkTimer);
        (void)SetWindowTimer(edit, kBlinkTimer, kBlinkPeriod);
        TellTextInput(edit, state);
    }
    Redraw(edit);
}

// ---- selection --------------------------------------------------------------------------------------

// Offers a non-empty selection as the primary selection, as desktop text entries do.
void OfferPrimary(const EditState& state)
{
    if (HasSelection(state))
        (void)SetClipboardText(
            EncodeUtf8Text(std::u16string_view(state.text)
                               .substr(SelectionStart(state), SelectionEnd(state) - SelectionStart(state))),
            ClipboardKind::PrimarySelection);
}

// A position inside the text that splits no surrogate pair.
std::size_t ClampPosition(const EditState& state, std::int64_t position)
{
    // A negative position means the end of the text, as does one past it, so a selection from 0 to
    // -1 covers everything.
    if (position < 0 || std::uint64_t(position) > state.text.size())
        return state.text.size();
    std::size_t at = std::size_t(position);
    if (at > 0 && at < state.text.size() && state.text[at] >= 0xDC00 && state.text[at] <= 0xDFFF &&
        state.text[at - 1] >= 0xD800 && state.text[at - 1] <= 0xDBFF)
        --at;
    return at;
}

void Select(WindowHandle edit, EditState& state, std::size_t anchor, std::size_t caret)
{
    state.anchor = anchor;
    state.caret = caret;
    // Moving the caret closes the undo run: characters typed afterwards form a step of their own
    // even if they happen to continue the earlier ones.
    state.runOpen = false;
    CaretMoved(edit, state);
}

// ---- changes ---------------------------------------------------------------------------------------

// The edit was changed: EN_UPDATE, then the new text is drawn, then EN_CHANGE. False when a
// notification destroyed the edit.
bool Changed(WindowHandle edit)
{
    // Handlers of either notification may destroy the window, so callers must not touch their
    // state pointer after this without a new Find.
    Notify(edit, kEditUpdate);
    if (!IsWindow(edit))
        return false;
    Redraw(edit);
    Notify(edit, kEditChange);
    return IsWindow(edit);
}

// Replaces [start, end) by text, keeping the window's text in step; the caret goes after it.
void Replace(WindowHandle edit, EditState& state, std::size_t start, std::size_t end,
             const std::u16string& text)
{
    // Swaps the text and hands it to the default procedure directly. Sending msg::SetText to the
    // edit would reach its own handler, which clears the undo lists and tells the parent of a
    // change. Recording the step and notifying are left to the callers.
    state.text.replace(start, end - start, text);
    state.anchor = state.caret = start + text.size();
    state.modified = true;
    Relayout(state);
    (void)DefaultWindowProcedure(edit, msg::SetText, 0, reinterpret_cast<std::int64_t>(state.text.c_str()));
    CaretMoved(edit, state);
}

void RecordStep(EditState& state, UndoStep step)
{
    // New input makes the undone steps unusable, because their positions refer to a text that no
    // longer exists.
    state.redo.clear();
    if (state.runOpen && !state.undo.empty() && step.kind != RunKind::None) {
        UndoStep& last = state.undo.back();
        if (last.kind == step.kind) {
            // Typing joins if it continues exactly where the last step ended: "a" at 4 and then
            // "b" at 5 become one step that inserts "ab" at 4. A step that replaced a selection
            // can start such a run but cannot join one.
            if (step.kind == RunKind::Typing && step.removed.empty() &&
                step.position == last.position + last.inserted.size()) {
                last.inserted += step.inserted;
                return;
            }
            // Backspace runs grow to the left: in "xyz" it removes "z" at 2 and then "y" at 1;
            // since 1 + 1 is 2, the step becomes "yz" at 1.
            if (step.kind == RunKind::DeleteBack && step.position + step.removed.size() == last.position) {
                last.removed.insert(0, step.removed);
                last.position = step.position;
                return;
            }
            // The Delete key leaves the caret in place, so a run keeps its position and the
            // removed text is appended.
            if (step.kind == RunKind::DeleteForward && step.position == last.position) {
                last.removed += step.removed;
                return;
            }
        }
    }
    state.undo.push_back(std::move(step));
    if (state.undo.size() > kUndoSteps)
        state.undo.erase(state.undo.begin());
}

// What incoming text becomes in this edit: cleaned, a single line or CR LF breaks.
std::u16string Prepare(WindowHandle edit, std::u16string_view text, bool firstLineOnly)
{
    // Single-line edits cut typed and pasted text at the first break but take all of it from
    // SetText and kEditReplaceSelection, which pass false for firstLineOnly.
    std::u16string clean = CleanUtf16Text(text);
    if (!IsMultiLine(edit))
        return firstLineOnly ? edit_text::FirstLine(clean) : clean;
    return edit_text::WithCrLfBreaks(clean);
}

// Replaces the selection by text as the user's input (or EM_REPLACESEL): bounded by the limit,
// recorded for undo (with `kind` joining runs) when undoable, then the notifications. False when
// the edit is gone.
bool ReplaceSelection(WindowHandle edit, const std::u16string& input, RunKind kind, bool undoable)
{
    EditState* state = Find(edit);
    if (!state)
        return false;
    const std::size_t start = SelectionStart(*state), end = SelectionEnd(*state);
    const std::size_t kept = state->text.size() - (end - start);
    // The selection is about to go, so its length counts as free: a limit of 10, a text of 9 and 2
    // selected units leave room for 3. The comparison keeps the unsigned subtraction from wrapping
    // when the text is already longer than the limit.
    const std::size_t room = kept >= state->limit ? 0 : state->limit - kept;
    std::u16string text = input;
    bool cut = false;
    if (text.size() > room) {
        text.resize(edit_text::FitToRoom(text, room));
        cut = true;
    }
    // Nothing to insert and nothing to remove: no step is recorded and no change is told, but a
    // full edit still reports that input was refused.
    if (text.empty() && start == end) {
        if (cut)
            Notify(edit, kEditMaxText);
        return IsWindow(edit);
    }
    UndoStep step{start, state->text.substr(start, end - start), text, kind};
    if (undoable) {
        RecordStep(*state, std::move(step));
        Replace(edit, *state, start, end, text);
        // Set after RecordStep, which needs the old value to decide whether this step may join the
        // one before.
        state->runOpen = kind != RunKind::None;
    } else {
        Replace(edit, *state, start, end, text);
        // An unrecorded change shifts the text under the stored positions, so the undo and redo
        // steps can no longer be applied and are dropped.
        state->undo.clear();
        state->redo.clear();
        state->runOpen = false;
    }
    if (!Changed(edit))
        return false;
    if (cut)
        Notify(edit, kEditMaxText);
    return IsWindow(edit);
}

void DeleteRange(WindowHandle edit, std::size_t start, std::size_t end, RunKind kind)
{
    EditState* state = Find(edit);
    if (!state || start >= end)
        return;
    // Removing a selection is a step of its own and does not join a run of single deletions.
    if (HasSelection(*state))
        kind = RunKind::None;
    // Selects the range directly instead of through Select, which would close the undo run and
    // keep repeated Backspace or Delete from joining.
    state->anchor = start;
    state->caret = end;
    (void)ReplaceSelection(edit, std::u16string(), kind, true);
}

// Undo (or redo) one step; false when there was none.
bool UndoOrRedo(WindowHandle edit, bool redo)
{
    EditState* state = Find(edit);
    if (!state || IsReadOnly(edit))
        return false;
    std::vector<UndoStep>& from = redo ? state->redo : state->undo;
    std::vector<UndoStep>& to = redo ? state->undo : state->redo;
    if (from.empty())
        return false;
    UndoStep step = std::move(from.back());
    from.pop_back();
    // The text now standing at the step's position is replaced by its counterpart. RecordStep is
    // bypassed, since it would clear the redo list; the step moves to the other list instead, so
    // undo followed by redo returns to the same text.
    const std::u16string& out = redo ? step.removed : step.inserted;
    const std::u16string& in = redo ? step.inserted : step.removed;
    Replace(edit, *state, step.position, step.position + out.size(), in);
    // Undone text comes back selected; redone text leaves the caret after it.
    if (!redo)
        state->anchor = step.position;
    state->runOpen = false;
    to.push_back(std::move(step));
    CaretMoved(edit, *state);
    return Changed(edit);
}

// ---- clipboard ---------------------------------------------------------------------------------------

void Copy(WindowHandle edit)
{
    EditState* state = Find(edit);
    if (!state || !HasSelection(*state))
        return;
    const std::u16string_view selected =
        std::u16string_view(state->text)
            .substr(SelectionStart(*state), SelectionEnd(*state) - SelectionStart(*state));
    (void)SetClipboardText(EncodeUtf8Text(selected), ClipboardKind::Clipboard);
}

void Paste(WindowHandle edit, ClipboardKind kind)
{
    if (IsReadOnly(edit))
        return;
    const std::optional<std::string> text = GetClipboardText(kind);
    if (!text)
        return;
    const std::u16string prepared = Prepare(edit, DecodeUtf8Text(*text), true);
    // The state is looked up anew after the clipboard was read, and a pasted text starts a new
    // undo step.
    if (EditState* state = Find(edit))
        state->runOpen = false;
    (void)ReplaceSelection(edit, prepared, RunKind::None, true);
}

// ---- keys ----------------------------------------------------------------------------------------------

bool KeyHeld(std::uint32_t key)
{
    return (GetKeyState(key) & 0x8000) != 0;
}

// Moves the caret (extending the selection with Shift).
void MoveTo(WindowHandle edit, EditState& state, std::size_t position, bool extend, bool keepWantedX = false)
{
    if (!keepWantedX)
        state.wantedX = -1.0f;
    Select(edit, state, extend ? state.anchor : position, position);
    if (extend)
        OfferPrimary(state);
}

// Finds the position some rows away at the wanted x. KeyDown calls it just while nothing is being
// composed, so shown positions and text positions are the same here. Already on the first or last
// row, it goes to that line's start or end.
std::size_t LineMove(WindowHandle edit, EditState& state, std::int64_t rows)
{
    const std::vector<Line>& lines = Layout(edit, state);
    const std::size_t row = LineOf(lines, state.caret);
    if (state.wantedX < 0.0f)
        state.wantedX = XOf(lines[row], state.caret);
    const std::int64_t target =
        std::clamp<std::int64_t>(std::int64_t(row) + rows, 0, std::int64_t(lines.size()) - 1);
    if (target == std::int64_t(row))
        return rows < 0 ? lines[row].start : lines[row].end;
    return StopNear(lines[std::size_t(target)], state.wantedX);
}

std::int64_t VisibleRows(WindowHandle edit, EditState& state)
{
    Layout(edit, state);
    return std::max<std::int64_t>(1, (GetClientRect(edit).Height() - 2 * kMargin) /
                                         std::max(1, state.lineHeight));
}

bool KeyDown(WindowHandle edit, std::uint32_t key)
{
    EditState* found = Find(edit);
    if (!found)
        return false;
    EditState& state = *found;
    // The keys are reported as handled without any effect, so that they do not move the caret
    // under the composition.
    if (!state.composition.empty())
        return true; // the input method has the keys while it composes
    const bool shift = KeyHeld(kKeyShift), control = KeyHeld(kKeyControl);
    const std::u16string_view text(state.text);
    const bool multi = IsMultiLine(edit);
    const std::vector<Line>& lines = Layout(edit, state);
    switch (key) {
    case kKeyLeft:
    case kKeyRight: {
        const bool left = key == kKeyLeft;
        std::size_t to;
        // Without modifiers a selection collapses to the side of the arrow, and the caret does not
        // move one character further.
        if (HasSelection(state) && !shift && !control)
            to = left ? SelectionStart(state) : SelectionEnd(state);
        else if (control)
            to = left ? edit_text::PreviousWordStart(text, state.caret)
                      : edit_text::NextWordStart(text, state.caret);
        else
            to = left ? edit_text::PreviousGraphemeBoundary(text, state.caret)
                      : edit_text::NextGraphemeBoundary(text, state.caret);
        MoveTo(edit, state, to, shift);
        return true;
    }
    case kKeyUp:
    case kKeyDown:
        if (!multi)
            return true;
        MoveTo(edit, state, LineMove(edit, state, key == kKeyUp ? -1 : 1), shift, true);
        return true;
    case kKeyPrior:
    case kKeyNext:
        if (!multi)
            return true;
        MoveTo(edit, state, LineMove(edit, state, (key == kKeyPrior ? -1 : 1) * VisibleRows(edit, state)),
               shift, true);
        return true;
    case kKeyHome:
    case kKeyEnd: {
        const bool home = key == kKeyHome;
        std::size_t to;
        if (control || !multi)
            to = home ? 0 : text.size();
        else {
            const Line& line = lines[LineOf(lines, state.caret)];
            // The end of a wrapped line is the stop before the next line's start.
            to = home ? line.start : line.wrapped ? line.stops[line.stops.size() - 2] : line.end;
        }
        MoveTo(edit, state, to, shift);
        return true;
    }
    case kKeyBack:
    case kKeyDelete: {
        // Tested before the general deletion so that the selection reaches the clipboard first;
        // without a selection the key does nothing.
        if (key == kKeyDelete && shift && !control) { // Shift+Delete: cut
            if (!IsReadOnly(edit) && HasSelection(state)) {
                Copy(edit);
                DeleteRange(edit, SelectionStart(state), SelectionEnd(state), RunKind::None);
            }
            return true;
        }
        if (IsReadOnly(edit))
            return true;
        if (HasSelection(state)) {
            DeleteRange(edit, SelectionStart(state), SelectionEnd(state), RunKind::None);
            return true;
        }
        if (key == kKeyBack) {
            // At the start of the text there is nothing before the caret, the range is empty and
            // DeleteRange ignores it.
            const std::size_t from = control ? edit_text::PreviousWordStart(text, state.caret)
                                             : edit_text::PreviousGraphemeBoundary(text, state.caret);
            DeleteRange(edit, from, state.caret, RunKind::DeleteBack);
        } else {
            const std::size_t to = control ? edit_text::NextWordStart(text, state.caret)
                                           : edit_text::NextGraphemeBoundary(text, state.caret);
            DeleteRange(edit, state.caret, to, RunKind::DeleteForward);
        }
        return true;
    }
    case kKeyInsert:
        if (control && !shift)
            Copy(edit);
        else if (shift && !control)
            Paste(edit, ClipboardKind::Clipboard);
        return true;
    default:
        break;
    }
    // Ctrl together with Alt is not a shortcut here, because AltGr is commonly reported as those
    // two keys and has to stay free for typing characters.
    if (!control || KeyHeld(kKeyMenu))
        return false;
    switch (key) {
    case 'A':
        Select(edit, state, 0, state.text.size());
        OfferPrimary(state);
        return true;
    case 'C':
        Copy(edit);
        return true;
    case 'X':
        if (!IsReadOnly(edit) && HasSelection(state)) {
            Copy(edit);
            DeleteRange(edit, SelectionStart(state), SelectionEnd(state), RunKind::None);
        }
        return true;
    case 'V':
        Paste(edit, ClipboardKind::Clipboard);
        return true;
    case 'Z':
        (void)UndoOrRedo(edit, shift);
        return true;
    case 'Y':
        (void)UndoOrRedo(edit, true);
        return true;
    default:
        return false;
    }
}

void Character(WindowHandle edit, char16_t unit)
{
    EditState* state = Find(edit);
    if (!state || IsReadOnly(edit) || !state->composition.empty())
        return;
    const bool multi = IsMultiLine(edit);
    std::u16string text;
    if (unit == u'\r' || unit == u'\n') {
        if (!multi)
            return;
        // Either break character is stored as CR LF, the form Prepare also gives to text from
        // elsewhere.
        text = u"\r\n";
    } else if (unit == u'\t') {
        if (!multi)
            return;
        text = u"\t";
    } else if (unit < 0x20 || unit == 0x7F) {
        state->pendingHigh = 0;
        return; // the control characters of Ctrl with a letter and Backspace: handled as keys
    } else {
        if ((GetWindowStyle(edit) & kEditNumber) && (unit < u'0' || unit > u'9'))
            return;
        text.assign(1, unit);
    }
    // A high surrogate waits for its low half, so that the pair goes in as one character; alone,
    // either half becomes U+FFFD.
    const bool high = unit >= 0xD800 && unit <= 0xDBFF, low = unit >= 0xDC00 && unit <= 0xDFFF;
    const char16_t pending = state->pendingHigh;
    // Cleared before anything is inserted, so that a half is used once; a new high half is stored
    // again below.
    state->pendingHigh = 0;
    if (high) {
        if (pending)
            (void)ReplaceSelection(edit, u"\uFFFD", RunKind::Typing, true);
        // The notifications of the insertion may have destroyed the edit, so the new half is
        // stored through a fresh lookup.
        if ((state = Find(edit)))
            state->pendingHigh = unit;
        return;
    }
    if (low && pending)
        text.insert(text.begin(), pending);
    else if (pending)
        text.insert(0, u"\uFFFD");
    (void)ReplaceSelection(edit, CleanUtf16Text(text), RunKind::Typing, true);
}

// ---- mouse -----------------------------------------------------------------------------------------------

std::pair<std::size_t, std::size_t> UnitAt(WindowHandle edit, EditState& state, std::size_t position,
                                           int unit)
{
    if (unit == 1)
        return edit_text::WordRangeAt(state.text, position);
    if (unit == 2) {
        if (!IsMultiLine(edit))
            return {0, state.text.size()};
        // The line with its line break.
        const std::vector<Line>& lines = Layout(edit, state);
        const std::size_t row = LineOf(lines, ShownPosition(state, position));
        // Takes the start of the next shown line, so the break is included and a wrapped row
        // counts as a line of its own. The last line ends at its own end.
        const std::size_t next = row + 1 < lines.size() ? lines[row + 1].start : lines[row].end;
        return {TextPosition(state, lines[row].start), TextPosition(state, next)};
    }
    return {position, position};
}

void DragTo(WindowHandle edit, EditState& state, std::size_t position)
{
    const auto [start, end] = UnitAt(edit, state, position, state.dragUnit);
    // Keeps the unit first hit selected in both directions. After a double click on a word from 4
    // to 7, dragging back into a word from 0 to 3 anchors at 7 with the caret at 0; dragging on
    // into one from 8 to 12 anchors at 4 with the caret at 12.
    if (position < state.dragFrom || start < state.dragFrom)
        Select(edit, state, state.dragTo, std::min(start, state.dragFrom));
    else
        Select(edit, state, state.dragFrom, std::max(end, state.dragTo));
}

void ButtonDown(WindowHandle edit, std::int64_t lParam, bool doubleClick)
{
    (void)SetFocus(edit);
    // Looked up after SetFocus, because focus handlers run other code that may close the window.
    EditState* state = Find(edit);
    if (!state)
        return; // the focus change closed it
    if (!state->composition.empty()) {
        // A click ends what is being composed; what was selected stays.
        state->composition.clear();
        state->compositionCursor = 0;
        Relayout(*state);
    }
    const Point point = UnpackPoint(lParam);
    const std::uint64_t now = GetMessageTime();
    const Point slop = GetDoubleClickSize();
    int unit = 0;
    // The system reports double clicks but no triple ones. A double click is remembered, and a
    // plain press soon after it and close to it selects the line. With a double-click size of 4,
    // close means at most 2 pixels away on each axis.
    if (doubleClick) {
        unit = 1;
        state->doubleClickArmed = true;
        state->doubleClickTime = now;
        state->doubleClickPoint = point;
    } else if (state->doubleClickArmed && now - state->doubleClickTime < GetDoubleClickTime() &&
               std::abs(point.x - state->doubleClickPoint.x) <= slop.x / 2 &&
               std::abs(point.y - state->doubleClickPoint.y) <= slop.y / 2) {
        unit = 2;
        state->doubleClickArmed = false;
    } else {
        state->doubleClickArmed = false;
    }
    const std::size_t position = PositionAt(edit, *state, point);
    state->wantedX = -1.0f;
    state->dragUnit = unit;
    if (unit == 0 && KeyHeld(kKeyShift)) {
        // Shift extends from the existing anchor, so the drag starts from an empty range there and
        // not from the point pressed.
        state->dragFrom = state->dragTo = state->anchor;
        DragTo(edit, *state, position);
    } else {
        const auto [start, end] = UnitAt(edit, *state, position, unit);
        state->dragFrom = start;
        state->dragTo = end;
        Select(edit, *state, start, end);
    }
    state->dragging = true;
    (void)SetCapture(edit);
}

// ---- painting
// ----------------------------------------------------------------------------------------------

void Paint(WindowHandle edit)
{
    PaintWithScreenDrawing(edit, [edit](GSDrawing* drawing) {
        EditState* found = Find(edit);
        if (!found)
            return;
        EditState& state = *found;
        const std::vector<Line>& lines = Layout(edit, state);
        GSFont font = GSFont::GetStandardFont(); // the interface font
        const Rect client = GetClientRect(edit);
        const bool enabled = IsWindowEnabled(edit);
        const bool plain = enabled && !IsReadOnly(edit);
        // Writable edits in the field colour; read-only and disabled ones in the panel's.
        drawing->SetFillColor(plain ? GetUIBackgroundColor(nullptr) : GetUIPanelColor(nullptr));
        drawing->FillRect(GSFloatRect{0.0f, 0.0f, float(client.Width()), float(client.Height())});
        const GSColor text = enabled ? GetUITextColor(nullptr) : GetUITextColorFor(0, nullptr);
        // While composing, the selection is not highlighted, because the composition is shown in
        // its place.
        const bool showSelection = HasSelection(state) && state.composition.empty() &&
                                   (state.focused || (GetWindowStyle(edit) & kEditNoHideSelection));
        // The selection in the active highlight while focused, in the inactive one without.
        const int selectionKind =
            kUIStateEnabled | kUIStateHighlighted | (state.focused ? kUIStateActive : 0);
        const GSColor selectionFill = GetUIColor(selectionKind, nullptr);
        const GSColor selectionText = GetUITextColorFor(selectionKind, nullptr);
        const Origin origin = TextOrigin(edit, state);
        const std::size_t selStart = ShownPosition(state, SelectionStart(state));
        const std::size_t selEnd = ShownPosition(state, SelectionEnd(state));
        drawing->SetFont(GSDrawingFont(font));
        for (std::size_t row = 0; row < lines.size(); ++row) {
            const Line& line = lines[row];
            const float top = origin.y + float(row) * float(state.lineHeight);
            if (top + float(state.lineHeight) < 0.0f || top > float(client.Height()))
                continue;
            // The text in up to three pieces: before, inside and after the selection.
            const std::size_t a = showSelection ? std::clamp(selStart, line.start, line.end) : line.end;
            const std::size_t b = showSelection ? std::clamp(selEnd, line.start, line.end) : line.end;
            const auto piece = [&](std::size_t from, std::size_t to, const GSColor& colour) {
                if (to <= from)
                    return;
                drawing->SetTextColor(colour);
                const GSString part(state.shown.data() + from, std::int64_t(to - from));
                drawing->DrawText(GSFloatPoint{std::round(origin.x + XOf(line, from)), top}, part, 0);
            };
            // The second condition covers an empty line inside the selection: it has no characters
            // to highlight, but its line break still gets a narrow strip.
            if (showSelection && (b > a || (selStart <= line.end && selEnd > line.end))) {
                const float x0 = origin.x + XOf(line, a);
                float x1 = origin.x + XOf(line, b);
                if (selEnd > line.end && row + 1 < lines.size())
                    x1 += float(std::max(2, state.lineHeight / 4)); // the selected line break
                drawing->SetFillColor(selectionFill);
                drawing->FillRect(GSFloatRect{std::round(x0), top, std::round(x1) - std::round(x0),
                                              float(state.lineHeight)});
            }
            piece(line.start, a, text);
            piece(a, b, selectionText);
            piece(b, line.end, text);
            // The composition, underlined.
            const std::size_t cStart = SelectionStart(state), cEnd = cStart + state.composition.size();
            if (cEnd > cStart && cStart >= line.start && cEnd <= line.end) {
                const float x0 = std::round(origin.x + XOf(line, cStart));
                const float x1 = std::round(origin.x + XOf(line, cEnd));
                drawing->SetFillColor(text);
                drawing->FillRect(GSFloatRect{x0, top + float(state.lineHeight) - 1.0f, x1 - x0, 1.0f});
            }
        }
        if (state.focused && state.caretOn) {
            const Rect caret = CaretRect(edit, state);
            drawing->SetFillColor(text);
            drawing->FillRect(GSFloatRect{float(caret.left), float(caret.top), 1.0f, float(caret.Height())});
        }
    });
}

// ---- the window procedure
// ------------------------------------------------------------------------------------

void SetText(WindowHandle edit, const char16_t* units)
{
    // Replaces the whole text as the program's doing and not as input: the limit is not applied,
    // nothing can be undone, the modified flag is cleared and the caret goes to the start. It does
    // not notify the parent; msg::SetText does that afterwards, while msg::Create does not.
    EditState* state = Find(edit);
    if (!state)
        return;
    const std::u16string text =
        Prepare(edit, units ? std::u16string_view(units) : std::u16string_view(), false);
    state->composition.clear();
    state->compositionCursor = 0;
    state->text = text;
    state->anchor = state->caret = 0;
    state->scrollX = 0.0f;
    state->firstLine = 0;
    state->modified = false;
    state->undo.clear();
    state->redo.clear();
    state->runOpen = false;
    Relayout(*state);
    (void)DefaultWindowProcedure(edit, msg::SetText, 0, reinterpret_cast<std::int64_t>(state->text.c_str()));
    CaretMoved(edit, *state);
}

std::intptr_t DialogCode(WindowHandle edit, std::int64_t lParam)
{
    // Tells the dialog manager which keys to leave to the edit. A multi-line edit takes all except
    // Escape and Tab, which stay with the dialog, and Return, which it takes just with the
    // kEditWantReturn style. The question may come without a message, in which case all keys are
    // wanted.
    const std::intptr_t base = kDialogCodeWantArrows | kDialogCodeWantChars | kDialogCodeHasSetSel;
    if (!IsMultiLine(edit))
        return base;
    const auto* message = reinterpret_cast<const LoopMessage*>(lParam);
    if (message && (message->kind == msg::KeyDown || message->kind == msg::Char)) {
        const std::uint64_t key = message->wParam;
        if (key == kKeyEscape || key == kKeyTab)
            return base;
        if (key == kKeyReturn && !(GetWindowStyle(edit) & kEditWantReturn))
            return base;
    }
    return base | kDialogCodeWantAllKeys;
}

std::int64_t LineIndexOf(WindowHandle edit, EditState& state, std::int64_t line)
{
    const std::vector<Line>& lines = Layout(edit, state);
    // A negative number asks for the line with the caret, and a number past the last line gives
    // -1.
    if (line < 0)
        line = std::int64_t(LineOf(lines, ShownCaret(state)));
    if (std::uint64_t(line) >= lines.size())
        return -1;
    return std::int64_t(TextPosition(state, lines[std::size_t(line)].start));
}

std::intptr_t EditProcedure(WindowHandle edit, std::uint32_t message, std::uint64_t wParam,
                            std::int64_t lParam)
{
    // Null for messages that come before NcCreate or after NcDestroy; those go to the default
    // procedure below. The pointer is fetched once for each message, so cases that run foreign
    // code and go on using it fetch it again.
    EditState* state = Find(edit);
    switch (message) {
    case msg::NcCreate:
        States()[edit] = EditState{};
        break;
    case msg::Create: {
        const auto* params = reinterpret_cast<const CreateParams*>(lParam);
        SetText(edit, params ? params->text.c_str() : nullptr);
        return 0;
    }
    case msg::NcDestroy:
        States().erase(edit);
        return DefaultWindowProcedure(edit, message, wParam, lParam);
    default:
        break;
    }
    if (!state)
        return DefaultWindowProcedure(edit, message, wParam, lParam);

    switch (message) {
    case msg::Paint:
        Paint(edit);
        return 0;
    case msg::EraseBackground:
        return 1;
    case msg::Size:
        // A new width changes the wrapping, so the lines are rebuilt before the caret is brought
        // back into view.
        Relayout(*state);
        ScrollToCaret(edit, *state);
        Redraw(edit);
        break;
    case msg::GetDlgCode:
        return DialogCode(edit, lParam);
    case msg::SetText:
        SetText(edit, reinterpret_cast<const char16_t*>(lParam));
        (void)Changed(edit);
        return 1;
    case msg::SetFocus:
        // Set before CaretMoved, which starts the blink timer and the text input just for a
        // focused edit. The parent is told last, because it may close the window.
        state->focused = true;
        CaretMoved(edit, *state);
        Notify(edit, kEditSetFocus);
        return 0;
    case msg::KillFocus:
        state->focused = false;
        state->caretOn = false;
        // Losing the focus drops an unfinished composition; the text and the selection under it
        // stay as they were.
        state->composition.clear();
        state->compositionCursor = 0;
        Relayout(*state);
        (void)KillWindowTimer(edit, kBlinkTimer);
        SetTextInput(edit, false, Rect());
        Redraw(edit);
        Notify(edit, kEditKillFocus);
        return 0;
    case msg::Timer:
        if (wParam != kBlinkTimer)
            break;
        // The caret blinks while the program has the input; it stays hidden while it has not.
        state->caretOn = state->focused && IsApplicationActive() && !state->caretOn;
        {
            // Invalidates the caret's own rectangle alone, which keeps the blinking from
            // repainting the whole text area twice a second.
            const Rect caret = CaretRect(edit, *state);
            (void)InvalidateRect(edit, &caret, false);
        }
        return 0;
    case msg::Enable:
        Redraw(edit);
        return 0;
    case msg::StyleChanged:
        Relayout(*state);
        Redraw(edit);
        break;
    case msg::LButtonDown:
    case msg::LButtonDblClk:
        ButtonDown(edit, lParam, message == msg::LButtonDblClk);
        return 0;
    case msg::MouseMove:
        if (state->dragging && GetCapture() == edit)
            DragTo(edit, *state, PositionAt(edit, *state, UnpackPoint(lParam)));
        return 0;
    case msg::LButtonUp:
        if (state->dragging) {
            state->dragging = false;
            if (GetCapture() == edit)
                ReleaseCapture();
            // Releasing the capture can run other code, hence the new lookup. The primary
            // selection is offered once, at the end of the drag, and not on each move.
            if ((state = Find(edit)))
                OfferPrimary(*state);
        }
        return 0;
    case msg::CaptureChanged:
        if (WindowHandle(lParam) != edit)
            state->dragging = false;
        return 0;
    case msg::MButtonDown: {
        // The middle button pastes the primary selection where it is pressed.
        (void)SetFocus(edit);
        state = Find(edit);
        if (!state || IsReadOnly(edit))
            return 0;
        const std::size_t at = PositionAt(edit, *state, UnpackPoint(lParam));
        state->anchor = state->caret = at;
        state->runOpen = false;
        Paste(edit, ClipboardKind::PrimarySelection);
        return 0;
    }
    case msg::MouseWheel:
        if (IsMultiLine(edit)) {
            // The wheel scrolls the lines; the caret stays where it is.
            const std::int64_t notches = std::int16_t(HighWord(wParam));
            // A positive wheel turn goes to earlier lines: one full kWheelDelta with 3 lines per
            // notch gives -3 rows. The high word is read as signed so that the other direction
            // works.
            const std::int64_t rows = -notches * std::int64_t(GetWheelScrollLines()) / kWheelDelta;
            const std::int64_t last = std::int64_t(Layout(edit, *state).size()) - 1;
            const std::int64_t first =
                std::clamp<std::int64_t>(std::int64_t(state->firstLine) + rows, 0, last);
            if (std::size_t(first) != state->firstLine) {
                state->firstLine = std::size_t(first);
                // Scrolling moves the caret on the screen although its position stays the same, so
                // the input method needs the new place.
                TellTextInput(edit, *state);
                Redraw(edit);
            }
            return 0;
        }
        break;
    case msg::KeyDown:
        if (KeyDown(edit, std::uint32_t(wParam)))
            return 0;
        break;
    case msg::Char:
        Character(edit, char16_t(wParam));
        return 0;
    case msg::ImeStartComposition:
        return 0;
    case msg::ImeComposition: {
        if (IsReadOnly(edit))
            return 0;
        if (lParam & kCompositionResult) {
            const std::u16string result = GetCompositionString(edit, kCompositionResult);
            // The preview is taken away before the result goes in through ReplaceSelection, which
            // replaces the selection kept underneath. An empty result leaves the text alone and
            // just shows it again.
            state->composition.clear();
            state->compositionCursor = 0;
            Relayout(*state);
            if (result.empty())
                CaretMoved(edit, *state);
            else
                (void)ReplaceSelection(edit, Prepare(edit, result, true), RunKind::Typing, true);
            return 0;
        }
        // The composition shows in the selection's place; the result replaces the selection.
        state->composition = CleanUtf16Text(GetCompositionString(edit, kCompositionString));
        state->compositionCursor = state->composition.size();
        Relayout(*state);
        CaretMoved(edit, *state);
        return 0;
    }
    case msg::ImeEndComposition:
        if (!state->composition.empty()) {
            state->composition.clear();
            state->compositionCursor = 0;
            Relayout(*state);
            CaretMoved(edit, *state);
        }
        return 0;

    // ---- the edit's messages
    case kEditGetSelection: {
        const std::size_t start = SelectionStart(*state), end = SelectionEnd(*state);
        if (auto* out = reinterpret_cast<std::uint32_t*>(wParam))
            *out = std::uint32_t(start);
        if (auto* out = reinterpret_cast<std::uint32_t*>(lParam))
            *out = std::uint32_t(end);
        // The answer has room for 16 bits each and stops at 65535, while the two outputs carry the
        // full values. A selection from 3 to 8 answers 0x00080003.
        return std::intptr_t(std::min<std::size_t>(start, 0xFFFF) |
                             (std::min<std::size_t>(end, 0xFFFF) << 16));
    }
    case kEditSetSelection: {
        const std::int64_t anchor = std::int64_t(std::int32_t(wParam));
        // A negative start removes the selection and leaves the caret where it is.
        if (anchor < 0) {
            Select(edit, *state, state->caret, state->caret);
            return 0;
        }
        Select(edit, *state, ClampPosition(*state, anchor), ClampPosition(*state, std::int32_t(lParam)));
        return 0;
    }
    case kEditGetRect:
        if (auto* out = reinterpret_cast<Rect*>(lParam)) {
            const Rect client = GetClientRect(edit);
            *out = Rect::FromSize(kMargin, 0, std::max(0, client.Width() - 2 * kMargin), client.Height());
        }
        return 0;
    case kEditScrollCaret:
        ScrollToCaret(edit, *state);
        Redraw(edit);
        return 1;
    case kEditGetModify:
        return state->modified ? 1 : 0;
    case kEditSetModify:
        state->modified = wParam != 0;
        return 0;
    case kEditGetLineCount:
        return std::intptr_t(Layout(edit, *state).size());
    case kEditLineIndex:
        return std::intptr_t(LineIndexOf(edit, *state, std::int32_t(wParam)));
    case kEditLineLength:
    case kEditLineFromChar: {
        // Both messages take a character position, not a line number: the length asked for is that
        // of the line holding it. A negative position stands for the caret.
        const std::vector<Line>& lines = Layout(edit, *state);
        const std::int64_t at = std::int32_t(wParam);
        const std::size_t row =
            LineOf(lines, at < 0 ? ShownCaret(*state)
                                 : ShownPosition(*state, std::min<std::size_t>(at, state->text.size())));
        return message == kEditLineFromChar ? std::intptr_t(row)
                                            : std::intptr_t(lines[row].end - lines[row].start);
    }
    case kEditGetLine: {
        auto* buffer = reinterpret_cast<char16_t*>(lParam);
        const std::vector<Line>& lines = Layout(edit, *state);
        const std::int64_t row = std::int32_t(wParam) < 0 ? std::int64_t(LineOf(lines, ShownCaret(*state)))
                                                          : std::int64_t(std::int32_t(wParam));
        if (!buffer || row >= std::int64_t(lines.size()))
            return 0;
        const Line& line = lines[std::size_t(row)];
        // On entry the first unit of the buffer holds its capacity, so it is read before the copy
        // overwrites it. No terminator is written; the answer is the number of units copied.
        const std::size_t count = std::min<std::size_t>(buffer[0], line.end - line.start);
        std::copy_n(state->shown.data() + line.start, count, buffer);
        return std::intptr_t(count);
    }
    case kEditReplaceSelection: {
        const auto* units = reinterpret_cast<const char16_t*>(lParam);
        // A replacement by the program does not join typed text. If wParam is 0 it is not
        // recorded, and ReplaceSelection then drops the undo history.
        state->runOpen = false;
        (void)ReplaceSelection(edit, Prepare(edit, units ? units : u"", false), RunKind::None, wParam != 0);
        return 0;
    }
    case kEditSetLimitText:
        // Zero asks for the largest limit. A lower limit does not shorten the present text; it
        // just leaves no room for more input.
        state->limit = wParam == 0 ? kEditLargestLimit
                                   : std::uint32_t(std::min<std::uint64_t>(wParam, kEditLargestLimit));
        return 0;
    case kEditGetLimitText:
        return std::intptr_t(state->limit);
    case kEditCanUndo:
        return state->undo.empty() ? 0 : 1;
    case kEditCanRedo:
        return state->redo.empty() ? 0 : 1;
    case kEditUndo:
    case kEditUndoMessage:
        return UndoOrRedo(edit, false) ? 1 : 0;
    case kEditRedo:
        return UndoOrRedo(edit, true) ? 1 : 0;
    case kEditEmptyUndoBuffer:
        state->undo.clear();
        state->redo.clear();
        state->runOpen = false;
        return 0;
    case kEditGetFirstVisibleLine:
        return std::intptr_t(IsMultiLine(edit) ? state->firstLine : 0);
    case kEditSetReadOnly: {
        const std::uint32_t style = GetWindowStyle(edit);
        (void)SetWindowStyle(edit, wParam ? style | kEditReadOnly : style & ~kEditReadOnly);
        // Changing the style sends messages of its own, so the state is looked up again before
        // use.
        if ((state = Find(edit))) {
            Relayout(*state);
            Redraw(edit);
        }
        return 1;
    }
    case kEditPosFromChar: {
        const std::vector<Line>& lines = Layout(edit, *state);
        const std::size_t at =
            ShownPosition(*state, std::min<std::size_t>(std::size_t(wParam), state->text.size()));
        const std::size_t row = LineOf(lines, at);
        const Origin origin = TextOrigin(edit, *state);
        return std::intptr_t(
            PackPoint(std::int32_t(std::floor(origin.x + XOf(lines[row], at))),
                      std::int32_t(std::floor(origin.y + float(row) * float(state->lineHeight)))));
    }
    case kEditCharFromPos: {
        const std::size_t at = PositionAt(edit, *state, UnpackPoint(lParam));
        const std::vector<Line>& lines = Layout(edit, *state);
        // The low word is the character position and the next one its line, each stopping at
        // 65535.
        return std::intptr_t(std::min<std::size_t>(at, 0xFFFF) |
                             (std::min<std::size_t>(LineOf(lines, ShownPosition(*state, at)), 0xFFFF) << 16));
    }
    case kEditCut:
        if (!IsReadOnly(edit) && HasSelection(*state)) {
            Copy(edit);
            DeleteRange(edit, SelectionStart(*state), SelectionEnd(*state), RunKind::None);
        }
        return 0;
    case kEditCopy:
        Copy(edit);
        return 0;
    case kEditPaste:
        Paste(edit, ClipboardKind::Clipboard);
        return 0;
    case kEditClear:
        if (!IsReadOnly(edit) && HasSelection(*state))
            DeleteRange(edit, SelectionStart(*state), SelectionEnd(*state), RunKind::None);
        return 0;
    default:
        break;
    }
    return DefaultWindowProcedure(edit, message, wParam, lParam);
}

} // namespace

bool RegisterEditClass()
{
    if (FindWindowClass(kEditClassName))
        return true;
    WindowClass windowClass;
    windowClass.name = kEditClassName;
    // Double clicks must be enabled for word selection to work. The redraw styles are not needed,
    // because the Size case repaints the edit itself.
    windowClass.style = kClassDoubleClicks;
    windowClass.procedure = &EditProcedure;
    windowClass.cursor = GetSystemCursor(SystemCursor::IBeam);
    return RegisterWindowClass(windowClass);
}
