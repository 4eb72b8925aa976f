// Key-value trees as XML: the text conversions, the writer primitives (shared with the string
// trees' XML writer), the tree writer and the reader on expat.

#include "foundation/archive/GSKeyValueTree.h"

#include "foundation/file/GSFile.h"

#include <expat.h>

#include <algorithm>
#include <memory>
#include <new>
#include <string>
#include <vector>

namespace {

// Find and replacement texts alternate, split at the separator: "___" stands for ":", "__" for a
// space and "_N_" for nothing. EncodeElementName writes names that these pairs turn back into the
// key, so pairs and encoder must change together.
constexpr char kDefaultNamePairs[] = "___;:;__; ;_N_;";
constexpr char kDefaultNameSeparator = ';';

// ---- UTF-8 ----------------------------------------------------------------------------------------

// Decodes one well-formed UTF-8 sequence (no overlong forms, no surrogates, at most U+10FFFF) at
// s[i]; answers its length, or 0 when the bytes there are not one.
int DecodeUTF8(const std::string& s, std::size_t i, std::uint32_t& codePoint)
{
    // Reading past the end gives 0, which lies below every allowed continuation range, so a
    // sequence cut off at the end of the string fails the range check below without a separate
    // length test.
    auto byte = [&](std::size_t k) -> unsigned {
        return k < s.size() ? static_cast<unsigned char>(s[k]) : 0u;
    };
    unsigned c = byte(i);
    if (c < 0x80) {
        codePoint = c;
        return 1;
    }
    int n = 0;
    // These bounds apply to the second byte, which some lead bytes restrict further.
    unsigned low = 0x80, high = 0xBF;
    if (c >= 0xC2 && c <= 0xDF) {
        n = 2;
        codePoint = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
        n = 3;
        codePoint = c & 0x0F;
        // After 0xE0 a second byte below 0xA0 would be an overlong form; after 0xED one above 0x9F
        // would give a surrogate, as ED A0 80 would be U+D800.
        if (c == 0xE0)
            low = 0xA0;
        else if (c == 0xED)
            high = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        n = 4;
        codePoint = c & 0x07;
        // After 0xF0 the second byte starts at 0x90, so the smallest result is U+10000; after 0xF4
        // it ends at 0x8F, so the largest is U+10FFFF.
        if (c == 0xF0)
            low = 0x90;
        else if (c == 0xF4)
            high = 0x8F;
    } else {
        return 0;
    }
    for (int k = 1; k < n; ++k) {
        unsigned b = byte(i + static_cast<std::size_t>(k));
        if (b < low || b > high)
            return 0;
        // Only the second byte has the narrowed range; the later ones take the full 0x80 to 0xBF.
        low = 0x80;
        high = 0xBF;
        // Each continuation byte adds six bits. For E2 82 AC the value goes from 0x2 to 0x82 to
        // 0x20AC. On a failure codePoint may hold such a partial value, so callers must test the
        // length first.
        codePoint = (codePoint << 6) | (b & 0x3F);
    }
    return n;
}

// Does no range check of its own: the caller must have ruled out surrogates and values above
// U+10FFFF, as ResolveNameEscapes does.
void AppendUTF8(std::string& out, std::uint32_t c)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// Characters an XML 1.0 document can hold at all.
bool IsXMLChar(std::uint32_t c)
{
    return c == 9 || c == 10 || c == 13 || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
           (c >= 0x10000 && c <= 0x10FFFF);
}

// Control characters left out of every text written: 0-8, 11-12, 14-31, 127-132 and 134-159
// (tab, line feed, carriage return and U+0085 stay).
bool IsDeletedControl(std::uint32_t c)
{
    // 127-132 and 134-159 are legal XML characters that IsXMLChar lets through, which is why the
    // writers need this second test.
    return c <= 8 || c == 11 || c == 12 || (c >= 14 && c <= 31) || (c >= 127 && c <= 132) ||
           (c >= 134 && c <= 159);
}

// The text as well-formed UTF-8 holding only characters XML can carry (for names, which escape
// the others, every character). Texts in another encoding are converted; a UTF-8 text with bytes
// that are no UTF-8 is taken as Windows-1252.
std::string ToXMLUTF8(const GSString& text, bool forName = false)
{
    if (text.Length() == 0)
        return std::string();
    // Works on a copy, because both the change of encoding label and the conversion alter the
    // string.
    GSString copy = text;
    if (copy.Encoding() == GSString::kUTF8 && !copy.IsValidUTF8())
        copy.SetEncoding(GSString::kWindows1252);
    if (copy.Encoding() != GSString::kUTF8)
        // Every character has a UTF-8 form, so this fails only when no storage is got; the loop
        // below then keeps just the well-formed sequences rather than writing malformed XML.
        (void)copy.ConvertEncoding(GSString::kUTF8);
    // The length is passed explicitly, so a zero byte inside the text does not cut it short; the
    // loop below drops such a byte.
    std::string bytes(copy.CString() ? copy.CString() : "", static_cast<std::size_t>(copy.Length()));
    std::string out;
    out.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size();) {
        std::uint32_t c = 0;
        int n = DecodeUTF8(bytes, i, c);
        if (n == 0) {
            // Skipping a single byte lets decoding pick up again at the next well-formed sequence.
            ++i;
            continue;
        }
        // Names keep control characters because EscapedName can spell them out. Zero is dropped
        // even there, since ResolveNameEscapes refuses an escape for it.
        if (forName ? c != 0 : IsXMLChar(c))
            out.append(bytes, i, static_cast<std::size_t>(n));
        i += static_cast<std::size_t>(n);
    }
    return out;
}

