#pragma once
// The value by which the program names a file or a folder: the full path as UTF-8 text plus an
// optional dictionary of attributes that travel with the name (in-memory data, a base file,
// switches for the file stream).
//
// Paths are POSIX paths: '/' is the separator and the root. The folder part of a path runs up to
// and including its last '/'; the file-name part follows it. Windows paths read from stored files
// are kept as they were stored: a backslash is never turned into '/' here.

#include "foundation/object/GSObject.h"
#include "foundation/services/GSDate.h"
#include "foundation/string/GSString.h"

#include <cstdint>

class GSFile;
class GSObjectDictionary;
template <class T> class GSDynaArray;

// What the file system tells about a file or folder.
struct GSFileInfo
{
    enum : std::int32_t { kReadOnly = 1, kHidden = 2, kSystem = 4, kFolder = 8 };

    std::uint16_t valid = 0; // 1 when the record describes an entry
    GSDate created;
    GSDate modified;
    GSDate accessed;
    std::int32_t flags = 0;
};
using GSFileStatus = GSFileInfo;

class GSFileSpec
{
public:
    // Kinds of IsMemoryFile.
    enum : int { kMemoryBySwitch = 0, kMemoryByData = 1, kMemoryByEither = 2 };
    // Flags of MakeValidName.
    enum : int { kValidPath = 1, kValidPathKeepBackslash = 2 };

    GSFileSpec() noexcept = default;
    explicit GSFileSpec(const GSString& path);
    GSFileSpec(const GSFileSpec& other);
    GSFileSpec(GSFileSpec&& other) noexcept;
    GSFileSpec& operator=(const GSFileSpec& other);
    GSFileSpec& operator=(GSFileSpec&& other) noexcept;
    ~GSFileSpec();

    // ---- the path ------------------------------------------------------------------------------

    // True when the path has at least one byte.
    bool IsSet() const { return m_path.Length() > 0; }
    const GSString& Path() const { return m_path; }
    [[nodiscard]] GSStatus SetPath(const GSString& path);
    // True when both paths are the same text. File names are case-sensitive here, so the
    // comparison is too.
    bool IsSameFile(const GSFileSpec& other) const;
    // Three-way comparison of the paths (GSString comparison).
    int Compare(const GSFileSpec& other) const;
    // Three-way comparison in natural file-name order (numbers by value, case ignored).
    int CompareNatural(const GSFileSpec& other) const;
    static int CompareNatural(const GSString& a, const GSString& b);
    bool operator<(const GSFileSpec& other) const { return CompareNatural(other) < 0; }
    bool operator>(const GSFileSpec& other) const { return CompareNatural(other) > 0; }
    // target's path becomes this path; target's attributes are dropped, or replaced by a copy of
    // this spec's when withAttributes is set.
    void CopyInto(GSFileSpec& target, bool withAttributes) const;

    // ---- path parts ----------------------------------------------------------------------------

    // The whole path (whole set) or its folder part (with its final separator).
    void GetPath(GSString& out, bool whole) const;
    GSString GetPath(bool whole) const;
    // The file-name part, its extension removed unless withExtension is set.
    void GetFileName(GSString& out, bool withExtension) const;
    GSString GetFileName(bool withExtension) const;
    // The extension with its dot, or empty.
    void GetExtension(GSString& out) const;
    GSString GetExtension() const;
    // The extension rule applied to a plain text.
    static GSString ExtensionOf(const GSString& text);
    // Index of the extension's dot; the text's length when there is none; -1 for a null text.
    static std::int64_t ExtensionStart(const GSString& text);
    // The path becomes the folder part joined with the name.
    void SetFileName(const GSString& name);
    // A spec (without attributes) whose path is the folder part without its final separator;
    // the root folder stays "/".
    void GetFolderSpec(GSFileSpec& out) const;
    GSFileSpec GetParentFolder() const;
    // For a path that begins with two separators: the text between them and the next separator.
    void GetServerName(GSString& out) const;
    // Replaces the characters a file name (or, with kValidPath, a path) must not hold by spaces.
    static GSString MakeValidName(const GSString& text, int flags);
    // The path separator ('/'); the encoding out, when given, receives 100 (UTF-8).
    static char PathSeparator(std::int8_t* encoding = nullptr);
    // A folder text and a name joined by the separator (none added when the folder ends with one);
    // an empty folder stands for the current folder.
    static GSString JoinPath(const GSString& folder, const GSString& name);

