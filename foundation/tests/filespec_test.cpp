// The file spec: path parts, extensions and filter patterns, valid names, attributes, and the
// file system operations (information, folders, unique names, copy, rename, replace, delete,
// links).

#include "foundation/archive/GSObjectDictionary.h"
#include "foundation/file/GSFile.h"
#include "foundation/file/GSFileSpec.h"
#include "platform/file/FileSystem.h"
#include "platform/tests/TestFolder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <sys/stat.h>

namespace {

// Checks GSFileSpec from the text of a path up to real operations on disk, with GSFile streams
// brought in where a spec's attributes or archived form matter. The path and attribute tests
// mostly use made-up paths such as /a/b.txt, while the file system tests create files in a
// TestFolder, run an operation, and compare both the spec's own path and what lies on disk. S and
// Spec convert between std::string and the spec's types, so results compare as ordinary strings.
// Tests share no variables, but steps within one test often build on the paths and files left by
// earlier steps.
std::string S(const GSString& s)
{
    return std::string(s.ByteView());
}

// The path goes in as a C string, so text after an embedded zero byte would be lost. None of the
// paths here has one.
GSFileSpec Spec(const std::string& path)
{
    return GSFileSpec(GSString(path.c_str()));
}

} // namespace

// Each row states how one path is divided, and the folder and name columns joined give the path
// back. GetPath(false) keeps the trailing slash; GetParentFolder drops it, except for the root.
TEST(FileSpecPath, PartsOfAPath)
{
    struct Case
    {
        const char* path;
        const char* folder;
        const char* name;
        const char* stem;
        const char* extension;
        const char* parent;
    };
    // The extension starts at the last dot of the name, dot included: name.tar.gz gives name.tar
    // and .gz. A dot in a folder name does not count, so /a.b/c has no extension, and .bashrc is
    // all extension with an empty stem.
    const Case cases[] = {
        {"/a/b.txt", "/a/", "b.txt", "b", ".txt", "/a"},
        {"/a.b/c", "/a.b/", "c", "c", "", "/a.b"},
        {"/x", "/", "x", "x", "", "/"},
        {"name.tar.gz", "", "name.tar.gz", "name.tar", ".gz", ""},
        {"/home/u/.bashrc", "/home/u/", ".bashrc", "", ".bashrc", "/home/u"},
        {"/folder/", "/folder/", "", "", "", "/folder"},
        {"", "", "", "", "", ""},
        {"C:\\Work\\a.qmd", "", "C:\\Work\\a.qmd", "C:\\Work\\a", ".qmd",
         ""}, // stored Windows paths stay text
    };
    for (const Case& c : cases) {
        GSFileSpec spec = Spec(c.path);
        EXPECT_EQ(S(spec.GetPath(false)), c.folder) << c.path;
        EXPECT_EQ(S(spec.GetPath(true)), c.path);
        EXPECT_EQ(S(spec.GetFileName(true)), c.name) << c.path;
        EXPECT_EQ(S(spec.GetFileName(false)), c.stem) << c.path;
        EXPECT_EQ(S(spec.GetExtension()), c.extension) << c.path;
        EXPECT_EQ(S(spec.GetParentFolder().Path()), c.parent) << c.path;
    }
    // The result is the index of the dot, or the text's length when there is no extension: a/b.c
    // has its dot at 3, while a.b/c is 5 long and its only dot belongs to the folder. An empty
    // text gives -1 and not its length 0, so callers must treat it separately.
    EXPECT_EQ(GSFileSpec::ExtensionStart(GSString("a/b.c")), 3);
    EXPECT_EQ(GSFileSpec::ExtensionStart(GSString("a.b/c")), 5);
    EXPECT_EQ(GSFileSpec::ExtensionStart(GSString()), -1);
    // Starts at 0 so that the 100 found afterwards can only have been written through the pointer.
    std::int8_t mark = 0;
    EXPECT_EQ(GSFileSpec::PathSeparator(&mark), '/');
    EXPECT_EQ(mark, 100);
}

TEST(FileSpecPath, SettingTheFileNameJoinsWithTheFolder)
{
    GSFileSpec spec = Spec("/a/b.txt");
    spec.SetFileName(GSString("c.png"));
    EXPECT_EQ(S(spec.Path()), "/a/c.png");
    // Without a folder part the name goes into the current folder.
    GSFileSpec bare = Spec("file");
    bare.SetFileName(GSString("n"));
    EXPECT_EQ(S(bare.Path()), platform::CurrentFolder() + "n");
    // A slash is added only where the folder lacks one, so both calls give /x/y and not /x//y.
    EXPECT_EQ(S(GSFileSpec::JoinPath(GSString("/x"), GSString("y"))), "/x/y");
    EXPECT_EQ(S(GSFileSpec::JoinPath(GSString("/x/"), GSString("y"))), "/x/y");
}

