// The file spec value and everything that works on its path text alone: parts, extensions,
// filter patterns, valid names and comparisons.

#include "foundation/file/GSFileSpec.h"

#include "platform/file/FileSystem.h"

#include <string_view>

namespace {

constexpr char kSeparator = '/';

// A string of the bytes with a mark (the null string for no bytes).
GSString MakeText(std::string_view bytes, std::int8_t mark)
{
    // Even an empty result carries the mark, so a missing folder or extension still reports the
    // encoding of the path it came from.
    if (bytes.empty()) {
        GSString empty;
        empty.SetEncoding(mark);
        return empty;
    }
    return GSString(bytes.data(), static_cast<std::int64_t>(bytes.size()), mark);
}

// Position of the last separator, or npos.
std::size_t LastSeparator(std::string_view path)
{
    return path.rfind(kSeparator);
}

std::string_view FolderPartOf(std::string_view path)
{
    // The separator stays on the folder part, so folder and name parts joined together give the
    // path again: "/a/b.txt" splits into "/a/" and "b.txt". A path without a separator has an
    // empty folder part.
    std::size_t slash = LastSeparator(path);
    return slash == std::string_view::npos ? std::string_view() : path.substr(0, slash + 1);
}

std::string_view NamePartOf(std::string_view path)
{
    std::size_t slash = LastSeparator(path);
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// Index of the extension's dot, or the length when there is none.
std::size_t ExtensionStartOf(std::string_view path)
{
    std::size_t dot = path.rfind('.');
    std::size_t slash = LastSeparator(path);
    // A dot before the last separator belongs to a folder: "/a.b/c" has no extension. A leading
    // dot in the name does count, so for ".profile" the whole name is the extension.
    if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash))
        return path.size();
    return dot;
}

char LowerAscii(char c)
{
    // Bytes outside A to Z pass unchanged, so accented letters in UTF-8 match only when their
    // bytes are equal.
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Equality ignoring the case of ASCII letters.
bool EqualNoCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (LowerAscii(a[i]) != LowerAscii(b[i]))
            return false;
    return true;
}

// Removes each option, from its colon up to the next semicolon or the end. Working from the last
// colon backwards, "*.jpg:a;*.png:b" first becomes "*.jpg:a;*.png" and then "*.jpg;*.png". The
// semicolon itself is kept, as it still separates the patterns.
std::string StripOptions(std::string_view patterns)
{
    std::string text(patterns);
    for (;;) {
        std::size_t colon = text.rfind(':');
        if (colon == std::string::npos)
            return text;
        std::size_t semicolon = text.find(';', colon);
        text.erase(colon, semicolon == std::string::npos ? std::string::npos : semicolon - colon);
    }
}

// Gives the extension of the first pattern with its dot: "*.tif;*.tiff" yields ".tif". Options go
// first, so that a colon part never ends up in the extension.
std::string FirstPatternExtension(std::string_view patterns)
{
    std::string text = StripOptions(patterns);
    if (!text.empty() && text[0] == '*')
        text.erase(0, 1);
    std::size_t semicolon = text.find(';');
    if (semicolon != std::string::npos)
        text.erase(semicolon);
    return text;
}

// The path text with its extension replaced by a new one (given with its dot).
std::string ReplaceExtension(std::string_view path, std::string_view extension)
{
    // Without an extension the whole path is kept and the new one is appended: "/a.b/c" with
    // ".txt" becomes "/a.b/c.txt". An empty new extension just removes the old one.
    std::string text(path.substr(0, ExtensionStartOf(path)));
    text += extension;
    return text;
}

} // namespace

// ---- value ----------------------------------------------------------------------------------------

GSFileSpec::GSFileSpec(const GSString& path) : m_path(path) {}

GSFileSpec::GSFileSpec(const GSFileSpec& other) : m_path(other.m_path)
{
    CopyAttributesFrom(other);
}

GSFileSpec::GSFileSpec(GSFileSpec&& other) noexcept
    : m_attributes(other.m_attributes), m_path(std::move(other.m_path))
{
    // The attributes now belong to the new object; without this the destructor of the source would
    // drop them as well.
    other.m_attributes = nullptr;
}

GSFileSpec& GSFileSpec::operator=(const GSFileSpec& other)
{
    if (this != &other) {
        m_path = other.m_path;
        CopyAttributesFrom(other);
    }
    return *this;
}

GSFileSpec& GSFileSpec::operator=(GSFileSpec&& other) noexcept
{
    // On self-assignment the attributes would be dropped before they could be taken over.
    if (this != &other) {
        DropAttributes();
        m_attributes = other.m_attributes;
        other.m_attributes = nullptr;
        m_path = std::move(other.m_path);
    }
    return *this;
}

GSFileSpec::~GSFileSpec()
{
    DropAttributes();
}

GSStatus GSFileSpec::SetPath(const GSString& path)
{
    // Only the text changes: attributes already held stay, and the path is not checked against the
    // disk.
    m_path = path;
    return 0;
}

bool GSFileSpec::IsSameFile(const GSFileSpec& other) const
{
    // Compares the path bytes only. Paths that differ in case, or that reach one file by different
    // routes, count as different files.
    return m_path.ByteView() == other.m_path.ByteView();
}

