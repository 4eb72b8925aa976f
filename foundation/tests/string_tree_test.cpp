// String trees: the text format and its errors, check-state propagation, searches, the archive
// forms of the three classes (exact bytes, wrong kinds, damaged input) and the XML output.

#include "foundation/archive/GSKeyValueTree.h"
#include "foundation/file/GSFile.h"
#include "foundation/file/GSFileSpec.h"
#include "foundation/string/GSStringTable.h"
#include "foundation/string/GSStringTree.h"
#include "foundation/tests/archive_test_support.h"
#include "platform/tests/TestFolder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using namespace archive_test;

// Parses a text held in memory. The bytes go in unchanged, so a test can pass a byte order mark,
// raw control characters or bytes that are not valid UTF-8. The result is the parser's status: 0
// for success, 1 for the malformed texts below.
[[nodiscard]] GSStatus ReadText(GSStringTree* tree, const std::string& text)
{
    GSFile file;
    Load(file, Bytes(text.begin(), text.end()));
    return tree->ReadText(&file);
}

// Gives null for a node that is not a string tree, which the archive tests use to check the class
// of a child. Callers that dereference the result must already know the node's class.
GSStringTree* Node(GSRetainingTree* node)
{
    return GSStringTree::AsStringTree(node);
}

// Appends a new node and returns a borrowed pointer to it, so calls can be nested to build deeper
// levels. Index -1 means after the last child. The default constructor leaves a GSStringTree's
// notification switch at 1, whereas the constructor that takes a text sets it to 0.
template <class T = GSStringTree> T* Add(GSRetainingTree* parent, const char* text)
{
    auto* node = new T();
    node->SetString(GSString(text));
    GSRetainingTree::InsertChild(parent, node, -1);
    return node;
}

// The tree below a node as text: "a{b,c}".
std::string Shape(const GSRetainingTree* node)
{
    // The starting node's own text is left out, so a node without children gives an empty string.
    // The texts are not escaped: a comma or brace inside one would look like structure.
    std::string out;
    for (GSRetainingTree* child = node->FirstChild(); child; child = child->NextSibling()) {
        if (!out.empty())
            out += ",";
        // The cast is not checked for null, so every node below the start has to be a string tree.
        out += Std(Node(child)->GetString());
        if (child->HasChildren()) {
            out += '{';
            out += Shape(child);
            out += '}';
        }
    }
    return out;
}

// ---- text format ----------------------------------------------------------------------------------

class StringTreeText : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A bare number in the text format gets its text from this global table: 1001 reads as
        // "New" and -5 as "Minus five".
        GSNumericStringTable table;
        table.SetString(1001, GSString("New"));
        table.SetString(-5, GSString("Minus five"));
        SetGlobalNumericStringTable(table);
    }
    // The table is global state. Putting back an empty one keeps these entries from reaching tests
    // that run later in the same process.
    void TearDown() override { SetGlobalNumericStringTable(GSNumericStringTable()); }
};

TEST_F(StringTreeText, ReadsNestedTextsNumbersAndPrefixes)
{
    Held<GSStringTree> root(new GSStringTree(GSString("Root")));
    root->SetNumber(7);
    // This child must be gone after the read: ReadText replaces the children but keeps the root's
    // own text and number. Reading an archive, by contrast, appends.
    Add(root.get(), "old child");
    // The outermost braces enclose the root's children. The text also covers a comment line, both
    // kinds of line end, a shortcut after and before its text, and a stray x after a group.
    const std::string text = "// Menu structure\n"
                             "{ \"File\" { 1001, \"Open\", \"Save\" [Ctrl+S], [Ctrl+Q] \"Quit\" },\r\n"
                             "  \"Edit\" { -5 } x }\n";
    ASSERT_EQ(ReadText(root.get(), text), 0);
    EXPECT_EQ(Std(root->GetString()), "Root");
    EXPECT_EQ(root->GetNumber(), 7);
    // A bracketed part after a text is put in front of it, so "Save" [Ctrl+S] becomes
    // [Ctrl+S]Save. One that comes before its text is dropped, which leaves plain Quit. The stray
    // x makes no node.
    EXPECT_EQ(Shape(root.get()), "File{New,Open,[Ctrl+S]Save,Quit},Edit{Minus five}");
    GSStringTree* file = Node(root->ChildAt(0));
    // An item given as a number keeps that number besides the text looked up for it. An item given
    // as quoted text has number 0.
    EXPECT_EQ(Node(file->ChildAt(0))->GetNumber(), 1001);
    EXPECT_EQ(Node(file->ChildAt(1))->GetNumber(), 0);
    EXPECT_EQ(Node(root->ChildAt(1)->ChildAt(0))->GetNumber(), -5);
}

