/*
 * Checks how GSString splits its bytes into code points, characters and words, and the case and
 * class rules this rests on. Make builds a string under a chosen encoding mark, and Forward,
 * Backward and Composed drain a reader into a vector so that whole sequences can be compared. The
 * mark decides how the bytes are read: under 100 they are UTF-8, with combining marks joined to
 * their base, while under 0 each byte is a character. Malformed UTF-8 must still give boundaries
 * inside the text and let a reader advance. The lookup functions are also called directly and
 * compared with each other.
 */
#include "foundation/string/GSCharacterTables.h"
#include "foundation/string/GSString.h"
#include "foundation/string/GSStringIterator.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Takes the byte count from the std::string, so embedded NULs survive. The mark is set again after
// construction, so that the string carries the one the test asked for.
GSString Make(const std::string& bytes, int mark = 100)
{
    GSString s(bytes.data(), static_cast<std::int64_t>(bytes.size()), mark);
    s.SetEncoding(static_cast<std::int8_t>(mark));
    return s;
}

// The last constructor argument selects the direction. With `decompose`, a precomposed letter
// comes out as its base followed by its mark.
std::vector<std::uint32_t> Forward(const GSString& s, bool decompose)
{
    std::vector<std::uint32_t> out;
    GSStringIterator it(s, decompose, false);
    std::uint32_t c = 0;
    while (it.Next(c))
        out.push_back(c);
    return out;
}

// Characters come from the end of the text to its start, but a decomposed letter still gives its
// base before its mark.
std::vector<std::uint32_t> Backward(const GSString& s, bool decompose)
{
    std::vector<std::uint32_t> out;
    GSStringIterator it(s, decompose, true);
    std::uint32_t c = 0;
    while (it.Next(c))
        out.push_back(c);
    return out;
}

// The opposite of decomposing: a base and the mark after it are merged where the table has a pair.
// Reading stops at a code point 0, which the iterator used by the two helpers above skips.
std::vector<std::uint32_t> Composed(const GSString& s)
{
    std::vector<std::uint32_t> out;
    GSStringComposingReader reader(s);
    std::uint32_t c = 0;
    while (reader.Next(c))
        out.push_back(c);
    return out;
}

using Points = std::vector<std::uint32_t>;

} // namespace

// ---- decoding and boundaries ---------------------------------------------------------------------------

TEST(StringCharacters, CharAtDecodesByMark)
{
    struct Case
    {
        std::string bytes;
        int mark;
        std::int64_t position;
        std::uint32_t codePoint;
        // Position after the decoded bytes. At the end of the text it still moves on by one, so
        // for "ab" at position 2 it is 3, and callers must test the position against the length
        // before they decode.
        std::int64_t next;
    };
    const Case cases[] = {
        {"\xC3\xA9", 100, 0, 0xE9, 2},
        {"\xA9", 100, 0, 0xA9, 1},      // stray continuation byte
        {"a\xE2\x82", 100, 1, 0x82, 3}, // truncated at the end: never past the text
        {"\xF0\x9F\x98\x80", 100, 0, 0x1F600, 4},
        {"\xFE", 100, 0, 0xFE, 1},
        {"\x80", 0, 0, 0x20AC, 1},
        {"\x7F", 0, 0, 0x7F, 1},
        {"`", 3, 0, 0x60, 1}, // below 127: the byte itself
        {"\xBD", 1, 0, 0x2126, 1},
        {"\xC3\xA9", 2, 0, 0xE9, 2}, // no character set: read as UTF-8
        {"ab", 100, 2, 0, 3},        // at the end
    };
    for (const Case& c : cases) {
        GSString s = Make(c.bytes, c.mark);
        // No case expects -1, so a call that fails to set the output can't pass by chance.
        std::int64_t next = -1;
        EXPECT_EQ(s.CharAt(c.position, &next), c.codePoint) << c.bytes;
        EXPECT_EQ(next, c.next) << c.bytes;
    }
    // The output for the next position may be left out, and a string without text reads as code
    // point 0.
    EXPECT_EQ(GSString().CharAt(0), 0u);
}