GSString FromUTF8(const std::string& bytes)
{
    return GSString(bytes.data(), static_cast<std::int64_t>(bytes.size()), GSString::kUTF8);
}

std::string ToStd(const GSString& text)
{
    return std::string(text.CString() ? text.CString() : "", static_cast<std::size_t>(text.Length()));
}

// ---- names ----------------------------------------------------------------------------------------

bool IsASCIILetter(unsigned c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool IsASCIIDigit(unsigned c)
{
    return c >= '0' && c <= '9';
}

bool IsASCIINameStart(unsigned c)
{
    return IsASCIILetter(c) || c == '_' || c == ':';
}

bool IsASCIINameChar(unsigned c)
{
    return IsASCIINameStart(c) || IsASCIIDigit(c) || c == '-' || c == '.';
}

// Whether the reader's parser takes the text as a name. ASCII bytes are judged by the table of
// XML names; names with other characters are handed to the parser itself, so that no name is
// written that it would refuse.
bool IsXMLName(const std::string& name)
{
    if (name.empty())
        return false;
    bool ascii = true;
    for (std::size_t i = 0; i < name.size(); ++i) {
        auto c = static_cast<unsigned char>(name[i]);
        if (c >= 0x80)
            ascii = false;
        else if (i == 0 ? !IsASCIINameStart(c) : !IsASCIINameChar(c))
            return false;
    }
    if (ascii)
        return true;
    // The name is tried as the only element of a tiny document. The loop has already refused any
    // space, "/" or ">", also in names with non-ASCII characters, so the name cannot turn the
    // document into something else that parses.
    std::string document = "<" + name + "/>";
    XML_Parser parser = XML_ParserCreate("UTF-8");
    // Without a parser the name counts as invalid, and the encoders then fall back to the escaped
    // form.
    if (!parser)
        return false;
    bool accepted = XML_Parse(parser, document.data(), static_cast<int>(document.size()), 1) == XML_STATUS_OK;
    XML_ParserFree(parser);
    return accepted;
}

// The escape of one character in a name: "_x", upper-case hexadecimal digits, "x".
void AppendNameEscape(std::string& out, std::uint32_t c)
{
    static const char digits[] = "0123456789ABCDEF";
    char hex[8];
    int n = 0;
    // Digits come out lowest first and are written back in reverse. The loop runs at least once,
    // so there is always a digit; a space (0x20) gives "_x20x".
    do {
        hex[n++] = digits[c & 0xF];
        c >>= 4;
    } while (c != 0);
    out += "_x";
    while (n > 0)
        out += hex[--n];
    out += 'x';
}

// Resolves the "_x<hex>x" escapes of a name; other text stays as it is.
std::string ResolveNameEscapes(const std::string& name)
{
    std::size_t at = name.find("_x");
    if (at == std::string::npos)
        return name;
    std::string out;
    std::size_t i = 0;
    while (at != std::string::npos) {
        out.append(name, i, at - i);
        std::size_t k = at + 2;
        std::uint32_t c = 0;
        int digits = 0;
        // Six digits are enough for U+10FFFF. Lower-case digits end the scan, matching
        // AppendNameEscape, which writes upper case only.
        while (k < name.size() && digits < 6) {
            char d = name[k];
            unsigned value;
            if (d >= '0' && d <= '9')
                value = static_cast<unsigned>(d - '0');
            else if (d >= 'A' && d <= 'F')
                value = static_cast<unsigned>(d - 'A' + 10);
            else
                break;
            c = c * 16 + value;
            ++digits;
            ++k;
        }
        // The closing "x", at least one digit and a valid nonzero code point are all required;
        // otherwise the text is taken as an ordinary part of the name.
        if (digits > 0 && k < name.size() && name[k] == 'x' && c != 0 && c <= 0x10FFFF &&
            (c < 0xD800 || c > 0xDFFF)) {
            AppendUTF8(out, c);
            // The search goes on after the closing "x", so decoded text is not scanned again:
            // "_x5Fxx20x" becomes "_x20x" and not a space.
            i = k + 1;
        } else {
            // Only the two characters "_x" are passed over, so an escape right behind them is
            // still found: "_x_x20x" becomes "_x" and a space.
            out.append("_x");
            i = at + 2;
        }
        at = name.find("_x", i);
    }
    out.append(name, i, std::string::npos);
    return out;
}

// The escaped form of a name: letters (and, after the first character, digits, '-' and '.') and
// ':' as they are, every other character escaped; with keepSpaceUnderscore, " _" becomes "___"
// (read back as ":"). The result never holds "__" outside such a "___" nor "_N_", so the
// name-decoding pairs leave it alone.
std::string EscapedName(const std::string& name, bool keepSpaceUnderscore)
{
    std::string out;
    bool first = true;
    for (std::size_t i = 0; i < name.size();) {
        auto c = static_cast<unsigned char>(name[i]);
        // Tested before the general case, which would escape the space and the underscore one by
        // one. "a _b" becomes "a___b".
        if (keepSpaceUnderscore && c == ' ' && i + 1 < name.size() && name[i + 1] == '_') {
            out += "___";
            i += 2;
        } else if (c < 0x80 &&
                   (IsASCIILetter(c) || c == ':' || (!first && (IsASCIIDigit(c) || c == '-' || c == '.')))) {
            out += static_cast<char>(c);
            ++i;
        } else {
            // An underscore also lands here and becomes "_x5Fx", so a key that already contains
            // something like an escape reads back unchanged. A digit in first place is escaped
            // too: "1a" becomes "_x31xa".
            std::uint32_t codePoint = 0;
            int n = DecodeUTF8(name, i, codePoint);
            // A byte that does not decode is escaped by its own value, and the index moves by at
            // least one so that the loop ends.
            AppendNameEscape(out, n > 0 ? codePoint : c);
            i += static_cast<std::size_t>(n > 0 ? n : 1);
        }
        first = false;
    }
    return out;
}

// Decodes a name as a reader with the default pairs would, which lets EncodeElementName test the
// round trip before it commits to a form.
std::string DefaultDecodedElementName(const std::string& name)
{
    return ToStd(DecodeXMLElementName(FromUTF8(name), GSString(kDefaultNamePairs), kDefaultNameSeparator));
}

std::string ReplaceAllStd(std::string text, const std::string& what, const std::string& by)
{
    // The search resumes behind the inserted text, so a replacement that contains the searched
    // text is not replaced again. The searched text must not be empty, or it would match forever.
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + by.size()))
        text.replace(at, what.size(), by);
    return text;
}