TEST(FileSpecPath, ComparisonsAndServerNames)
{
    EXPECT_TRUE(Spec("/a/x.txt").IsSameFile(Spec("/a/x.txt")));
    EXPECT_FALSE(Spec("/a/X.TXT").IsSameFile(Spec("/a/x.txt"))); // file names are case-sensitive here
    EXPECT_NE(Spec("/a/X.TXT").Compare(Spec("/a/x.txt")), 0);
    // Runs of digits compare by their value, so file9 comes before file10. A byte comparison would
    // put file10 first, because '1' sorts before '9'.
    EXPECT_TRUE(Spec("/p/file9") < Spec("/p/file10"));
    EXPECT_TRUE(Spec("/p/file10") > Spec("/p/file9"));
    GSString server;
    // A server name needs two leading slashes and a further part after it, so //srv alone and
    // /srv/share give none. The string is reused on purpose: the second call has to clear the srv
    // left by the first.
    Spec("//srv/share/f").GetServerName(server);
    EXPECT_EQ(S(server), "srv");
    Spec("//srv").GetServerName(server);
    EXPECT_EQ(S(server), "");
    Spec("/srv/share").GetServerName(server);
    EXPECT_EQ(S(server), "");
}

// A pattern list is split at ';', and text after a ':' within an entry is an option that does not
// belong to the extension. Letter case does not count in matching, unlike in IsSameFile.
TEST(FileSpecPath, ExtensionsAndFilterPatterns)
{
    EXPECT_TRUE(Spec("photo.JPG").HasExtension(GSString("*.jpg;*.jpeg")));
    EXPECT_TRUE(Spec("photo.JPG").HasExtension(GSString("*.jpeg:x;*.jpg")));
    // The whole extension has to match; .jp is only the beginning of .jpg.
    EXPECT_FALSE(Spec("photo.jp").HasExtension(GSString("*.jpg;*.jpeg")));
    EXPECT_FALSE(Spec("photo").HasExtension(GSString("*.jpg")));
    // The extension may be given bare (tif), with its dot, or as a pattern (*.tiff).
    EXPECT_TRUE(GSFileSpec::MatchesPatterns(GSString("tif"), GSString("*.png;*.TIF")));
    EXPECT_TRUE(GSFileSpec::MatchesPatterns(GSString("*.tiff"), GSString("*.tif;*.tiff")));
    EXPECT_FALSE(GSFileSpec::MatchesPatterns(GSString(".tif"), GSString("")));

    // One spec is carried through these steps, so each result is the next step's input. The first
    // call takes the first pattern of the list without its :1, which turns .png into .tif.
    GSFileSpec spec = Spec("/d/a.png");
    spec.SetExtensionFromPattern(GSString("*.tif:1;*.tiff"));
    EXPECT_EQ(S(spec.Path()), "/d/a.tif");
    spec.SetExtension(GSString("*.qmd"));
    EXPECT_EQ(S(spec.Path()), "/d/a.qmd");
    // The extension already matches one of the patterns apart from case, so the path is left alone
    // and .qmd stays in lower case. The next call finds no match and replaces it with .x.
    spec.EnsureExtension(GSString("*.QMD;*.x"));
    EXPECT_EQ(S(spec.Path()), "/d/a.qmd");
    spec.EnsureExtension(GSString("*.x"));
    EXPECT_EQ(S(spec.Path()), "/d/a.x");
    GSFileSpec noExtension = Spec("/d/name");
    noExtension.SetExtension(GSString("*.png"));
    EXPECT_EQ(S(noExtension.Path()), "/d/name.png");
    EXPECT_EQ(S(GSFileSpec::PatternExtension(GSString("*.*"))), ".*");
    EXPECT_EQ(S(GSFileSpec::StripPatternOptions(GSString("*.a:x y;*.b:z;*.c"))), "*.a;*.b;*.c");
    // Only the last extension is exchanged: q.r.s keeps q.r and becomes q.r.jpg.
    EXPECT_EQ(S(GSFileSpec::ApplyPatternExtension(GSString("*.jpg"), GSString("/p/q.r.s"))), "/p/q.r.jpg");
    // Lengths are passed with the texts, and a leading * makes no difference: *.JPG with 5
    // characters equals .jpg with 4. In the next call both lengths are 5 and the texts still
    // differ.
    EXPECT_TRUE(GSFileSpec::PatternsEqual("*.JPG", 5, ".jpg", 4));
    EXPECT_FALSE(GSFileSpec::PatternsEqual("*.jpg", 5, ".jpeg", 5));
}