int GSFileSpec::Compare(const GSFileSpec& other) const
{
    return m_path.Compare(other.m_path);
}

int GSFileSpec::CompareNatural(const GSFileSpec& other) const
{
    return CompareNatural(m_path, other.m_path);
}

int GSFileSpec::CompareNatural(const GSString& a, const GSString& b)
{
    return a.CompareNatural(b, true);
}

void GSFileSpec::CopyInto(GSFileSpec& target, bool withAttributes) const
{
    // Without this test, copying a spec onto itself without attributes would drop its own.
    if (&target == this)
        return;
    target.m_path = m_path;
    if (withAttributes)
        target.CopyAttributesFrom(*this);
    else
        target.DropAttributes();
}

// ---- path parts -----------------------------------------------------------------------------------

void GSFileSpec::GetPath(GSString& out, bool whole) const
{
    if (whole)
        out = m_path;
    else
        out = MakeText(FolderPartOf(m_path.ByteView()), m_path.Encoding());
}

GSString GSFileSpec::GetPath(bool whole) const
{
    GSString out;
    GetPath(out, whole);
    return out;
}

void GSFileSpec::GetFileName(GSString& out, bool withExtension) const
{
    std::string_view name = NamePartOf(m_path.ByteView());
    // The extension is searched in the name alone: "/a/b.tar.gz" gives "b.tar", since only the
    // last dot counts.
    if (!withExtension)
        name = name.substr(0, ExtensionStartOf(name));
    out = MakeText(name, m_path.Encoding());
}

GSString GSFileSpec::GetFileName(bool withExtension) const
{
    GSString out;
    GetFileName(out, withExtension);
    return out;
}

void GSFileSpec::GetExtension(GSString& out) const
{
    out = ExtensionOf(m_path);
}

GSString GSFileSpec::GetExtension() const
{
    return ExtensionOf(m_path);
}

GSString GSFileSpec::ExtensionOf(const GSString& text)
{
    std::string_view bytes = text.ByteView();
    return MakeText(bytes.substr(ExtensionStartOf(bytes)), text.Encoding());
}

std::int64_t GSFileSpec::ExtensionStart(const GSString& text)
{
    // -1 stands for a null text, while a text without an extension gives its length; callers must
    // keep the two apart.
    if (!text.CString())
        return -1;
    return static_cast<std::int64_t>(ExtensionStartOf(text.ByteView()));
}

// Joins with exactly one separator added when the folder lacks it: "/a" and "b" give "/a/b". An
// empty folder is replaced by the current folder. The result takes the smaller of the two encoding
// marks.
GSString GSFileSpec::JoinPath(const GSString& folder, const GSString& name)
{
    std::string joined(folder.ByteView());
    if (joined.empty())
        joined = platform::CurrentFolder();
    if (!joined.empty() && joined.back() != kSeparator)
        joined += kSeparator;
    joined += name.ByteView();
    std::int8_t mark = folder.Encoding() < name.Encoding() ? folder.Encoding() : name.Encoding();
    return MakeText(joined, mark);
}

void GSFileSpec::SetFileName(const GSString& name)
{
    // GetPath(false) returns the folder with its separator, so only the name is exchanged. For a
    // path without a folder JoinPath fills in the current one, which makes the path longer than a
    // plain exchange would.
    m_path = JoinPath(GetPath(false), name);
}

void GSFileSpec::GetFolderSpec(GSFileSpec& out) const
{
    std::string_view folder = FolderPartOf(m_path.ByteView());
    // Drops the trailing separator but keeps the root: "/a/b.txt" gives "/a", while "/b.txt" gives
    // "/" instead of an empty path.
    if (folder.size() > 1)
        folder.remove_suffix(1);
    // The attributes of out described its former path, so they do not carry over to the folder.
    out.DropAttributes();
    out.m_path = MakeText(folder, m_path.Encoding());
}

GSFileSpec GSFileSpec::GetParentFolder() const
{
    GSFileSpec folder;
    GetFolderSpec(folder);
    return folder;
}

// Takes the part between a leading double separator and the next one: "//srv/share" gives "srv".
// The result is empty for other paths, for "///x", where the name would be empty, and for "//srv",
// where no separator follows it.
void GSFileSpec::GetServerName(GSString& out) const
{
    std::string_view path = m_path.ByteView();
    out = GSString();
    if (path.size() <= 2 || path[0] != kSeparator || path[1] != kSeparator)
        return;
    std::size_t next = path.find(kSeparator, 2);
    if (next == std::string_view::npos || next <= 2)
        return;
    out = MakeText(path.substr(2, next - 2), m_path.Encoding());
}