TEST_F(StringTreeText, ByteOrderMarkSelectsUTF8)
{
    Held<GSStringTree> plain(new GSStringTree());
    // Without a mark the single byte E9 is taken as Windows-1252 and kept as it is.
    ASSERT_EQ(ReadText(plain.get(), "{\"caf\xE9\"}"), 0);
    GSStringTree* node = Node(plain->ChildAt(0));
    EXPECT_EQ(node->GetString().Encoding(), GSString::kWindows1252);
    EXPECT_EQ(Std(node->GetString()), "caf\xE9");
    // The bracketed part makes the parser join two pieces of text, and the joined string must keep
    // the encoding too.
    ASSERT_EQ(ReadText(plain.get(), "{\"caf\xE9\" [k]}"), 0);
    EXPECT_EQ(Node(plain->ChildAt(0))->GetString().Encoding(), GSString::kWindows1252);

    Held<GSStringTree> utf8(new GSStringTree());
    // EF BB BF is the UTF-8 byte order mark. It selects the encoding and does not become part of a
    // text: C3 A9 is the two-byte form of the character that was E9 above.
    ASSERT_EQ(ReadText(utf8.get(), "\xEF\xBB\xBF{\"caf\xC3\xA9\"}"), 0);
    node = Node(utf8->ChildAt(0));
    EXPECT_EQ(node->GetString().Encoding(), GSString::kUTF8);
    EXPECT_EQ(Std(node->GetString()), "caf\xC3\xA9");
}

TEST_F(StringTreeText, DamagedTextsFailAndKeepWhatWasRead)
{
    const char* damaged[] = {
        ",",            // a comma at the outermost level
        "{\"a\"},",     // the same after a group
        "{}}",          // more closing than opening braces
        "{ 12",         // a number must be followed by another character
        "{ - }",        // a sign without digits
        "{ \"a\nb\" }", // a raw line feed inside a quoted text
        "{ [a\tb] }",   // a raw tab inside a bracketed text
    };
    for (const char* text : damaged) {
        // Names the failing text in the test output, since all the cases share one expectation.
        SCOPED_TRACE(text);
        Held<GSStringTree> root(new GSStringTree());
        EXPECT_EQ(ReadText(root.get(), text), 1);
    }
    Held<GSStringTree> root(new GSStringTree());
    // The first group is complete before the comma at the outermost level stops the read. The
    // status is 1, yet the node already built stays in the tree and "lost" is not added.
    EXPECT_EQ(ReadText(root.get(), "{\"kept\"}, \"lost\""), 1);
    EXPECT_EQ(Shape(root.get()), "kept");

    // Unclosed braces end with the file.
    Held<GSStringTree> open(new GSStringTree());
    // Two braces are still open at the end of the text. The status is 0 and "b" still ends up
    // below "a".
    EXPECT_EQ(ReadText(open.get(), "{\"a\"{\"b\""), 0);
    EXPECT_EQ(Shape(open.get()), "a{b}");
}