TEST(FileSpecPath, ValidNames)
{
    // Each forbidden character becomes one space; none is dropped or merged. In the next case
    // seven of them stand between x and y, so seven spaces are expected.
    EXPECT_EQ(S(GSFileSpec::MakeValidName(GSString("a/b:c"), 0)), "a b c");
    EXPECT_EQ(S(GSFileSpec::MakeValidName(GSString("x*?\"<>|\\y"), 0)), "x       y");
    // With kValidPath the slashes stay as separators and the outer spaces are removed. A backslash
    // is still replaced, unless kValidPathKeepBackslash is set as well.
    EXPECT_EQ(S(GSFileSpec::MakeValidName(GSString(" /x/a?y "), GSFileSpec::kValidPath)), "/x/a y");
    EXPECT_EQ(S(GSFileSpec::MakeValidName(GSString("/a\\b"), GSFileSpec::kValidPath)), "/a b");
    EXPECT_EQ(S(GSFileSpec::MakeValidName(GSString("/a\\b"),
                                          GSFileSpec::kValidPath | GSFileSpec::kValidPathKeepBackslash)),
              "/a\\b");
}

TEST(FileSpecAttributes, IntegersTextsDataAndBaseSpecs)
{
    GSFileSpec spec = Spec("/d/doc.qmd");
    EXPECT_FALSE(spec.HasAttributes());
    // The second argument is what comes back when no integer is stored under the name. 7 differs
    // from the 16 set next, so a default cannot pass for a stored value.
    EXPECT_EQ(spec.GetAttributeLong(GSString("GSFileVersion"), 7), 7);
    spec.SetAttributeLong(GSString("GSFileVersion"), 16);
    EXPECT_EQ(spec.GetAttributeLong(GSString("GSFileVersion"), 7), 16);
    // INT32_MIN can therefore not be stored as a value of its own; the default 7 comes back
    // afterwards.
    spec.SetAttributeLong(GSString("GSFileVersion"), INT32_MIN); // removes
    EXPECT_EQ(spec.GetAttributeLong(GSString("GSFileVersion"), 7), 7);
    spec.SetAttributeString(GSString("GSFileDataName"), GSString("Clipboard"));
    EXPECT_EQ(S(spec.GetAttributeString(GSString("GSFileDataName"))), "Clipboard");
    // A text is not an integer.
    EXPECT_EQ(spec.GetAttributeLong(GSString("GSFileDataName"), 3), 3);

    // Copies have a dictionary of their own.
    GSFileSpec copy = spec;
    copy.SetAttributeString(GSString("GSFileDataName"), GSString());
    EXPECT_EQ(S(spec.GetAttributeString(GSString("GSFileDataName"))), "Clipboard");
    EXPECT_EQ(S(copy.GetAttributeString(GSString("GSFileDataName"))), "");
    // The flag of CopyInto decides whether the attributes go along. bare starts without any, so
    // the first call shows that false adds none.
    GSFileSpec bare;
    spec.CopyInto(bare, false);
    EXPECT_FALSE(bare.HasAttributes());
    spec.CopyInto(bare, true);
    EXPECT_EQ(S(bare.GetAttributeString(GSString("GSFileDataName"))), "Clipboard");

    // A spec without a base file is its own base. Setting an empty spec takes the base away again,
    // which is why the last check gets spec itself back.
    EXPECT_TRUE(spec.GetBaseFileSpec().IsSameFile(spec));
    spec.SetBaseFileSpec(Spec("/d/original.qmd"));
    EXPECT_EQ(S(spec.GetBaseFileSpec().Path()), "/d/original.qmd");
    spec.SetBaseFileSpec(GSFileSpec());
    EXPECT_TRUE(spec.GetBaseFileSpec().IsSameFile(spec));
}

