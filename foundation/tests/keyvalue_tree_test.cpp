// Key-value trees: the XML text written and read (names, escapes, layout, filler), the reader's
// mapping of the document element and its limits, lookups and two-level access, moving and
// copying content, and the archive form with damaged input.

#include "foundation/archive/GSKeyValueTree.h"
#include "foundation/file/GSFile.h"
#include "foundation/tests/archive_test_support.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using namespace archive_test;

// The length is passed explicitly, so a null byte would not cut the text short, and the encoding
// is stated so that multi-byte characters in the test data are read as UTF-8.
GSString S(const std::string& text)
{
    return GSString(text.data(), static_cast<std::int64_t>(text.size()), GSString::kUTF8);
}

std::string AllText(GSFile& file)
{
    Bytes bytes = AllBytes(file);
    return std::string(bytes.begin(), bytes.end());
}

void LoadText(GSFile& file, const std::string& text)
{
    Load(file, Bytes(text.begin(), text.end()));
}

// Inserting at -1 appends, so children stand in the order of the calls. The returned pointer is
// only borrowed: the tests use it while the child is in a tree and never release it.
GSKeyValueTree* AddChild(GSKeyValueTree* parent, const std::string& key, const std::string& value = "")
{
    auto* child = new GSKeyValueTree(S(key), S(value));
    GSRetainingTree::InsertChild(parent, child, -1);
    return child;
}

std::string WriteXML(GSKeyValueTree* tree, const std::string& header = "", const std::string& trailer = "",
                     std::int32_t fill = 0)
{
    GSFile file(-100, 256);
    // EXPECT is used because the ASSERT macros of GoogleTest return without a value and so cannot
    // be used in a function that returns a string.
    EXPECT_EQ(file.OpenWorker(), 0);
    EXPECT_EQ(tree->WriteXML(&file, S(header), S(trailer), fill), 0);
    return AllText(file);
}

// The status may not be ignored, because a failed read can leave the target partly filled.
[[nodiscard]] GSStatus ReadXML(GSKeyValueTree* target, const std::string& text)
{
    GSFile file;
    LoadText(file, text);
    return ReadKeyValueTreeXML(target, &file);
}

// The tree functions return their nodes as GSRetainingTree, so the tests convert each one here
// before they use its key or value.
GSKeyValueTree* KV(GSRetainingTree* node)
{
    return GSKeyValueTree::AsKeyValueTree(node);
}

// ---- XML writing ----------------------------------------------------------------------------------