TEST(StringCharacters, CharacterBoundariesIncludeCombiningMarks)
{
    // The base takes byte 0, the first mark bytes 1 and 2, the second bytes 3 and 4.
    GSString s("e\xCC\x81\xCC\x82"); // e, U+0301, U+0302
    // Going back, all marks are crossed until the base is found, from whichever byte the search
    // begins.
    EXPECT_EQ(s.CharacterStart(4), 0);
    EXPECT_EQ(s.CharacterStart(2), 0);
    // CharacterEnd gives the last byte of the character, not the position after it;
    // NextCharacterStart is that value plus one.
    EXPECT_EQ(s.CharacterEnd(0), 2); // only the first mark going forward
    EXPECT_EQ(s.NextCharacterStart(0), 3);
    EXPECT_EQ(s.ExpandRangeToCharacters(GSRange(0, 1)), GSRange(0, 3));
    EXPECT_EQ(s.ExpandRangeToCharacters(GSRange(1, 1)),
              GSRange(0, 5)); // from inside a mark, the next one joins

    // Here é takes bytes 1 and 2, so its start is 1, its last byte 2 and the next character starts
    // at 3. Position 2 lies inside it and leads back to 1.
    GSString t("a\xC3\xA9z");
    EXPECT_EQ(t.CharacterStart(2), 1);
    EXPECT_EQ(t.CharacterEnd(1), 2);
    EXPECT_EQ(t.NextCharacterStart(1), 3);
    EXPECT_EQ(t.PreviousCharacterStart(3), 1);
    EXPECT_EQ(t.CharacterEnd(3), 3);
    EXPECT_EQ(t.SequenceStart(2), 1);

    // Malformed text: boundaries stop at the malformed sequence.
    GSString bad = Make("a\xE2\x82"
                        "b\xCC");
    // The E2 that follows isn't a combining mark, so 'a' ends at its own byte.
    EXPECT_EQ(bad.CharacterEnd(0), 0);
    EXPECT_EQ(bad.CharacterStart(2), 1); // truncated E2 82 b: the lead is returned
    EXPECT_EQ(bad.CharacterEnd(3), 3);   // the text ends inside the next sequence
    EXPECT_EQ(bad.CharacterStart(4), 4);

    // Other marks: a character is a byte.
    GSString latin = Make("e\xCC\x81", 0);
    EXPECT_EQ(latin.CharacterStart(2), 2);
    EXPECT_EQ(latin.CharacterEnd(0), 0);
    EXPECT_EQ(latin.NextCharacterStart(0), 1);
}

TEST(StringCharacters, BoundariesStayInsideTheTextWhateverTheBytes)
{
    // Every text of up to three bytes from a set of troublesome bytes.
    const unsigned char bytes[] = {'a', ' ', 0x80, 0xBF, 0xC3, 0xCC, 0x81, 0xE2, 0xF0, 0xFC, 0xFE, 0xFF};
    // Twelve bytes give 12 + 144 + 1728 = 1884 texts. The set holds stray continuation bytes,
    // leads of several lengths and bytes that are never valid, so each kind meets the others and
    // the end of the text.
    std::vector<std::string> texts;
    for (unsigned char x : bytes) {
        texts.emplace_back(1, static_cast<char>(x));
        for (unsigned char y : bytes) {
            texts.push_back(std::string{static_cast<char>(x), static_cast<char>(y)});
            for (unsigned char z : bytes)
                texts.push_back(
                    std::string{static_cast<char>(x), static_cast<char>(y), static_cast<char>(z)});
        }
    }
    for (const std::string& text : texts) {
        GSString s = Make(text);
        std::int64_t n = s.Length();
        for (std::int64_t p = 0; p < n; ++p) {
            std::int64_t next = 0;
            s.CharAt(p, &next);
            // Progress by at least one byte is what lets any loop over the text end, and the upper
            // bound keeps it from reading past the last byte.
            EXPECT_GT(next, p);
            EXPECT_LE(next, n);
            EXPECT_LE(s.CharacterStart(p), p);
            EXPECT_GE(s.CharacterStart(p), 0);
            EXPECT_GE(s.CharacterEnd(p), p);
            // Strictly below the length, because CharacterEnd names a byte that belongs to the
            // character.
            EXPECT_LT(s.CharacterEnd(p), n);
            GSRange word = s.WordRangeAt(p, false);
            EXPECT_GE(word.location, 0);
            EXPECT_GT(word.length, 0);
            EXPECT_LE(word.location + word.length, n);
            EXPECT_LE(word.location, p);
            EXPECT_GT(word.location + word.length, p) << "token must cover the position";
        }
        std::size_t forward = Forward(s, true).size();
        // A code point takes at least one byte and decomposes into at most two, a base and a mark,
        // so twice the length is the limit in both directions.
        EXPECT_LE(Backward(s, true).size(), 2 * static_cast<std::size_t>(n));
        EXPECT_LE(forward, 2 * static_cast<std::size_t>(n));
        // Composing can only merge code points, so the plain length is the limit here.
        EXPECT_LE(Composed(s).size(), static_cast<std::size_t>(n));
        GSWordIterator words(s);
        GSRange token;
        std::int64_t tokens = 0;
        while (words.Next(token))
            ++tokens;
        // Tokens are never empty, so there can't be more of them than bytes, and a text that has
        // bytes gives at least one.
        EXPECT_LE(tokens, n);
        EXPECT_GE(tokens, 1);
    }
}