TEST_F(StringTreeText, NestingIsLimited)
{
    // Builds balanced braces, so nested(2) is "{{}}" and depth is the sole thing that can make the
    // read fail.
    auto nested = [](int depth) {
        return std::string(static_cast<std::size_t>(depth), '{') +
               std::string(static_cast<std::size_t>(depth), '}');
    };
    Held<GSStringTree> allowed(new GSStringTree());
    // The limit itself is still allowed; one level more is refused.
    EXPECT_EQ(ReadText(allowed.get(), nested(GSStringTree::kMaxTextNesting)), 0);
    Held<GSStringTree> tooDeep(new GSStringTree());
    EXPECT_EQ(ReadText(tooDeep.get(), nested(GSStringTree::kMaxTextNesting + 1)), 1);
    Held<GSStringTree> veryDeep(new GSStringTree());
    // Unclosed braces alone are no error, so the 1 must come from the nesting limit. The parser
    // has to stop there however long the input is.
    EXPECT_EQ(ReadText(veryDeep.get(), std::string(100000, '{')), 1);
}

TEST_F(StringTreeText, ReadsAFile)
{
    TestFolder folder;
    TestFolder::WriteFile(folder / "MenuStructure.txt", "{\"A\",\"B\"}");
    Held<GSStringTree> root(new GSStringTree());
    EXPECT_EQ(root->ReadTextFile(GSFileSpec(GSString((folder / "MenuStructure.txt").c_str()))), 0);
    EXPECT_EQ(Shape(root.get()), "A,B");
    // A file that cannot be found gives the same status 1 as a malformed text.
    EXPECT_EQ(root->ReadTextFile(GSFileSpec(GSString((folder / "missing.txt").c_str()))), 1);
}

// ---- searches -------------------------------------------------------------------------------------

TEST(StringTree, SearchesByTextLocalNameAndNumber)
{
    // The tree is svg:rect{inner:x{deep}},circle. The number 3 is on both circle and deep, so the
    // result of a search by number shows the order in which nodes are visited.
    Held<GSStringTree> root(new GSStringTree());
    GSStringTree* rect = Add(root.get(), "svg:rect");
    GSStringTree* inner = Add(rect, "inner:x");
    GSStringTree* deep = Add(inner, "deep");
    GSStringTree* circle = Add(root.get(), "circle");
    circle->SetNumber(3);
    deep->SetNumber(3);

    // A marker value that shows whether a search wrote to prefix.
    GSString prefix("unchanged");
    // Among direct children the part after the colon is compared, and the part before it is handed
    // back: "svg:rect" matches "rect" and gives "svg".
    EXPECT_EQ(root->FindChildByLocalName(GSString("rect"), prefix, false), rect);
    EXPECT_EQ(Std(prefix), "svg");
    EXPECT_EQ(root->FindChildByLocalName(GSString("circle"), prefix, false), circle);
    // A direct child without a colon also counts as a match with a prefix, an empty one, so the
    // old value is cleared.
    EXPECT_EQ(prefix.Length(), 0);
    prefix = GSString("unchanged");
    EXPECT_EQ(root->FindChildByLocalName(GSString("deep"), prefix, false), nullptr);
    EXPECT_EQ(root->FindChildByLocalName(GSString("deep"), prefix, true), deep);
    EXPECT_EQ(root->FindChildByLocalName(GSString("inner:x"), prefix, true), inner);
    // Neither the failed search nor the two matches below the first level wrote to prefix.
    EXPECT_EQ(Std(prefix), "unchanged");
    // Below the first level names are compared whole.
    EXPECT_EQ(root->FindChildByLocalName(GSString("x"), prefix, true), nullptr);

    EXPECT_EQ(root->FindChild(GSString("deep"), false), nullptr);
    EXPECT_EQ(root->FindChild(GSString("deep"), true), deep);
    // Without the deep search just the direct children are looked at, so the 3 on deep is passed
    // over.
    EXPECT_EQ(root->FindChildWithNumber(3, false), circle);
    EXPECT_EQ(root->FindChildWithNumber(3, true), deep); // inside the first child, before its sibling
    EXPECT_EQ(root->FindChildWithNumber(4, true), nullptr);
}

