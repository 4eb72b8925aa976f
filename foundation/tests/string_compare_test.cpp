/*
 * Checks GSString's comparisons, wildcard match, searches and pair replacement against hand-worked
 * results, and two of those areas against random input as well. Small helpers build strings with a
 * chosen encoding or byte count and reduce results to a sign or plain bytes. The wildcard tests
 * lean on a slow recursive matcher, which is itself checked against the hand-written table before
 * random strings are compared with it. The random tests use fixed seeds, so a failure repeats on
 * the next run. Offsets and range lengths in the searches are bytes, not characters.
 */
#include "foundation/string/GSString.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <random>
#include <string>
#include <vector>

namespace {

// Copies by Length() instead of up to a terminator, so a zero byte inside the string would show up
// in a comparison. A null CString() becomes an empty std::string, because building one from a null
// pointer is undefined.
std::string Bytes(const GSString& s)
{
    const char* text = s.CString();
    return text ? std::string(text, static_cast<std::size_t>(s.Length())) : std::string();
}

// Subtracts two truth values, so 143 gives 1 - 0 = 1 and -2 gives 0 - 1 = -1. Tests use it where
// the direction of a result matters but its size does not.
int Sign(int v)
{
    return (v > 0) - (v < 0);
}

// Builds a string marked as Windows-1252, so that "\xE9" is one character in one byte. The -1
// stands where Text passes a byte count; callers hand in zero-terminated literals.
GSString Mark0(const char* bytes)
{
    return GSString(bytes, -1, GSString::kWindows1252);
}

// Hands over the byte count held by the std::string, which suits the generated texts of varying
// length.
GSString Text(const std::string& s)
{
    return GSString(s.c_str(), static_cast<std::int64_t>(s.size()), -2);
}

// The wildcard match written as the plain recursion it is defined by (exponential in the worst
// case; used on short inputs as the reference).
bool ReferenceMatch(const char* t, const char* p, char one, char many, bool ignoreCase)
{
    // The cast to unsigned char is needed because toupper is undefined for negative values other
    // than EOF, and a plain char from 0x80 up may be negative.
    auto fold = [ignoreCase](char c) {
        return ignoreCase ? static_cast<char>(std::toupper(static_cast<unsigned char>(c))) : c;
    };
    // Equal bytes are consumed first, even when the pattern byte is a wildcard, and this choice is
    // not undone. With "**b" against "*b" the two leading stars pair off, then '*' meets 'b' and
    // the match fails.
    while (*t && *p && fold(*t) == fold(*p)) {
        ++t;
        ++p;
    }
    if (!*t && !*p)
        return true;
    // The single wildcard stands for nothing or for one character. Taking nothing is tried first,
    // which is how "ac" matches "a?c".
    if (*p == one) {
        if (ReferenceMatch(t, p + 1, one, many, ignoreCase))
            return true;
        // Testing *t first keeps the recursion from stepping past the terminator when the text is
        // used up.
        return *t && ReferenceMatch(t + 1, p + 1, one, many, ignoreCase);
    }
    if (*p == many) {
        // A run of wildcards after a star is worth one star, since the single wildcard may match
        // nothing: "**?*c" becomes a star followed by "c". Both wildcard bytes must be non-zero,
        // or this loop would run over the end of the pattern.
        while (*p == one || *p == many)
            ++p;
        if (!*p)
            return true;
        // The pattern now begins with a literal, so only positions holding that byte are worth a
        // recursive try. The scan starts at t itself, which lets the star match nothing.
        for (const char* k = t; *k; ++k)
            if (fold(*k) == fold(*p) && ReferenceMatch(k, p, one, many, ignoreCase))
                return true;
        return false;
    }
    return false;
}

} // namespace

// ---- code point comparisons -------------------------------------------------------------------------

TEST(StringCompare, EmptyNullAndPrefixes)
{
    // A default-constructed string and one built from "" must compare equal in both directions, so
    // callers of Compare need not tell them apart.
    GSString null;
    GSString empty("");
    GSString a("a");
    EXPECT_EQ(null.Compare(empty), 0);
    EXPECT_EQ(empty.Compare(null), 0);
    EXPECT_EQ(empty.Compare(a), -1);
    EXPECT_EQ(a.Compare(empty), 1);
    EXPECT_LT(GSString("ab").Compare(GSString("abc")), 0);
    EXPECT_GT(GSString("abd").Compare(GSString("abc")), 0);
    EXPECT_EQ(a.Compare(a), 0);
}