// Element names: " " becomes "__" and a leading digit gets "_N_" in front, as long as the name
// then is a valid name that reads back as the key (with " _" read as ":", which stored files rely
// on). Otherwise the escaped form is written.
std::string EncodeElementName(const std::string& key)
{
    if (key.empty())
        return key;
    // "a b" becomes "a__b" and "1st" becomes "_N_1st".
    std::string plain = ReplaceAllStd(key, " ", "__");
    if (IsASCIIDigit(static_cast<unsigned char>(plain[0])))
        plain.insert(0, "_N_");
    std::string kept;
    for (std::size_t i = 0; i < plain.size();) {
        std::uint32_t c = 0;
        int n = DecodeUTF8(plain, i, c);
        // Relies on the well-formed UTF-8 that ToXMLUTF8 delivers: a decoded length of 0 would
        // leave the index standing still. Dropping a control character here makes the comparison
        // below differ from the key, which leads to the escaped form, where the character is
        // spelled out.
        if (!IsDeletedControl(c))
            kept.append(plain, i, static_cast<std::size_t>(n));
        i += static_cast<std::size_t>(n);
    }
    // A valid name is not enough. The key "a__b" is one, but would read back as "a b", so it is
    // written as "a_x5Fx_x5Fxb".
    if (IsXMLName(kept) && DefaultDecodedElementName(kept) == ReplaceAllStd(key, " _", ":"))
        return kept;
    return EscapedName(key, true);
}

