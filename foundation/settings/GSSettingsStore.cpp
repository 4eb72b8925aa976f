// The settings store (the program's settings file, or the portable settings tree) and the
// program's folders.

#include "foundation/settings/GSSettingsStore.h"

#include "foundation/archive/GSDictionaryArrayForm.h"
#include "foundation/archive/GSKeyValueTree.h"
#include "foundation/containers/GSDynaArray.h"
#include "foundation/file/GSFile.h"
#include "foundation/services/GSApplicationServices.h"
#include "foundation/string/GSLanguage.h"
#include "platform/file/FileSystem.h"
#include "platform/process/ProgramFolder.h"
#include "platform/settings/SettingsStore.h"

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace {

// ---- the two places ------------------------------------------------------------------------------

constexpr std::int16_t kModeStore = 0;
constexpr std::int16_t kModeFile = 1;
constexpr std::int16_t kModeUndecided = 2;

// Byte settings up to this size are kept as text, longer ones in side files.
constexpr std::int64_t kLongestTextBytes = 1024;

struct StoreState
{
    std::mutex mutex;
    std::int16_t mode = kModeUndecided;
    // The folder beside the program that chose the file mode.
    GSString fileModeFolder;
    std::string storePath; // an explicit place, or "" for the standard one
    std::unique_ptr<platform::SettingsStore> store;
    bool storeMade = false;
    // The settings of this run live in memory alone (no usable settings file), and why: the
    // text that tells the user so, once ("" when there is nothing to tell).
    bool inMemory = false;
    std::string memoryReason;
    bool memoryNoticeGiven = false;
    // ClearSettings's private folder, removed at exit.
    std::string privateFolder;

    ~StoreState()
    {
        store.reset();
        if (!privateFolder.empty())
            (void)platform::RemoveTree(privateFolder); // best effort at exit
    }
};

StoreState& State()
{
    static StoreState state;
    return state;
}

// The portable settings tree and its changed mark (main thread only).
struct TreeState
{
    GSKeyValueTree* tree = nullptr;
    bool loaded = false;
    bool changed = false;
    // The settings file could not be parsed: it is moved aside before the tree replaces it.
    bool damaged = false;
    // The settings file is there but cannot be read (an error number): it is never replaced.
    int unreadable = 0;

    ~TreeState()
    {
        if (tree)
            tree->Release();
    }
};

TreeState& Tree()
{
    static TreeState state;
    return state;
}

GSFileSpec& ProgramFolderOverride()
{
    static GSFileSpec folder;
    return folder;
}

GSFileSpec& SettingsFolder()
{
    static GSFileSpec folder;
    return folder;
}

// A folder spec: the path with a final '/' and an empty file-name part.
GSFileSpec FolderSpec(const GSString& path)
{
    return GSFileSpec(GSFileSpec::JoinPath(path, GSString()));
}

// The settings store's section of a section name: the empty section is "Settings".
std::string StoreSection(const GSString& section)
{
    return section.HasText() ? section.ToUtf8() : std::string("Settings");
}

std::string StandardStorePath()
{
    std::string config = platform::UserConfigFolder();
    return config.empty() ? std::string() : config + "/Quillmere/settings.conf";
}

// An error number as the user reads it.
std::string ProblemText(int error)
{
    return error == EINVAL ? std::string("it is not a plain file") : platform::ErrorDescription(error);
}

// From now on the settings of this run live in memory alone, starting with the given content;
// the notice tells the user so at start-up.
void FallBackToMemory(std::string notice, platform::SettingsData content)
{
    StoreState& state = State();
    std::lock_guard lock(state.mutex);
    state.store = platform::SettingsStore::InMemory(std::move(content));
    state.storeMade = true;
    state.inMemory = true;
    state.memoryReason = std::move(notice);
    state.memoryNoticeGiven = false;
}

// ---- the portable tree ---------------------------------------------------------------------------

bool IsFileMode()
{
    return UsesSettingsFile() == kModeFile;
}

// A section of the tree: exactly as named, else ignoring case (so that a setting stored under
// another spelling is found again).
GSKeyValueTree* TreeNode(GSKeyValueTree* tree, const GSString& section, const GSString& key)
{
    if (!tree)
        return nullptr;
    GSKeyValueTree* node = tree->Child(section);
    if (!node)
        node = tree->ChildNoCase(section);
    if (!node || !key.HasText())
        return node;
    GSKeyValueTree* entry = node->Child(key);
    return entry ? entry : node->ChildNoCase(key);
}

GSString TreeValue(const GSString& section, const GSString& key, bool* found)
{
    GSKeyValueTree* node = TreeNode(GetSettingsTree(), section, key);
    if (found)
        *found = node != nullptr;
    return node ? node->GetValue() : GSString();
}

void SetTreeValue(const GSString& section, const GSString& key, const GSString& text)
{
    GSKeyValueTree* tree = GetSettingsTree();
    if (!tree)
        return;
    tree->SetValueAt(section, key, text);
    Tree().changed = true;
}

// ---- store values --------------------------------------------------------------------------------

std::optional<platform::SettingValue> StoreValue(const GSString& section, const GSString& key)
{
    platform::SettingsStore* store = GetSettingsStore();
    if (!store)
        return std::nullopt;
    return store->Read(StoreSection(section), key.ToUtf8());
}

void WriteStoreValue(const GSString& section, const GSString& key, const platform::SettingValue& value)
{
    // No result: a write the store cannot keep leaves the old value (the store keeps the error
    // number for diagnostics).
    if (platform::SettingsStore* store = GetSettingsStore())
        (void)store->Write(StoreSection(section), key.ToUtf8(), value);
}

GSString ValueText(const platform::SettingValue& value)
{
    switch (value.kind) {
    case platform::SettingKind::Number: {
        GSString text;
        (void)text.AppendInteger(value.number); // a number fits the string's own room
        return text;
    }
    case platform::SettingKind::Text:
        return GSString::FromUtf8(value.text);
    case platform::SettingKind::Binary: {
        // All or nothing: without room the array stays empty, and so does the text.
        GSDynaArray<unsigned char> bytes;
        if (!value.bytes.empty())
            (void)bytes.InsertElements(0, value.bytes.data(), static_cast<std::int64_t>(value.bytes.size()));
        GSString text;
        text.SetHexBytes(bytes);
        return text;
    }
    }
    return GSString();
}

// ---- side files ----------------------------------------------------------------------------------

// The user settings folder, or before it is fixed the folder of this run's settings; none for
// settings in memory.
GSFileSpec SideFileFolder()
{
    if (SettingsFolder().IsSet())
        return SettingsFolder();
    if (IsFileMode())
        return State().fileModeFolder.HasText() ? FolderSpec(State().fileModeFolder) : GSFileSpec();
    platform::SettingsStore* store = GetSettingsStore();
    return store && !store->IsInMemory() ? FolderSpec(GSString::FromUtf8(store->Folder())) : GSFileSpec();
}

// A plain file that can be read (a pipe or a device in its place is not waited on).
bool IsReadableFile(const GSFileSpec& spec)
{
    return platform::CheckReadableFile(spec.Path().ToUtf8()) == 0;
}

// Reads a side file: the key's signature, then the byte array; false when anything is amiss.
[[nodiscard]] bool ReadSideFile(const GSFileSpec& spec, const GSString& key,
                                GSDynaArray<unsigned char>& bytes)
{
    GSFile file;
    std::string signature = key.ToUtf8();
    if (file.OpenWithMode(spec, signature.c_str(), 0) != 0)
        return false;
    GSStatus status = GSReadDictionaryArray(file, bytes);
    (void)file.Close(); // a stream only read: the read decides
    if (status != 0)
        bytes.RemoveAll();
    return status == 0;
}

[[nodiscard]] bool WriteSideFile(const GSFileSpec& spec, const GSString& key,
                                 const GSDynaArray<unsigned char>& bytes)
{
    GSFile file;
    std::string signature = key.ToUtf8();
    if (file.OpenWithMode(spec, signature.c_str(), 1) != 0)
        return false;
    GSStatus status = GSWriteDictionaryArray(file, bytes);
    GSStatus closed = file.Close(status != 0 ? 1 : 0);
    return status == 0 && closed == 0;
}

// The program's help folder "Hlp".
GSFileSpec ProgramHelpFolder()
{
    GSFileSpec folder = GetProgramFolder();
    (void)folder.AppendFolder("Hlp", false, false); // cannot fail without create
    return folder;
}

// A candidate file in a folder, the extension given when the name lacks it.
GSFileSpec CandidateIn(const GSFileSpec& folder, const GSString& name, const GSString& extension)
{
    GSFileSpec candidate = folder;
    candidate.SetFileName(name);
    if (extension.HasText() && candidate.GetExtension().CompareNoCase(extension) != 0)
        candidate.SetFileName(name + extension);
    return candidate;
}

} // namespace