TEST(StringCompare, CharactersCompareAcrossEncodingsAndComposition)
{
    GSString precomposed("\xC3\xA9"); // U+00E9
    GSString combining("e\xCC\x81");  // e + U+0301
    GSString latin = Mark0("\xE9");   // U+00E9 in Windows-1252
    EXPECT_EQ(precomposed.Compare(combining), 0);
    EXPECT_EQ(combining.Compare(precomposed), 0);
    EXPECT_EQ(precomposed.Compare(latin), 0);
    EXPECT_EQ(latin.Compare(combining), 0);
    EXPECT_EQ(GSString("x\xC3\xA9y").Compare(GSString("xe\xCC\x81y")), 0);
    // The strings agree up to the combining mark, where U+0301 is below U+0302.
    EXPECT_LT(GSString("xe\xCC\x81").Compare(GSString("xe\xCC\x82")), 0);

    // Code point differences, also between an ASCII and a non-ASCII character.
    EXPECT_EQ(GSString("a").Compare(GSString("b")), -1);
    // The result is the difference of the code points, 240 - 97 = 143, and not merely a sign.
    EXPECT_EQ(GSString("\xC3\xB0").Compare(GSString("a")), 0xF0 - 'a');
    // A precomposed letter reads as its base letter and mark, so it sorts after the bare letter.
    EXPECT_EQ(GSString("\xC3\xA0").Compare(GSString("a")), 1);
    // The first two letters agree, then U+20AC (8364) is compared with 'z' (122).
    EXPECT_GT(GSString("ab\xE2\x82\xAC").Compare(GSString("abz")), 0);
}

TEST(StringCompare, Same8BitMarkComparesBytes)
{
    GSString high = Mark0("\xE9");
    GSString low = Mark0("z");
    // 0xE9 must count as 233, above 'z' at 122. Read as a signed byte it would be -23 and the
    // order would flip.
    EXPECT_GT(high.Compare(low), 0);
    // The two shared bytes are equal, so the result is the difference in length, 2 - 4.
    EXPECT_EQ(Mark0("ab").Compare(Mark0("abcd")), -2);
    // Mac OS Roman: both sides in the same set compare as bytes; against UTF-8 as characters.
    GSString roman("\x8E", -1, GSString::kMacRoman); // e acute
    EXPECT_EQ(roman.Compare(GSString("\xC3\xA9")), 0);
}

TEST(StringCompare, IgnoringCase)
{
    EXPECT_LT(GSString("ABC").CompareNoCase(GSString("abd")), 0);
    EXPECT_EQ(GSString("Hello").CompareNoCase(GSString("hELLO")), 0);
    EXPECT_EQ(GSString("\xC3\x89t\xC3\xA9").CompareNoCase(GSString("\xC3\xA9T\xC3\x89")), 0); // Été / éTÉ
    EXPECT_EQ(GSString("\xD0\x96").CompareNoCase(GSString("\xD0\xB6")), 0);                   // Cyrillic Zhe
    // Above U+FFFF code points compare unchanged: U+1D400 and U+1D41A differ.
    EXPECT_NE(GSString("\xF0\x9D\x90\x80").CompareNoCase(GSString("\xF0\x9D\x90\x9A")), 0);
    EXPECT_EQ(GSString().CompareNoCase(GSString("")), 0);

    // The two sides are not interchangeable: the result is 0 when the receiver runs out first, but
    // 1 when the receiver still has text after the argument ends.
    EXPECT_EQ(GSString("ab").ComparePrefixNoCase(GSString("ABC")), 0);
    EXPECT_EQ(GSString("abc").ComparePrefixNoCase(GSString("AB")), 1);
    EXPECT_LT(GSString("abc").ComparePrefixNoCase(GSString("abd")), 0);

    EXPECT_EQ(CompareStringsNoCase(GSString("A"), GSString("b")), -1);
    EXPECT_EQ(CompareStringsNoCaseDescending(GSString("A"), GSString("b")), 1);
}

