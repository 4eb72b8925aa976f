#pragma once
// Key-value trees: the in-memory form of a small XML document. Each node carries a key (the
// element name), a value (the text content) and an attribute table; child elements are child
// nodes. A tree reads and writes itself as XML text (through expat) and in the tagged archive
// format. The settings file, the keyboard shortcuts file, line-style lists, XMP packets,
// plug-in descriptors and the help pages are kept in such trees.
//
// Element names are written so that they read back unchanged: a space becomes "__", a name that
// starts with a digit gets "_N_" in front, and a name that these rules cannot carry (characters
// that XML does not allow in names, underscores that would be taken for the rules) is written
// with "_x<hex>x" escapes instead. One rule is lossy on purpose and stays so, since stored files
// rely on it: " _" is written "___" and reads back as ":".

#include "foundation/containers/GSTree.h"
#include "foundation/file/GSFileSpec.h"
#include "foundation/string/GSString.h"
#include "foundation/string/GSStringTable.h"

#include <cstdint>

class GSFile;

class GSKeyValueTree : public GSRetainingTree
{
    GS_DECLARE_RUNTIME_CLASS(GSKeyValueTree)

public:
    // Flags of SetChild.
    enum : std::int32_t {
        kReuseExisting = 1, // reuse a child with the same key (ignoring case)
        kNullWhenEqual = 2, // with kReuseExisting: null when that child already has the value
    };

    GSKeyValueTree();
    GSKeyValueTree(const GSString& key, const GSString& value);
    ~GSKeyValueTree() override;

    // ---- fields -----------------------------------------------------------------------------------

    const GSString& GetKey() const { return m_key; }
    const GSString& GetValue() const { return m_value; }
    const GSStringTable& GetAttributes() const { return m_attributes; }
    // Nonzero: the node and its subtree are left out of the XML and the archive output.
    std::uint16_t GetTransient() const { return m_transient; }
    void SetTransient(std::uint16_t transient) { m_transient = transient; }

    // The setters send a content change (kind 2) for the node, also for an unchanged text.
    void SetKey(const GSString& key);
    void SetValue(const GSString& value);
    // Takes the other table over: its sorted flag, its entries (shared) and its comparisons.
    void SetAttributes(const GSStringTable& attributes);

    // ---- whole-node operations --------------------------------------------------------------------

    // Removes all children, empties key, value and attributes, clears the transient flag; no
    // notification.
    void Clear();
    // Key, value and attributes go to the target (with notifications); children and the
    // transient flag do not.
    void CopyContentTo(GSKeyValueTree* target) const;
    // Appends deep copies of the children (key, value, attributes) to the target; 0, or 1 when a
    // node could not be made.
    [[nodiscard]] virtual GSStatus CopyChildrenTo(GSRetainingTree* target) const;
    // Moves children, key, value, attributes and transient flag to another key-value node (the
    // other node's own children are released first when this node has children), then empties
    // this node. Nothing when the other node is not a key-value node.
    void MoveContentTo(GSRetainingTree* other);
    // The child-list hand-over of a key-value node is MoveContentTo.
    void HandOverChildList(GSRetainingTree* other) override;

    // ---- lookups (direct children unless recursive; a recursive search looks at each child and
    // then into its subtree before the next sibling) ------------------------------------------------

    GSKeyValueTree* Child(const GSString& key) const;
    GSKeyValueTree* ChildNoCase(const GSString& key) const;
    GSKeyValueTree* FindChild(const GSString& key, bool recursive) const;
    GSKeyValueTree* FindChildNoCase(const GSString& key, bool recursive) const;
    GSKeyValueTree* FindChildWithPrefix(const GSString& prefix, bool recursive) const;
    GSKeyValueTree* FindChildWithPrefixNoCase(const GSString& prefix, bool recursive) const;
    // Direct children by equal bytes; below them the recursive search ignoring case.
    GSKeyValueTree* FindChildBytes(const GSString& key, bool recursive) const;
    // The first node whose attribute table holds a non-empty value for the name.
    GSKeyValueTree* FindChildWithAttribute(const GSString& name, bool recursive) const;

    // ---- two-level access: the child named key, or its child named subkey when the subkey is not
    // empty -----------------------------------------------------------------------------------------

