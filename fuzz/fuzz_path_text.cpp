// Path and file-name texts from documents, dialogs and settings: the path helpers (extension,
// file name, folder, joining, trailing separators), the file spec's name parsing (path parts,
// extension, server name, valid names, filter patterns), natural ordering of names, wildcard
// matching, and the archive form of a spec. No file is touched.
//
// Input: a first byte that chooses flags, then a path, a NUL byte and a second text (a name, an
// extension or a filter pattern list, up to the next NUL byte; without a NUL the whole input is
// both). Texts end at a NUL byte, as the strings' appending and the system's paths do; the
// archive form reads the whole input.

#include "fuzz/FuzzSupport.h"

#include "foundation/file/GSFileSpec.h"
#include "foundation/file/GSPath.h"
#include "platform/file/FolderReader.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

int Sign(int v)
{
    return (v > 0) - (v < 0);
}

bool Same(const GSString& a, const GSString& b)
{
    return a.CompareBytes(b) == 0;
}

std::string Bytes(const GSString& text)
{
    return text.CString() ? std::string(text.CString(), static_cast<std::size_t>(text.Length()))
                          : std::string();
}

// The parts' bytes put together give the path's bytes (the parts are pieces of the path; joining
// them as strings would convert a piece whose encoding mark differs, as an empty part's may).
bool SplitsInto(const GSString& path, const GSString& first, const GSString& second)
{
    return Bytes(first) + Bytes(second) == Bytes(path);
}

void PathHelpers(const GSString& path, const GSString& other)
{
    // The parts put together give the path back.
    const std::int64_t start = GSPathExtensionStart(path);
    fuzz::Check(path.IsNull() ? start == -1 : start >= 0 && start <= path.Length());
    fuzz::Check(SplitsInto(path, GSPathRemoveExtension(path), GSPathGetExtension(path)));
    fuzz::Check(SplitsInto(path, GSPathGetFolder(path), GSPathGetFileName(path)));
    GSString replaced = path;
    GSPathReplaceExtension(replaced, other);
    (void)GSPathWithExtension(path, other);
    if (path.HasText()) {
        // An empty path would become the current folder.
        GSString joined = GSPathJoin(path, other);
        fuzz::Check(joined.Length() >= path.Length() + other.Length());
    }
    GSString trailing = path;
    GSPathEnsureTrailingBackslash(trailing);
    fuzz::Check(GSPathHasTrailingBackslash(trailing));
    GSPathRemoveTrailingBackslash(trailing);
    fuzz::Check(trailing.Length() <= path.Length());
}

void SpecParts(const GSString& path, const GSString& other, int flags)
{
    GSFileSpec spec(path);
    GSString part;
    spec.GetPath(part, false);
    spec.GetPath(part, true);
    (void)spec.GetFileName(true);
    (void)spec.GetFileName(false);
    GSString extension = spec.GetExtension();
    fuzz::Check(Same(GSFileSpec::ExtensionOf(spec.Path()), extension));
    const std::int64_t start = GSFileSpec::ExtensionStart(spec.Path());
    fuzz::Check(spec.Path().IsNull() ? start == -1 : start >= 0 && start <= spec.Path().Length());
    spec.GetServerName(part);
    GSFileSpec parent = spec.GetParentFolder();
    (void)parent.GetParentFolder();

    // A valid file name keeps its length and has no separator left.
    GSString valid = GSFileSpec::MakeValidName(other, flags);
    if (!(flags & GSFileSpec::kValidPath))
        fuzz::Check(valid.Length() == other.Length() && valid.FindChar('/') < 0);
    (void)GSFileSpec::JoinPath(path, other);
    GSFileSpec named = spec;
    named.SetFileName(other);
    (void)named.GetFileName(true);

    // Filter patterns.
    (void)GSFileSpec::StripPatternOptions(other);
    (void)GSFileSpec::PatternExtension(other);
    (void)GSFileSpec::ApplyPatternExtension(other, path);
    (void)GSFileSpec::MatchesPatterns(extension, other);
    (void)spec.HasExtension(other);
    GSFileSpec withPattern = spec;
    withPattern.SetExtensionFromPattern(other);
    withPattern = spec;
    withPattern.SetExtension(other);
    withPattern.EnsureExtension(other);
    (void)GSFileSpec::PatternsEqual(path.CString(), path.Length(), other.CString(), other.Length());
    (void)GSFileSpec::FindFilterTextNumber(extension);
}

void Ordering(const GSString& a, const GSString& b)
{
    fuzz::Check(GSFileSpec::CompareNatural(a, a) == 0);
    fuzz::Check(Sign(GSFileSpec::CompareNatural(a, b)) == -Sign(GSFileSpec::CompareNatural(b, a)));
    (void)platform::MatchesNamePattern(a.CString() ? a.CString() : "", b.CString() ? b.CString() : "");
}

void ArchiveForm(const GSString& path, fuzz::Input bytes)
{
    // A spec written and read back has its path; read from outside bytes, it keeps its old path
    // when reading fails.
    GSFile out(-100, 64);
    fuzz::Check(out.OpenWorker() == 0);
    GSFileSpec spec(path);
    if (spec.Write(out) == 0) {
        fuzz::Check(out.Seek(0, 0) == 0);
        GSFileSpec back;
        fuzz::Check(back.Read(out) == 0 && Same(back.Path(), spec.Path()));
    }
    GSFile in(bytes.Bytes());
    fuzz::Check(in.OpenWorker() == 0);
    GSFileSpec read(path);
    if (read.Read(in) != 0)
        fuzz::Check(Same(read.Path(), spec.Path()));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const fuzz::Input input(data, size);
    if (input.Empty())
        return 0;
    const int flags = input.First();
    const GSString path = input.Rest().BeforeNul().Text();
    const GSString other = input.Rest().AfterNul().BeforeNul().Text();
    PathHelpers(path, other);
    SpecParts(path, other, flags);
    Ordering(path, other);
    ArchiveForm(path, input.Rest());
    return 0;
}