TEST(StringCompare, Limits)
{
    // The first three letters differ only in case and the fourth is X against Y, so a limit of 3
    // or 4 decides whether the strings are equal.
    GSString a("abcX");
    GSString b("ABCY");
    EXPECT_EQ(a.CompareNoCaseN(b, 3), 0);
    EXPECT_LT(a.CompareNoCaseN(b, 4), 0);
    // A limit of -1 means no limit: the comparison still reaches X against Y.
    EXPECT_LT(a.CompareNoCaseN(b, -1), 0);
    EXPECT_GT(a.CompareN(b, 3), 0); // case matters
    EXPECT_EQ(GSString("abcX").CompareN(GSString("abcY"), 3), 0);
    EXPECT_EQ(GSString("ab").CompareN(GSString("ab"), 10), 0);
    EXPECT_LT(GSString("ab").CompareN(GSString("abc"), 10), 0);
    // The limit of 2 is used up by the e and its mark, in either spelling, so x and y are not
    // reached. Counting the accented letter as one character would compare them and break the
    // equality.
    EXPECT_EQ(GSString("\xC3\xA9x").CompareN(GSString("e\xCC\x81y"), 2), 0);
}

TEST(StringCompare, Ranges)
{
    GSString s("abcabd");
    // Ranges are a start and a length. These two pick "ab" at 0 and "ab" at 3 of the same string;
    // with length 3 they become "abc" and "abd".
    EXPECT_EQ(s.CompareRanges(s, GSRange(0, 2), GSRange(3, 2)), 0);
    EXPECT_LT(s.CompareRanges(s, GSRange(0, 3), GSRange(3, 3)), 0);
    EXPECT_EQ(s.CompareRanges(s, GSRange(0, 0), GSRange(3, 0)), 0);
    EXPECT_EQ(s.CompareRanges(s, GSRange(0, 0), GSRange(3, 1)), -1);
    EXPECT_EQ(s.CompareRanges(s, GSRange(1, 1), GSRange(3, 0)), 1);
    EXPECT_LT(s.CompareRanges(s, GSRange(0, 2), GSRange(3, 3)), 0);
    GSString latin = Mark0("xx\xE9");
    GSString utf8("\xC3\xA9yy");
    // Range lengths count bytes of their own string: the same letter takes one byte on the left
    // and two on the right.
    EXPECT_EQ(latin.CompareRanges(utf8, GSRange(2, 1), GSRange(0, 2)), 0);
    GSString latin2 = Mark0("\xE9zz");
    // The right range covers the letter and one z, so the left side is a proper prefix and sorts
    // first.
    EXPECT_EQ(latin.CompareRanges(latin2, GSRange(2, 1), GSRange(0, 2)), -1);
}

TEST(StringCompare, NaturalOrder)
{
    struct Case
    {
        const char* a;
        const char* b;
        bool pathMode;
        int sign;
    };
    // Digit runs compare by value, so 9 precedes 10, and on equal values more leading zeros go
    // first (007 before 7). A dot separates whole numbers, so 1.5 precedes 1.10, and a minus is
    // not a sign, so -5 sorts after -3. Path mode skips the space and U+200B in these rows. Some
    // literals are split because a hex escape would otherwise swallow the digit that follows it.
    const Case cases[] = {
        {"file9", "file10", false, -1},
        {"img007", "img7", false, -1},
        {"File10", "file10", false, 0},
        {"a.txt", "a1.txt", false, -1},
        {"file 10", "file10", false, 1},
        {"file 10", "file10", true, 0},
        {"x1.5", "x1.10", false, -1},
        {"abc", "ABD", false, -1},
        {"", "a", false, -1},
        {"a", "", false, 1},
        {"", "", false, 0},
        {"v2.0.1", "v2.0.10", false, -1},
        {"dir/file 2", "dir/file10", true, -1},
        {"a2b3", "a2b12", false, -1},
        {"-5", "-3", false, 1},
        {"..", ".", false, 1},
        {"a\xE2\x80\x8B"
         "5",
         "a5", true, 0},
        // A letter that decomposes is longer in bytes than its base letter: "ñ" is n and a
        // combining tilde, which sorts after the control byte 3.
        {"g\xC3\xB1", "gn\x03", true, 1},
        {"g\xC3\xB1"
         "2",
         "gn"
         "2",
         false, 1},
        // The same letters, precomposed and decomposed: the prefix of fewer bytes sorts first.
        {"G\xC3\xB1", "gn\xCC\x83", false, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Sign(GSString(c.a).CompareNatural(GSString(c.b), c.pathMode)), c.sign)
            << c.a << " vs " << c.b << (c.pathMode ? " (path)" : "");
        // Swapping the operands must flip the sign and keep a tie a tie; a sort would misbehave
        // with an order that fails this.
        EXPECT_EQ(Sign(GSString(c.b).CompareNatural(GSString(c.a), c.pathMode)), -c.sign)
            << c.b << " vs " << c.a;
    }
}