// ---- where settings live -----------------------------------------------------------------------------

std::int16_t UsesSettingsFile()
{
    StoreState& state = State();
    std::lock_guard lock(state.mutex);
    if (state.mode == kModeUndecided) {
        state.mode = kModeStore;
        for (const char* name : {"UserSettings", "QuillmereSettings"}) {
            GSFileSpec folder = GetProgramFolder();
            (void)folder.AppendFolder(name, false, false); // cannot fail without create
            if (GSFileSpec(folder.GetPath(false)).IsFolder()) {
                state.mode = kModeFile;
                state.fileModeFolder = folder.GetPath(false);
                break;
            }
        }
    }
    return state.mode;
}

void SetStorageMode(std::int16_t mode)
{
    {
        StoreState& state = State();
        std::lock_guard lock(state.mutex);
        state.mode = (mode == kModeStore || mode == kModeFile) ? mode : kModeUndecided;
    }
    // The settings tree is read again on its next use.
    TreeState& tree = Tree();
    if (tree.tree)
        tree.tree->Clear();
    tree.loaded = false;
    tree.changed = false;
    tree.damaged = false;
}

platform::SettingsStore* GetSettingsStore()
{
    StoreState& state = State();
    std::lock_guard lock(state.mutex);
    if (!state.storeMade) {
        std::string path = state.inMemory            ? std::string()
                           : state.storePath.empty() ? StandardStorePath()
                                                     : state.storePath;
        if (!path.empty()) {
            state.store = std::make_unique<platform::SettingsStore>(path);
        } else {
            // Nowhere to keep a file: this run's settings live in memory.
            state.store = platform::SettingsStore::InMemory();
            if (!state.inMemory) {
                state.inMemory = true;
                state.memoryReason = "No settings folder can be found: neither XDG_CONFIG_HOME nor HOME "
                                     "names an absolute folder. The settings of this run are kept in "
                                     "memory only and are lost when it ends.";
                state.memoryNoticeGiven = false;
            }
        }
        state.storeMade = true;
    }
    return state.store.get();
}