TEST(StringCharacters, ByteCountsAndByteAccessors)
{
    GSString s = Make("\xFC\xFE\xC3"
                      "a");
    // The count comes from the lead byte alone. FC announces six bytes although the text has four,
    // and C3 announces two although 'a' is no continuation byte, so a caller must limit the result
    // to the text itself.
    EXPECT_EQ(s.CharacterByteCount(0), 6);
    EXPECT_EQ(s.CharacterByteCount(1), 1);
    EXPECT_EQ(s.CharacterByteCount(2), 2);
    EXPECT_EQ(s.CharacterByteCount(3), 1);
    // Outside UTF-8 the same byte is simply one character. A string without text answers 1 too, so
    // stepping by this value always moves on.
    EXPECT_EQ(Make("\xFC", 0).CharacterByteCount(0), 1);
    EXPECT_EQ(GSString().CharacterByteCount(0), 1);

    EXPECT_EQ(s.FirstByte(), 0xFCu);
    EXPECT_EQ(s.LastByte(), unsigned('a'));
    EXPECT_EQ(GSString().FirstByte(), 0u);
    EXPECT_EQ(GSString("").LastByte(), 0u);

    EXPECT_TRUE(s.HasNonAsciiBytes());
    EXPECT_FALSE(GSString("plain").HasNonAsciiBytes());
    // A NUL counts as well, despite the name: bytes that are plain ASCII otherwise still give true
    // when one is among them.
    EXPECT_TRUE(Make(std::string("a\0b", 3)).HasNonAsciiBytes());
    EXPECT_FALSE(GSString().HasNonAsciiBytes());
}

TEST(StringCharacters, CopyCharacterTo)
{
    GSString source("a\xC3\xA9"
                    "b");
    GSString target("xy");
    // Returns the source position after the character, 1 + 2 = 3, so calls can be chained to walk
    // a text. Without a third argument the character is added at the end of the target.
    EXPECT_EQ(source.CopyCharacterTo(1, target), 3);
    EXPECT_EQ(std::string(target.CString()), "xy\xC3\xA9");
    // The third argument is the byte position in the target at which the character is inserted,
    // here between x and y.
    EXPECT_EQ(source.CopyCharacterTo(0, target, 1), 1);
    EXPECT_EQ(std::string(target.CString()), "xay\xC3\xA9");

    // A truncated sequence at the end copies only the bytes there are; a string may copy into
    // itself.
    GSString truncated = Make("z\xE2\x82");
    // Source and target are the same string, so the bytes to copy must survive the target growing.
    // The lead E2 asks for three bytes, but only two are there, and the result is the end of the
    // original text, 3.
    EXPECT_EQ(truncated.CopyCharacterTo(1, truncated), 3);
    EXPECT_EQ(std::string(truncated.CString()), "z\xE2\x82\xE2\x82");
}

TEST(StringCharacters, ValidUTF8)
{
    struct Case
    {
        std::string bytes;
        bool valid;
    };
    // Only the structure is judged: each lead byte needs its number of continuation bytes.
    // Overlong C0 80, the surrogate ED A0 BD and a five-byte sequence therefore pass, although
    // strict UTF-8 forbids them. Stray, missing or cut-off continuation bytes and FE fail.
    const Case cases[] = {
        {"", true},
        {"\xF8\x88\x80\x80\x80", true},
        {"\xC0\x80", true},
        {"\xED\xA0\xBD", true},
        {"\x80", false},
        {"a\xC3", false},
        {"\xC3"
         "a",
         false},
        {"\xFE", false},
        {"\xFC\x80\x80\x80\x80", false},
        {"0123456789abcdef\xC3\xA9"
         "0123456789",
         true}, // past the eight-byte steps
        {"0123456789abcdef\xC3", false},
        {"01234567\x80"
         "12345678",
         false},
    };
    for (const Case& c : cases) {
        GSString s(c.bytes.c_str(), -1, 100); // an empty text is a text here
        EXPECT_EQ(s.IsValidUTF8(), c.valid) << c.bytes;
        // The same table goes through the raw byte function, so the string method and the function
        // can't disagree unnoticed.
        EXPECT_EQ(IsValidUTF8Bytes(c.bytes.data(), static_cast<std::int64_t>(c.bytes.size())), c.valid);
    }
    // No text is not valid UTF-8, while the empty text in the table is.
    EXPECT_FALSE(GSString().IsValidUTF8());
}