    // ---- extensions and filter patterns ("*.tif;*.tiff", items may carry ":options") ----------

    static GSString StripPatternOptions(const GSString& patterns);
    // The first extension of a list (".tif" from "*.tif;*.tiff").
    static GSString PatternExtension(const GSString& patterns);
    void SetExtensionFromPattern(const GSString& patterns);
    void SetExtension(const GSString& patterns);
    static GSString ApplyPatternExtension(const GSString& patterns, const GSString& pathText);
    void EnsureExtension(const GSString& patterns);
    bool HasExtension(const GSString& patterns) const;
    static bool MatchesPatterns(const GSString& extension, const GSString& patterns);
    static bool PatternsEqual(const char* a, std::int64_t lengthA, const char* b, std::int64_t lengthB);
    // The first text number from 40200 on whose pattern list matches the extension; -1 when an
    // empty text comes first.
    static int FindFilterTextNumber(const GSString& extension);

    // ---- attributes ----------------------------------------------------------------------------
    // A GSObjectDictionary with string keys, made on first need; integers are held as long keys,
    // texts as string keys, byte arrays and specs as the dictionary's own values.

    bool HasAttributes() const { return m_attributes != nullptr; }
    // The dictionary (null when there is none); GetAttributes makes an empty one when needed.
    const GSObjectDictionary* Attributes() const { return m_attributes; }
    GSObjectDictionary& GetAttributes();
    // Copies every entry of the given dictionary into this spec's.
    void SetAttributes(const GSObjectDictionary& attributes);
    void GetAttributeData(const GSString& key, GSDynaArray<unsigned char>& out) const;
    void SetAttributeData(const GSString& key, const GSDynaArray<unsigned char>& bytes);
    std::int32_t GetAttributeLong(const GSString& key, std::int32_t defaultValue) const;
    std::int32_t GetLongAttribute(const GSString& key, std::int32_t defaultValue) const
    {
        return GetAttributeLong(key, defaultValue);
    }
    // The value 0x80000000 removes the key.
    void SetAttributeLong(const GSString& key, std::int32_t value);
    GSString GetAttributeString(const GSString& key) const;
    // An empty text removes the key.
    void SetAttributeString(const GSString& key, const GSString& text);
    void RemoveAttribute(const GSString& key);
    // The spec under "GSFileBaseFileSpec" when it has a path, else this spec.
    GSFileSpec GetBaseFileSpec() const;
    void SetBaseFileSpec(const GSFileSpec& spec);
    // Whether the spec stands for data held in memory (kinds above).
    bool IsMemoryFile(int kind) const;
    bool IsInMemory(int kind = kMemoryBySwitch) const { return IsMemoryFile(kind); }

    // ---- archive form: the path as an archived string (attributes are not written) -------------

    [[nodiscard]] GSStatus Write(GSFile& file) const;
    // On failure the old path stays.
    [[nodiscard]] GSStatus Read(GSFile& file);

    // ---- file system ---------------------------------------------------------------------------

    // Fills the record; 0 on success, 1 when nothing is found.
    [[nodiscard]] GSStatus GetFileInfo(GSFileInfo& info) const;
    // Sets the times and the read-only flag of the file from a valid record (the hidden flag is
    // part of the name here and is not changed). True on any failure; the error text is emptied.
    [[nodiscard]] bool SetFileInfo(const GSFileInfo& info, GSString* errorText = nullptr) const;
    bool Exists() const;
    bool IsFolder() const;
    // False only when the file is found and hidden.
    bool IsVisible() const;
    // True when the folder part is empty or the root.
    bool IsRootFolder() const;
    // The length of the file in bytes, -1 when it cannot be opened for reading.
    std::int64_t GetFileSize() const;