void SetSettingsStorePath(const std::string& path)
{
    StoreState& state = State();
    std::lock_guard lock(state.mutex);
    state.storePath = path;
    state.store.reset();
    state.storeMade = false;
    state.inMemory = false;
    state.memoryReason.clear();
}

std::string GetSettingsStorePath()
{
    platform::SettingsStore* store = GetSettingsStore();
    return store ? store->FilePath() : std::string();
}

GSFileSpec GetSettingsFilePath()
{
    GSFileSpec folder = SettingsFolder().IsSet() ? SettingsFolder() : FolderSpec(State().fileModeFolder);
    if (!folder.IsSet())
        return GSFileSpec();
    folder.SetFileName("Quillmere.xml");
    return folder;
}

GSKeyValueTree* GetSettingsTree()
{
    TreeState& state = Tree();
    if (!state.tree) {
        state.tree = new (std::nothrow) GSKeyValueTree(GSString("root"), GSString());
        if (!state.tree)
            return nullptr;
        state.tree->Retain();
    }
    if (!state.loaded) {
        state.loaded = true;
        state.unreadable = 0;
        GSFileSpec spec = GetSettingsFilePath();
        if (spec.IsSet() && platform::NameExists(spec.Path().ToUtf8()))
            state.unreadable = platform::CheckReadableFile(spec.Path().ToUtf8());
        if (state.tree->FirstChild() == nullptr && spec.IsSet() && state.unreadable == 0 &&
            IsReadableFile(spec)) {
            GSFile file;
            if (file.OpenWithMode(spec, nullptr, 0) == 0) {
                // A file that cannot be parsed leaves the tree empty: every setting reads its
                // default, and the file is moved aside before a changed tree is written.
                if (ReadKeyValueTreeXML(state.tree, &file) != 0) {
                    state.tree->Clear();
                    state.damaged = true;
                }
                (void)file.Close(); // a stream only read: the read decides
            }
            state.tree->RenameChildren(GSString("Settings"), GSString());
        }
        state.tree->SetKey(GSString("root"));
        state.changed = false;
    }
    return state.tree;
}