// ---- classes and tokens ----------------------------------------------------------------------------------

TEST(StringCharacters, ClassesAtPositions)
{
    // Byte positions used below: tab 1, newline 2, form feed 3, b 4, blank 5, the zero width space
    // 6 to 8, and the underscore 9.
    GSString s("a\t\n\x0C"
               "b \xE2\x80\x8B_");
    EXPECT_TRUE(s.IsTabAt(1));
    EXPECT_TRUE(s.IsNewlineAt(2));
    EXPECT_TRUE(s.IsLineBreakAt(2));
    EXPECT_TRUE(s.IsLineBreakAt(3));
    EXPECT_TRUE(s.IsTextBreakAt(3));
    // A tab is a blank but neither a line break nor, as the byte tests further down show, a space.
    // The classes overlap without being the same.
    EXPECT_FALSE(s.IsLineBreakAt(1));
    EXPECT_TRUE(s.IsBlankAt(1));
    EXPECT_TRUE(s.IsSpaceAt(5));
    EXPECT_TRUE(s.IsSpaceAt(6)); // zero width space
    EXPECT_TRUE(s.IsBlankAt(6));
    EXPECT_FALSE(s.IsNonWordAt(9));
    EXPECT_TRUE(s.IsNonWordAt(5));
    // Without text both answers are false, so "not a non-word character" does not prove that there
    // is a word character.
    EXPECT_FALSE(GSString().IsBlankAt(0));
    EXPECT_FALSE(GSString().IsNonWordAt(0));

    EXPECT_EQ(s.CharacterClassAt(0), 0);
    EXPECT_EQ(s.CharacterClassAt(1), 1);
    // The underscore belongs to words, but gets class 2 instead of the 0 given to a letter. A
    // position outside the text gives -1, and the length itself is already outside.
    EXPECT_EQ(s.CharacterClassAt(9), 2);
    EXPECT_EQ(s.CharacterClassAt(s.Length()), -1);
    EXPECT_EQ(s.CharacterClassAt(-1), -1);
}

TEST(StringCharacters, WordCharacters)
{
    // '_' and byte 1 in every encoding.
    for (int mark : {0, 1, 3, 100}) {
        GSString s = Make("_\x01", mark);
        EXPECT_FALSE(s.IsNonWordAt(0)) << mark;
        EXPECT_FALSE(s.IsNonWordAt(1)) << mark;
    }
    // Positions are lead bytes: the first four characters take two bytes each, the ideograph takes
    // 8 to 10, and the last letter starts at 11.
    GSString utf8("\xC3\x9F\xC3\xA9\xC2\xA0\xD0\x96\xE4\xB8\xAD\xC4\x91");
    EXPECT_FALSE(utf8.IsNonWordAt(0)); // ß
    EXPECT_FALSE(utf8.IsNonWordAt(2)); // é
    EXPECT_TRUE(utf8.IsNonWordAt(4));  // no-break space
    EXPECT_FALSE(utf8.IsNonWordAt(6)); // Cyrillic Zhe
    EXPECT_FALSE(utf8.IsNonWordAt(8)); // a CJK ideograph is a letter
    EXPECT_FALSE(utf8.IsNonWordAt(11));

    // 8-bit text uses the byte rule.
    GSString latin = Make("\xE9\xD7\xA0", 0);
    EXPECT_FALSE(latin.IsNonWordAt(0));
    EXPECT_TRUE(latin.IsNonWordAt(1)); // multiplication sign
    EXPECT_TRUE(latin.IsNonWordAt(2));

    EXPECT_FALSE(IsNonWordCharacter(0xDF));
    EXPECT_FALSE(IsNonWordCharacter('7'));
    EXPECT_TRUE(IsNonWordCharacter('-'));
    EXPECT_TRUE(IsNonWordCharacter(0));
    EXPECT_TRUE(IsNonWordCharacter(0x2014));
    EXPECT_FALSE(IsNonWordCharacter(0x1E80)); // known to the decomposition
}