// Three attributes bear on whether a spec counts as a memory file: the bytes in GSFileData, the
// text in GSFileDataID and the switch GSFileSaveToMemory. They are set in different combinations,
// because the answer depends on the kind asked for as well as on what is present.
TEST(FileSpecAttributes, MemoryFileKinds)
{
    GSDynaArray<unsigned char> bytes;
    ASSERT_EQ(bytes.Append(1), 0);
    GSFileSpec data = Spec("/m");
    data.SetAttributeData(GSString("GSFileData"), bytes);
    EXPECT_TRUE(data.IsMemoryFile(GSFileSpec::kMemoryByData));
    EXPECT_FALSE(data.IsMemoryFile(GSFileSpec::kMemoryByEither)); // data without an id or switch
    EXPECT_FALSE(data.IsMemoryFile(GSFileSpec::kMemoryBySwitch));

    GSFileSpec id = Spec("/m");
    id.SetAttributeString(GSString("GSFileDataID"), GSString("clip-1"));
    EXPECT_TRUE(id.IsInMemory());
    // A switch stored as 0 outweighs the id. This differs from having no switch at all, since the
    // id alone counted as in memory just before.
    id.SetAttributeLong(GSString("GSFileSaveToMemory"), 0);
    EXPECT_FALSE(id.IsInMemory());
    // Id and data together satisfy kMemoryByEither although the switch is 0, whereas data alone
    // did not.
    id.SetAttributeData(GSString("GSFileData"), bytes);
    EXPECT_TRUE(id.IsMemoryFile(GSFileSpec::kMemoryByEither));
    EXPECT_FALSE(id.IsMemoryFile(5));

    GSFileSpec switched = Spec("/m");
    switched.SetAttributeLong(GSString("GSFileSaveToMemory"), 1);
    EXPECT_TRUE(switched.IsInMemory());
    EXPECT_FALSE(Spec("/m").IsInMemory());
    // A spec carrying in-memory bytes is not taken as a base file.
    GSFileSpec holder = Spec("/h");
    holder.SetBaseFileSpec(data);
    EXPECT_TRUE(holder.GetBaseFileSpec().IsSameFile(holder));
}

TEST(FileSpecAttributes, AStreamOpenedOnASpecTakesItsAttributes)
{
    GSDynaArray<unsigned char> bytes;
    for (unsigned char c : std::string("in memory"))
        ASSERT_EQ(bytes.Append(c), 0);
    // The path serves only as a name: the read below returns the bytes from GSFileData, so
    // /virtual need not exist on disk.
    GSFileSpec spec = Spec("/virtual/clip.qmd");
    spec.SetAttributeData(GSString("GSFileData"), bytes);
    spec.SetAttributeLong(GSString("GSFileVersion"), 15);
    spec.SetAttributeLong(GSString("GSFileSafetyMode"), 2);
    GSFile file(spec, 0);
    EXPECT_TRUE(file.IsMemoryFile());
    // The version attribute arrives unchanged, but the safety mode stored as 2 is expected back as
    // 3, so the stream does not simply pass that number through.
    EXPECT_EQ(file.GetArchiveVersion(), 15u);
    EXPECT_EQ(file.GetSafetyMode(), 3);
    EXPECT_EQ(file.GetLongAttribute(GSString("GSFileVersion"), 0), 15);
    // Until GSFileDataName is set, the data name falls back to the file name, clip.qmd. Once set,
    // the attribute wins over the path.
    GSString name;
    file.GetDataName(name);
    EXPECT_EQ(S(name), "clip.qmd");
    file.SetStringAttribute(GSString("GSFileDataName"), GSString("Pasted"));
    file.GetDataName(name);
    EXPECT_EQ(S(name), "Pasted");
    ASSERT_EQ(file.OpenWorker(), 0);
    // There is no room for a closing zero, so the string below is built with an explicit length of
    // 9.
    char text[9];
    ASSERT_EQ(file.ReadBytes(text, 9), 0);
    EXPECT_EQ(std::string(text, 9), "in memory");
    // Closing lets go of the attributes: the pointer becomes null and the version drops from 15 to
    // 0. Whatever is needed from them has to be read before.
    ASSERT_EQ(file.Close(), 0);
    EXPECT_EQ(file.Attributes(), nullptr);
    EXPECT_EQ(file.GetArchiveVersion(), 0u);

    // The switch alone is enough. No bytes are supplied, and the stream still counts as a memory
    // file and keeps the spec's path.
    GSFileSpec switched = Spec("/virtual/new.qmd");
    switched.SetAttributeLong(GSString("GSFileSaveToMemory"), 1);
    GSFile memory(switched, 0);
    EXPECT_TRUE(memory.IsMemoryFile());
    EXPECT_TRUE(memory.GetFileSpec().IsSameFile(switched));
}