TEST(StringTree, ConstructorsSetTheNotificationSwitch)
{
    Held<GSStringTree> plain(new GSStringTree());
    EXPECT_EQ(plain->GetNotificationSwitch(), 1);
    Held<GSStringTree> texted(new GSStringTree(GSString("t")));
    EXPECT_EQ(texted->GetNotificationSwitch(), 0);
    EXPECT_EQ(Std(texted->GetString()), "t");
    // The second argument is the check state. The check box flag starts at 1 and the link flag at
    // 0, so a new node takes no part in propagation until it is linked.
    Held<GSCheckableStringTree> checkable(new GSCheckableStringTree(GSString("c"), 1));
    EXPECT_EQ(checkable->GetCheckState(), 1);
    EXPECT_EQ(checkable->GetCheckBoxFlag(), 1);
    EXPECT_EQ(checkable->GetLinkFlag(), 0);
    EXPECT_EQ(checkable->GetNotificationSwitch(), 0);
}

// ---- check states ---------------------------------------------------------------------------------

class CheckStates : public ::testing::Test
{
protected:
    // Builds parent{first{grandchild},second} with every state at 0. The link flags are set once
    // the tree is complete, because an unlinked node neither passes its state on nor follows
    // others.
    CheckStates() : parent(new GSCheckableStringTree())
    {
        first = Add<GSCheckableStringTree>(parent.get(), "first");
        second = Add<GSCheckableStringTree>(parent.get(), "second");
        grandchild = Add<GSCheckableStringTree>(first, "grandchild");
        for (GSCheckableStringTree* node : {parent.get(), first, second, grandchild})
            node->SetLinkFlag(1);
    }

    // Holds the whole tree. The three plain pointers below are borrowed from it, so a test should
    // not use one after taking its node out of the tree.
    Held<GSCheckableStringTree> parent;
    GSCheckableStringTree* first;
    GSCheckableStringTree* second;
    GSCheckableStringTree* grandchild;
};

TEST_F(CheckStates, ChildStatesPropagateUpAndDefiniteStatesDown)
{
    // One checked and one unchecked child make the parent mixed, which is state 2. The grandchild
    // takes over the 1.
    first->SetCheckState(1);
    EXPECT_EQ(parent->GetCheckState(), 2);
    EXPECT_EQ(grandchild->GetCheckState(), 1);

    // A state of 0 or 1 set on the parent overrides what the children held and reaches the
    // grandchild through first.
    parent->SetCheckState(1);
    EXPECT_EQ(parent->GetCheckState(), 1);
    EXPECT_EQ(first->GetCheckState(), 1);
    EXPECT_EQ(second->GetCheckState(), 1);
    EXPECT_EQ(grandchild->GetCheckState(), 1);

    parent->SetCheckState(0);
    EXPECT_EQ(grandchild->GetCheckState(), 0);

    // Up through every linked level.
    grandchild->SetCheckState(1);
    // The grandchild is first's sole child, so first becomes fully checked. The parent sees 1 and
    // 0 and becomes mixed.
    EXPECT_EQ(first->GetCheckState(), 1);
    EXPECT_EQ(parent->GetCheckState(), 2);
}

TEST_F(CheckStates, MixedStateIsNotPassedDown)
{
    parent->SetCheckState(1);
    // A mixed state says nothing definite about the nodes below, so the grandchild keeps its 1.
    // Upwards it does count: children with 2 and 1 make the parent mixed.
    first->SetCheckState(2);
    EXPECT_EQ(grandchild->GetCheckState(), 1);
    EXPECT_EQ(parent->GetCheckState(), 2);
}

TEST_F(CheckStates, RemovalRecomputesTheParent)
{
    first->SetCheckState(1);
    ASSERT_EQ(parent->GetCheckState(), 2);
    GSRetainingTree::RemoveFromParent(first);
    EXPECT_EQ(parent->GetCheckState(), 0); // only the unchecked second is left
    second->SetCheckState(1);
    EXPECT_EQ(parent->GetCheckState(), 1);
    GSRetainingTree::RemoveFromParent(second);
    // With no children left the parent falls back to 0 and does not keep its last state of 1.
    EXPECT_EQ(parent->GetCheckState(), 0);
}