// Replaces each forbidden character with one space, so the byte length stays the same after any
// trimming: as a name, "a/b:c" becomes "a b c". The characters tested are all ASCII, so the bytes
// of longer UTF-8 sequences are not touched.
GSString GSFileSpec::MakeValidName(const GSString& text, int flags)
{
    GSString result = text;
    std::string bytes;
    std::size_t start = 0;
    if (flags & kValidPath) {
        result.Trim();
        bytes = result.ByteView();
        // A drive prefix such as "C:" is left out of the check, because its colon would otherwise
        // be replaced.
        if (bytes.size() >= 2 && bytes[1] == ':')
            start = 2;
    } else {
        bytes = result.ByteView();
    }
    for (std::size_t i = start; i < bytes.size(); ++i) {
        char c = bytes[i];
        bool forbidden = c == '*' || c == '"' || c == '?' || c == '<' || c == '>' || c == '|' || c == ':';
        if (flags & kValidPath) {
            // The separator stays; the other slash is forbidden unless asked to keep it.
            if (c == '\\' && !(flags & kValidPathKeepBackslash))
                forbidden = true;
        } else if (c == '/' || c == '\\') {
            forbidden = true;
        }
        if (forbidden)
            bytes[i] = ' ';
    }
    return MakeText(bytes, result.Encoding());
}

char GSFileSpec::PathSeparator(std::int8_t* encoding)
{
    if (encoding)
        *encoding = GSString::kUTF8;
    return kSeparator;
}

// ---- extensions and filter patterns ---------------------------------------------------------------

GSString GSFileSpec::StripPatternOptions(const GSString& patterns)
{
    return MakeText(StripOptions(patterns.ByteView()), patterns.Encoding());
}

GSString GSFileSpec::PatternExtension(const GSString& patterns)
{
    return MakeText(FirstPatternExtension(patterns.ByteView()), patterns.Encoding());
}

void GSFileSpec::SetExtensionFromPattern(const GSString& patterns)
{
    m_path = MakeText(ReplaceExtension(m_path.ByteView(), FirstPatternExtension(patterns.ByteView())),
                      m_path.Encoding());
}

void GSFileSpec::SetExtension(const GSString& patterns)
{
    // SetExtensionFromPattern strips options too; on the already stripped text that second pass
    // changes nothing.
    SetExtensionFromPattern(StripPatternOptions(patterns));
}

GSString GSFileSpec::ApplyPatternExtension(const GSString& patterns, const GSString& pathText)
{
    return MakeText(ReplaceExtension(pathText.ByteView(), FirstPatternExtension(patterns.ByteView())),
                    pathText.Encoding());
}

void GSFileSpec::EnsureExtension(const GSString& patterns)
{
    // Any pattern of the list will do, but the first one is applied. With "*.jpg;*.png", "a.PNG"
    // stays as it is and "a.tif" becomes "a.jpg".
    if (!HasExtension(patterns))
        SetExtensionFromPattern(patterns);
}

bool GSFileSpec::HasExtension(const GSString& patterns) const
{
    return MatchesPatterns(GetExtension(), patterns);
}

bool GSFileSpec::MatchesPatterns(const GSString& extension, const GSString& patterns)
{
    // Brings the extension to the form with a dot, so "jpg", ".jpg" and "*.jpg" all search for
    // ".jpg". An empty extension stays empty.
    std::string wanted(extension.ByteView());
    if (!wanted.empty() && wanted[0] == '*')
        wanted.erase(0, 1);
    if (!wanted.empty() && wanted[0] != '.')
        wanted.insert(wanted.begin(), '.');
    std::string list = StripOptions(patterns.ByteView());
    std::string_view rest(list);
    // Takes one pattern per round, without its star, and compares it whole. For "JPG" in
    // "*.png;*.jpg", ".png" fails and ".jpg" matches, as case is ignored. An empty list, or
    // nothing left behind a final semicolon, ends the search with false.
    for (;;) {
        if (rest.empty())
            return false;
        if (rest[0] == '*')
            rest.remove_prefix(1);
        std::size_t semicolon = rest.find(';');
        if (semicolon == std::string_view::npos)
            return EqualNoCase(rest, wanted);
        if (EqualNoCase(rest.substr(0, semicolon), wanted))
            return true;
        rest.remove_prefix(semicolon + 1);
    }
}

bool GSFileSpec::PatternsEqual(const char* a, std::int64_t lengthA, const char* b, std::int64_t lengthB)
{
    if (!a || !b || lengthA < 0 || lengthB < 0)
        return false;
    // One leading star is ignored on either side, so "*.JPG" equals ".jpg". Unlike
    // MatchesPatterns, this neither splits lists nor strips options.
    if (lengthA > 0 && a[0] == '*') {
        ++a;
        --lengthA;
    }
    if (lengthB > 0 && b[0] == '*') {
        ++b;
        --lengthB;
    }
    return lengthA == lengthB && EqualNoCase(std::string_view(a, static_cast<std::size_t>(lengthA)),
                                             std::string_view(b, static_cast<std::size_t>(lengthB)));
}

int GSFileSpec::FindFilterTextNumber(const GSString& extension)
{
    // The filter texts are a run of numbered texts ended by the first empty one.
    for (int n = 40200; n < 40200 + 10000; ++n) {
        GSString patterns(n);
        // The empty text must be caught before matching, as it marks the end of the run. The loop
        // limit bounds the search even if no empty text turns up.
        if (patterns.Length() == 0)
            return -1;
        if (MatchesPatterns(extension, patterns))
            return n;
    }
    return -1;
}