TEST(StringCompare, NaturalOrderSortsFileNamesAndAlwaysEnds)
{
    std::vector<std::string> names = {"img10.png", "IMG2.png", "img1.png", "img1.jpg",  "img.png",
                                      "img01.png", "a",        "B",        "img 3.png", "1",
                                      "10",        "9.5",      "9.10"};
    std::vector<std::string> sorted = names;
    // Path mode makes "img 3.png" fall between 2 and 10 despite its space. The stable sort would
    // keep names that compare equal in input order, so the expected list cannot depend on the
    // library's sort.
    std::stable_sort(sorted.begin(), sorted.end(), [](const std::string& x, const std::string& y) {
        return Text(x).CompareNatural(Text(y), true) < 0;
    });
    EXPECT_EQ(sorted,
              (std::vector<std::string>{"1", "9.5", "9.10", "10", "a", "B", "img.png", "img01.png",
                                        "img1.jpg", "img1.png", "IMG2.png", "img 3.png", "img10.png"}));

    // Punctuation, signs and separators of every kind: each pass consumes text, so it ends. The
    // order is the same read from either side, also with letters that take several bytes or
    // decompose, and control bytes.
    const std::vector<std::string> alphabet = {".", "-",    "+", " ",        "0",           "1",
                                               "2", "3",    "a", "/",        "\xC3\xB1",    "\xCC\x83",
                                               "n", "\x03", "N", "\xC3\xA9", "\xE2\x80\x8B"};
    // The standard fixes the output of mt19937 for a given seed, so the same 4000 pairs are tried
    // on each platform.
    std::mt19937 random(7);
    for (int i = 0; i < 4000; ++i) {
        std::string x, y;
        // Draws 0 to 7 pieces, so empty strings occur too. A piece may be up to three bytes long,
        // but it is appended whole and sequences are not cut.
        for (int k = random() % 8; k > 0; --k)
            x += alphabet[random() % alphabet.size()];
        for (int k = random() % 8; k > 0; --k)
            y += alphabet[random() % alphabet.size()];
        int xy = Text(x).CompareNatural(Text(y), i % 2 == 0);
        int yx = Text(y).CompareNatural(Text(x), i % 2 == 0);
        // Signs are compared because the two directions need not return the same magnitude.
        EXPECT_EQ(Sign(xy), -Sign(yx)) << "'" << x << "' '" << y << "'";
    }
}

// ---- byte comparisons ---------------------------------------------------------------------------------