std::string EncodeAttributeName(const std::string& name)
{
    // Attribute names are read without the name pairs, so only the escapes matter here. "a_x20x"
    // is a valid name but would read back with a space, so it goes out as "a_x5Fxx20x".
    if (IsXMLName(name) && ResolveNameEscapes(name) == name)
        return name;
    return EscapedName(name, false);
}

std::string EscapeText(const std::string& text, bool attribute)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        // Needs well-formed input, as EscapeStd supplies through ToXMLUTF8; the length is used
        // unchecked to move on.
        std::uint32_t c = 0;
        int n = DecodeUTF8(text, i, c);
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += attribute ? "&quot;" : "\"";
            break;
        case '\'':
            out += attribute ? "&apos;" : "'";
            break;
        // Inside an attribute value the parser would turn these into spaces.
        case '\t':
            out += attribute ? "&#9;" : "\t";
            break;
        case '\n':
            out += attribute ? "&#10;" : "\n";
            break;
        case '\r':
            out += attribute ? "&#13;" : "\r";
            break;
        default:
            if (!IsDeletedControl(c))
                out.append(text, i, static_cast<std::size_t>(n));
            break;
        }
        i += static_cast<std::size_t>(n);
    }
    return out;
}

std::string EscapeStd(int kind, const GSString& text)
{
    // Names are converted with their control characters kept, so the name encoders can escape
    // them; for text and values they are dropped.
    std::string utf8 = ToXMLUTF8(text, kind == kXMLElementName || kind == kXMLAttributeName);
    switch (kind) {
    case kXMLTextContent:
        return EscapeText(utf8, false);
    case kXMLAttributeValue:
        return EscapeText(utf8, true);
    case kXMLElementName:
        return EncodeElementName(utf8);
    case kXMLAttributeName:
        return EncodeAttributeName(utf8);
    default:
        return std::string();
    }
}

} // namespace

GSString EscapeForXML(int kind, const GSString& text)
{
    return FromUTF8(EscapeStd(kind, text));
}

GSString DecodeXMLElementName(const GSString& name, const GSString& pairs, char separator)
{
    // A zero separator turns off decoding altogether, the "_x" escapes as well as the pairs.
    if (separator == 0)
        return name;
    GSString decoded = name;
    // A replacement fails only when no storage is got; the name then keeps the pairs not yet
    // replaced, which is all this function can do without a result of its own.
    (void)decoded.ReplacePairs(pairs, separator, 0, false);
    // Escapes are resolved after the pairs. In the other order "_x5Fx_x5Fx" would first become
    // "__" and then be taken for a space.
    GSString result = FromUTF8(ResolveNameEscapes(ToStd(decoded)));
    // FromUTF8 labels the bytes as UTF-8 without converting them, so the label of the source name
    // is put back.
    result.SetEncoding(decoded.Encoding());
    return result;
}