TEST_F(CheckStates, UnlinkedNodesNeitherFollowNorPass)
{
    // Cutting the link at first isolates it in both directions, although the parent and the
    // grandchild are still linked themselves.
    first->SetLinkFlag(0);
    first->SetCheckState(1);
    EXPECT_EQ(parent->GetCheckState(), 0);
    EXPECT_EQ(grandchild->GetCheckState(), 0);

    first->SetLinkFlag(1);
    // Changes the state without handing it down. The parent then works out its own state from 2
    // and 0, which gives 2.
    first->SetCheckStateOnly(2);
    EXPECT_EQ(grandchild->GetCheckState(), 0);
    EXPECT_EQ(parent->GetCheckState(), 2); // the content change still asks the linked parent
}

// ---- archive forms --------------------------------------------------------------------------------

TEST(StringTreeArchive, ExactBytesAndRoundTrip)
{
    Held<GSStringTree> node(new GSStringTree(GSString("t")));
    node->SetNumber(5);
    // After two leading bytes come records of a four-byte tag, a four-byte length and the data,
    // high byte first. FF FF FF FF closes the list. The six bytes under tag 1 are such an archive
    // without any records, as the node has no children.
    Bytes expected = {0x01, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x06, // tag 1: the tree part
                      0x01, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x02,
                      0x00, 0x00, 0x00, 0x08, // tag 2: the text
                      0xFF, 0x9B, 0x00, 0x00, 0x00, 0x02, 't',  0x00, 0x00, 0x00,
                      0x00, 0x03, 0x00, 0x00, 0x00, 0x04, // tag 3: the number
                      0x00, 0x00, 0x00, 0x05, 0xFF, 0xFF, 0xFF, 0xFF};
    EXPECT_EQ(Written(node.get()), expected);

    Held<GSStringTree> read(new GSStringTree());
    // A different starting value, so that the 5 checked below can come from nothing but the
    // archive.
    read->SetNumber(9);
    ASSERT_EQ(ReadInto(read.get(), expected), 0);
    EXPECT_EQ(Std(read->GetString()), "t");
    EXPECT_EQ(read->GetNumber(), 5);

    node->SetNumber(0);
    Bytes noNumber = Written(node.get());
    // A number of 0 is not stored. Its record would take 4 bytes of tag, 4 of length and 4 of
    // value, so 48 bytes shrink to 36.
    EXPECT_EQ(noNumber.size(), expected.size() - 12);
    ASSERT_EQ(ReadInto(read.get(), noNumber), 0);
    // The node still held 5 from the read before, so a missing number has to reset it to 0 and not
    // leave it alone.
    EXPECT_EQ(read->GetNumber(), 0);
}

TEST(StringTreeArchive, ChildrenAreAppendedAndMustBeStringTrees)
{
    Held<GSStringTree> source(new GSStringTree(GSString("root")));
    // The inner call returns "a", which makes "a1" its child.
    Add(Add(source.get(), "a"), "a1");
    Add(source.get(), "b");
    Held<GSStringTree> target(new GSStringTree());
    Add(target.get(), "existing");
    ASSERT_EQ(ReadInto(target.get(), Written(source.get())), 0);
    EXPECT_EQ(Shape(target.get()), "existing,a{a1},b");

    // A child of another tree class can be inserted and written, but a string tree must refuse it
    // when reading.
    GSRetainingTree::InsertChild(source.get(), new GSKeyValueTree(GSString("k"), GSString("v")), -1);
    Held<GSStringTree> strict(new GSStringTree());
    EXPECT_EQ(ReadInto(strict.get(), Written(source.get())), 1);
    // Children read before the failure may stay in the tree, but none of them may be of the
    // foreign class.
    for (GSRetainingTree* node = strict->FirstChild(); node; node = node->NextSibling())
        EXPECT_NE(Node(node), nullptr);
}