TEST(StringCompare, Bytes)
{
    GSString null;
    GSString empty("");
    EXPECT_EQ(null.CompareBytes(empty), 0);
    EXPECT_EQ(null.CompareBytes(GSString("a")), -1);
    EXPECT_EQ(GSString("\xE9").CompareBytes(GSString("a")), 1); // unsigned bytes
    EXPECT_EQ(GSString("abc").CompareCString("abd"), -1);
    EXPECT_EQ(GSString("abc").CompareCString(nullptr), 1);
    EXPECT_EQ(null.CompareCString(""), 0);

    // Unlike CompareBytes above, the limited form tells null from empty: null sorts first and
    // equals only another null.
    EXPECT_EQ(null.CompareBytesN(empty, 3), -1);
    EXPECT_EQ(null.CompareBytesN(null, 3), 0);
    EXPECT_EQ(empty.CompareBytesN(null, 3), 1);
    EXPECT_EQ(GSString("abcX").CompareBytesN(GSString("abcY"), 3), 0);
    EXPECT_EQ(GSString("abcX").CompareBytesN(GSString("abcY"), 4), -1);

    EXPECT_EQ(CompareBytesNoCaseN("abc", "ABD", 3), -1);
    EXPECT_EQ(CompareBytesNoCaseN("abc", "ABD", 2), 0);
    EXPECT_EQ(CompareBytesNoCaseN("abc", "ABD", 0), 0);
    // A count beyond the end does no harm, as the comparison stops at the terminators.
    EXPECT_EQ(CompareBytesNoCaseN("ab", "AB", 100), 0);
    EXPECT_EQ(CompareBytesNoCaseN(nullptr, "a", 1), -1);
    EXPECT_EQ(CompareBytesNoCaseN(nullptr, nullptr, 1), 0);
    EXPECT_EQ(CompareBytesNoCaseN("a", nullptr, 1), 1);
    // Signed bytes: an upper-cased e acute (0xC9) sorts before 'A'; Windows-1252 case mapping.
    EXPECT_EQ(CompareBytesNoCaseN("\xE9", "a", 1), -1);
    EXPECT_EQ(CompareBytesNoCaseN("\xE9", "\xC9", 1), 0);

    EXPECT_EQ(GSString("ab").CompareByLengthNoCase(GSString("abc")), -1);
    EXPECT_EQ(GSString("ABC").CompareByLengthNoCase(GSString("abc")), 0);
    // For different strings of equal length only inequality is checked, so the test leaves their
    // order open.
    EXPECT_NE(GSString("abc").CompareByLengthNoCase(GSString("abd")), 0);
    EXPECT_EQ(null.CompareByLengthNoCase(empty), 0);
}

TEST(StringCompare, PrefixAndSuffix)
{
    GSString null;
    GSString empty("");
    GSString text("name.txt");
    EXPECT_TRUE(null.HasPrefix(null));
    // Null has itself as a prefix but not as a suffix. HasSuffix also separates null from empty,
    // accepting an empty suffix above and refusing a null one at the end of this test.
    EXPECT_FALSE(null.HasSuffix(null));
    EXPECT_TRUE(text.HasPrefix(empty));
    EXPECT_TRUE(text.HasSuffix(empty));
    EXPECT_TRUE(text.HasPrefix(GSString("name")));
    EXPECT_FALSE(text.HasPrefix(GSString("name.txt2")));
    EXPECT_TRUE(text.HasSuffix(GSString(".txt")));
    // The suffix has 10 bytes and the text 8, so a match would have to begin before the start of
    // the text.
    EXPECT_FALSE(text.HasSuffix(GSString("x.name.txt")));
    EXPECT_FALSE(null.HasPrefix(GSString("a")));
    EXPECT_FALSE(text.HasSuffix(null));
}

// ---- wildcards ------------------------------------------------------------------------------------

TEST(StringWildcard, Patterns)
{
    struct Case
    {
        const char* text;
        const char* pattern;
        bool ignoreCase;
        bool matches;
    };
    // These rows fix the meaning of '?' as zero or one character: it accepts "ac" and "abc" for
    // "a?c" but not "abbc", and an empty text matches "?".
    const Case cases[] = {
        {"abc", "a*", false, true},
        {"abc", "a?c", false, true},
        {"abc", "*", false, true},
        {"ac", "a?c", false, true},
        {"abbc", "a?c", false, false},
        {"a", "*?", false, true},
        {"ABC", "a*", false, false},
        {"ABC", "a*", true, true},
        {"", "", false, true},
        {"", "*", false, true},
        {"", "?", false, true},
        {"a", "", false, false},
        {"photo.JPG", "*.jpg", true, true},
        {"photo.jpg.bak", "*.jpg", false, false},
        {"aXbXc", "*X*c", false, true},
        {"abc", "a**?*c", false, true},
        {"a?c", "a?c", false, true},
        // A wildcard byte that the text holds literally is taken literally.
        {"**b", "*b", false, false},
    };
    for (const Case& c : cases) {
        // MatchesWildcard returns 0 for a match, as a comparison would, hence the test against 0.
        EXPECT_EQ(GSString(c.text).MatchesWildcard(GSString(c.pattern), '?', '*', c.ignoreCase) == 0,
                  c.matches)
            << c.text << " ~ " << c.pattern;
        // Running the reference over the same rows ties it to hand-written results before the
        // random test relies on it.
        EXPECT_EQ(ReferenceMatch(c.text, c.pattern, '?', '*', c.ignoreCase), c.matches)
            << c.text << " ~ " << c.pattern;
    }
    EXPECT_EQ(GSString().MatchesWildcard(GSString(), '?', '*', false), 0);
    EXPECT_EQ(GSString().MatchesWildcard(GSString("*"), '?', '*', false), 0);
}