    // Moves the spec one folder down into the subfolder name, keeping its file name; with create
    // the subfolder is made when missing. 0, 1 when it cannot be made, 8 when a file of that name
    // exists (the spec is unchanged on failure).
    [[nodiscard]] GSStatus AppendFolder(const GSString& name, bool create, bool notify);
    // Creates every missing folder above the spec; 0 or 1.
    [[nodiscard]] GSStatus CreateParentFolders() const;
    // Copies the file to the destination; on success this spec becomes the destination and the
    // copy takes the source's times and read-only flag. 0 or 1; a failed copy leaves no partial
    // file.
    [[nodiscard]] GSStatus CopyTo(const GSFileSpec& destination);
    // Renames the file inside its folder; a file of the new name is never replaced. 0, or 1 with
    // the error text.
    [[nodiscard]] GSStatus Rename(const GSString& newName, GSString* errorText = nullptr);
    // Puts this (new) file in the place of target in one step. With deleteOld the old target is
    // gone afterwards; without, the two files exchange names. 0, or 1 with the error text.
    [[nodiscard]] GSStatus Replace(const GSFileSpec& target, bool deleteOld,
                                   GSString* errorText = nullptr) const;
    // Deletes the file, or the folder with everything in it, permanently; 0, or 1 on failure. The
    // error text is emptied.
    [[nodiscard]] GSStatus Delete(GSString* errorText = nullptr) const;
    // True when a file can be created in the spec's folder.
    bool IsFolderWritable() const;
    // Called before a document is written to the spec; nothing to do here. 0.
    [[nodiscard]] GSStatus PrepareWrite() const { return 0; }
    // Called after a temporary file that is to replace target was closed; nothing to do here. 0.
    [[nodiscard]] GSStatus FinishTemporary(const GSFileSpec&) const { return 0; }
    // Posts a message made from a format text ("%1" = the path) and a detail in parentheses.
    void ReportError(const GSString& format, const GSString& detail) const;

    // ---- names ---------------------------------------------------------------------------------

    // "tmp" followed by 10 random characters from 0-9 and a-z.
    static GSString MakeTempName();
    // The path becomes a new name in the system's temporary folder (not tested, not created). 0.
    [[nodiscard]] GSStatus MakeTempFile();
    // The path becomes "tmp" + 10 random characters + the extension in the spec's own folder,
    // drawn again until no file of that name exists (the file is not created).
    [[nodiscard]] GSStatus MakeTempFileInFolder(const GSString& extension);
    // The same with a suffix after the random characters; the path is emptied when no free name
    // was found.
    void MakeUniqueTempName(const GSString& suffix);
    // While a file with the path exists, the name gets the next number after the separator
    // (0: none): photo.jpg -> photo_1.jpg, photo_5.jpg -> photo_6.jpg.
    void MakeUniqueName(char separator);
    // The message text for an error number of a failed file operation.
    static GSString ErrnoText(int error);

    // ---- links ---------------------------------------------------------------------------------

    // True when the spec names a symbolic link; target receives its final path (for a folder the
    // spec inside that folder) and isFolder whether it is a folder.
    bool ResolveLink(GSFileSpec* target = nullptr, bool* isFolder = nullptr) const;

private:
    void DropAttributes() noexcept;
    void CopyAttributesFrom(const GSFileSpec& other);

    GSObjectDictionary* m_attributes = nullptr;
    GSString m_path;
};

// Message numbers of failed file operations.
enum : int {
    kMessageDeleteFailed = 49703,
    kMessageBackupFailed = 49705,
    kMessageReadOnlyTarget = 49713,
};