GSString SaveSettingsTree()
{
    TreeState& state = Tree();
    if (!IsFileMode() || !state.tree || !state.changed)
        return GSString();
    GSFileSpec spec = GetSettingsFilePath();
    // What cannot be read is never replaced: the settings of such a run stay in memory.
    // (The start-up told the user so.)
    if (!spec.IsSet() || state.unreadable != 0)
        return GSString();
    if (state.damaged) {
        std::string path = spec.Path().ToUtf8();
        std::string aside = path + ".damaged";
        int error = 0;
        for (int n = 2; (error = platform::RenameNoReplace(path, aside)) == EEXIST && n < 1000; ++n)
            aside = path + ".damaged-" + std::to_string(n);
        if (error != 0 && error != ENOENT) {
            // Never overwrite what could not be read.
            return GSString("The settings could not be saved: the damaged settings file ") + spec.Path() +
                   " cannot be moved aside (" + GSString::FromUtf8(ProblemText(error)) + ").";
        }
        state.damaged = false;
    }
    state.tree->RenameChildren(GSString(), GSString("Settings"));
    GSFile file;
    GSStatus status = file.OpenWithMode(spec, nullptr, 1);
    if (status == 0) {
        status = state.tree->WriteXML(&file, GSString(), GSString(), 0);
        if (file.Close(status != 0 ? 1 : 0) != 0)
            status = 1;
    }
    state.tree->RenameChildren(GSString("Settings"), GSString());
    if (status != 0)
        return GSString("The settings could not be saved to ") + spec.Path() + ".";
    state.changed = false;
    return GSString();
}

GSString DamagedSettingsNotice()
{
    GSString notice;
    if (IsFileMode()) {
        GetSettingsTree();
        const GSString path = GetSettingsFilePath().Path();
        GSFileSpec folder = GetSettingsFilePath();
        folder.SetFileName(GSString());
        if (Tree().damaged) {
            notice = GSString("The settings file ") + path +
                     " could not be read, and the default settings are used. When the settings are "
                     "saved, it is kept under its name with \".damaged\" added.";
        } else if (Tree().unreadable != 0) {
            notice = GSString("The settings file ") + path + " cannot be read (" +
                     GSString::FromUtf8(ProblemText(Tree().unreadable)) +
                     "). The default settings are used, and the changes of this run are not saved.";
        } else if (folder.IsSet() && !folder.IsFolderWritable()) {
            notice = GSString("The settings cannot be saved in ") + path +
                     " (the folder cannot be written to). The changes of this run are lost when it ends.";
        }
        return notice;
    }
    platform::SettingsStore* store = GetSettingsStore();
    if (!store)
        return notice;
    if (!store->IsInMemory()) {
        const std::string path = store->FilePath();
        platform::SettingsStore::FileCheck check = store->Check();
        if (!check.movedAside.empty()) {
            return GSString("The settings file ") + GSString::FromUtf8(path) +
                   " could not be read, and the default settings are used. It was moved to " +
                   GSString::FromUtf8(check.movedAside) + ".";
        }
        if (check.readError != 0) {
            FallBackToMemory("The settings file " + path + " cannot be read (" +
                                 ProblemText(check.readError) +
                                 "). The default settings are used, and the changes of this run are kept "
                                 "in memory only.",
                             platform::SettingsData());
        } else if (check.writeError != 0) {
            FallBackToMemory("The settings cannot be saved in " + path + " (" +
                                 ProblemText(check.writeError) +
                                 "). The changes of this run are kept in memory only and are lost when "
                                 "it ends.",
                             store->Snapshot());
        }
    }
    // Settings in memory: the user is told once why.
    StoreState& state = State();
    std::lock_guard lock(state.mutex);
    if (state.inMemory && !state.memoryNoticeGiven && !state.memoryReason.empty()) {
        state.memoryNoticeGiven = true;
        notice = GSString::FromUtf8(state.memoryReason);
    }
    return notice;
}