TEST(StringWildcard, AgreesWithTheRecursiveDefinition)
{
    // The small alphabet makes matches frequent, puts wildcard bytes into the text as well, and
    // has a and A so that the case flag matters.
    const std::string alphabet = "abA?*";
    std::mt19937 random(11);
    for (int i = 0; i < 20000; ++i) {
        std::string text, pattern;
        // At most 6 bytes on each side keep the exponential reference quick over 20000 rounds.
        for (int k = random() % 7; k > 0; --k)
            text.push_back(alphabet[random() % alphabet.size()]);
        for (int k = random() % 7; k > 0; --k)
            pattern.push_back(alphabet[random() % alphabet.size()]);
        bool ignoreCase = random() % 2 == 0;
        bool expected = ReferenceMatch(text.c_str(), pattern.c_str(), '?', '*', ignoreCase);
        EXPECT_EQ(Text(text).MatchesWildcard(Text(pattern), '?', '*', ignoreCase) == 0, expected)
            << "'" << text << "' ~ '" << pattern << "'" << (ignoreCase ? " (no case)" : "");
    }
}

TEST(StringWildcard, ManyStarsOnALongTextStayPolynomial)
{
    // The plain recursion takes exponential time here; the match must still finish.
    std::string text(3000, 'a');
    std::string pattern;
    for (int i = 0; i < 12; ++i)
        pattern += "*a";
    // No c follows, so the match must fail. Plain recursion would first try the ways to place 12
    // letters among 3000, about 10 to the power 33.
    EXPECT_NE(Text(text + "b").MatchesWildcard(Text(pattern + "*c"), '?', '*', false), 0);
    EXPECT_EQ(Text(text + "c").MatchesWildcard(Text(pattern + "*c"), '?', '*', false), 0);
    // Each '?' may take a letter or nothing, which adds more branching before the missing b
    // decides the result.
    EXPECT_NE(Text(text).MatchesWildcard(Text(pattern + "?????b"), '?', '*', true), 0);
}

// ---- searches ---------------------------------------------------------------------------------------

TEST(StringSearch, Bytes)
{
    GSString s("a,b,c");
    EXPECT_EQ(s.FindChar(','), 1);
    EXPECT_EQ(s.FindChar(',', 2), 3);
    EXPECT_EQ(s.FindChar(',', 4), -1);
    // Searching for the zero byte finds the terminator, at the offset equal to the length.
    EXPECT_EQ(s.FindChar(0), 5);
    EXPECT_EQ(GSString().FindChar('a'), -1);
    EXPECT_EQ(s.FindLastChar(','), 3);
    EXPECT_EQ(s.FindLastChar(0), 5);
    EXPECT_EQ(s.FindLastChar('x'), -1);
    EXPECT_EQ(s.FindLastCharFrom(',', 2), 1);
    // A backward search must start on a byte of the string. Offset 5 is the length, so nothing is
    // found although there is a comma at 3.
    EXPECT_EQ(s.FindLastCharFrom(',', 5), -1);
    EXPECT_EQ(s.FindLastCharFrom('a', 0), 0);
    EXPECT_EQ(s.FindCharInRange(',', GSRange(2, 2)), 3);
    EXPECT_EQ(s.FindCharInRange(',', GSRange(2, 1)), -1);
    // The argument is a set of bytes: b at 2 wins over c at 4, whatever their order in the set.
    EXPECT_EQ(s.FindFirstOf(GSString("cb")), 2);
    EXPECT_EQ(s.FindFirstOf(GSString("xy")), -1);
    EXPECT_EQ(s.FindFirstOf(GSString("a"), GSRange(1, 4)), -1);
    EXPECT_EQ(s.CountChar(','), 2);
    EXPECT_EQ(GSString("ab\ncd").FindParagraphBreak(GSRange(0, 5)), 2);
    // The newline lies before the range. A miss is reported with GSRange's own constant here, not
    // the -1 written in the searches above.
    EXPECT_EQ(GSString("ab\ncd").FindParagraphBreak(GSRange(3, 2)), GSRange::kNotFoundLocation);
    EXPECT_EQ(GSString("a\x07").FindParagraphBreak(GSRange(0, 2)), 1);

    const char* text = "abCd";
    EXPECT_EQ(FindByteNoCase(text, 'c', 4), text + 2);
    EXPECT_EQ(FindByteNoCase(text, 'c', 2), nullptr);
    // The limit of 3 would reach the c, but the search ends at the zero byte before it.
    EXPECT_EQ(FindByteNoCase("a\0c", 'c', 3), nullptr);
}