GSString DecodeXMLAttributeName(const GSString& name)
{
    GSString result = FromUTF8(ResolveNameEscapes(ToStd(name)));
    result.SetEncoding(name.Encoding());
    return result;
}

// ---- writer ---------------------------------------------------------------------------------------

KeyValueXMLWriter::KeyValueXMLWriter(GSFile* file, std::int32_t fillSize)
    : m_file(file), m_startPosition(file ? file->Tell() : 0), m_fillSize(fillSize)
{
}

// A missing file is an error even when there is nothing to write. Any nonzero status from the file
// is reduced to 1.
GSStatus KeyValueXMLWriter::WriteBytes(const char* bytes, std::int64_t n)
{
    if (!m_file)
        return 1;
    if (n <= 0)
        return 0;
    return m_file->WriteBytes(bytes, n) != 0 ? 1 : 0;
}

GSStatus KeyValueXMLWriter::Indent(std::int32_t depth)
{
    if (depth <= 0)
        return 0;
    std::string spaces(2 * static_cast<std::size_t>(depth), ' ');
    return WriteBytes(spaces.data(), static_cast<std::int64_t>(spaces.size()));
}

GSStatus KeyValueXMLWriter::WriteText(const GSString& text, bool lineEnd)
{
    // Empty text writes nothing, not even the line end, so an empty header leaves no blank line.
    // Markup in the text is not escaped here.
    if (text.Length() == 0)
        return 0;
    std::string bytes = ToXMLUTF8(text);
    if (lineEnd)
        bytes += '\n';
    return WriteBytes(bytes.data(), static_cast<std::int64_t>(bytes.size()));
}

GSStatus KeyValueXMLWriter::WriteTag(const GSString& name, const GSStringTable* attributes, bool closing,
                                     bool selfClosing, bool lineEnd)
{
    std::string encoded = EscapeStd(kXMLElementName, name);
    // A name that encodes to nothing writes no tag and still counts as success.
    if (encoded.empty())
        return 0;
    std::string tag = closing ? "</" : "<";
    tag += encoded;
    if (attributes) {
        // Each name once (a parser refuses an element with a repeated attribute): the first entry
        // of a name wins, as a lookup in an unsorted table finds it.
        std::vector<std::string> written;
        for (const GSStringTableEntry& entry : attributes->Entries()) {
            std::string attributeName = EscapeStd(kXMLAttributeName, entry.key);
            // Repeats are compared in encoded form, because that is what a parser sees; keys that
            // differ only in dropped bytes count as the same name.
            if (attributeName.empty() ||
                std::find(written.begin(), written.end(), attributeName) != written.end())
                continue;
            tag += ' ';
            tag += attributeName;
            tag += "=\"";
            tag += EscapeStd(kXMLAttributeValue, entry.value);
            tag += '"';
            written.push_back(std::move(attributeName));
        }
    }
    if (selfClosing)
        tag += '/';
    tag += '>';
    if (lineEnd)
        tag += '\n';
    return WriteBytes(tag.data(), static_cast<std::int64_t>(tag.size()));
}

GSStatus KeyValueXMLWriter::WriteStartTagLine(std::int32_t depth, const GSString& name,
                                              const GSStringTable* attributes)
{
    // The chain stops at the first step that reports an error, so nothing of the tag follows a
    // failed indent.
    return Indent(depth) || WriteTag(name, attributes, false, false, true) ? 1 : 0;
}

GSStatus KeyValueXMLWriter::WriteEndTagLine(std::int32_t depth, const GSString& name)
{
    return Indent(depth) || WriteTag(name, nullptr, true, false, true) ? 1 : 0;
}