void ClearSettings()
{
    StoreState& state = State();
    {
        std::lock_guard lock(state.mutex);
        if (state.privateFolder.empty()) {
            std::string pattern = platform::TemporaryFolder() + "quillmere-settings-XXXXXX";
            if (::mkdtemp(pattern.data()))
                state.privateFolder = pattern;
        }
        state.storePath =
            state.privateFolder.empty() ? std::string() : state.privateFolder + "/settings.conf";
        state.store.reset();
        state.storeMade = false;
        // Without a private folder the settings live in memory: never the user's store.
        state.inMemory = state.privateFolder.empty();
        state.memoryReason.clear();
    }
    // The store is a new, private one: there is nothing in it that a failed clear could keep.
    if (platform::SettingsStore* store = GetSettingsStore())
        (void)store->Clear();
    TreeState& tree = Tree();
    if (tree.tree)
        tree.tree->Clear();
    if (tree.tree)
        tree.tree->SetKey(GSString("root"));
    tree.loaded = true;
    tree.changed = false;
}

// ---- settings ----------------------------------------------------------------------------------

std::int32_t GetSettingInt(const GSString& section, const GSString& key, std::int32_t fallback)
{
    if (IsFileMode()) {
        bool found = false;
        GSString text = TreeValue(section, key, &found);
        return found ? text.LongValue(0) : fallback;
    }
    auto value = StoreValue(section, key);
    return value && value->kind == platform::SettingKind::Number ? value->number : fallback;
}

void WriteSettingInt(const GSString& section, const GSString& key, std::int32_t value)
{
    if (IsFileMode()) {
        GSString text;
        (void)text.AppendInteger(value); // a number fits the string's own room
        SetTreeValue(section, key, text);
        return;
    }
    WriteStoreValue(section, key, platform::SettingValue::Number(value));
}

GSString GetSettingString(const GSString& section, const GSString& key)
{
    if (IsFileMode())
        return TreeValue(section, key, nullptr);
    auto value = StoreValue(section, key);
    return value && value->kind == platform::SettingKind::Text ? GSString::FromUtf8(value->text) : GSString();
}

void WriteSettingString(const GSString& section, const GSString& key, const GSString& text)
{
    if (IsFileMode()) {
        SetTreeValue(section, key, text);
        return;
    }
    WriteStoreValue(section, key, platform::SettingValue::Text(text.ToUtf8()));
}

void GetSettingBytes(const GSString& section, const GSString& key, GSDynaArray<unsigned char>& bytes)
{
    bytes.RemoveAll();
    GSString text = GetSettingString(section, key);
    if (!text.HasText()) {
        GSFileSpec spec = GetSideFilePath(section, key, true);
        if (spec.IsSet() && IsReadableFile(spec))
            (void)ReadSideFile(spec, key, bytes); // a side file that cannot be read gives no bytes
        return;
    }
    if (text.Length() % 2 != 0 || !text.IsHexText())
        return;
    if (text.HexToBytes(bytes) != 0)
        bytes.RemoveAll();
}

void WriteSettingBytes(const GSString& section, const GSString& key, const GSDynaArray<unsigned char>& bytes)
{
    GSFileSpec side = GetSideFilePath(section, key, false);
    if (bytes.Count() > kLongestTextBytes) {
        // The side file first: the text form goes only once the bytes are stored, so that a
        // failed write keeps the old value.
        if (side.IsSet()) {
            if (WriteSideFile(side, key, bytes))
                DeleteSetting(section, key);
            return;
        }
        // Settings in memory have no folder for side files: the text form keeps the bytes.
    }
    // An old side file that stays is never read while the text form exists.
    if (side.IsSet() && side.Exists())
        (void)platform::RemoveFile(side.Path().ToUtf8());
    GSString text;
    text.SetHexBytes(bytes);
    WriteSettingString(section, key, text);
}