TEST(FileSpecSystem, InformationAboutFilesAndFolders)
{
    TestFolder folder;
    TestFolder::WriteFile(folder / "f.txt", "12345");
    GSFileInfo info;
    ASSERT_EQ(Spec(folder / "f.txt").GetFileInfo(info), 0);
    EXPECT_EQ(info.valid, 1);
    EXPECT_EQ(info.flags & GSFileInfo::kFolder, 0);
    EXPECT_GE(info.modified.year, 2020);
    EXPECT_TRUE(Spec(folder / "f.txt").Exists());
    EXPECT_FALSE(Spec(folder / "f.txt").IsFolder());
    EXPECT_TRUE(Spec(folder.Path()).IsFolder());
    EXPECT_FALSE(Spec(folder / "none").Exists());
    // info still holds the record of f.txt here, so valid going to 0 shows that a failed lookup
    // resets it rather than leaving old data in place.
    EXPECT_EQ(Spec(folder / "none").GetFileInfo(info), 1);
    EXPECT_EQ(info.valid, 0);
    EXPECT_FALSE(GSFileSpec().IsFolder());
    EXPECT_EQ(Spec(folder / "f.txt").GetFileSize(), 5);
    // -1 covers missing files and folders alike, and cannot be confused with the size of an empty
    // file.
    EXPECT_EQ(Spec(folder / "none").GetFileSize(), -1);
    EXPECT_EQ(Spec(folder.Path()).GetFileSize(), -1);
    // A leading dot in the name is what makes a file hidden here.
    TestFolder::WriteFile(folder / ".hidden", "");
    EXPECT_FALSE(Spec(folder / ".hidden").IsVisible());
    EXPECT_TRUE(Spec(folder / "f.txt").IsVisible());
    // A path with at most the root above it counts, and so does a bare name; /x/y has a folder in
    // between.
    EXPECT_TRUE(Spec("/x").IsRootFolder());
    EXPECT_TRUE(Spec("x").IsRootFolder());
    EXPECT_FALSE(Spec("/x/y").IsRootFolder());
}

TEST(FileSpecSystem, SettingInformationCopiesTimesAndReadOnly)
{
    TestFolder folder;
    TestFolder::WriteFile(folder / "a", "a");
    TestFolder::WriteFile(folder / "b", "b");
    // In seconds since 1970, 1500000000 falls in 2017 and 1400000000 in 2014. The 2014 expected
    // further down shows that the second argument is the modification time.
    ASSERT_EQ(platform::SetFileTimes(folder / "a", platform::FileTime{1500000000, 0},
                                     platform::FileTime{1400000000, 0}),
              0);
    GSFileInfo info;
    ASSERT_EQ(Spec(folder / "a").GetFileInfo(info), 0);
    info.flags |= GSFileInfo::kReadOnly;
    // SetFileInfo returns true on failure, so false means here that the times and the read-only
    // flag were set.
    EXPECT_FALSE(Spec(folder / "b").SetFileInfo(info));
    GSFileInfo back;
    ASSERT_EQ(Spec(folder / "b").GetFileInfo(back), 0);
    EXPECT_TRUE(back.modified.IsEqual(info.modified));
    EXPECT_EQ(back.modified.year, 2014);
    EXPECT_TRUE(back.flags & GSFileInfo::kReadOnly);
    EXPECT_TRUE(Spec(folder / "b").SetFileInfo(GSFileInfo())); // not valid
    EXPECT_TRUE(Spec(folder / "missing").SetFileInfo(info));
}