GSStatus KeyValueXMLWriter::WriteEmptyElementLine(std::int32_t depth, const GSString& name,
                                                  const GSStringTable* attributes)
{
    return Indent(depth) || WriteTag(name, attributes, false, true, true) ? 1 : 0;
}

GSStatus KeyValueXMLWriter::WriteValueElementLine(std::int32_t depth, const GSString& name,
                                                  const GSStringTable* attributes, const GSString& value)
{
    if (value.Length() == 0)
        return WriteEmptyElementLine(depth, name, attributes);
    // Start tag, value and end tag share one line, since spaces between them would be read back as
    // part of the value.
    return Indent(depth) || WriteTag(name, attributes, false, false, false) ||
                   WriteEscapedText(value, false) || WriteTag(name, nullptr, true, false, true)
               ? 1
               : 0;
}

GSStatus KeyValueXMLWriter::WriteEscapedText(const GSString& text, bool lineEnd)
{
    // The text goes through ToXMLUTF8 a second time inside WriteText. That changes nothing, as the
    // escaped form is already valid UTF-8 made of XML characters.
    return WriteText(FromUTF8(EscapeStd(kXMLTextContent, text)), lineEnd);
}

GSStatus KeyValueXMLWriter::WriteLine(const GSString& text)
{
    return WriteText(text, true);
}

GSStatus KeyValueXMLWriter::WriteTrailer(const GSString& trailer)
{
    // A fill size of zero or less turns the filler off, and the file position is then not needed.
    if (m_fillSize > 0) {
        if (!m_file)
            return 1;
        std::int64_t position = m_file->Tell();
        if (position < 0)
            return 1;
        // Measured on the converted bytes, as the UTF-8 form can be longer than the stored text.
        // The 1 added below is the line feed that WriteLine appends.
        std::int64_t trailerLength = static_cast<std::int64_t>(ToXMLUTF8(trailer).size());
        // The filler is the remainder itself (not its complement to the fill size), written as
        // lines of at most 80 spaces.
        std::int64_t n = (position - m_startPosition + trailerLength + 1) % m_fillSize;
        if (n > 0) {
            static const std::string line = std::string(80, ' ') + "\n";
            // With 1200 bytes written, a trailer of 20 and a fill size of 1024, n is 1221 % 1024 =
            // 197: two full lines of 81 bytes, then 34 spaces and a line feed. The loop leaves n
            // between 1 and 81, so the last line never gets a negative count.
            while (n > 81) {
                if (WriteBytes(line.data(), 81) != 0)
                    return 1;
                n -= 81;
            }
            std::string last(static_cast<std::size_t>(n - 1), ' ');
            last += '\n';
            if (WriteBytes(last.data(), static_cast<std::int64_t>(last.size())) != 0)
                return 1;
        }
    }
    return WriteLine(trailer);
}

// ---- tree writer ----------------------------------------------------------------------------------

GSStatus GSKeyValueTree::WriteNode(KeyValueXMLWriter& writer, std::int32_t depth) const
{
    // A transient node is left out with everything below it, and this counts as success.
    if (m_transient != 0)
        return 0;
    if (HasChildren()) {
        if (writer.WriteStartTagLine(depth, m_key, &m_attributes) != 0)
            return 1;
        // The reader trims text only once an element has children, so the indentation before the
        // first child can end up in the parent's value. Trimming here keeps it from growing with
        // each read and write.
        GSString trimmed = m_value.Trimmed();
        if (trimmed.Length() != 0 && writer.WriteEscapedText(trimmed, false) != 0)
            return 1;
        for (GSRetainingTree* node = FirstChild(); node; node = node->NextSibling()) {
            // A child that is not a key-value tree is passed over without an error.
            const GSKeyValueTree* child = AsKeyValueTree(node);
            if (child && child->WriteNode(writer, depth + 1) != 0)
                return 1;
        }
        return writer.WriteEndTagLine(depth, m_key);
    }
    return writer.WriteValueElementLine(depth, m_key, &m_attributes, m_value);
}