bool DeleteSetting(const GSString& section, const GSString& key)
{
    if (IsFileMode()) {
        GSKeyValueTree* node = TreeNode(GetSettingsTree(), section, key);
        if (!node || !key.HasText())
            return false;
        GSRetainingTree::RemoveFromParent(node);
        Tree().changed = true;
        return true;
    }
    platform::SettingsStore* store = GetSettingsStore();
    return store && store->Remove(StoreSection(section), key.ToUtf8());
}

bool DeleteSettingSection(const GSString& section)
{
    if (IsFileMode()) {
        GSKeyValueTree* node = TreeNode(GetSettingsTree(), section, GSString());
        if (!node)
            return false;
        GSRetainingTree::RemoveFromParent(node);
        Tree().changed = true;
        return true;
    }
    platform::SettingsStore* store = GetSettingsStore();
    return store && store->RemoveSection(StoreSection(section));
}

std::int32_t DeleteSettingsWithPrefix(const GSString& section, const GSString& prefix)
{
    if (IsFileMode()) {
        GSKeyValueTree* node = TreeNode(GetSettingsTree(), section, GSString());
        if (!node)
            return 0;
        std::int32_t removed = 0;
        for (GSRetainingTree* child = node->FirstChild(); child;) {
            GSRetainingTree* next = child->NextSibling();
            GSKeyValueTree* entry = GSKeyValueTree::AsKeyValueTree(child);
            if (entry && entry->GetKey().CompareBytesN(prefix, prefix.Length()) == 0 &&
                entry->GetKey().Length() >= prefix.Length()) {
                GSRetainingTree::RemoveFromParent(child);
                ++removed;
            }
            child = next;
        }
        if (removed > 0)
            Tree().changed = true;
        return removed;
    }
    platform::SettingsStore* store = GetSettingsStore();
    return store ? store->RemoveWithPrefix(StoreSection(section), prefix.ToUtf8()) : 0;
}

GSStatus EnumSetting(const GSString& section, std::int32_t index, GSString& name, GSString& value)
{
    name.Clear();
    value.Clear();
    if (index < 0)
        return 1;
    if (IsFileMode()) {
        GSKeyValueTree* node = TreeNode(GetSettingsTree(), section, GSString());
        GSKeyValueTree* entry = node ? GSKeyValueTree::AsKeyValueTree(node->ChildAt(index)) : nullptr;
        if (!entry)
            return 1;
        name = entry->GetKey();
        value = entry->GetValue();
        return 0;
    }
    platform::SettingsStore* store = GetSettingsStore();
    if (!store)
        return 1;
    if (!section.HasText()) {
        // The sections directly below the program key, each once.
        std::vector<std::string> names;
        for (const std::string& full : store->SectionNames()) {
            std::string top = full.substr(0, full.find('\\'));
            if (top.empty())
                continue;
            bool seen = false;
            for (const std::string& known : names)
                seen = seen || platform::SameSettingName(known, top);
            if (!seen)
                names.push_back(top);
        }
        if (static_cast<std::size_t>(index) >= names.size())
            return 1;
        name = GSString::FromUtf8(names[static_cast<std::size_t>(index)]);
        return 0;
    }
    std::vector<platform::SettingEntry> entries = store->Entries(StoreSection(section));
    if (static_cast<std::size_t>(index) >= entries.size())
        return 1;
    const platform::SettingEntry& entry = entries[static_cast<std::size_t>(index)];
    name = GSString::FromUtf8(entry.key);
    value = ValueText(entry.value);
    return 0;
}

GSFileSpec GetSideFilePath(const GSString& section, const GSString& key, bool search)
{
    std::string name = section.ToUtf8() + key.ToUtf8();
    if (name.size() > 26)
        name.resize(26);
    // The name stays inside its folder.
    for (char& c : name)
        if (c == '/' || c == '\0')
            c = '_';
    GSString fileName = GSString::FromUtf8(name + ".pls");

    GSFileSpec user = SideFileFolder();
    GSFileSpec candidate;
    if (user.IsSet()) {
        candidate = CandidateIn(user, fileName, GSString());
        if (!search || IsReadableFile(candidate))
            return candidate;
    }
    if (search) {
        GSFileSpec defaults = GetProgramFolder();
        (void)defaults.AppendFolder("Defaults", false, false); // cannot fail without create
        candidate = CandidateIn(defaults, fileName, GSString());
    }
    return candidate;
}