TEST(StringTreeArchive, CheckableExactBytesAndDefaults)
{
    Held<GSCheckableStringTree> node(new GSCheckableStringTree(GSString("c"), 1));
    // Tag 1 wraps a complete string tree archive of 0x24 = 36 bytes, the same size as the form
    // without a number above. The state follows as a two-byte value. The check box flag of 1 and
    // display flag of 0 are defaults and take no space.
    Bytes expected = {0x01, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x24, // tag 1: the string tree
                                                                                  // part
                      0x01, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x06, 0x01, 0x00, 0xFF, 0xFF,
                      0xFF, 0xFF, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x08, 0xFF, 0x9B, 0x00, 0x00,
                      0x00, 0x02, 'c', 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00,
                      0x02, // tag 4: the state
                      0x00, 0x01, 0xFF, 0xFF, 0xFF, 0xFF};
    EXPECT_EQ(Written(node.get()), expected);

    node->SetCheckBoxFlag(0);
    node->SetDisplayFlag(3);
    node->SetLinkFlag(1);
    Held<GSCheckableStringTree> read(new GSCheckableStringTree());
    read->SetLinkFlag(1);
    ASSERT_EQ(ReadInto(read.get(), Written(node.get())), 0);
    EXPECT_EQ(read->GetCheckBoxFlag(), 0);
    EXPECT_EQ(read->GetDisplayFlag(), 3);
    EXPECT_EQ(read->GetCheckState(), 1);
    EXPECT_EQ(read->GetLinkFlag(), 1);

    // Values that are not stored read as their defaults.
    ASSERT_EQ(ReadInto(read.get(), Written(Held<GSCheckableStringTree>(new GSCheckableStringTree()).get())),
              0);
    EXPECT_EQ(read->GetCheckBoxFlag(), 1);
    EXPECT_EQ(read->GetDisplayFlag(), 0);
    EXPECT_EQ(read->GetCheckState(), 0);
}

TEST(StringTreeArchive, TableTreeKeepsItsAttribute)
{
    Held<GSStringWithStringTableTree> node(new GSStringWithStringTableTree(GSString("rect")));
    GSStringTable table;
    table.SetString(GSString("width"), GSString("10"));
    node->SetStringTable(table);
    Add<GSStringWithStringTableTree>(node.get(), "child");

    Held<GSStringWithStringTableTree> read(new GSStringWithStringTableTree());
    // An entry that must disappear: reading replaces the string table as a whole, as the count of
    // 1 below shows, while children are appended.
    read->GetStringTable().SetString(GSString("stale"), GSString("x"));
    ASSERT_EQ(ReadInto(read.get(), Written(node.get())), 0);
    EXPECT_EQ(Std(read->GetString()), "rect");
    ASSERT_EQ(read->GetStringTable().GetCount(), 1);
    EXPECT_EQ(Std(read->GetStringTable().Lookup(GSString("width"))), "10");
    EXPECT_EQ(Shape(read.get()), "child");
}

TEST(StringTreeArchive, DamagedInputFails)
{
    Held<GSStringWithStringTableTree> node(new GSStringWithStringTableTree(GSString("n")));
    GSStringTable table;
    table.SetString(GSString("k"), GSString("v"));
    node->SetStringTable(table);
    Add<GSStringWithStringTableTree>(node.get(), "child")->SetNumber(4);
    Bytes bytes = Written(node.get());
    // Cuts the archive at every length from 0 to one byte short of the end. Each cut must give an
    // error, even when just part of the closing mark is missing. The child, the number and the
    // table put cuts inside nested records as well.
    for (std::size_t n = 0; n < bytes.size(); ++n) {
        Held<GSStringWithStringTableTree> read(new GSStringWithStringTableTree());
        EXPECT_NE(ReadInto(read.get(), Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n))),
                  0)
            << n;
    }

    // State 2 differs from the default, so its record is written and gets cut too.
    Held<GSCheckableStringTree> checkable(new GSCheckableStringTree(GSString("c"), 2));
    bytes = Written(checkable.get());
    for (std::size_t n = 0; n < bytes.size(); ++n) {
        Held<GSCheckableStringTree> read(new GSCheckableStringTree());
        EXPECT_NE(ReadInto(read.get(), Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n))),
                  0)
            << n;
    }
}

// ---- XML ------------------------------------------------------------------------------------------