TEST(StringCharacters, WordRangeAt)
{
    struct Case
    {
        std::string text;
        std::int64_t position;
        // When true, only blanks end a token, so "Hello," keeps its comma and has length 6 instead
        // of 5.
        bool blankDelimited;
        GSRange expected;
    };
    // Lengths are in bytes, and a position inside a sequence stands for its whole character. In
    // "stra\xC3\x9Fe-x" the word is 4 + 2 + 1 = 7 bytes and stops at the hyphen. Punctuation forms
    // runs, as in "...!", but blanks are returned one at a time.
    const Case cases[] = {
        {"Hello, world", 1, false, {0, 5}},
        {"Hello, world", 4, false, {0, 5}},
        {"Hello, world", 5, false, {5, 1}},
        {"Hello, world", 6, false, {6, 1}},
        {"Hello, world", 11, false, {7, 5}},
        {"Hello, world", 1, true, {0, 6}},
        {"a  b", 1, true, {1, 1}},                    // each blank alone
        {"x...!y", 3, false, {1, 4}},                 // a run of punctuation
        {"caf\xC3\xA9 ol\xC3\xA9", 4, false, {0, 5}}, // inside é
        {"a\xE2\x80\x8B"
         "b",
         2,
         false,
         {1, 3}},                           // zero width space
        {"e\xCC\x81x y", 0, false, {0, 4}}, // combining mark in the word
        {"stra\xC3\x9F"
         "e-x",
         2,
         false,
         {0, 7}},
    };
    for (const Case& c : cases) {
        GSString s(c.text.c_str(), static_cast<std::int64_t>(c.text.size()), 100);
        GSRange r = s.WordRangeAt(c.position, c.blankDelimited);
        EXPECT_EQ(r.location, c.expected.location) << c.text << " @" << c.position;
        EXPECT_EQ(r.length, c.expected.length) << c.text << " @" << c.position;
    }
    GSString latin = Make("caf\xE9 x", 0);
    // The same word that takes five bytes in UTF-8 takes four here, since é is a single byte under
    // mark 0.
    EXPECT_EQ(latin.WordRangeAt(1, false), GSRange(0, 4));
}

TEST(StringCharacters, WholeWordMatches)
{
    // The range covers "cat", but the 'n' before it is a word character, so the match begins
    // inside a word.
    EXPECT_FALSE(GSString("concat").IsWholeWordMatch(GSRange(3, 3)));
    EXPECT_TRUE(GSString("the cat sat").IsWholeWordMatch(GSRange(4, 3)));
    // The range ", " is no word itself. It still matches, because on both sides a word character
    // meets a non-word character at its edges.
    EXPECT_TRUE(GSString("a, b").IsWholeWordMatch(GSRange(1, 2)));
    EXPECT_FALSE(GSString("cats").IsWholeWordMatch(GSRange(0, 3)));
    EXPECT_TRUE(GSString("cat").IsWholeWordMatch(GSRange(0, 3)));
    // An empty range never matches, even at the start of a text.
    EXPECT_FALSE(GSString("cat").IsWholeWordMatch(GSRange(0, 0)));
    EXPECT_FALSE(GSString().IsWholeWordMatch(GSRange(0, 1)));
}

TEST(StringCharacters, WordIteratorVisitsEveryToken)
{
    GSString s("Hello, w\xC3\xB6rld\xE2\x80\x8B!");
    GSWordIterator words(s);
    std::vector<std::string> tokens;
    std::vector<bool> nonWord;
    GSRange token;
    while (words.Next(token)) {
        // CurrentWord and IsAtNonWord describe the token that the last Next returned, so they
        // belong inside the loop, after Next has succeeded.
        GSString word = words.CurrentWord();
        tokens.emplace_back(word.CString(), static_cast<std::size_t>(word.Length()));
        nonWord.push_back(words.IsAtNonWord());
    }
    EXPECT_EQ(tokens, (std::vector<std::string>{"Hello", ",", " ", "w\xC3\xB6rld", "\xE2\x80\x8B", "!"}));
    EXPECT_EQ(nonWord, (std::vector<bool>{false, true, true, false, true, true}));

    // A range that ends inside a word cuts the token; one that starts inside a word widens it.
    words.SetRange(GSRange(2, 5));
    ASSERT_TRUE(words.Next(token));
    // Start 2 lies inside "Hello", so the token reaches back to 0, before the range that was set.
    EXPECT_EQ(token, GSRange(0, 5));
    ASSERT_TRUE(words.Next(token));
    EXPECT_EQ(token, GSRange(5, 1));
    ASSERT_TRUE(words.Next(token));
    EXPECT_EQ(token, GSRange(6, 1));
    // The range (2, 5) ends at 7, just where the next word begins, so that word is not visited.
    EXPECT_FALSE(words.Next(token));

    // A range beyond the text ends.
    words.SetRange(GSRange(100, 5));
    EXPECT_FALSE(words.Next(token));
}

// ---- composition and code point readers
// ---------------------------------------------------------------------