TEST(KeyValueTreeXML, WritesElementsValuesAttributesAndIndentation)
{
    Held<GSKeyValueTree> root(new GSKeyValueTree(S("Settings"), S("")));
    GSKeyValueTree* window = AddChild(root.get(), "Window");
    GSStringTable attributes;
    // b is set before a, yet the expected text lists a first: the table keeps its entries sorted
    // by name.
    attributes.SetString(S("b"), S("2<3"));
    attributes.SetString(S("a"), S("x\"y'z&"));
    window->SetAttributes(attributes);
    AddChild(root.get(), "Name", "A&B <c>");
    // The surrounding spaces are trimmed on writing. The text then stands at the start of its own
    // line, directly before the four spaces that indent Inner.
    GSKeyValueTree* group = AddChild(root.get(), "Group", "  text  ");
    AddChild(group, "Inner", "v");

    // An element with neither value nor children closes itself, one with only a value stays on one
    // line, and one with children puts its end tag on a line of its own. The header is followed by
    // a line feed.
    EXPECT_EQ(WriteXML(root.get(), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
              "<Settings>\n"
              "  <Window a=\"x&quot;y&apos;z&amp;\" b=\"2&lt;3\"/>\n"
              "  <Name>A&amp;B &lt;c&gt;</Name>\n"
              "  <Group>\n"
              "text    <Inner>v</Inner>\n"
              "  </Group>\n"
              "</Settings>\n");
}

TEST(KeyValueTreeXML, EmptyRootKeyWritesOnlyItsChildrenOneLevelDeeper)
{
    Held<GSKeyValueTree> root(new GSKeyValueTree());
    AddChild(root.get(), "a", "1");
    AddChild(root.get(), "b");
    // The root writes no tag but still counts as a level, which gives its children two spaces of
    // indentation.
    EXPECT_EQ(WriteXML(root.get()), "  <a>1</a>\n  <b/>\n");
}

TEST(KeyValueTreeXML, TransientNodesAreLeftOut)
{
    Held<GSKeyValueTree> root(new GSKeyValueTree(S("r"), S("")));
    AddChild(root.get(), "kept");
    GSKeyValueTree* hidden = AddChild(root.get(), "hidden");
    // This child is not transient itself; it disappears from the output because its parent does.
    AddChild(hidden, "below");
    hidden->SetTransient(1);
    EXPECT_EQ(WriteXML(root.get()), "<r>\n  <kept/>\n</r>\n");
}

TEST(KeyValueTreeXML, ControlCharactersAreDroppedAndTextBecomesUTF8)
{
    // Octal escapes end after three digits, so the letter behind each one stays a letter; "\x01b"
    // would swallow the b. Of the three control characters, the tab is the one that is kept.
    Held<GSKeyValueTree> root(new GSKeyValueTree(S("r"), S("a\001b\177c\td")));
    EXPECT_EQ(WriteXML(root.get()), "<r>abc\td</r>\n");

    // An 8-bit text is converted; bytes that are no UTF-8 in a UTF-8 text are taken as 8-bit.
    GSString latin("caf\xE9", 4, GSString::kWindows1252);
    root->SetValue(latin);
    EXPECT_EQ(WriteXML(root.get()), "<r>caf\xC3\xA9</r>\n");
    // In UTF-8, E9 opens a three-byte sequence, which the y cannot continue. The byte is therefore
    // converted as an 8-bit é instead of being dropped or failing the write.
    root->SetValue(GSString("x\xE9y", 3, GSString::kUTF8));
    EXPECT_EQ(WriteXML(root.get()), "<r>x\xC3\xA9y</r>\n");
}

TEST(KeyValueTreeXML, FillerCountsTheRemainderItself)
{
    // The filler length is (tree bytes + trailer bytes + 1) % fill, and the 1 is added even
    // without a trailer. The 10 tree bytes thus give 11 with a fill of 4096, 1 with a fill of 10
    // and 0 with a fill of 11. The last filler byte is a line feed.
    Held<GSKeyValueTree> root(new GSKeyValueTree(S("abcdef"), S("")));
    // 10 bytes of tree output: 11 filler bytes (10 spaces and a line feed).
    EXPECT_EQ(WriteXML(root.get(), "", "", 4096), "<abcdef/>\n" + std::string(10, ' ') + "\n");
    // The trailer and its line end count: (10 + 4 + 1) % 4096 = 15.
    EXPECT_EQ(WriteXML(root.get(), "", "</x>", 4096), "<abcdef/>\n" + std::string(14, ' ') + "\n</x>\n");
    // A remainder of 1 is a line end alone; 0 writes nothing.
    EXPECT_EQ(WriteXML(root.get(), "", "", 10), "<abcdef/>\n\n");
    EXPECT_EQ(WriteXML(root.get(), "", "", 11), "<abcdef/>\n");
    // A negative fill switches the filler off, as the default of 0 does.
    EXPECT_EQ(WriteXML(root.get(), "", "", -1), "<abcdef/>\n");

    // Long filler: lines of 80 spaces while more than 81 bytes remain.
    root->SetValue(S(std::string(200, 'v')));
    std::string body = "<abcdef>" + std::string(200, 'v') + "</abcdef>\n"; // 218 bytes
    // (218 + 1) % 4096 = 219. Two full lines take 81 bytes each and leave 57, which are 56 spaces
    // and the final line feed.
    std::string expected = body + std::string(80, ' ') + "\n" + std::string(80, ' ') + "\n" +
                           std::string(56, ' ') + "\n"; // 219 filler bytes
    EXPECT_EQ(WriteXML(root.get(), "", "", 4096), expected);
}

// ---- names ----------------------------------------------------------------------------------------

struct NameCase
{
    const char* key;
    const char* written; // the element name in the file
    // Differs from key where the encoding loses information: "a _b" comes back as "a:b".
    const char* readBack;
};

TEST(KeyValueTreeXML, ElementNamesAreEncodedAndReadBack)
{
    // A space becomes two underscores, and a leading digit gets the prefix _N_. Other characters
    // become _x, the code point in hexadecimal and x, so × is _xD7x although it takes two bytes in
    // UTF-8. An underscore is escaped where reading would misinterpret it: the key "_x41x" would
    // otherwise come back as "A". Three underscores read as a colon, which is why "a _b" changes.
    const NameCase cases[] = {
        {"plain", "plain", "plain"},
        {"2 x", "_N_2__x", "2 x"},
        {"two words", "two__words", "two words"},
        {"ns:name", "ns:name", "ns:name"},
        {"Gr\303\266\303\237e", "Gr\303\266\303\237e", "Gr\303\266\303\237e"},
        // The lossy rule that stored files rely on.
        {"a _b", "a___b", "a:b"},
        // Names the plain rules cannot carry are escaped.
        {"a__b", "a_x5Fx_x5Fxb", "a__b"},
        {"a<b>&\"c", "a_x3Cxb_x3Ex_x26x_x22xc", "a<b>&\"c"},
        {"_N_x", "_x5FxN_x5Fxx", "_N_x"},
        {"-lead", "_x2Dxlead", "-lead"},
        {"tab\there", "tab_x9xhere", "tab\there"},
        {"ctl\x01", "ctl_x1x", "ctl\x01"},
        {"a\303\227b", "a_xD7xb", "a\303\227b"},
        {"_x41x", "_x5Fxx41x", "_x41x"},
        {"  _", "_x20x___", " :"},
        {"_ ", "_x5Fx_x20x", "_ "},
        {"1", "_N_1", "1"},
    };
    for (const NameCase& c : cases) {
        SCOPED_TRACE(c.key);
        // Each name is checked by the encoder alone, then in a whole document, then by reading
        // that document back.
        EXPECT_EQ(Std(EscapeForXML(kXMLElementName, S(c.key))), c.written);

        Held<GSKeyValueTree> root(new GSKeyValueTree(S("root"), S("")));
        AddChild(root.get(), c.key, "v");
        std::string xml = WriteXML(root.get());
        EXPECT_EQ(xml, std::string("<root>\n  <") + c.written + ">v</" + c.written + ">\n</root>\n");

        Held<GSKeyValueTree> target(new GSKeyValueTree());
        ASSERT_EQ(ReadXML(target.get(), xml), 0);
        // The document element has no attributes, so its name becomes the key of the target, and
        // the element under test is the first child.
        GSKeyValueTree* child = KV(target->ChildAt(0));
        ASSERT_NE(child, nullptr);
        EXPECT_EQ(Std(child->GetKey()), c.readBack);
        EXPECT_EQ(Std(child->GetValue()), "v");
    }
}

TEST(KeyValueTreeXML, StoredNamesReadAsBefore)
{
    Held<GSKeyValueTree> target(new GSKeyValueTree());
    ASSERT_EQ(ReadXML(target.get(), "<r><_N_2__x/><a___b/><x____y/><_N_9/></r>"), 0);
    // Runs of underscores are decoded from the left: in x____y the first three become a colon and
    // the fourth stays.
    const char* keys[] = {"2 x", "a:b", "x:_y", "9"};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(Std(KV(target->ChildAt(i))->GetKey()), keys[i]);

    // Without decoding the names stay as written.
    Held<GSKeyValueTree> raw(new GSKeyValueTree());
    GSFile file;
    LoadText(file, "<r><_N_2__x/><a_x3Cxb/></r>");
    // The final 0 turns name decoding off.
    ASSERT_EQ(ReadKeyValueTreeXML(raw.get(), &file, GSString(), 0), 0);
    EXPECT_EQ(Std(KV(raw->ChildAt(0))->GetKey()), "_N_2__x");
    EXPECT_EQ(Std(KV(raw->ChildAt(1))->GetKey()), "a_x3Cxb");
}

TEST(KeyValueTreeXML, EmptyEncodedNameWritesNoTag)
{
    Held<GSKeyValueTree> root(new GSKeyValueTree(S("r"), S("")));
    AddChild(root.get(), "", "loose text");
    // Without a name there is no tag and no line end, but the indentation and the value are still
    // written. On reading, such text would belong to the parent element.
    EXPECT_EQ(WriteXML(root.get()), "<r>\n  loose text</r>\n");
}

TEST(KeyValueTreeXML, AttributesSurviveNamesAndValuesOfAnyKind)
{
    Held<GSKeyValueTree> root(new GSKeyValueTree(S("r"), S("")));
    GSKeyValueTree* node = AddChild(root.get(), "n");
    GSStringTable attributes;
    // An XML parser turns a literal tab or line end inside an attribute value into a space, so
    // these characters have to be written as numeric references to survive.
    attributes.SetString(S("line ends"), S("a\tb\nc\r\nd"));
    attributes.SetString(S("x:y"), S("<&>\"'"));
    // This name looks like an escaped space and must come back literally, so its underscore has to
    // be escaped on writing.
    attributes.SetString(S("_x20x"), S("literal"));
    node->SetAttributes(attributes);
    std::string xml = WriteXML(root.get());
    // Attribute names escape a space as _x20x, not as the two underscores used in element names.
    // Searching for a part of the text keeps the check independent of the attribute order.
    EXPECT_NE(xml.find("line_x20xends=\"a&#9;b&#10;c&#13;&#10;d\""), std::string::npos) << xml;

    Held<GSKeyValueTree> target(new GSKeyValueTree());
    ASSERT_EQ(ReadXML(target.get(), xml), 0);
    GSKeyValueTree* read = KV(target->ChildAt(0));
    ASSERT_NE(read, nullptr);
    const GSStringTable& table = read->GetAttributes();
    ASSERT_EQ(table.GetCount(), 3);
    EXPECT_EQ(Std(table.Lookup(S("line ends"))), "a\tb\nc\r\nd");
    EXPECT_EQ(Std(table.Lookup(S("x:y"))), "<&>\"'");
    EXPECT_EQ(Std(table.Lookup(S("_x20x"))), "literal");
}

TEST(KeyValueTreeXML, RepeatedAttributeNamesAreWrittenOnce)
{
    Held<GSKeyValueTree> root(new GSKeyValueTree(S("r"), S("")));
    GSStringTable unsorted;
    unsorted.SetSorted(0);
    unsorted.SetString(S("a"), S("first"));
    unsorted.SetString(S("a"), S("second"));
    root->SetAttributes(unsorted);
    std::string xml = WriteXML(root.get());
    // The first value wins. Writing both would produce a document that the reader refuses, since
    // XML forbids repeating an attribute name within an element.
    EXPECT_EQ(xml, "<r a=\"first\"/>\n");
    Held<GSKeyValueTree> target(new GSKeyValueTree());
    EXPECT_EQ(ReadXML(target.get(), xml), 0);
}

// ---- XML reading ----------------------------------------------------------------------------------

TEST(KeyValueTreeXMLReader, DocumentElementNamesTheTargetOrBecomesAChild)
{
    // The document element merges into the target only if it has no attributes and the target's
    // key is empty or equal to its name. Otherwise it becomes a child.
    Held<GSKeyValueTree> plain(new GSKeyValueTree());
    ASSERT_EQ(ReadXML(plain.get(), "<doc><a>1</a></doc>"), 0);
    EXPECT_EQ(Std(plain->GetKey()), "doc");
    EXPECT_EQ(plain->CountChildren(), 1);

    Held<GSKeyValueTree> withAttribute(new GSKeyValueTree());
    ASSERT_EQ(ReadXML(withAttribute.get(), "<doc v=\"1\"><a/></doc>"), 0);
    // The attribute makes the element a child, so the target keeps its empty key.
    EXPECT_EQ(withAttribute->GetKey().Length(), 0);
    GSKeyValueTree* doc = KV(withAttribute->ChildAt(0));
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(Std(doc->GetKey()), "doc");
    EXPECT_EQ(Std(doc->GetAttributes().Lookup(S("v"))), "1");
    EXPECT_EQ(doc->CountChildren(), 1);

    // A target keyed differently takes the document element as a child.
    Held<GSKeyValueTree> keyed(new GSKeyValueTree(S("other"), S("")));
    ASSERT_EQ(ReadXML(keyed.get(), "<doc/>"), 0);
    EXPECT_EQ(Std(keyed->GetKey()), "other");
    EXPECT_EQ(Std(KV(keyed->ChildAt(0))->GetKey()), "doc");

    // The target is not emptied: a second document adds to it.
    ASSERT_EQ(ReadXML(plain.get(), "<doc><b/></doc>"), 0);
    EXPECT_EQ(plain->CountChildren(), 2);
}

TEST(KeyValueTreeXMLReader, ElementNamedLikeTheDocumentElementIsAChild)
{
    Held<GSKeyValueTree> target(new GSKeyValueTree());
    // Only the outermost element may merge into the target; the inner one has the same name but
    // lies a level deeper.
    ASSERT_EQ(ReadXML(target.get(), "<a><a>inner</a><b/></a>"), 0);
    EXPECT_EQ(Std(target->GetKey()), "a");
    ASSERT_EQ(target->CountChildren(), 2);
    EXPECT_EQ(Std(KV(target->ChildAt(0))->GetValue()), "inner");
    EXPECT_EQ(Std(KV(target->ChildAt(1))->GetKey()), "b");
}

TEST(KeyValueTreeXMLReader, TextBeforeTheFirstChildIsKeptAndTheRestTrimmed)
{
    Held<GSKeyValueTree> target(new GSKeyValueTree());
    ASSERT_EQ(ReadXML(target.get(), "<a>\n  <b/>\n</a>"), 0);
    EXPECT_EQ(Std(target->GetKey()), "a");
    // Line ends are dropped and the two spaces of indentation remain. The text after b is trimmed
    // to nothing.
    EXPECT_EQ(Std(target->GetValue()), "  ");
    EXPECT_EQ(target->CountChildren(), 1);
    // Writing trims the kept spaces again, so reading and rewriting a file does not add
    // indentation each time.
    EXPECT_EQ(WriteXML(target.get()), "<a>\n  <b/>\n</a>\n");

    Held<GSKeyValueTree> mixed(new GSKeyValueTree());
    ASSERT_EQ(ReadXML(mixed.get(), "<a>one\r\ntwo<b/>  three  </a>"), 0);
    // The line end between "one" and "two" vanishes without leaving a space, and the text after
    // the child is trimmed and appended to the same value.
    EXPECT_EQ(Std(mixed->GetValue()), "onetwothree");
}

TEST(KeyValueTreeXMLReader, EntitiesAndLongTextArriveWhole)
{
    std::string big(3 * 1048576 / 2, 'x'); // crosses a chunk boundary
    Held<GSKeyValueTree> target(new GSKeyValueTree());
    // Text can arrive from the parser in several pieces, for example around entities, and the
    // pieces must be joined without gaps. U+263A is E2 98 BA in UTF-8.
    ASSERT_EQ(ReadXML(target.get(), "<a>&lt;&amp;&#x263A;" + big + "</a>"), 0);
    EXPECT_EQ(Std(target->GetValue()), "<&\xE2\x98\xBA" + big);
}

TEST(KeyValueTreeXMLReader, EmptyFileSucceedsAndChangesNothing)
{
    Held<GSKeyValueTree> target(new GSKeyValueTree(S("k"), S("v")));
    // An empty text is no valid XML document, but an empty file is accepted as holding nothing.
    EXPECT_EQ(ReadXML(target.get(), ""), 0);
    EXPECT_EQ(Std(target->GetKey()), "k");
    EXPECT_EQ(Std(target->GetValue()), "v");
    EXPECT_FALSE(target->HasChildren());
}

TEST(KeyValueTreeXMLReader, DamagedDocumentsFailAndKeepWhatWasRead)
{
    const char* damaged[] = {
        "<a><b></a>",
        "<a>",
        "not xml",
        "<a x=1/>",
        "<a><b/></a><c/>",
        "<a>\xFF</a>",
        "<a b=\"1\" b=\"2\"/>",
        "<a>&undefined;</a>",
    };
    for (const char* text : damaged) {
        SCOPED_TRACE(text);
        Held<GSKeyValueTree> target(new GSKeyValueTree());
        EXPECT_EQ(ReadXML(target.get(), text), 1);
    }
    // External entities are never fetched.
    Held<GSKeyValueTree> external(new GSKeyValueTree());
    // The entity is declared, so the reference is valid and the read succeeds; it just must not
    // bring in the content of the file.
    ASSERT_EQ(ReadXML(external.get(), "<!DOCTYPE a [<!ENTITY e SYSTEM \"file:///etc/passwd\">]><a>x&e;</a>"),
              0);
    EXPECT_EQ(Std(external->GetValue()).find("root"), std::string::npos);

    Held<GSKeyValueTree> partial(new GSKeyValueTree());
    // A failure does not undo what was read. The count is checked as a lower bound because b was
    // complete while c was still open when the text ended.
    EXPECT_EQ(ReadXML(partial.get(), "<a><b>1</b><c>"), 1);
    EXPECT_EQ(Std(partial->GetKey()), "a");
    EXPECT_GE(partial->CountChildren(), 1);
}

TEST(KeyValueTreeXMLReader, NestingIsLimited)
{
    // nested(2) returns "<e><e></e></e>", so depth counts the document element as well.
    auto nested = [](int depth) {
        std::string text;
        for (int i = 0; i < depth; ++i)
            text += "<e>";
        for (int i = 0; i < depth; ++i)
            text += "</e>";
        return text;
    };
    Held<GSKeyValueTree> allowed(new GSKeyValueTree());
    // The limit itself is still allowed; the first refused depth is one more.
    EXPECT_EQ(ReadXML(allowed.get(), nested(KeyValueXMLReader::kMaxNesting)), 0);
    Held<GSKeyValueTree> tooDeep(new GSKeyValueTree());
    EXPECT_EQ(ReadXML(tooDeep.get(), nested(KeyValueXMLReader::kMaxNesting + 1)), 1);
    Held<GSKeyValueTree> veryDeep(new GSKeyValueTree());
    EXPECT_EQ(ReadXML(veryDeep.get(), nested(100000)), 1);
}

TEST(KeyValueTreeXMLReader, ReadsFromTheCurrentPosition)
{
    GSFile file;
    LoadText(file, "junk<a>1</a>");
    // Skips the four bytes of "junk", which would make the document invalid if the reader went
    // back to the start.
    ASSERT_EQ(file.Seek(4, 0), 0);
    Held<GSKeyValueTree> target(new GSKeyValueTree());
    ASSERT_EQ(ReadKeyValueTreeXML(target.get(), &file), 0);
    EXPECT_EQ(Std(target->GetValue()), "1");
}

// ---- lookups and two-level access -----------------------------------------------------------------

TEST(KeyValueTree, LookupsCompareTheirWayAndSearchDepthFirst)
{
    Held<GSKeyValueTree> root(new GSKeyValueTree());
    GSKeyValueTree* first = AddChild(root.get(), "First");
    GSKeyValueTree* deep = AddChild(first, "Target");
    GSKeyValueTree* second = AddChild(root.get(), "target");
    GSStringTable attributes;
    attributes.SetString(S("id"), S("7"));
    // An attribute with an empty value counts as missing in the attribute search, as the last
    // check shows.
    attributes.SetString(S("empty"), S(""));
    deep->SetAttributes(attributes);

    EXPECT_EQ(root->Child(S("target")), second);
    EXPECT_EQ(root->Child(S("Target")), nullptr);
    EXPECT_EQ(root->ChildNoCase(S("TARGET")), second);
    // For this call and most lookups below, true extends the search to all levels, and a child's
    // descendants are visited before its next sibling.
    EXPECT_EQ(root->FindChild(S("Target"), true), deep);
    EXPECT_EQ(root->FindChildNoCase(S("TARGET"), true), deep); // inside First, before its sibling
    EXPECT_EQ(root->FindChildNoCase(S("TARGET"), false), second);
    EXPECT_EQ(root->FindChildWithPrefix(S("tar"), false), second);
    EXPECT_EQ(root->FindChildWithPrefix(S("Tar"), false), nullptr);
    EXPECT_EQ(root->FindChildWithPrefix(S("Tar"), true), deep);
    EXPECT_EQ(root->FindChildWithPrefixNoCase(S("TAR"), false), second);
    // The key has to begin with the searched text, so a text longer than the key cannot match.
    EXPECT_EQ(root->FindChildWithPrefix(S("targets"), false), nullptr);
    EXPECT_EQ(root->FindChildBytes(S("target"), false), second);
    // The flag has another meaning in this method: true ignores case. Deeper levels are searched
    // in any case, which is why the nested node is found here.
    EXPECT_EQ(root->FindChildBytes(S("TARGET"), true), deep);
    EXPECT_EQ(root->FindChildBytes(S("TARGET"), false), nullptr);
    EXPECT_EQ(root->FindChildWithAttribute(S("id"), false), nullptr);
    EXPECT_EQ(root->FindChildWithAttribute(S("id"), true), deep);
    EXPECT_EQ(root->FindChildWithAttribute(S("empty"), true), nullptr);
}

TEST(KeyValueTree, TwoLevelAccess)
{
    Held<GSKeyValueTree> root(new GSKeyValueTree());
    // Creates the section and the entry when they do not exist yet.
    root->SetValueAt(S("Section"), S("Entry"), S("text"));
    root->SetIntValueAt(S("Section"), S("Number"), -42);
    // An empty entry name addresses the section node itself, so no child is made.
    root->SetValueAt(S("Other"), S(""), S("own value"));
    ASSERT_EQ(root->CountChildren(), 2);
    // New sections and entries go first.
    EXPECT_EQ(Std(KV(root->ChildAt(0))->GetKey()), "Other");
    GSKeyValueTree* section = root->Child(S("Section"));
    // Number was set after Entry and therefore stands before it.
    EXPECT_EQ(Std(KV(section->ChildAt(0))->GetKey()), "Number");
    EXPECT_EQ(Std(KV(section->ChildAt(0))->GetValue()), "-42");

    EXPECT_EQ(Std(root->GetValue(S("Section"), S("Entry"))), "text");
    EXPECT_EQ(Std(root->GetValue(S("Other"), S(""))), "own value");
    EXPECT_EQ(root->GetValue(S("Section"), S("Missing")).Length(), 0);
    EXPECT_EQ(root->GetIntValue(S("Section"), S("Number"), 5), -42);
    // The default is returned because the entry does not exist.
    EXPECT_EQ(root->GetIntValue(S("Section"), S("Missing"), 5), 5);

    GSString key, value;
    EXPECT_EQ(root->GetEntryAt(S("Section"), 1, key, value), 0);
    EXPECT_EQ(Std(key), "Entry");
    EXPECT_EQ(Std(value), "text");
    // Section has two entries, so index 2 is past the end. The status is 1 and both strings are
    // emptied, which keeps results of an earlier call from being mistaken for new ones.
    EXPECT_EQ(root->GetEntryAt(S("Section"), 2, key, value), 1);
    EXPECT_EQ(key.Length() + value.Length(), 0);

    // Remove returns 1 when something was removed and 0 when nothing was found, the reverse of the
    // status codes, where 0 means success.
    EXPECT_EQ(root->Remove(S("Section"), S("Entry")), 1);
    EXPECT_EQ(root->Remove(S("Section"), S("Entry")), 0);
    EXPECT_EQ(root->FindOrCreate(S("Section"), S("Entry"), false), nullptr);
}

TEST(KeyValueTree, FindOrCreateReusesASectionDifferingInCase)
{
    Held<GSKeyValueTree> root(new GSKeyValueTree());
    GSKeyValueTree* section = AddChild(root.get(), "Section", "x");
    // Without permission to create, the names must agree in case, so nothing is found.
    EXPECT_EQ(root->FindOrCreate(S("SECTION"), S(""), false), nullptr);
    EXPECT_EQ(root->FindOrCreate(S("SECTION"), S(""), true), section);
    // Reusing the section through the creating call clears its value, here "x", so this call is
    // not a plain lookup.
    EXPECT_EQ(section->GetValue().Length(), 0);
    EXPECT_EQ(root->CountChildren(), 1);
}

TEST(KeyValueTree, SetChildFlagsAndIndexes)
{
    Held<GSKeyValueTree> root(new GSKeyValueTree());
    GSKeyValueTree* a = root->SetChild(-1, S("a"), S("1"), 0);
    GSKeyValueTree* b = root->SetChild(0, S("b"), S("2"), 0);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(root->ChildAt(0), b);
    // The existing child is found although the case differs. It gets the new value, and no third
    // child is made.
    EXPECT_EQ(root->SetChild(1, S("A"), S("9"), GSKeyValueTree::kReuseExisting), a);
    EXPECT_EQ(Std(a->GetValue()), "9");
    EXPECT_EQ(root->SetChild(1, S("A"), S("9"), GSKeyValueTree::kReuseExisting), a);
    // With kNullWhenEqual the caller can tell that the value was already the same; the call before
    // returned the child in that situation.
    EXPECT_EQ(
        root->SetChild(1, S("A"), S("9"), GSKeyValueTree::kReuseExisting | GSKeyValueTree::kNullWhenEqual),
        nullptr);
    // An index beyond the children inserts nothing (and leaks nothing).
    EXPECT_EQ(root->SetChild(5, S("c"), S("3"), 0), nullptr);
    EXPECT_EQ(root->CountChildren(), 2);
}

TEST(KeyValueTree, RemovingAndRenaming)
{
    Held<GSKeyValueTree> root(new GSKeyValueTree());
    GSKeyValueTree* section = AddChild(root.get(), "S");
    AddChild(section, "Recent1");
    AddChild(section, "Other");
    AddChild(section, "Recent2");
    // Two children are removed but the result is 1: it says whether anything was removed, not how
    // many.
    EXPECT_EQ(root->RemoveChildrenWithPrefix(S("S"), S("Recent")), 1);
    EXPECT_EQ(section->CountChildren(), 1);
    EXPECT_EQ(root->RemoveChildrenWithPrefix(S("S"), S("Recent")), 0);
    EXPECT_EQ(root->RemoveChildrenWithPrefix(S("Missing"), S("")), 0);

    AddChild(root.get(), "");
    AddChild(root.get(), "");
    // Renames both children that have an empty key and leaves the section S at index 0 alone.
    root->RenameChildren(S(""), S("Settings"));
    EXPECT_EQ(Std(KV(root->ChildAt(1))->GetKey()), "Settings");
    EXPECT_EQ(Std(KV(root->ChildAt(2))->GetKey()), "Settings");
    EXPECT_EQ(root->RemoveChild(S("settings")), 0);
    EXPECT_EQ(root->RemoveChildNoCase(S("settings")), 1);
    // Only the first of the two matching children was removed; S and one Settings remain.
    EXPECT_EQ(root->CountChildren(), 2);
}

// ---- copying and moving ---------------------------------------------------------------------------

TEST(KeyValueTree, CopyChildrenMakesADeepCopy)
{
    Held<GSKeyValueTree> source(new GSKeyValueTree(S("src"), S("")));
    GSKeyValueTree* a = AddChild(source.get(), "a", "1");
    AddChild(a, "a1", "2");
    GSStringTable attributes;
    attributes.SetString(S("k"), S("v"));
    a->SetAttributes(attributes);
    // The XML and archive writers leave out transient nodes, whereas copying includes them and
    // clears the mark in the copy.
    a->SetTransient(1);

    Held<GSKeyValueTree> copy(new GSKeyValueTree());
    ASSERT_EQ(source->CopyChildrenTo(copy.get()), 0);
    GSKeyValueTree* copied = KV(copy->ChildAt(0));
    ASSERT_NE(copied, nullptr);
    EXPECT_NE(copied, a);
    EXPECT_EQ(Std(copied->GetValue()), "1");
    EXPECT_EQ(copied->GetTransient(), 0);
    EXPECT_EQ(Std(copied->GetAttributes().Lookup(S("k"))), "v");
    EXPECT_EQ(Std(KV(copied->ChildAt(0))->GetValue()), "2");
    // The source still has its own child, so the nodes were copied and not moved.
    EXPECT_EQ(a->CountChildren(), 1);

    Held<GSKeyValueTree> content(new GSKeyValueTree());
    // Copies the node's own data, such as key and attributes, but not its children.
    a->CopyContentTo(content.get());
    EXPECT_EQ(Std(content->GetKey()), "a");
    EXPECT_EQ(content->GetAttributes().GetCount(), 1);
    EXPECT_FALSE(content->HasChildren());
}

TEST(KeyValueTree, MoveContentRelinksTheChildren)
{
    Held<GSKeyValueTree> source(new GSKeyValueTree(S("src"), S("value")));
    GSKeyValueTree* a = AddChild(source.get(), "a");
    GSKeyValueTree* b = AddChild(source.get(), "b");
    source->SetTransient(1);
    Held<GSKeyValueTree> target(new GSKeyValueTree(S("old"), S("")));
    // This child must be gone afterwards: the hand-over replaces the target's children instead of
    // adding to them.
    AddChild(target.get(), "replaced");

    source->HandOverChildList(target.get()); // the key-value form of the hand-over
    EXPECT_EQ(Std(target->GetKey()), "src");
    EXPECT_EQ(Std(target->GetValue()), "value");
    EXPECT_EQ(target->GetTransient(), 1);
    ASSERT_EQ(target->CountChildren(), 2);
    // Comparing pointers proves that the nodes themselves moved, so pointers to the children stay
    // valid.
    EXPECT_EQ(target->ChildAt(0), a);
    // Each child's parent link has to change with the lists; a stale one would make a later
    // removal act on the emptied source.
    EXPECT_EQ(a->Parent(), target.get());
    EXPECT_EQ(b->Parent(), target.get());
    EXPECT_EQ(source->GetKey().Length(), 0);
    EXPECT_FALSE(source->HasChildren());
    // The transient mark moves along with the key and value, and the source is reset.
    EXPECT_EQ(source->GetTransient(), 0);

    // Removing a moved child works on its new parent.
    GSRetainingTree::RemoveFromParent(b);
    EXPECT_EQ(target->CountChildren(), 1);
}

// ---- archive form ---------------------------------------------------------------------------------

Bytes WriteArchive(GSKeyValueTree* tree)
{
    // No archive session is begun, so the tests that use this see the plain form of the data.
    GSFile file(-100, 64);
    EXPECT_EQ(file.OpenWorker(), 0);
    EXPECT_EQ(tree->Write(&file), 0);
    return AllBytes(file);
}

TEST(KeyValueTreeArchive, ExactBytes)
{
    Held<GSKeyValueTree> leaf(new GSKeyValueTree(S("k"), S("")));
    // Comparing bytes catches a format change made alike in writer and reader, which a round trip
    // would not notice. The extra parentheses keep the commas in the braces from being taken as
    // separate macro arguments.
    EXPECT_EQ(WriteArchive(leaf.get()),
              (Bytes{0x01, 0x00,                                     // version 0x100
                     0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x0A, // tag 0, 10 bytes
                     0xFF, 0x9B, 0x00, 0x00, 0x00, 0x02, 'k',  0x00, // key
                     0x00, 0x00,                                     // empty value
                     0xFF, 0xFF, 0xFF, 0xFF}));

    Held<GSKeyValueTree> root(new GSKeyValueTree(S("r"), S("v")));
    GSStringTable attributes;
    attributes.SetString(S("a"), S("b"));
    root->SetAttributes(attributes);
    AddChild(root.get(), "x");
    AddChild(root.get(), "hidden")->SetTransient(1);
    Bytes expected = {0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0xFF, 0x9B, 0x00, 0x00,
                      0x00, 0x02, 'r', 0x00, 0xFF, 0x9B, 0x00, 0x00, 0x00, 0x02, 'v', 0x00,
                      // tag 2: the attribute table, an object of its own
                      0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x22, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00,
                      0x00, 0x00, 0x00, 0x14, 0x00, 0x00, 0x00, 0x01, 0xFF, 0x9B, 0x00, 0x00, 0x00, 0x02, 'a',
                      0x00, 0xFF, 0x9B, 0x00, 0x00, 0x00, 0x02, 'b', 0x00, 0xFF, 0xFF, 0xFF, 0xFF,
                      // tag 1: one child (the transient one is not counted)
                      0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x1C, 0x00, 0x00, 0x00, 0x01, 0x01, 0x00,
                      0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x0A, 0xFF, 0x9B, 0x00, 0x00, 0x00, 0x02, 'x',
                      0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    EXPECT_EQ(WriteArchive(root.get()), expected);
}

TEST(KeyValueTreeArchive, RoundTripAppendsToExistingChildren)
{
    Held<GSKeyValueTree> root(new GSKeyValueTree(S("r"), S("v")));
    GSKeyValueTree* a = AddChild(root.get(), "a", "1");
    AddChild(a, "a1", "2");
    GSStringTable attributes;
    attributes.SetString(S("id"), S("x"));
    a->SetAttributes(attributes);
    Bytes bytes = WriteArchive(root.get());

    // Reading replaces the key and value of the target but keeps its children, and the children
    // read are added behind them.
    Held<GSKeyValueTree> target(new GSKeyValueTree(S("old"), S("old value")));
    AddChild(target.get(), "existing");
    GSFile file;
    Load(file, bytes);
    ASSERT_EQ(target->Read(&file), 0);
    EXPECT_EQ(Std(target->GetKey()), "r");
    EXPECT_EQ(Std(target->GetValue()), "v");
    ASSERT_EQ(target->CountChildren(), 2);
    EXPECT_EQ(Std(KV(target->ChildAt(0))->GetKey()), "existing");
    GSKeyValueTree* readA = KV(target->ChildAt(1));
    EXPECT_EQ(Std(readA->GetAttributes().Lookup(S("id"))), "x");
    EXPECT_EQ(Std(KV(readA->ChildAt(0))->GetValue()), "2");
}

TEST(KeyValueTreeArchive, RoundTripInsideSessionsOfBothEncodings)
{
    Held<GSKeyValueTree> root(new GSKeyValueTree(S("r"), S(std::string(300, 'v'))));
    for (int i = 0; i < 20; ++i) {
        GSKeyValueTree* child = AddChild(root.get(), "child" + std::to_string(i), std::to_string(i));
        GSStringTable attributes;
        attributes.SetString(S("n"), S(std::to_string(i)));
        child->SetAttributes(attributes);
        AddChild(child, "leaf");
    }
    // The encoding is chosen only for writing. BeginReadArchive takes no such argument, so reading
    // has to cope with both forms by itself.
    for (int compact = 0; compact <= 1; ++compact) {
        SCOPED_TRACE(compact);
        GSFile file(-100, 256);
        ASSERT_EQ(file.OpenWorker(), 0);
        file.BeginWriteArchive(compact);
        ASSERT_EQ(root->Write(&file), 0);
        // The session must be ended before the file is rewound and read.
        ASSERT_EQ(file.EndWriteArchive(), 0);
        ASSERT_EQ(file.Seek(0, 0), 0);
        ASSERT_EQ(file.BeginReadArchive(), 0);
        Held<GSKeyValueTree> read(new GSKeyValueTree());
        ASSERT_EQ(read->Read(&file), 0);
        file.EndReadArchive();
        EXPECT_EQ(read->GetValue().Length(), 300);
        ASSERT_EQ(read->CountChildren(), 20);
        // The last child comes out right only if all nodes before it consumed exactly their own
        // bytes, attributes and leaves included.
        GSKeyValueTree* last = KV(read->ChildAt(19));
        EXPECT_EQ(Std(last->GetKey()), "child19");
        EXPECT_EQ(Std(last->GetAttributes().Lookup(S("n"))), "19");
        EXPECT_EQ(last->CountChildren(), 1);
    }
}

TEST(KeyValueTreeArchive, DamagedInputFails)
{
    Held<GSKeyValueTree> root(new GSKeyValueTree(S("r"), S("v")));
    AddChild(AddChild(root.get(), "a", "1"), "b", "2");
    Bytes bytes = WriteArchive(root.get());
    // Every truncation fails without crashing.
    for (std::size_t n = 0; n < bytes.size(); ++n) {
        Held<GSKeyValueTree> target(new GSKeyValueTree());
        GSFile file;
        // Keeps the first n bytes; the complete data is never used here, since n stays below the
        // size.
        Load(file, Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n)));
        EXPECT_NE(target->Read(&file), 0) << n;
    }
    // A child count far beyond the data is refused before anything is made.
    Bytes huge = {0x01, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00,
                  0x04, 0x7F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    Held<GSKeyValueTree> target(new GSKeyValueTree());
    GSFile file;
    Load(file, huge);
    EXPECT_EQ(target->Read(&file), 1);
    // A child made before the count was checked would show up here.
    EXPECT_FALSE(target->HasChildren());
}

TEST(KeyValueTreeArchive, DeepNestingFails)
{
    // Children nested inside each other far beyond the reader's nesting limit.
    Bytes inner = {0x01, 0x00, 0xFF, 0xFF, 0xFF, 0xFF};
    // Each round makes the previous node the only child of a new one and adds 18 bytes, so the
    // data ends at 6 + 1000 * 18 = 18006 bytes.
    for (int i = 0; i < 1000; ++i) {
        Bytes outer = {0x01, 0x00, 0x00, 0x00, 0x00, 0x01};
        // The length covers the four bytes of the child count and the child itself, 6 + 4 = 10 in
        // the first round. Lengths and counts are all correct, so only the depth can make the read
        // fail.
        std::uint32_t length = static_cast<std::uint32_t>(inner.size() + 4);
        // The length is written with its most significant byte first.
        for (int shift = 24; shift >= 0; shift -= 8)
            outer.push_back(static_cast<std::uint8_t>(length >> shift));
        outer.insert(outer.end(), {0x00, 0x00, 0x00, 0x01});
        outer.insert(outer.end(), inner.begin(), inner.end());
        outer.insert(outer.end(), {0xFF, 0xFF, 0xFF, 0xFF});
        inner = std::move(outer);
    }
    Held<GSKeyValueTree> target(new GSKeyValueTree());
    GSFile file;
    Load(file, inner);
    EXPECT_NE(target->Read(&file), 0);
}

} // namespace