GSStatus GSKeyValueTree::WriteXML(GSFile* file, const GSString& header, const GSString& trailer,
                                  std::int32_t fillSize)
{
    if (!file)
        return 1;
    // The writer notes the file position when it is built, so the header counts towards the fill
    // as well. It must be created before anything is written.
    KeyValueXMLWriter writer(file, fillSize);
    return writer.WriteLine(header) || WriteNode(writer, 0) || writer.WriteTrailer(trailer) ? 1 : 0;
}

// ---- reader ---------------------------------------------------------------------------------------

struct KeyValueXMLReaderHandlers
{
    // The user data handed to expat, whose callbacks are plain functions. It lives on the stack of
    // Parse and is valid only while the parser runs.
    struct Context
    {
        KeyValueXMLReader* reader;
        XML_Parser parser;
    };

    // Expat may still make some callbacks after XML_StopParser, so the flag is set as well and
    // each handler returns at once when it finds it.
    static void Fail(Context& context)
    {
        context.reader->m_failed = true;
        XML_StopParser(context.parser, XML_FALSE);
    }

    static void XMLCALL Start(void* data, const XML_Char* name, const XML_Char** attributes)
    {
        Context& context = *static_cast<Context*>(data);
        KeyValueXMLReader& reader = *context.reader;
        if (reader.m_failed)
            return;
        // Depth is raised before the test, so an element at exactly kMaxNesting is still accepted.
        // The limit also bounds the depth of recursion when the tree that was read is written by
        // WriteNode.
        if (++reader.m_depth > KeyValueXMLReader::kMaxNesting || !reader.m_current)
            return Fail(context);
        GSKeyValueTree* current = reader.m_current;
        GSString key =
            DecodeXMLElementName(GSString(name, -1, GSString::kUTF8), reader.m_namePairs, reader.m_separator);
        if (attributes && attributes[0]) {
            GSStringTable table(16, -100);
            // Expat passes names and values in turn and ends the array with a null pointer.
            for (const XML_Char** pair = attributes; pair[0] && pair[1]; pair += 2) {
                GSString attributeName = GSString(pair[0], -1, GSString::kUTF8);
                // Follows the same switch as element names: with a zero separator attribute names
                // stay as they are in the file.
                if (reader.m_separator != 0)
                    attributeName = DecodeXMLAttributeName(attributeName);
                table.SetString(attributeName, GSString(pair[1], -1, GSString::kUTF8));
            }
            auto* node = new (std::nothrow) GSKeyValueTree(key, GSString());
            if (!node)
                return Fail(context);
            node->SetAttributes(table);
            GSRetainingTree::InsertChild(current, node, -1);
            // Returns before the test for the document element below, so a document element with
            // attributes becomes a child of the target even when the keys match.
            reader.m_current = node;
            return;
        }
        // Only the document element may name a parentless target; an element inside it that has
        // the same name is a child like any other.
        bool namesTarget = reader.m_depth == 1 && !current->Parent() &&
                           (current->GetKey().Length() == 0 || current->GetKey().Compare(key) == 0);
        if (namesTarget) {
            // m_current stays on the target, so the text and children of the document element go
            // straight into it. Its End then sets m_current to null, as the target has no parent.
            current->SetKey(key);
            return;
        }
        GSKeyValueTree* node = current->SetChild(-1, key, GSString(), 0);
        if (!node)
            return Fail(context);
        // Text and elements that follow belong to this node until its End moves m_current back to
        // the parent.
        reader.m_current = node;
    }

    static void XMLCALL End(void* data, const XML_Char*)
    {
        Context& context = *static_cast<Context*>(data);
        KeyValueXMLReader& reader = *context.reader;
        if (reader.m_failed)
            return;
        if (reader.m_depth > 0)
            --reader.m_depth;
        if (reader.m_current)
            reader.m_current = GSKeyValueTree::AsKeyValueTree(reader.m_current->Parent());
    }