TEST(StringCharacters, ComposeCharacter)
{
    EXPECT_EQ(GSString::ComposeCharacter('e', 0x301), 0xE9u);
    // The pairs are the table's own and go beyond Unicode's canonical composition, which has none
    // for U+0111, U+0131 or U+00D8. A general normalization routine would not give the same
    // results.
    EXPECT_EQ(GSString::ComposeCharacter('d', 0x304), 0x111u);
    EXPECT_EQ(GSString::ComposeCharacter('i', 0x307), 0x131u);
    EXPECT_EQ(GSString::ComposeCharacter('O', 0x338), 0xD8u);
    EXPECT_EQ(GSString::ComposeCharacter('W', 0x308), 0x1E84u);
    EXPECT_EQ(GSString::ComposeCharacter('x', 0x301), 0u);
    // 0 means that there is no such pair. A letter that already has an accent can't be a base, so
    // a second mark never merges.
    EXPECT_EQ(GSString::ComposeCharacter(0xE9, 0x301), 0u);
    EXPECT_EQ(GSString::ComposeCharacter('e', 0x305), 0u); // a mark without a row
    EXPECT_EQ(GSString::ComposeCharacter('e', 'a'), 0u);
    EXPECT_EQ(FindCombiningMark(0x2FF), nullptr);
    ASSERT_NE(FindCombiningMark(0x30C), nullptr);
    EXPECT_EQ(FindCombiningMark(0x30C)->mark, 0x30C);
}

TEST(StringCharacters, DecompositionReversesEveryPairOfTheCompositionTable)
{
    int pairs = 0;
    // Walks the whole combining marks block, so any row that the table has in this range is found
    // without naming it.
    for (std::uint32_t mark = 0x300; mark <= 0x36F; ++mark) {
        const GSCombiningMarkRow* row = FindCombiningMark(mark);
        if (!row)
            continue;
        for (const char* base = row->bases; *base; ++base) {
            std::uint32_t composed = ComposeLatinCharacter(static_cast<unsigned char>(*base), mark);
            ASSERT_NE(composed, 0u);
            std::uint32_t b = 0;
            std::uint32_t m = 0;
            // This works only if no two pairs give the same character; a shared result could lead
            // back to just one of them. Keep that in mind when adding a pair to the table.
            ASSERT_TRUE(LookupDecomposition(composed, &b, &m)) << std::hex << composed;
            EXPECT_EQ(b, static_cast<std::uint32_t>(*base));
            EXPECT_EQ(m, mark);
            ++pairs;
        }
    }
    // Without this total the loops would also pass on an empty table, since nothing inside them
    // would run. It has to change together with the table.
    EXPECT_EQ(pairs, 175);
    // The outputs may be null when there is nothing to find, as for a plain letter, U+00C6 or code
    // points beyond the table.
    EXPECT_FALSE(LookupDecomposition('e', nullptr, nullptr));
    EXPECT_FALSE(LookupDecomposition(0xC6, nullptr, nullptr));
    EXPECT_FALSE(LookupDecomposition(0x2000, nullptr, nullptr));
    EXPECT_FALSE(LookupDecomposition(0x1F600, nullptr, nullptr));
}

TEST(StringCharacters, CodePointIterators)
{
    EXPECT_EQ(Forward(GSString("\xC3\xA4"), true), (Points{'a', 0x308}));
    EXPECT_EQ(Forward(GSString("\xC3\xA4"), false), (Points{0xE4}));
    EXPECT_EQ(Forward(GSString("a\xCC\x88"
                               "b"),
                      false),
              (Points{'a', 0x308, 'b'}));
    // Going backward the text is taken by whole characters, so the combining mark is passed over
    // and only its base comes out. Forward returns both.
    EXPECT_EQ(Backward(GSString("a\xCC\x88"
                                "b"),
                       false),
              (Points{'b', 'a'}));
    // Although the text is read from the end, the mark still follows its base inside the
    // decomposed pair.
    EXPECT_EQ(Backward(GSString("x\xC3\xA4"), true), (Points{'a', 0x308, 'x'}));
    EXPECT_EQ(Forward(Make(std::string("a\0\x80", 3), 0), false), (Points{'a', 0x20AC})); // NUL skipped
    EXPECT_EQ(Backward(Make(std::string("a\0\x80", 3), 0), false), (Points{0x20AC, 'a'}));
    // A text of nothing but NULs gives no code points at all, because skipping them runs into the
    // end.
    EXPECT_EQ(Forward(Make(std::string("\0\0", 2), 0), false), Points{});
    EXPECT_TRUE(Forward(GSString(), false).empty());
    EXPECT_TRUE(Backward(GSString(""), false).empty());

    GSString s("ab\xC3\xA9"
               "cd");
    GSStringIterator it(s, false, false);
    // Bytes 1 to 3 cover 'b' and the two bytes of é, so the text before and after the range must
    // not show up.
    it.SetRange(GSRange(1, 3));
    std::uint32_t c = 0;
    std::vector<std::uint32_t> got;
    while (it.Next(c))
        got.push_back(c);
    EXPECT_EQ(got, (Points{'b', 0xE9}));
    // After Next has returned false, the position and length still describe the last character
    // delivered, which is é at byte 2.
    EXPECT_EQ(it.CharacterStartPosition(), 2);
    EXPECT_EQ(it.CharacterByteLength(), 2);

    GSStringIterator back(s, false, true);
    back.SetRange(GSRange(1, 3));
    got.clear();
    while (back.Next(c))
        got.push_back(c);
    EXPECT_EQ(got, (Points{0xE9, 'b'}));
}