    // The node's value, or the empty string.
    GSString GetValue(const GSString& key, const GSString& subkey) const;
    // The value as a decimal integer (leading blanks skipped), or the default without node.
    std::int32_t GetIntValue(const GSString& key, const GSString& subkey, std::int32_t defaultValue) const;
    // Unlinks the node: 1, or 0 when there is none.
    int Remove(const GSString& key, const GSString& subkey);
    // Key and value of the child at the index of the child named key: 0, or 1 with both outputs
    // emptied.
    [[nodiscard]] GSStatus GetEntryAt(const GSString& key, std::int64_t index, GSString& keyOut,
                                      GSString& valueOut) const;
    // Finds the node, creating what is missing when asked (a new section goes first, a new entry
    // first in its section); null when absent and not created.
    GSKeyValueTree* FindOrCreate(const GSString& key, const GSString& subkey, bool create);
    void SetValueAt(const GSString& key, const GSString& subkey, const GSString& text);
    void SetIntValueAt(const GSString& key, const GSString& subkey, std::int32_t value);
    // With kReuseExisting, a child whose key equals the key ignoring case gets the value (or, when
    // equal, is returned, or null with kNullWhenEqual); otherwise a new child is inserted at the
    // index (0 first, n after child n-1, negative last). Null when nothing could be inserted.
    GSKeyValueTree* SetChild(std::int32_t index, const GSString& key, const GSString& value,
                             std::int32_t flags);

    // ---- removal and renaming ---------------------------------------------------------------------

    // 1 when a child was removed, else 0.
    int RemoveChild(const GSString& key);
    int RemoveChildNoCase(const GSString& key);
    // Removes every child of the child named key whose key begins with the prefix's bytes.
    int RemoveChildrenWithPrefix(const GSString& key, const GSString& prefix);
    // Every direct child keyed exactly oldKey gets newKey.
    void RenameChildren(const GSString& oldKey, const GSString& newKey);

    // ---- XML and archive --------------------------------------------------------------------------

    // The header (with a line end) when not empty, the tree, the filler for a fill size above 0 and
    // the trailer (with a line end) when not empty. 0, or 1 when a write failed.
    [[nodiscard]] GSStatus WriteXML(GSFile* file, const GSString& header, const GSString& trailer,
                                    std::int32_t fillSize);
    // Archive form: object version 0x100; tag 0 key and value, tag 2 attributes (when any), tag 1
    // the children that are not transient, each a nested object. Reading appends children to the
    // existing ones.
    [[nodiscard]] GSStatus Read(GSFile* file) override;
    [[nodiscard]] GSStatus Write(GSFile* file) override;

    // The child as a key-value node, or null (children of other kinds are passed over).
    static GSKeyValueTree* AsKeyValueTree(GSRetainingTree* node);

private:
    friend struct KeyValueXMLReaderHandlers;

    // Appends text to the value with a content change (the XML reader's character data); 0, or 1
    // when the text could not be stored whole.
    [[nodiscard]] GSStatus AppendToValue(const GSString& text);
    [[nodiscard]] GSStatus WriteNode(class KeyValueXMLWriter& writer, std::int32_t depth) const;
    template <class Match> GSKeyValueTree* Search(bool recursive, const Match& match) const;

    GSString m_key;
    GSString m_value;
    std::uint16_t m_transient = 0;
    GSStringTable m_attributes;
};

// The key-value tree of the help-page generator: a file spec and two 32-bit values more.
class HTMLKeyValueTree : public GSKeyValueTree
{
public:
    HTMLKeyValueTree() = default;
    HTMLKeyValueTree(const GSString& key, const GSString& value) : GSKeyValueTree(key, value) {}
    ~HTMLKeyValueTree() override;

    const GSFileSpec& GetFileSpec() const { return m_fileSpec; }
    void SetFileSpec(const GSFileSpec& spec) { m_fileSpec = spec; }
    std::int32_t GetFirstValue() const { return m_firstValue; }
    void SetFirstValue(std::int32_t value) { m_firstValue = value; }
    std::int32_t GetSecondValue() const { return m_secondValue; }
    void SetSecondValue(std::int32_t value) { m_secondValue = value; }

private:
    GSFileSpec m_fileSpec;
    std::int32_t m_firstValue = 0;
    std::int32_t m_secondValue = -1;
};

// Kinds of EscapeForXML.
enum : int {
    kXMLTextContent = 0,
    kXMLAttributeValue = 1,
    kXMLElementName = 2,
    kXMLAttributeName = 3,
};