// ---- folders ---------------------------------------------------------------------------------------

GSFileSpec GetProgramFolder()
{
    if (ProgramFolderOverride().IsSet())
        return ProgramFolderOverride();
    return FolderSpec(GSString(platform::ProgramFolder().c_str()));
}

void SetProgramFolder(const GSFileSpec& folder)
{
    ProgramFolderOverride() = folder.IsSet() ? FolderSpec(folder.Path()) : GSFileSpec();
}

GSFileSpec GetSettingsFolder()
{
    return SettingsFolder();
}

void SetSettingsFolder(const GSFileSpec& folder)
{
    SettingsFolder() = folder.IsSet() ? FolderSpec(folder.Path()) : GSFileSpec();
}

void SetUpSettingsFolder()
{
    if (SettingsFolder().IsSet())
        return;
    if (UsesSettingsFile() == kModeStore) {
        // A configuration folder that cannot be used is no reason to make a portable folder
        // beside the program, which every later start would take for the user's choice: the
        // settings of this run stay in memory instead, and the user is told at start-up.
        platform::SettingsStore* store = GetSettingsStore();
        if (!store || store->IsInMemory())
            return;
        if (int error = store->CreateFolder(); error != 0) {
            FallBackToMemory("The settings folder " + store->Folder() + " cannot be made (" +
                                 ProblemText(error) +
                                 "). The settings of this run are kept in memory only and are lost "
                                 "when it ends.",
                             platform::SettingsData());
            return;
        }
        SettingsFolder() = FolderSpec(GSString::FromUtf8(store->Folder()));
        return;
    }
    GSFileSpec folder = GetProgramFolder();
    (void)folder.AppendFolder("UserSettings", false, false); // cannot fail without create
    if (!GSFileSpec(folder.GetPath(false)).IsFolder()) {
        folder = GetProgramFolder();
        // A folder that cannot be created leaves the settings folder unset (the program folder
        // itself would take the settings otherwise); the next call tries again.
        if (folder.AppendFolder("QuillmereSettings", true, false) != 0)
            return;
    }
    SettingsFolder() = folder;
}

GSString LanguageFolderName(std::int32_t number)
{
    if (number < 0)
        return GSString();
    if (number == 0) {
        GSApplicationServices* application = GetApplicationServices();
        number = application ? application->GetLanguageNumber() : LanguageFromUserLocale();
    }
    switch (number) {
    case 2:
        return "Deutsch";
    case 3:
        return "Francais";
    case 4:
        return "Korean";
    case 5:
        return "Polish";
    case 6:
        return "Spanish";
    case 7:
        return "Italian";
    case 8:
        return "Dutch";
    case 9:
        return "Chinese";
    case 10:
        return "Japanese";
    case 11:
        return "Taiwan";
    case 12:
        return "Russian";
    case 13:
        return "Swedish";
    case 14:
        return "Czech";
    case 15:
        return "Danish";
    case 18:
        return "Arabic";
    default:
        return "English";
    }
}

GSFileSpec LanguageFolder(std::int32_t number)
{
    GSFileSpec help = ProgramHelpFolder();
    if (number < 0)
        return help;
    GSFileSpec folder = help;
    (void)folder.AppendFolder(LanguageFolderName(number), false, false); // cannot fail without create
    GSFileSpec test(folder.GetPath(false));
    if (test.IsFolder())
        return folder;
    folder = help;
    (void)folder.AppendFolder("English", false, false); // cannot fail without create
    return folder;
}

GSFileSpec FindLanguageFile(std::int32_t number, const GSString& name, const GSString& extension)
{
    GSFileSpec candidate;
    if (SettingsFolder().IsSet()) {
        GSFileSpec user = SettingsFolder();
        (void)user.AppendFolder("Help", false, false); // cannot fail without create
        GSString folderName = LanguageFolderName(number);
        if (folderName.HasText())
            (void)user.AppendFolder(folderName, false, false); // cannot fail without create
        candidate = CandidateIn(user, name, extension);
        if (IsReadableFile(candidate))
            return candidate;
    }
    candidate = CandidateIn(number >= 0 ? LanguageFolder(number) : ProgramHelpFolder(), name, extension);
    return candidate;
}