GSStringWithStringTableTree*
Element(GSRetainingTree* parent, const char* name,
        std::initializer_list<std::pair<const char*, const char*>> attributes = {})
{
    auto* node = Add<GSStringWithStringTableTree>(parent, name);
    GSStringTable table;
    // Unsorted tables keep the order of insertion, and the XML lists attributes in table order.
    // The expected output has width before height for this reason.
    table.SetSorted(0);
    for (const auto& [key, value] : attributes)
        table.SetString(GSString(key), GSString(value));
    node->SetStringTable(table);
    return node;
}

TEST(StringTreeXML, WritesElementsAttributesAndCharacterData)
{
    Held<GSStringWithStringTableTree> svg(new GSStringWithStringTableTree(GSString("svg")));
    GSStringTable table;
    table.SetSorted(0);
    table.SetString(GSString("width"), GSString("10"));
    table.SetString(GSString("height"), GSString("5"));
    svg->SetStringTable(table);
    GSStringWithStringTableTree* group = Element(svg.get(), "g", {{"id", "a\"b"}});
    Element(group, "rect", {{"x", "1"}});
    GSStringWithStringTableTree* text = Element(svg.get(), "text", {{"x", "2"}});
    // A node with neither children nor attributes is written as character data, with its text
    // escaped. There is no separate class for such nodes.
    Element(text, "Hello & <bye>");
    Element(text, "only the first child is written");
    // Spaces at both ends of character data are removed, so this comes out as "d".
    Element(Element(svg.get(), "desc"), "  d  ");
    // An attribute is enough to make a childless node an element, here an empty one that closes
    // itself.
    Element(svg.get(), "title", {{"lang", "en"}});

    GSFile file(-100, 256);
    ASSERT_EQ(file.OpenWorker(), 0);
    // With an empty header, an empty trailer and a padding of 0, nothing but the tree itself is
    // written.
    ASSERT_EQ(svg->WriteXML(&file, GSString(), GSString(), 0), 0);
    Bytes bytes = AllBytes(file);
    // Each level of elements is indented by two spaces. An element holding character data stays on
    // one line, and a quote inside an attribute value is escaped as well.
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "<svg width=\"10\" height=\"5\">\n"
                                                       "  <g id=\"a&quot;b\">\n"
                                                       "    <rect x=\"1\"/>\n"
                                                       "  </g>\n"
                                                       "  <text x=\"2\">Hello &amp; &lt;bye&gt;</text>\n"
                                                       "  <desc>d</desc>\n"
                                                       "  <title lang=\"en\"/>\n"
                                                       "</svg>\n");
}

TEST(StringTreeXML, HeaderTrailerAndPadding)
{
    Held<GSStringWithStringTableTree> root(new GSStringWithStringTableTree(GSString("r")));
    // Has no children and no attributes, so it becomes the text inside r and not an element called
    // value.
    Element(root.get(), "value");
    GSFile file(-100, 256);
    ASSERT_EQ(file.OpenWorker(), 0);
    ASSERT_EQ(root->WriteXML(&file, GSString("<?xml version=\"1.0\"?>"), GSString("<!-- end -->"), 64), 0);
    Bytes bytes = AllBytes(file);
    std::string written(bytes.begin(), bytes.end());
    // 22 + 13 bytes before the filler, 12 for the trailer and 1 for its line end:
    // (35 + 12 + 1) % 64 = 48 filler bytes.
    EXPECT_EQ(written, "<?xml version=\"1.0\"?>\n<r>value</r>\n" + std::string(47, ' ') + "\n<!-- end -->\n");

    // A lone character-data node is its text.
    Held<GSStringWithStringTableTree> text(new GSStringWithStringTableTree(GSString("a<b")));
    GSFile plain(-100, 64);
    ASSERT_EQ(plain.OpenWorker(), 0);
    ASSERT_EQ(text->WriteXML(&plain, GSString(), GSString(), 0), 0);
    bytes = AllBytes(plain);
    // No tags and no line end are added around the text, but it is still escaped.
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "a&lt;b");
}

} // namespace