TEST(StringSearch, WhiteSpaceByCharacters)
{
    EXPECT_EQ(GSString("ab\xE2\x80\x8B"
                       "c")
                  .FindWhiteSpace(0),
              2);
    // The result is a byte offset: the accented letter takes bytes 0 and 1, so the space is at 2.
    EXPECT_EQ(GSString("\xC3\xA9 x").FindWhiteSpace(0), 2);
    // U+00A0, the no-break space, does not count as white space here, while U+200B above does.
    EXPECT_EQ(GSString("\xC2\xA0x").FindWhiteSpace(0), -1);
    EXPECT_EQ(GSString("a\tb").FindWhiteSpace(2), -1);
    EXPECT_EQ(GSString().FindWhiteSpace(0), -1);
}

TEST(StringSearch, TrailingNumbersAndNumberStarts)
{
    std::int32_t value = -1;
    // With a separator the result is the separator's offset, 5, and not that of the first digit.
    // With 0 as separator, as for "Copy7" below, it is the first digit.
    EXPECT_EQ(GSString("Layer 12").FindTrailingNumber(' ', &value), 5);
    EXPECT_EQ(value, 12);
    value = -1;
    EXPECT_EQ(GSString("Layer 12a").FindTrailingNumber(' ', &value), -1);
    EXPECT_EQ(GSString("Layer").FindTrailingNumber(' ', &value), -1);
    // Failed searches leave the output untouched, so a caller's preset value survives.
    EXPECT_EQ(value, -1);
    EXPECT_EQ(GSString("Copy7").FindTrailingNumber(0, &value), 4);
    EXPECT_EQ(value, 7);
    // The last argument is the offset of the byte where the number must end, inclusive: 2 is the
    // digit 2, while 3 is the b and fails.
    EXPECT_EQ(GSString("a12b").FindTrailingNumber(0, &value, 2), 1);
    EXPECT_EQ(value, 12);
    EXPECT_EQ(GSString("a12b").FindTrailingNumber(0, &value, 3), -1);

    // Offsets: minus 1, "12.5" from 2 to 5, y 6, 3 at 7, comma 8, "25" at 9 and 10. The walk back
    // from 5 takes in the dot and the minus. The flag decides whether a comma belongs to the
    // number, giving 7 or 9 from offset 10, and starting on the y returns 6 unchanged.
    GSString s("x-12.5y3,25");
    EXPECT_EQ(s.NumberStartBefore(5, false), 1);
    EXPECT_EQ(s.NumberStartBefore(3, false), 1);
    EXPECT_EQ(s.NumberStartBefore(10, true), 7);
    EXPECT_EQ(s.NumberStartBefore(10, false), 9);
    EXPECT_EQ(s.NumberStartBefore(6, false), 6);
}

