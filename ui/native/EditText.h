#pragma once
// The text rules of the native edit control, on UTF-16 text and unit positions: user-perceived
// characters (extended grapheme clusters), words, lines, and the cleaning of text that comes in.
//
// Grapheme clusters follow the Unicode segmentation rules: CR LF stays together; controls stand
// alone; combining marks, variation selectors, zero-width joiners, emoji modifiers and tags join
// the character before them; Hangul jamo and syllables join into syllable blocks; regional
// indicators pair into flags; an emoji, its extensions, a joiner and the next emoji join. The
// property tables cover the common scripts (Latin, Greek, Cyrillic, Hebrew, Arabic, the Indic
// scripts, Thai, Lao, Tibetan, Myanmar, Khmer, Hangul, the emoji blocks), not every mark of
// Unicode.

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

namespace edit_text {

// The code point at a position (a lone surrogate stands for itself) and its length in units.
char32_t CodePointAt(std::u16string_view text, std::size_t at, std::size_t* length = nullptr);

// The grapheme boundary after `at` (the text's length at the end) and the one before it (0 at the
// start). `at` itself need not be a boundary.
std::size_t NextGraphemeBoundary(std::u16string_view text, std::size_t at);
std::size_t PreviousGraphemeBoundary(std::u16string_view text, std::size_t at);
// `at` itself when it is a boundary, else the boundary before it.
std::size_t GraphemeBoundaryAtOrBefore(std::u16string_view text, std::size_t at);

// Word classes: blanks (and line breaks), word characters (letters, digits, marks, "_"), and
// everything else (punctuation and symbols, each run a word of its own).
enum class WordClass { Blank, Word, Other };
WordClass WordClassAt(std::u16string_view text, std::size_t at);
// Ctrl+Right: past the rest of the word (or punctuation run) at `at` and the blanks after it, to
// the next word's start; a line break ends the move.
std::size_t NextWordStart(std::u16string_view text, std::size_t at);
// Ctrl+Left: back over blanks, then to the start of the word before them.
std::size_t PreviousWordStart(std::u16string_view text, std::size_t at);
// The run of one word class that a double click at `at` selects: the run holding the character at
// `at`, or the one ending there when `at` is at a line's end.
std::pair<std::size_t, std::size_t> WordRangeAt(std::u16string_view text, std::size_t at);

// The first line: the text up to its first CR or LF.
std::u16string FirstLine(std::u16string_view text);
// Every line break (CR LF, a lone CR or a lone LF) written as CR LF.
std::u16string WithCrLfBreaks(std::u16string_view text);
// The longest prefix of at most `room` units that ends on a grapheme boundary of the text.
std::size_t FitToRoom(std::u16string_view text, std::size_t room);

} // namespace edit_text