TEST(FileSpecSystem, FoldersAreAppendedAndCreated)
{
    TestFolder folder;
    GSFileSpec spec = Spec(folder / "doc.qmd");
    // The new folder goes between the old folder and the file name, so doc.qmd becomes
    // sub/doc.qmd. The second argument asks for the folder to be made on disk too.
    ASSERT_EQ(spec.AppendFolder(GSString("sub"), true, false), 0);
    EXPECT_EQ(S(spec.Path()), folder / "sub/doc.qmd");
    EXPECT_TRUE(Spec(folder / "sub").IsFolder());
    // A file of the subfolder's name: 8, spec unchanged.
    TestFolder::WriteFile(folder / "sub/file", "");
    GSFileSpec blocked = Spec(folder / "sub/x");
    EXPECT_EQ(blocked.AppendFolder(GSString("file"), true, false), 8);
    EXPECT_EQ(S(blocked.Path()), folder / "sub/x");
    GSFileSpec impossible = Spec(folder / "missing/x");
    // AppendFolder makes one level only. missing does not exist, so deeper cannot be made inside
    // it, and the spec keeps its path.
    EXPECT_EQ(impossible.AppendFolder(GSString("deeper"), true, false), 1);
    EXPECT_EQ(S(impossible.Path()), folder / "missing/x");
    // Without create the path changes only.
    GSFileSpec plain = Spec(folder / "x");
    EXPECT_EQ(plain.AppendFolder(GSString("virtual"), false, false), 0);
    EXPECT_FALSE(Spec(folder / "virtual").Exists());

    // One call makes the whole chain p, q and r, unlike AppendFolder. The last part, file.txt, is
    // the name and not a folder to create.
    GSFileSpec deep = Spec(folder / "p/q/r/file.txt");
    EXPECT_EQ(deep.CreateParentFolders(), 0);
    EXPECT_TRUE(Spec(folder / "p/q/r").IsFolder());
    // Folders already in place are no error, so callers need not test for them first.
    EXPECT_EQ(deep.CreateParentFolders(), 0);
    // sub/file is an ordinary file, so it cannot serve as a parent folder.
    EXPECT_EQ(Spec(folder / "sub/file/x").CreateParentFolders(), 1);
}