// The text as written into XML, in UTF-8: text content ("&", "<", ">" as entities), attribute
// values (also both quotes, and tab and line ends as character references), element names (see
// the top of this file) or attribute names (valid names as they are, others with escapes).
// Characters XML cannot carry are left out.
GSString EscapeForXML(int kind, const GSString& text);
// The reverse of the name escapes: element names through the name-decoding pairs (separator 0: no
// decoding at all), then the "_x<hex>x" escapes; attribute names through the escapes only.
GSString DecodeXMLElementName(const GSString& name, const GSString& pairs, char separator);
GSString DecodeXMLAttributeName(const GSString& name);

// The primitives of the XML writers of key-value and string trees. Every text is written as UTF-8.
class KeyValueXMLWriter
{
public:
    KeyValueXMLWriter() = default;
    // Takes the file's current position as start position.
    KeyValueXMLWriter(GSFile* file, std::int32_t fillSize);

    // Two spaces per level.
    [[nodiscard]] GSStatus Indent(std::int32_t depth);
    // Nothing for an empty text; else the text and, when asked, "\n".
    [[nodiscard]] GSStatus WriteText(const GSString& text, bool lineEnd);
    // "<", "/" when closing, the encoded name, the attributes, "/" when self-closing, ">", and
    // "\n" when asked. Nothing at all (0) when the encoded name is empty.
    [[nodiscard]] GSStatus WriteTag(const GSString& name, const GSStringTable* attributes, bool closing,
                                    bool selfClosing, bool lineEnd);
    [[nodiscard]] GSStatus WriteStartTagLine(std::int32_t depth, const GSString& name,
                                             const GSStringTable* attributes);
    [[nodiscard]] GSStatus WriteEndTagLine(std::int32_t depth, const GSString& name);
    [[nodiscard]] GSStatus WriteEmptyElementLine(std::int32_t depth, const GSString& name,
                                                 const GSStringTable* attributes);
    // The empty-element tag for an empty value, else start tag, escaped value and end tag; a line.
    [[nodiscard]] GSStatus WriteValueElementLine(std::int32_t depth, const GSString& name,
                                                 const GSStringTable* attributes, const GSString& value);
    [[nodiscard]] GSStatus WriteEscapedText(const GSString& text, bool lineEnd);
    [[nodiscard]] GSStatus WriteLine(const GSString& text);
    // The filler up to the fill size (counting the trailer and its line end), then the trailer.
    [[nodiscard]] GSStatus WriteTrailer(const GSString& trailer);

    GSFile* GetFile() const { return m_file; }
    std::int64_t GetStartPosition() const { return m_startPosition; }
    std::int32_t GetFillSize() const { return m_fillSize; }

private:
    [[nodiscard]] GSStatus WriteBytes(const char* bytes, std::int64_t n);

    GSFile* m_file = nullptr;
    std::int64_t m_startPosition = 0;
    std::int32_t m_fillSize = 0;
};

// Reads an XML document into a key-value tree.
class KeyValueXMLReader
{
public:
    // Elements nested deeper than this make the document fail.
    static constexpr std::int32_t kMaxNesting = 100;
    // Bytes handed to the parser at a time.
    static constexpr std::int64_t kChunkSize = 1048576;

    KeyValueXMLReader() { SetDefaultNamePairs(); }

    // Also records the file's position as start position.
    void SetFile(GSFile* file);
    // Pairs "encoded;decoded;..." applied in order to element names; separator 0: no decoding.
    void SetNamePairs(const GSString& pairs, char separator);
    // "___;:;__; ;_N_;" with ";".
    void SetDefaultNamePairs();
    // Parses the rest of the file into the target (which is not emptied). 0, or 1 for a read or
    // parser error (the nodes made so far stay).
    [[nodiscard]] GSStatus Parse(GSKeyValueTree* target);

private:
    friend struct KeyValueXMLReaderHandlers;

    GSFile* m_file = nullptr;
    std::int64_t m_startPosition = 0;
    GSString m_namePairs;
    char m_separator = 0;
    GSKeyValueTree* m_current = nullptr;
    GSKeyValueTree* m_target = nullptr;
    std::int32_t m_depth = 0;
    bool m_failed = false;
};

// Reads an XML file into the target node with the default name decoding, or with given pairs.
[[nodiscard]] GSStatus ReadKeyValueTreeXML(GSKeyValueTree* target, GSFile* file);
[[nodiscard]] GSStatus ReadKeyValueTreeXML(GSKeyValueTree* target, GSFile* file, const GSString& namePairs,
                                           char separator);