TEST(StringCharacters, ComposingReader)
{
    EXPECT_EQ(Composed(GSString("a\xCC\x88"
                                "b")),
              (Points{0xE4, 'b'}));
    // Only one mark is merged. The second finds ä already composed, has no pair with it and is
    // passed on as it is.
    EXPECT_EQ(Composed(GSString("a\xCC\x88\xCC\x81")), (Points{0xE4, 0x301}));
    EXPECT_EQ(Composed(GSString("x\xCC\x81")), (Points{'x', 0x301}));
    EXPECT_EQ(Composed(Make(std::string("ab\0cd", 5))), (Points{'a', 'b'})); // a code point 0 ends
    EXPECT_EQ(Composed(Make("\x80"
                            "e",
                            0)),
              (Points{0x20AC, 'e'}));
    EXPECT_TRUE(Composed(GSString()).empty());

    GSString s("xe\xCC\x81y");
    GSStringComposingReader reader(s);
    reader.SetRange(GSRange(1, 3));
    std::uint32_t c = 0;
    ASSERT_TRUE(reader.Next(c));
    EXPECT_EQ(c, 0xE9u);
    // This is the position after the character: e at 1 and its mark at 2 and 3 give 4, which is
    // also the end of the range.
    EXPECT_EQ(reader.CharacterEndPosition(), 4);
    EXPECT_FALSE(reader.Next(c));
    // Byte 3 is the second half of the combining mark. The start is taken as given and not moved
    // back to the character, unlike the word iterator's.
    reader.SetRange(GSRange(3, 100)); // beyond the text: stops at its end
    ASSERT_TRUE(reader.Next(c));
    EXPECT_EQ(c, 0x81u); // a stray continuation byte is its own code point
    ASSERT_TRUE(reader.Next(c));
    EXPECT_EQ(c, unsigned('y'));
    EXPECT_FALSE(reader.Next(c));
}

// ---- case mapping and classes
// --------------------------------------------------------------------------------

TEST(StringCharacters, Windows1252CaseMappingAndClasses)
{
    struct Case
    {
        unsigned char byte;
        unsigned char lower;
        unsigned char upper;
        bool alpha;
    };
    // The case partners 9F and FF lie far apart, so a fixed offset would not do. D7 and F7 are 32
    // apart like a pair of letters, but are the multiplication and division signs and must stay
    // unchanged. DF, B5 and 83 are letters without a partner in this code page.
    const Case cases[] = {
        {'A', 'a', 'A', true},    {'z', 'z', 'Z', true},     {'5', '5', '5', false},
        {0x8A, 0x9A, 0x8A, true}, {0x9A, 0x9A, 0x8A, true},  {0x9F, 0xFF, 0x9F, true},
        {0xFF, 0xFF, 0x9F, true}, {0xC9, 0xE9, 0xC9, true},  {0xDF, 0xDF, 0xDF, true},
        {0xB5, 0xB5, 0xB5, true}, {0xD7, 0xD7, 0xD7, false}, {0xF7, 0xF7, 0xF7, false},
        {0x83, 0x83, 0x83, true}, {0x80, 0x80, 0x80, false}, {0xA0, 0xA0, 0xA0, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Win1252ToLower(c.byte), c.lower) << int(c.byte);
        EXPECT_EQ(Win1252ToUpper(c.byte), c.upper) << int(c.byte);
        EXPECT_EQ(Win1252IsAlpha(c.byte), c.alpha) << int(c.byte);
    }
    EXPECT_TRUE(Win1252IsDigit('7'));
    EXPECT_FALSE(Win1252IsDigit(0xB2));
    EXPECT_TRUE(Win1252IsSpace('\t'));
    EXPECT_TRUE(Win1252IsPunct('!'));
    EXPECT_TRUE(Win1252IsXDigit('f'));
    EXPECT_FALSE(Win1252IsXDigit('g'));
    // 81 has no character assigned in Windows-1252 and is treated as a control byte.
    EXPECT_TRUE(Win1252IsControl(0x81));
    EXPECT_TRUE(Win1252IsUpper(0xC0));
    EXPECT_TRUE(Win1252IsLower(0xE0));

    // The byte tables agree with the code point mapping wherever the result has a byte.
    const std::uint16_t* toUnicode = ForwardTableForEncoding(0);
    for (int b = 0; b < 256; ++b) {
        auto byte = static_cast<unsigned char>(b);
        // A byte that maps to itself is accepted even if Unicode knows a lower case for it,
        // because that letter may have no byte in this code page. When the byte does change, both
        // mappings must name the same code point.
        EXPECT_EQ(toUnicode[Win1252ToLower(byte)] == UnicodeToLower(toUnicode[b]) ||
                      Win1252ToLower(byte) == byte,
                  true)
            << b;
        // No exception here: for all 256 bytes the byte rule and the code point rule must agree on
        // letters and digits.
        EXPECT_EQ(Win1252IsAlnum(byte), UnicodeIsAlnum(toUnicode[b])) << b;
    }
}