TEST(FileSpecSystem, UniqueNames)
{
    TestFolder folder;
    TestFolder::WriteFile(folder / "photo.jpg", "");
    GSFileSpec spec = Spec(folder / "photo.jpg");
    // The name is taken, so a number follows the separator: photo_1.jpg. Only the spec changes; no
    // such file appears in the listing at the end.
    spec.MakeUniqueName('_');
    EXPECT_EQ(S(spec.Path()), folder / "photo_1.jpg");
    TestFolder::WriteFile(folder / "photo_5.jpg", "");
    TestFolder::WriteFile(folder / "photo_6.jpg", "");
    GSFileSpec numbered = Spec(folder / "photo_5.jpg");
    // A number already present is counted on instead of getting a second one. 5 and 6 are taken,
    // so the result is photo_7.jpg and not photo_5_1.jpg.
    numbered.MakeUniqueName('_');
    EXPECT_EQ(S(numbered.Path()), folder / "photo_7.jpg");
    TestFolder::WriteFile(folder / "scan7.png", "");
    GSFileSpec scan = Spec(folder / "scan7.png");
    // With 0 as separator the number follows the stem directly, so scan7 moves on to scan8.
    scan.MakeUniqueName(0);
    EXPECT_EQ(S(scan.Path()), folder / "scan8.png");
    GSFileSpec free = Spec(folder / "free.txt");
    free.MakeUniqueName('_');
    EXPECT_EQ(S(free.Path()), folder / "free.txt");

    std::string name = S(GSFileSpec::MakeTempName());
    // tmp and ten more characters, each a digit or a lower-case letter.
    ASSERT_EQ(name.size(), 13u);
    EXPECT_EQ(name.substr(0, 3), "tmp");
    for (char c : name.substr(3))
        EXPECT_TRUE((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z'));
    GSFileSpec temp = Spec(folder / "x");
    // The spec supplies only the folder; its name x is replaced. No file exists under the new name
    // afterwards, so creating it is left to the caller.
    ASSERT_EQ(temp.MakeTempFileInFolder(GSString(".qmd")), 0);
    EXPECT_EQ(S(temp.GetPath(false)), folder.Path() + "/");
    EXPECT_EQ(S(temp.GetExtension()), ".qmd");
    EXPECT_FALSE(temp.Exists());
    GSFileSpec system;
    ASSERT_EQ(system.MakeTempFile(), 0);
    EXPECT_EQ(S(system.GetPath(false)), platform::TemporaryFolder());
    // The question concerns the folder part: x itself does not exist, and the answer is still
    // true.
    EXPECT_TRUE(Spec(folder / "x").IsFolderWritable());
    EXPECT_FALSE(Spec(folder / "none/x").IsFolderWritable());
    // Also shows that the calls above, the check for writability included, left no file behind.
    EXPECT_EQ(folder.Listing(), "photo.jpg photo_5.jpg photo_6.jpg scan7.png ");
}

TEST(FileSpecSystem, CopyTakesTheDestinationsPlaceOnlyWhenComplete)
{
    TestFolder folder;
    TestFolder::WriteFile(folder / "src", "source bytes");
    // The old time makes the check on the copy meaningful: a fresh file would carry the current
    // year, so 2014 can only come from the source.
    ASSERT_EQ(platform::SetFileTimes(folder / "src", platform::FileTime{1400000000, 0},
                                     platform::FileTime{1400000000, 0}),
              0);
    GSFileSpec spec = Spec(folder / "src");
    ASSERT_EQ(spec.CopyTo(Spec(folder / "dst")), 0);
    // After a successful copy the spec names the destination, so GetFileInfo below reads dst and
    // not src.
    EXPECT_EQ(S(spec.Path()), folder / "dst");
    EXPECT_EQ(TestFolder::ReadFile(folder / "dst"), "source bytes");
    GSFileInfo info;
    ASSERT_EQ(spec.GetFileInfo(info), 0);
    EXPECT_EQ(info.modified.year, 2014);
    // Onto itself (by name or through a link): refused, nothing emptied.
    GSFileSpec same = Spec(folder / "src");
    EXPECT_EQ(same.CopyTo(Spec(folder / "src")), 1);
    // The link has a name of its own but leads to the same file, so comparing paths would not
    // notice it. Emptying the destination before copying would then destroy the source.
    std::filesystem::create_symlink(folder / "src", folder / "alias");
    EXPECT_EQ(same.CopyTo(Spec(folder / "alias")), 1);
    EXPECT_EQ(TestFolder::ReadFile(folder / "src"), "source bytes");
    // From a missing source: nothing is made.
    GSFileSpec missing = Spec(folder / "missing");
    EXPECT_EQ(missing.CopyTo(Spec(folder / "out")), 1);
    EXPECT_FALSE(TestFolder::Exists(folder / "out"));
}

TEST(FileSpecSystem, RenameNeverReplacesAnotherFile)
{
    TestFolder folder;
    TestFolder::WriteFile(folder / "a", "A");
    TestFolder::WriteFile(folder / "b", "B");
    GSFileSpec spec = Spec(folder / "a");
    GSString error;
    // A plain POSIX rename() would silently replace b. Here the call fails with the text for
    // EEXIST, and both the spec and b stay as they were.
    EXPECT_EQ(spec.Rename(GSString("b"), &error), 1);
    EXPECT_EQ(S(error), S(GSFileSpec::ErrnoText(EEXIST)));
    EXPECT_EQ(S(spec.Path()), folder / "a");
    EXPECT_EQ(TestFolder::ReadFile(folder / "b"), "B");
    // error still holds the text of the failure, so the empty string checked below shows that
    // success clears it.
    EXPECT_EQ(spec.Rename(GSString("c"), &error), 0);
    EXPECT_EQ(S(spec.Path()), folder / "c");
    EXPECT_EQ(S(error), "");
    EXPECT_EQ(TestFolder::ReadFile(folder / "c"), "A");
    // An empty spec has no file to move: the call merely gives it the name and reports success. It
    // also shows that the error pointer may be null.
    GSFileSpec empty;
    EXPECT_EQ(empty.Rename(GSString("n"), nullptr), 0);
    EXPECT_EQ(S(empty.GetFileName(true)), "n");
}

TEST(FileSpecSystem, ReplaceDropsOrExchangesTheOldFile)
{
    TestFolder folder;
    TestFolder::WriteFile(folder / "new", "new");
    TestFolder::WriteFile(folder / "target", "old");
    // With false the two files trade places, so the old content lives on under the name new. The
    // call with true starts from that state: target gets "old" back, and new is gone.
    EXPECT_EQ(Spec(folder / "new").Replace(Spec(folder / "target"), false), 0);
    EXPECT_EQ(TestFolder::ReadFile(folder / "target"), "new");
    EXPECT_EQ(TestFolder::ReadFile(folder / "new"), "old");
    EXPECT_EQ(Spec(folder / "new").Replace(Spec(folder / "target"), true), 0);
    EXPECT_EQ(TestFolder::ReadFile(folder / "target"), "old");
    EXPECT_EQ(folder.Listing(), "target ");
    GSString error;
    EXPECT_EQ(Spec(folder / "missing").Replace(Spec(folder / "target"), true, &error), 1);
    EXPECT_EQ(TestFolder::ReadFile(folder / "target"), "old");
}

TEST(FileSpecSystem, DeleteRemovesFilesAndFolders)
{
    TestFolder folder;
    std::filesystem::create_directories(folder / "tree/sub");
    TestFolder::WriteFile(folder / "tree/sub/f", "x");
    TestFolder::WriteFile(folder / "file", "x");
    // tree still holds sub and a file, so a folder goes together with its contents.
    EXPECT_EQ(Spec(folder / "tree").Delete(), 0);
    EXPECT_EQ(Spec(folder / "file").Delete(), 0);
    // A file that is already gone gives 1, yet an empty spec gives 0. A result of 0 is therefore
    // no proof that something was removed.
    EXPECT_EQ(Spec(folder / "file").Delete(), 1);
    EXPECT_EQ(GSFileSpec().Delete(), 0);
    EXPECT_EQ(folder.Listing(), "");
}

TEST(FileSpecSystem, ErrorTextsByMeaning)
{
    // Numbers the string table has no text for are written in decimal.
    EXPECT_EQ(S(GSFileSpec::ErrnoText(12345)), "12345");
    for (int error : {ENOMEM, EACCES, EEXIST, ENOSPC, ENAMETOOLONG, EINVAL})
        EXPECT_GT(GSFileSpec::ErrnoText(error).Length(), 0) << error;
}

TEST(FileSpecSystem, SymbolicLinksResolveToTheirTargets)
{
    TestFolder folder;
    std::filesystem::create_directories(folder / "real");
    TestFolder::WriteFile(folder / "real/f.txt", "x");
    std::filesystem::create_symlink(folder / "real/f.txt", folder / "file-link");
    std::filesystem::create_symlink(folder / "real", folder / "folder-link");
    // The test folder's own path may itself run through a link. FinalPath gives the resolved form,
    // which the targets below have to be compared with.
    std::string realFolder;
    ASSERT_EQ(platform::FinalPath(folder / "real", realFolder), 0);

    GSFileSpec target;
    // Starts as true so that the false after the first call must come from ResolveLink.
    bool isFolder = true;
    EXPECT_TRUE(Spec(folder / "file-link").ResolveLink(&target, &isFolder));
    EXPECT_EQ(S(target.Path()), realFolder + "/f.txt");
    EXPECT_FALSE(isFolder);
    // For a folder the result repeats the folder's name as its file name: a target .../real gives
    // .../real/real. The folder itself is the folder part of that result.
    EXPECT_TRUE(Spec(folder / "folder-link").ResolveLink(&target, &isFolder));
    EXPECT_EQ(S(target.Path()), realFolder + "/real"); // the spec inside the folder
    EXPECT_TRUE(isFolder);
    EXPECT_FALSE(Spec(folder / "real/f.txt").ResolveLink(&target, &isFolder));
    EXPECT_FALSE(Spec(folder / "missing").ResolveLink());
    // A stream asked to resolve links opens the target.
    GSFile file(Spec(folder / "file-link"), 1);
    EXPECT_EQ(S(file.GetFileSpec().Path()), realFolder + "/f.txt");
}

TEST(FileSpecArchive, ThePathTravelsAsAnArchivedString)
{
    // \xC3\xBC is one character of two bytes in UTF-8, so the round trip covers more than plain
    // ASCII.
    GSFileSpec spec = Spec("/home/u/Bilder/gr\xC3\xBCn.qmd");
    spec.SetAttributeLong(GSString("GSFileVersion"), 16); // attributes are not written
    GSFile file(-100, 0);
    ASSERT_EQ(spec.Write(file), 0);
    std::int64_t length = file.GetLength();
    ASSERT_GT(length, 0);
    // Writing leaves the position at the end, so the stream has to go back to the start before it
    // can be read.
    ASSERT_EQ(file.Seek(0, 0), 0);
    GSFileSpec back = Spec("/old");
    ASSERT_EQ(back.Read(file), 0);
    EXPECT_EQ(S(back.Path()), S(spec.Path()));
    EXPECT_FALSE(back.HasAttributes());

    // Cut short: the read fails and the old path stays.
    GSDynaArray<unsigned char> bytes;
    // Leaves out just the last byte, so nearly the whole record is present when the read fails. A
    // Read that filled in the path as it went would already have lost /old.
    ASSERT_EQ(bytes.InsertElements(0, file.GetMemoryBytes(), length - 1), 0);
    GSFile truncated(bytes);
    GSFileSpec kept = Spec("/old");
    EXPECT_NE(kept.Read(truncated), 0);
    EXPECT_EQ(S(kept.Path()), "/old");
}