TEST(StringSearch, FindNeedles)
{
    GSString s("xabcx");
    EXPECT_TRUE(s.Find(GSString("ABC"), GSRange(0, 5)).IsNotFound());
    EXPECT_EQ(s.Find(GSString("ABC"), GSRange(0, 5), GSString::kFindIgnoreCase), GSRange(1, 3));
    EXPECT_EQ(s.Find(GSString("x"), GSRange(1, 4)), GSRange(4, 1));
    // The range holds just "ab"; a match must fit in it completely.
    EXPECT_TRUE(s.Find(GSString("abc"), GSRange(1, 2)).IsNotFound());
    EXPECT_TRUE(s.Find(GSString(""), GSRange(0, 5)).IsNotFound());
    EXPECT_TRUE(s.Find(GSString(), GSRange(0, 5)).IsNotFound());
    EXPECT_TRUE(GSString().Find(GSString("a"), GSRange(0, 0)).IsNotFound());

    GSString words("concat cat");
    EXPECT_EQ(words.Find(GSString("cat"), GSRange(0, 10)), GSRange(3, 3));
    EXPECT_EQ(words.Find(GSString("cat"), GSRange(0, 10), GSString::kFindWholeWord), GSRange(7, 3));

    // A needle in another mark is converted first, unless asked not to.
    GSString cafe("caf\xC3\xA9!");
    GSString needle = Mark0("\xE9");
    // The found length is that of the converted needle, 2 bytes in UTF-8, though the needle was
    // given as one byte. Unconverted, 0xE9 does not occur in the text.
    EXPECT_EQ(cafe.Find(needle, GSRange(0, 6)), GSRange(3, 2));
    EXPECT_TRUE(cafe.Find(needle, GSRange(0, 6), GSString::kFindNoConversion).IsNotFound());

    std::string longText(1000, 'a');
    longText += "ab";
    // The text begins with a long run of near matches: "aa" fits at each offset, but the b is at
    // 1001, so the match starts at 999.
    EXPECT_EQ(Text(longText).Find(GSString("aab"), GSRange(0, 1002)), GSRange(999, 3));
}

TEST(StringSearch, EnclosedAndWords)
{
    GSString s("a<b>c<d>");
    // The result takes in both delimiters: '<' at 1 to '>' at 3.
    EXPECT_EQ(s.FindEnclosed(GSString("<"), GSString(">"), GSRange(0, 8), 0), GSRange(1, 3));
    // Starting at 2, the '>' at 3 has no opening partner in the range and is passed over, so the
    // pair at 5 and 7 is found.
    EXPECT_EQ(s.FindEnclosed(GSString("<"), GSString(">"), GSRange(2, 6), 0), GSRange(5, 3));
    EXPECT_TRUE(s.FindEnclosed(GSString("<"), GSString("]"), GSRange(0, 8), 0).IsNotFound());
    EXPECT_TRUE(s.FindEnclosed(GSString("<"), GSString(">"), GSRange(0, 3), 0).IsNotFound());

    GSString sentence("the cat sat");
    EXPECT_EQ(sentence.FindWord(GSString("cat"), GSRange(0, 11)), GSRange(4, 3));
    EXPECT_EQ(sentence.FindWord(GSString("sat"), GSRange(0, 11)), GSRange(8, 3));
    GSRange none = sentence.FindWord(GSString("at"), GSRange(0, 11));
    // "at" occurs only inside longer words. A miss is recognised by a length that is not positive.
    EXPECT_LE(none.length, 0);
    EXPECT_LE(sentence.FindWord(GSString("cat"), GSRange(0, 4)).length, 0);
}

TEST(StringSearch, ReplacePairs)
{
    GSString s("a-c-a");
    // The list reads as key, value, key, value: a becomes b and c becomes d. Passing true swaps
    // the roles, which undoes the change below. The return value is 0 on success.
    EXPECT_EQ(s.ReplacePairs(GSString("a|b|c|d"), '|', 0, false), 0);
    EXPECT_EQ(Bytes(s), "b-d-b");
    // Later steps work on the string this one leaves behind, so a failed call ends the test
    // instead of causing misleading failures.
    ASSERT_EQ(s.ReplacePairs(GSString("a|b|c|d"), '|', 0, true), 0);
    EXPECT_EQ(Bytes(s), "a-c-a");
    // An empty key is skipped, and the final b has no value to pair with, so the text stays as it
    // was.
    ASSERT_EQ(s.ReplacePairs(GSString("|a|b"), '|', 0, false), 0);
    EXPECT_EQ(Bytes(s), "a-c-a");
    // The third argument is the offset where replacing starts: the a at 0 stays and the one at 4
    // becomes x.
    ASSERT_EQ(s.ReplacePairs(GSString("a|x"), '|', 2, false), 0);
    EXPECT_EQ(Bytes(s), "a-c-x");
    // An empty value is never searched for when replacing values by keys.
    ASSERT_EQ(s.ReplacePairs(GSString("q||c|d"), '|', 0, true), 0);
    EXPECT_EQ(Bytes(s), "a-c-x");
    // The list may be the string itself.
    GSString self("k|v");
    ASSERT_EQ(self.ReplacePairs(self, '|', 0, false), 0);
    EXPECT_EQ(Bytes(self), "v|v");
}