    // Expat may deliver the text of one element in several pieces, so each piece is appended to
    // the value rather than replacing it.
    static void XMLCALL Characters(void* data, const XML_Char* text, int length)
    {
        Context& context = *static_cast<Context*>(data);
        KeyValueXMLReader& reader = *context.reader;
        if (reader.m_failed || !reader.m_current || length <= 0)
            return;
        GSString piece(text, length, GSString::kUTF8);
        // Line breaks are taken out of the text whether they come from layout or from the value.
        if (piece.ReplaceByte('\n', 0) != 0 || piece.ReplaceByte('\r', 0) != 0)
            return Fail(context);
        // Once the node has children, the spaces around text between them count as indentation.
        // Before that, spaces are kept because they may belong to a plain value.
        if (reader.m_current->HasChildren())
            piece.Trim();
        if (piece.Length() != 0 && reader.m_current->AppendToValue(piece) != 0)
            return Fail(context);
    }
};

void KeyValueXMLReader::SetFile(GSFile* file)
{
    m_file = file;
    m_startPosition = file ? file->Tell() : 0;
}

void KeyValueXMLReader::SetNamePairs(const GSString& pairs, char separator)
{
    m_namePairs = pairs;
    m_separator = separator;
}

void KeyValueXMLReader::SetDefaultNamePairs()
{
    SetNamePairs(GSString(kDefaultNamePairs), kDefaultNameSeparator);
}

// Reads from the current file position to the end, so SetFile and any name pairs must be set
// first. After an error the nodes already added stay in the target.
GSStatus KeyValueXMLReader::Parse(GSKeyValueTree* target)
{
    if (!m_file || !target)
        return 1;
    std::int64_t length = m_file->GetLength();
    std::int64_t position = m_file->Tell();
    if (length < 0 || position < 0)
        return 1;
    std::int64_t remaining = length - position;
    // Nothing left to read is success, and the target stays unchanged.
    if (remaining <= 0)
        return 0;

    // With no encoding given, expat goes by the document's own declaration or byte order mark and
    // otherwise takes UTF-8.
    XML_Parser parser = XML_ParserCreate(nullptr);
    if (!parser)
        return 1;
    std::unique_ptr<char[]> buffer(
        new (std::nothrow) char[static_cast<std::size_t>(std::min(remaining, kChunkSize))]);
    if (!buffer) {
        XML_ParserFree(parser);
        return 1;
    }
    KeyValueXMLReaderHandlers::Context context{this, parser};
    XML_SetUserData(parser, &context);
    XML_SetElementHandler(parser, &KeyValueXMLReaderHandlers::Start, &KeyValueXMLReaderHandlers::End);
    XML_SetCharacterDataHandler(parser, &KeyValueXMLReaderHandlers::Characters);
    // The state is set afresh on each call, so a reader can parse again after a failed run.
    m_target = target;
    m_current = target;
    m_depth = 0;
    m_failed = false;

    GSStatus status = 0;
    while (remaining > 0) {
        std::int64_t n = std::min(remaining, kChunkSize);
        if (m_file->ReadBytes(buffer.get(), n) != 0) {
            status = 1;
            break;
        }
        remaining -= n;
        // The last chunk is marked as final, which makes expat report a document that stops before
        // its elements are closed. Chunks may split tags or characters, as the parser carries them
        // over.
        if (XML_Parse(parser, buffer.get(), static_cast<int>(n), remaining == 0) != XML_STATUS_OK ||
            m_failed) {
            status = 1;
            break;
        }
    }
    XML_ParserFree(parser);
    // The reader keeps no pointer into a tree that the caller may delete after the call.
    m_current = nullptr;
    m_target = nullptr;
    return status;
}

// Sets no name pairs, so names are decoded with whatever a newly built reader holds.
GSStatus ReadKeyValueTreeXML(GSKeyValueTree* target, GSFile* file)
{
    KeyValueXMLReader reader;
    reader.SetFile(file);
    return reader.Parse(target);
}

// A zero separator here reads all names exactly as they stand in the file.
GSStatus ReadKeyValueTreeXML(GSKeyValueTree* target, GSFile* file, const GSString& namePairs, char separator)
{
    KeyValueXMLReader reader;
    reader.SetFile(file);
    reader.SetNamePairs(namePairs, separator);
    return reader.Parse(target);
}