TEST(StringCharacters, CodePointCaseMappingCoversUnicode)
{
    // The partner of U+00FF lies outside Latin-1, so the result may need more room than the byte
    // it came from.
    EXPECT_EQ(UnicodeToUpper(0xFF), 0x178u);
    EXPECT_EQ(UnicodeToLower(0x178), 0xFFu);
    EXPECT_EQ(UnicodeToLower(0x130), unsigned('i'));
    EXPECT_EQ(UnicodeToUpper(0x3C9), 0x3A9u);
    EXPECT_EQ(UnicodeToLower(0x10400), 0x10428u); // beyond the BMP
    EXPECT_EQ(UnicodeToUpper('q'), unsigned('Q'));
    // The mapping goes from one code point to one code point. The upper case of ß would take two
    // letters, so it is returned unchanged, as is an ideograph that has no case.
    EXPECT_EQ(UnicodeToUpper(0xDF), 0xDFu);
    EXPECT_EQ(UnicodeToUpper(0x4E2D), 0x4E2Du);
    EXPECT_TRUE(UnicodeIsAlpha(0x4E2D));
    EXPECT_TRUE(UnicodeIsUpper(0x416));
    EXPECT_TRUE(UnicodeIsLower(0x436));
    EXPECT_FALSE(UnicodeIsAlnum(0xA0));
    EXPECT_TRUE(UnicodeIsSpace(0x2003));
    EXPECT_TRUE(UnicodeIsPunct(0x2014));
    EXPECT_FALSE(UnicodeIsDigit(0xB2));
    EXPECT_TRUE(UnicodeIsDigit('0'));
}

TEST(StringCharacters, TextToolClasses)
{
    // Vertical tab, 11, is missing on purpose from this list and is checked below not to be a
    // blank.
    const std::uint32_t blanks[] = {3, 7, 9, 10, 12, 13, 32};
    for (std::uint32_t c : blanks) {
        EXPECT_TRUE(IsBlankByte(static_cast<unsigned char>(c)));
        EXPECT_TRUE(IsBlankCharacter(c));
    }
    EXPECT_FALSE(IsBlankByte(11));
    EXPECT_TRUE(IsBlankCharacter(0x200B));
    EXPECT_FALSE(IsBlankCharacter(0x20B)); // only U+200B above 255
    // The low byte of 0x103 is 3, which is a blank. A class function that cut the code point down
    // to a byte would get this wrong; 0x10A does the same for the line break test.
    EXPECT_FALSE(IsBlankCharacter(0x103));
    EXPECT_TRUE(IsSpaceCharacter(0x200B));
    EXPECT_FALSE(IsSpaceByte(9));
    EXPECT_TRUE(IsLineBreakCharacter(12));
    // Carriage return is a blank but not a line break, while form feed is both.
    EXPECT_FALSE(IsLineBreakCharacter(13));
    EXPECT_FALSE(IsLineBreakCharacter(0x10A));
    EXPECT_TRUE(IsTextBreakByte(3));
    EXPECT_FALSE(IsTextBreakCharacter(0x103));
    EXPECT_TRUE(IsNewlineCharacter(10));
    EXPECT_TRUE(IsTabCharacter(9));
    EXPECT_FALSE(IsNonWordByte(1));
    EXPECT_FALSE(IsNonWordByte('_'));
    EXPECT_FALSE(IsNonWordByte(0xE9));
    // NUL is a non-word byte, but byte 1 above is a word byte, so control bytes can't be treated
    // as one group.
    EXPECT_TRUE(IsNonWordByte(0));
    EXPECT_TRUE(IsNonWordByte(' '));
}
