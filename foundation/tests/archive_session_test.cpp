// Archive sessions: session layout, shared objects stored once, references, unknown and broken
// classes, damaged sessions, and the copies built on sessions (CopyTo, Clone,
// CloneThroughArchive).

#include "foundation/archive/GSFileObjectTable.h"
#include "foundation/archive/GSTagReader.h"
#include "foundation/archive/GSTagWriter.h"
#include "foundation/file/GSFile.h"
#include "foundation/object/GSNotificationCenter.h"
#include "foundation/services/GSMessageLog.h"
#include "foundation/string/GSString.h"
#include "foundation/tests/archive_test_support.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <new>
#include <string>
#include <vector>

namespace {

using namespace archive_test;

// Counts destructor runs of nodes and of the classes derived from them. Tests set it to 0 just
// before the step whose destructions they want to count.
int g_nodesDestroyed = 0;

// A node with a number, an object stored in full and an object stored as a reference.
class ArchiveTestNode : public GSObject
{
    GS_DECLARE_RUNTIME_CLASS(ArchiveTestNode)

public:
    ArchiveTestNode() = default;
    explicit ArchiveTestNode(std::int32_t v) : value(v) {}
    ~ArchiveTestNode() override
    {
        // Both fields hold a reference of their own, taken through AssignRetained, and give it up
        // here. An object that nobody else holds dies with the node.
        ReleaseObjectField(child);
        ReleaseObjectField(link);
        ++g_nodesDestroyed;
    }

    [[nodiscard]] GSStatus Write(GSFile* file) override
    {
        GSTagWriter writer(file);
        // The chain stops at the first call that answers nonzero, and the result is then 1,
        // whatever the status was. A null child or link writes no tag at all, so the reader leaves
        // that field as it is.
        return writer.BeginObject(0x100) || writer.BeginTag(0) || file->WriteLong(value) || writer.EndTag() ||
               (child && (writer.BeginTag(1) || file->WriteObject(child) || writer.EndTag())) ||
               (link && (writer.BeginTag(2) || file->WriteObjectReference(link) || writer.EndTag())) ||
               writer.EndObject();
    }

    [[nodiscard]] GSStatus Read(GSFile* file) override
    {
        GSTagReader reader(file);
        if (reader.BeginObject(0x100) != 0)
            return 1;
        // Called with the tag of a field; the status it returns is that field's result. Fields may
        // be missing, and tags other than 0, 1 and 2 are passed over.
        return reader.ReadFields([&](std::int32_t tag) {
            GSStatus result = 0;
            GSObject* object = nullptr;
            switch (tag) {
            case 0:
                return file->ReadLong(value);
            case 1:
                result = file->ReadObject(object);
                // Assigned even when the read failed, so the old child is given up in either case.
                // The reference taken here is what keeps the child alive after the session lets go
                // of it.
                AssignRetained(child, object);
                return result;
            case 2:
                // The same call as for the child: the marker in the stream tells whether an object
                // stored in full or a reference follows.
                result = file->ReadObject(object);
                AssignRetained(link, object);
                return result;
            default:
                return reader.SkipTag();
            }
        });
    }

    std::int32_t value = 0;
    GSObject* child = nullptr;
    GSObject* link = nullptr;
};
GS_IMPLEMENT_RUNTIME_CLASS(ArchiveTestNode, GSObject)

// Another class, for copies between classes.
class ArchiveTestOther : public GSObject
{
    GS_DECLARE_RUNTIME_CLASS(ArchiveTestOther)
};
GS_IMPLEMENT_RUNTIME_CLASS(ArchiveTestOther, GSObject)

// Writable, but never re-created from an archive (no factory): read back as an unknown class.
class ArchiveTestVanished : public ArchiveTestNode
{
    GS_DECLARE_RUNTIME_CLASS(ArchiveTestVanished)
};
GS_IMPLEMENT_ABSTRACT_RUNTIME_CLASS(ArchiveTestVanished, ArchiveTestNode)

// A class whose name is on the list of retired classes.
class GifParameter : public ArchiveTestNode
{
    GS_DECLARE_RUNTIME_CLASS(GifParameter)
};
GS_IMPLEMENT_ABSTRACT_RUNTIME_CLASS(GifParameter, ArchiveTestNode)

// Writes like a node but fails to read or write on request.
class ArchiveTestBroken : public ArchiveTestNode
{
    GS_DECLARE_RUNTIME_CLASS(ArchiveTestBroken)

public:
    [[nodiscard]] GSStatus Write(GSFile* file) override
    {
        // A status set by the test is answered before a single byte is written.
        return writeStatus != 0 ? writeStatus : ArchiveTestNode::Write(file);
    }
    [[nodiscard]] GSStatus Read(GSFile* file) override
    {
        // The node's data is read completely and without error, so the 5 is the only reason the
        // read fails. A test that sees 5 knows that this status was handed through.
        EXPECT_EQ(ArchiveTestNode::Read(file), 0);
        return 5;
    }

    GSStatus writeStatus = 0;
};
GS_IMPLEMENT_RUNTIME_CLASS(ArchiveTestBroken, ArchiveTestNode)

// Records whether it was read in a session of an in-process copy.
class ArchiveTestProbe : public GSObject
{
    GS_DECLARE_RUNTIME_CLASS(ArchiveTestProbe)

public:
    [[nodiscard]] GSStatus Read(GSFile* file) override
    {
        GSFileObjectTable* table = file->GetObjectTable();
        // Without a session there is no table, and the answer is false.
        inProcess = table && table->IsInProcessCopy();
        GSTagReader reader(file);
        // Write stores no fields, so the end tag must follow at once; any other tag makes the
        // result 1.
        return reader.BeginObject(0x100) || reader.NextTag() != GSTagReader::kEndTag;
    }
    [[nodiscard]] GSStatus Write(GSFile* file) override
    {
        GSTagWriter writer(file);
        return writer.BeginObject(0x100) || writer.EndObject();
    }

    bool inProcess = false;
};
GS_IMPLEMENT_RUNTIME_CLASS(ArchiveTestProbe, GSObject)

// Collects the texts of the message log.
class MessageRecorder : public GSNotificationDelegate
{
public:
    MessageRecorder() { Observe(GetDefaultNotificationCenter(), GetMessageNotificationName(), nullptr); }
    ~MessageRecorder() override { StopObservingAll(GetDefaultNotificationCenter()); }
    void HandleNotification(const GSString&, void* object, void*) override
    {
        // The notification's object is taken as the message text. A missing text is recorded as an
        // empty string, so the number of entries still equals the number of messages.
        const auto* text = static_cast<const GSString*>(object);
        messages.emplace_back(text && text->CString() ? text->CString() : "");
    }
    std::vector<std::string> messages;
};

// A memory worker that refuses every byte beyond a limit.
class LimitedMemoryWorker : public GSFileWorkerMemory
{
public:
    explicit LimitedMemoryWorker(std::int64_t limit) : GSFileWorkerMemory(-100, 64), m_limit(limit) {}
    std::int64_t WriteRaw(const void* bytes, std::int64_t n) override
    {
        // The limit is a position in the stream, not a size per call. With a limit of 10 and the
        // position at 8, a write of 5 bytes passes on 2, and the next one answers 0.
        std::int64_t room = m_limit - TellRaw();
        if (room <= 0)
            return 0;
        return GSFileWorkerMemory::WriteRaw(bytes, n < room ? n : room);
    }

private:
    std::int64_t m_limit;
};

void Append(Bytes& bytes, std::initializer_list<std::uint8_t> more)
{
    bytes.insert(bytes.end(), more);
}

void AppendText(Bytes& bytes, const char* text)
{
    for (const char* p = text; *p; ++p)
        bytes.push_back(static_cast<std::uint8_t>(*p));
    // The closing zero belongs to the stored name: the 15 letters of ArchiveTestNode take 16
    // bytes, which is the count the expected sessions put before it.
    bytes.push_back(0);
}

// A node that the test holds a reference on.
ArchiveTestNode* NewNode(std::int32_t value)
{
    auto* node = new ArchiveTestNode(value);
    // A new object starts with a count of 0. With this reference the count is 1, and the test's
    // own Release destroys the node unless something else holds it.
    node->Retain();
    return node;
}

} // namespace

// ---- layout -----------------------------------------------------------------------------------

TEST(ArchiveSession, EmptySessions)
{
    for (int compact : {0, 1}) {
        GSFile file(-100, 64);
        ASSERT_EQ(file.OpenWorker(), 0);
        file.BeginWriteArchive(compact);
        EXPECT_EQ(file.IsCompactArchive(), compact != 0);
        EXPECT_EQ(file.EndWriteArchive(), 0);
        EXPECT_FALSE(file.IsCompactArchive());
        // An empty session is a version of 2 bytes, the table's offset and a count of 4 bytes. The
        // offset takes 8 bytes in compact form and 4 in classic form, which makes 14 and 10 bytes.
        // It is counted from the end of the header, so 0 puts the table right behind it.
        Bytes expected = compact ? Bytes{0x02, 0x00, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}
                                 : Bytes{0x01, 0x00, 0, 0, 0, 0, 0, 0, 0, 0};
        EXPECT_EQ(AllBytes(file), expected);

        ASSERT_EQ(file.Seek(0, 0), 0);
        ASSERT_EQ(file.BeginReadArchive(), 0);
        EXPECT_EQ(file.IsCompactArchive(), compact != 0);
        // Reading starts behind the header, although the table further on has already been loaded.
        EXPECT_EQ(file.Tell(), compact ? 10 : 6);
        file.EndReadArchive();
        // Ending the session moves the stream behind the table, so that data following the session
        // can be read next.
        EXPECT_EQ(file.Tell(), compact ? 14 : 10);
        // Compact sessions switch the stream to raw floats; ending the session keeps them.
        EXPECT_EQ((file.GetFlags() & (GSFile::kRawFloats | GSFile::kRawDoubles)) != 0, compact != 0);
    }
}

TEST(ArchiveSession, ASharedObjectIsStoredOnceInBothEncodings)
{
    for (int compact : {0, 1}) {
        ArchiveTestNode* node = NewNode(7);
        GSFile file(-100, 64);
        ASSERT_EQ(file.OpenWorker(), 0);
        file.BeginWriteArchive(compact);
        ASSERT_EQ(file.WriteObject(node), 0);
        ASSERT_EQ(file.WriteObject(node), 0);
        ASSERT_EQ(file.WriteObject(nullptr), 0);
        ASSERT_EQ(file.EndWriteArchive(), 0);

        Bytes expected;
        if (compact) {
            // The offset 33 is the length of the data: 3 bytes of marker and class mark, 16 of
            // name, 8 of node data, 5 of reference and 1 for null.
            Append(expected, {0x02, 0x00, 0, 0, 0, 0, 0, 0, 0, 33});
            Append(expected, {0x00, 0x64, 0x10}); // marker, class name: mark 100, count 16
            AppendText(expected, "ArchiveTestNode");
            Append(expected, {0x10, 0x00, 0x04, 0, 0, 0, 7, 0x7F}); // the node's data
            Append(expected, {0x02, 0, 0, 0, 0});                   // the second reference
            Append(expected, {0x01});                               // null
            Append(expected, {0, 0, 0, 1, 10});                     // table: one entry at 10
        } else {
            // In classic form the same data takes 7 + 16 + 18 + 5 + 1 = 47 bytes, because the
            // mark, the counts and the tags are wider.
            Append(expected, {0x01, 0x00, 0, 0, 0, 47});
            Append(expected, {0x00, 0xFF, 0x9B, 0, 0, 0, 16});
            AppendText(expected, "ArchiveTestNode");
            Append(expected, {0x01, 0x00, 0, 0, 0, 0, 0, 0, 0, 4, 0, 0, 0, 7, 0xFF, 0xFF, 0xFF, 0xFF});
            Append(expected, {0x02, 0, 0, 0, 0});
            Append(expected, {0x01});
            // The entry's position is counted from the start of the stream: 6 is the first byte
            // behind the classic header, as 10 is in compact form, where the position fits in one
            // byte.
            Append(expected, {0, 0, 0, 1, 0, 0, 0, 6});
        }
        EXPECT_EQ(AllBytes(file), expected) << (compact ? "compact" : "classic");

        ASSERT_EQ(file.Seek(0, 0), 0);
        ASSERT_EQ(file.BeginReadArchive(), 0);
        GSObject* first = nullptr;
        GSObject* second = nullptr;
        // Starts out non-null, so that the test sees ReadObject set it to null.
        GSObject* third = node;
        EXPECT_EQ(file.ReadObject(first), 0);
        EXPECT_EQ(file.ReadObject(second), 0);
        EXPECT_EQ(file.ReadObject(third), 0);
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(first, second);
        EXPECT_EQ(third, nullptr);
        EXPECT_TRUE(first->IsMemberOfClass(&ArchiveTestNode::s_runtimeClass));
        EXPECT_EQ(static_cast<ArchiveTestNode*>(first)->value, 7);
        // The session keeps what it handed out alive until it ends.
        EXPECT_GE(first->RetainCount(), 1);
        // The original node is still held by the test, so only the copy that was read can be
        // counted here.
        g_nodesDestroyed = 0;
        file.EndReadArchive();
        EXPECT_EQ(g_nodesDestroyed, 1);
        node->Release();
    }
}

// An object written in a session dies and another is made at its address before the session ends:
// the second is written in full as an object of its own, not as a reference to the first, and a
// reference to the one that died reads as the object it was.
TEST(ArchiveSession, AnObjectMadeWhereAWrittenOneDiedIsAnotherObject)
{
    // Storage for two objects, one after the other. Placement new puts both at the same address,
    // which the heap would not guarantee.
    alignas(ArchiveTestNode) unsigned char place[sizeof(ArchiveTestNode)];
    for (int compact : {0, 1}) {
        GSFile file(-100, 64);
        ASSERT_EQ(file.OpenWorker(), 0);
        file.BeginWriteArchive(compact);
        auto* first = new (place) ArchiveTestNode(1);
        ASSERT_EQ(file.WriteObject(first), 0);
        ASSERT_EQ(file.WriteObjectReference(first), 0);
        // The destructor is called directly because the memory is the local array; delete or a
        // final Release would try to free it.
        first->~ArchiveTestNode();
        auto* second = new (place) ArchiveTestNode(2);
        ASSERT_EQ(static_cast<void*>(second), static_cast<void*>(first));
        ASSERT_EQ(file.WriteObject(second), 0);
        ASSERT_EQ(file.WriteObjectReference(second), 0);
        second->~ArchiveTestNode();
        ASSERT_EQ(file.EndWriteArchive(), 0);

        ASSERT_EQ(file.Seek(0, 0), 0);
        ASSERT_EQ(file.BeginReadArchive(), 0);
        // One entry for each object, though both were written from one address.
        EXPECT_EQ(file.GetObjectTable()->GetEntryCount(), 2);
        // Read in the order written: first object, its reference, second object, its reference.
        GSObject* read[4] = {};
        for (GSObject*& object : read)
            ASSERT_EQ(file.ReadObject(object), 0);
        ASSERT_NE(read[0], nullptr);
        ASSERT_NE(read[2], nullptr);
        EXPECT_NE(read[0], read[2]);
        EXPECT_EQ(read[1], read[0]);
        EXPECT_EQ(read[3], read[2]);
        EXPECT_EQ(static_cast<ArchiveTestNode*>(read[0])->value, 1);
        EXPECT_EQ(static_cast<ArchiveTestNode*>(read[2])->value, 2);
        file.EndReadArchive();
    }
}

TEST(ArchiveSession, ReferencesWrittenBeforeOrWithoutTheObject)
{
    ArchiveTestNode* early = NewNode(1);
    ArchiveTestNode* never = NewNode(2);
    GSFile file(-100, 64);
    ASSERT_EQ(file.OpenWorker(), 0);
    file.BeginWriteArchive(1);
    // A reference to an object not yet written reserves a table entry: early gets index 0 and
    // never gets index 1.
    ASSERT_EQ(file.WriteObjectReference(early), 0);
    ASSERT_EQ(file.WriteObjectReference(never), 0);
    // The position is 20 here: 10 bytes of header and two references of 5 bytes each.
    std::int64_t inlinePosition = file.Tell();
    ASSERT_EQ(file.WriteObject(early), 0);
    ASSERT_EQ(file.WriteObjectReference(early), 0);
    ASSERT_EQ(file.EndWriteArchive(), 0);

    Bytes all = AllBytes(file);
    // The table: two entries, the first at the later inline copy, the second never written.
    ASSERT_GE(all.size(), 6u);
    // The last 6 bytes are the count 2 in four bytes, then one byte for each entry: the position
    // of the inline copy, and 0x40 for the object that was never written.
    EXPECT_EQ(Bytes(all.end() - 6, all.end()),
              (Bytes{0, 0, 0, 2, static_cast<std::uint8_t>(inlinePosition), 0x40}));
    EXPECT_EQ(Bytes(all.begin() + 10, all.begin() + 20), (Bytes{2, 0, 0, 0, 0, 2, 0, 0, 0, 1}));

    ASSERT_EQ(file.Seek(0, 0), 0);
    ASSERT_EQ(file.BeginReadArchive(), 0);
    GSObject* loaded = file.ReadObject(); // loaded from the inline copy further on
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(static_cast<ArchiveTestNode*>(loaded)->value, 1);
    GSObject* missing = nullptr;
    EXPECT_EQ(file.ReadObject(missing), 0);
    EXPECT_EQ(missing, nullptr);
    // Still 20: loading the first object from further on has put the stream back behind the
    // reference.
    EXPECT_EQ(file.Tell(), inlinePosition);
    GSObject* again = nullptr;
    EXPECT_EQ(file.ReadObject(again), 0); // the inline copy is passed over
    EXPECT_EQ(again, loaded);
    EXPECT_EQ(file.ReadObject(), loaded);
    file.EndReadArchive();
    early->Release();
    never->Release();
}

TEST(ArchiveSession, NestedObjectsAndLinksComeBackAsOneGraph)
{
    ArchiveTestNode* root = NewNode(1);
    auto* shared = new ArchiveTestNode(2);
    auto* middle = new ArchiveTestNode(3);
    // The two new nodes have no reference from the test. The fields own them, so releasing the
    // root at the end destroys the whole graph.
    AssignRetained(root->child, static_cast<GSObject*>(middle));
    AssignRetained(middle->child, static_cast<GSObject*>(shared));
    // The root's link names the object that is stored inside its child. The child's tag is written
    // first, so the link comes out as a reference to a copy already in the stream.
    AssignRetained(root->link, static_cast<GSObject*>(shared));
    for (int compact : {0, 1}) {
        GSFile file(-100, 64);
        ASSERT_EQ(file.OpenWorker(), 0);
        file.BeginWriteArchive(compact);
        ASSERT_EQ(file.WriteObject(root), 0);
        ASSERT_EQ(file.EndWriteArchive(), 0);
        ASSERT_EQ(file.Seek(0, 0), 0);
        ASSERT_EQ(file.BeginReadArchive(), 0);
        auto* copy = static_cast<ArchiveTestNode*>(file.ReadObject());
        ASSERT_NE(copy, nullptr);
        auto* copyMiddle = static_cast<ArchiveTestNode*>(copy->child);
        ASSERT_NE(copyMiddle, nullptr);
        EXPECT_EQ(copyMiddle->value, 3);
        ASSERT_NE(copyMiddle->child, nullptr);
        EXPECT_EQ(static_cast<ArchiveTestNode*>(copyMiddle->child)->value, 2);
        // One object reached by two ways must still be one object after reading, not two equal
        // ones.
        EXPECT_EQ(copy->link, copyMiddle->child);
        file.EndReadArchive();
    }
    root->Release();
}

// ---- unknown and broken classes ---------------------------------------------------------------

TEST(ArchiveSession, UnknownClassesAreReportedAndPassedOver)
{
    MessageRecorder recorder;
    // Neither class has a factory, so both can be written through the inherited Write but not made
    // again on reading.
    ArchiveTestNode* vanished = new ArchiveTestVanished;
    vanished->Retain();
    vanished->value = 9;
    ArchiveTestNode* retired = new GifParameter;
    retired->Retain();
    for (int compact : {0, 1}) {
        // Emptied for each encoding, so that the single message expected below belongs to this
        // pass.
        recorder.messages.clear();
        GSFile file(-100, 64);
        ASSERT_EQ(file.OpenWorker(), 0);
        file.BeginWriteArchive(compact);
        ASSERT_EQ(file.WriteObject(vanished), 0);
        ASSERT_EQ(file.WriteObject(retired), 0);
        // A known number behind the objects: it reads back correctly only if exactly the bytes of
        // both skipped objects were passed over.
        ASSERT_EQ(file.WriteLong(0x1234), 0);
        ASSERT_EQ(file.EndWriteArchive(), 0);
        ASSERT_EQ(file.Seek(0, 0), 0);
        ASSERT_EQ(file.BeginReadArchive(), 0);
        // A non-null start value shows that the call itself sets the result to null while still
        // answering 0.
        GSObject* object = vanished;
        EXPECT_EQ(file.ReadObject(object), 0);
        EXPECT_EQ(object, nullptr);
        object = vanished;
        EXPECT_EQ(file.ReadObject(object), 0);
        EXPECT_EQ(object, nullptr);
        std::int32_t after = 0;
        EXPECT_EQ(file.ReadLong(after), 0);
        EXPECT_EQ(after, 0x1234);
        file.EndReadArchive();
        // One message, naming the vanished class; the retired class is passed over silently.
        ASSERT_EQ(recorder.messages.size(), 1u);
        EXPECT_NE(recorder.messages[0].find("ArchiveTestVanished"), std::string::npos);
    }
    vanished->Release();
    retired->Release();
}

TEST(ArchiveSession, AnObjectWhoseReadFailsIsReportedSkippedAndFailsTheReference)
{
    MessageRecorder recorder;
    auto* broken = new ArchiveTestBroken;
    broken->Retain();
    GSFile file(-100, 64);
    ASSERT_EQ(file.OpenWorker(), 0);
    file.BeginWriteArchive(0);
    ASSERT_EQ(file.WriteObject(broken), 0);
    // Read back below to show that the stream stands exactly behind the object that failed.
    ASSERT_EQ(file.WriteLong(77), 0);
    ASSERT_EQ(file.EndWriteArchive(), 0);
    ASSERT_EQ(file.Seek(0, 0), 0);
    ASSERT_EQ(file.BeginReadArchive(), 0);
    GSObject* object = broken;
    // The object's own status comes through unchanged. An unknown class, in contrast, answers 0
    // and gives null.
    EXPECT_EQ(file.ReadObject(object), 5);
    EXPECT_EQ(object, nullptr);
    std::int32_t after = 0;
    EXPECT_EQ(file.ReadLong(after), 0);
    EXPECT_EQ(after, 77);
    file.EndReadArchive();
    ASSERT_EQ(recorder.messages.size(), 1u);
    EXPECT_NE(recorder.messages[0].find("ArchiveTestBroken"), std::string::npos);
    broken->Release();
}

TEST(ArchiveSession, ObjectsOutsideSessionsAreStoredInline)
{
    ArchiveTestNode* node = NewNode(4);
    GSFile file(-100, 64);
    ASSERT_EQ(file.OpenWorker(), 0);
    ASSERT_EQ(file.WriteObject(node), 0);
    // Without a session there is no table to find the node in, so it is stored in full a second
    // time and comes back as a second object.
    ASSERT_EQ(file.WriteObject(node), 0);
    ASSERT_EQ(file.WriteObject(nullptr), 0);
    ASSERT_EQ(file.WriteObjectReference(node), 0); // without a session: the null marker
    ASSERT_EQ(file.Seek(0, 0), 0);
    GSObject* a = file.ReadObject();
    GSObject* b = file.ReadObject();
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a, b);
    // No session holds the object, so its count is 0 and it belongs to the caller, who deletes it
    // below.
    EXPECT_EQ(a->RetainCount(), 0);
    EXPECT_EQ(static_cast<ArchiveTestNode*>(b)->value, 4);
    delete a;
    delete b;
    GSObject* null = node;
    EXPECT_EQ(file.ReadObject(null), 0);
    EXPECT_EQ(null, nullptr);
    // ReadObjectDirect takes only stored objects.
    GSObject* direct = node;
    // What stands here is the null marker left by WriteObjectReference. ReadObject would take it
    // as a valid null, but this call answers 1.
    EXPECT_EQ(file.ReadObjectDirect(direct), 1);
    EXPECT_EQ(direct, nullptr);
    EXPECT_EQ(file.ReadSessionObject(), nullptr);
    // Skipping at the end of the data fails.
    EXPECT_EQ(file.SkipObject(), 1);
    node->Release();
}

// ---- misuse and damaged sessions --------------------------------------------------------------

// A stream destroyed while a session is open takes the session with it, and with a read session
// the objects it kept alive.
TEST(ArchiveSession, AStreamDestroyedInASessionEndsIt)
{
    ArchiveTestNode* node = NewNode(5);
    Bytes bytes;
    {
        GSFile file(-100, 64);
        ASSERT_EQ(file.OpenWorker(), 0);
        file.BeginWriteArchive(1);
        ASSERT_EQ(file.WriteObject(node), 0);
        ASSERT_EQ(file.EndWriteArchive(), 0);
        bytes = AllBytes(file);
        // Left open on purpose.
        file.BeginWriteArchive(0);
    }
    node->Release();
    // Reset after the original node is gone, so that the 1 expected below is the node the read
    // session kept alive.
    g_nodesDestroyed = 0;
    {
        GSFile file;
        Load(file, bytes);
        ASSERT_EQ(file.BeginReadArchive(), 0);
        ASSERT_NE(file.ReadObject(), nullptr);
    }
    EXPECT_EQ(g_nodesDestroyed, 1);
}

TEST(ArchiveSession, MisusedSessionsThrowBadFile)
{
    GSFile file(-100, 64);
    ASSERT_EQ(file.OpenWorker(), 0);
    // With no session open, both ways of ending one throw.
    EXPECT_THROW((void)file.EndWriteArchive(), gs::bad_file);
    EXPECT_THROW(file.EndReadArchive(), gs::bad_file);
    file.BeginWriteArchive(1);
    // Only one session can be open on a stream, whether the second is meant for writing or
    // reading. The refused calls leave the first session intact, as its normal end below shows.
    EXPECT_THROW(file.BeginWriteArchive(1), gs::bad_file);
    EXPECT_THROW((void)file.BeginReadArchive(), gs::bad_file);
    EXPECT_EQ(file.EndWriteArchive(), 0);
    try {
        // The call throws before the assertion can compare anything; FAIL is reached only if it
        // does not. Catching std::exception also shows that the type derives from it.
        ASSERT_EQ(file.EndWriteArchive(), 0);
        FAIL();
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "Bad File");
    }
}

TEST(ArchiveSession, WriteFailuresAreReported)
{
    ArchiveTestNode* node = NewNode(1);
    // The child makes the writes nested, so some of the limits below cut the stream inside the
    // inner object.
    AssignRetained(node->child, static_cast<GSObject*>(new ArchiveTestNode(2)));
    for (int compact : {0, 1}) {
        // The size of the whole session, then every shorter stream.
        std::int64_t full = 0;
        {
            GSFile file(-100, 64);
            ASSERT_EQ(file.OpenWorker(), 0);
            file.BeginWriteArchive(compact);
            ASSERT_EQ(file.WriteObject(node), 0);
            ASSERT_EQ(file.EndWriteArchive(), 0);
            full = file.GetLength();
        }
        // Each limit is at least one byte short of the full session, so none of these runs can
        // succeed.
        for (std::int64_t limit = 0; limit < full; ++limit) {
            GSFile file;
            auto* worker = new LimitedMemoryWorker(limit);
            ASSERT_EQ(file.AttachWorker(worker, 1), 0);
            ASSERT_EQ(file.OpenWorker(), 0);
            file.BeginWriteArchive(compact);
            GSStatus written = file.WriteObject(node);
            // A failed compact field gives the stream its own worker back.
            EXPECT_EQ(file.GetWorker(), worker);
            GSStatus ended = file.EndWriteArchive();
            // Either status may carry the failure. A limit that leaves room for the whole object
            // but not for the table shows up only when the session ends.
            EXPECT_TRUE(written != 0 || ended != 0)
                << "limit " << limit << (compact ? " compact" : " classic");
        }
    }
    node->Release();

    // A stream without a worker: beginning a session gives no error, and ending it answers 1.
    GSFile none;
    none.BeginWriteArchive(0);
    EXPECT_EQ(none.EndWriteArchive(), 1);
}

TEST(ArchiveSession, TableVersions)
{
    struct Case
    {
        std::uint8_t high, low;
        // The cases stand at the edges of the accepted range: 0x0100 and 0x1000 are taken, while
        // 0x00FF and 0x1001 lie one step outside.
        bool accepted;
    } cases[] = {{0x00, 0xFF, false},
                 {0x01, 0x00, true},
                 {0x10, 0x00, true},
                 {0x10, 0x01, false},
                 {0xFF, 0xFF, false}};
    for (const auto& c : cases) {
        Bytes bytes = {c.high, c.low};
        // A high byte of 2 or more means the compact form with its 8-byte offset, so the header
        // must be built to match. Otherwise a good version would be refused for its length.
        bool compact = c.high >= 2;
        if (compact)
            Append(bytes, {0, 0, 0, 0, 0, 0, 0, 0});
        else
            Append(bytes, {0, 0, 0, 0});
        // The entry count 0, which completes an empty session of 14 or 10 bytes.
        Append(bytes, {0, 0, 0, 0});
        GSFile file;
        Load(file, bytes);
        EXPECT_EQ(file.BeginReadArchive() == 0, c.accepted) << int(c.high) << " " << int(c.low);
        if (c.accepted) {
            EXPECT_EQ(file.IsCompactArchive(), compact);
            file.EndReadArchive();
        } else {
            // No session remains after a failed start.
            EXPECT_EQ(file.GetObjectTable(), nullptr);
        }
    }
}

TEST(ArchiveSession, DamagedTablesFailTheStart)
{
    // Each entry spoils one value of a session that is otherwise well formed. The case with
    // position 14, for example, is itself 14 bytes long, so the position is the first one outside
    // the stream.
    const Bytes cases[] = {
        {0x01, 0x00, 0, 0, 0, 0},                                     // no count
        {0x01, 0x00, 0, 0, 0, 40, 0, 0, 0, 0},                        // offset past the end
        {0x01, 0x00, 0xFF, 0xFF, 0xFF, 0xFC, 0, 0, 0, 0},             // negative offset
        {0x01, 0x00, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF},             // negative count
        {0x01, 0x00, 0, 0, 0, 0, 0x7F, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0}, // absurd count
        {0x01, 0x00, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 14},            // position past the end
        {0x01, 0x00, 0, 0, 0, 0, 0, 0, 0, 1, 0xFF, 0xFF, 0xFF, 0xFE}, // position below -1
        {0x02, 0x00, 0, 0, 0, 0, 0, 0, 0, 0, 0x7F, 0xFF, 0xFF, 0xFF}, // compact: absurd count
        {0x02, 0x00, 0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},          // compact: offset < 0
        {0x02},                                                       // truncated version
    };
    for (const auto& bytes : cases) {
        GSFile file;
        Load(file, bytes);
        EXPECT_NE(file.BeginReadArchive(), 0);
        EXPECT_EQ(file.GetObjectTable(), nullptr);
    }
}

TEST(ArchiveSession, DamagedReferencesFail)
{
    // A classic session with one entry at 6 whose data holds the given bytes.
    auto session = [](const Bytes& data) {
        // The offset equals the data's length and so leads to the table right behind it. Only its
        // low byte is filled in, so the data must stay below 256 bytes.
        Bytes bytes = {0x01, 0x00, 0, 0, 0, static_cast<std::uint8_t>(data.size())};
        bytes.insert(bytes.end(), data.begin(), data.end());
        // One entry, whose position 6 is the first byte of the data, whatever that byte is. In the
        // last case it is a reference marker, so entry 0 leads back to the reference itself and
        // not to an object.
        Append(bytes, {0, 0, 0, 1, 0, 0, 0, 6});
        return bytes;
    };
    struct Case
    {
        Bytes data;
        GSStatus status;
    } cases[] = {
        {{0x02, 0, 0, 0, 1}, 1},             // index out of range
        {{0x02, 0xFF, 0xFF, 0xFF, 0xFE}, 1}, // negative index
        {{0x02, 0xFF, 0xFF, 0xFF, 0xFF}, 0}, // -1: null
        {{0x02, 0, 0}, 1},                   // truncated index
        {{0x05}, 1},                         // unknown marker
        {{0x01, 0x00}, 0},                   // null, then an inline copy the table does not list
        {{0x00, 0xFF}, 1},                   // the listed copy with a damaged class name
        {{0x02, 0, 0, 0, 0}, 1},             // an entry whose position holds no stored object
    };
    for (const auto& c : cases) {
        GSFile file;
        Load(file, session(c.data));
        // The table is sound in these cases, so the session starts. The damage shows only when the
        // reference is read.
        ASSERT_EQ(file.BeginReadArchive(), 0);
        GSObject* object = nullptr;
        EXPECT_EQ(file.ReadObject(object), c.status);
        EXPECT_EQ(object, nullptr);
        if (c.data[0] == 0x01) {
            // The null at 6 has been read, and the next byte claims an object stored at 7. The
            // table lists only position 6, so the read fails.
            EXPECT_EQ(file.ReadObject(object), 1); // marker 0 at 7: not in the table
        }
        file.EndReadArchive();
    }
}

TEST(ArchiveSession, AReferenceBackToAnObjectBeingReadFails)
{
    MessageRecorder recorder;
    // The node links to itself: reading the link would read the node again, without end.
    ArchiveTestNode* node = NewNode(3);
    // The node now holds a reference on itself, which makes its count 2.
    AssignRetained(node->link, static_cast<GSObject*>(node));
    GSFile file(-100, 64);
    ASSERT_EQ(file.OpenWorker(), 0);
    file.BeginWriteArchive(1);
    // Writing comes to an end because the link is written as a reference, not in full.
    ASSERT_EQ(file.WriteObject(node), 0);
    ASSERT_EQ(file.EndWriteArchive(), 0);
    // The link must be cleared before the release: with the node's reference on itself still
    // there, the count would stop at 1 and the node would never be destroyed.
    ReleaseObjectField(node->link);
    node->Release();

    ASSERT_EQ(file.Seek(0, 0), 0);
    ASSERT_EQ(file.BeginReadArchive(), 0);
    GSObject* object = nullptr;
    EXPECT_NE(file.ReadObject(object), 0);
    EXPECT_EQ(object, nullptr);
    file.EndReadArchive();
}

TEST(ArchiveSession, NestingIsLimited)
{
    // A chain of nodes, each the child of the one before.
    auto chain = [](int depth) {
        // Only the head is held by the caller; each further node belongs to the one before.
        // Releasing the head therefore destroys the whole chain.
        ArchiveTestNode* head = NewNode(0);
        ArchiveTestNode* last = head;
        for (int i = 1; i < depth; ++i) {
            auto* next = new ArchiveTestNode(i);
            AssignRetained(last->child, static_cast<GSObject*>(next));
            last = next;
        }
        return head;
    };
    MessageRecorder recorder;
    // The limit lies somewhere between the two depths: 100 levels are read, 1000 are refused.
    // Writing succeeds for both.
    for (int depth : {100, 1000}) {
        ArchiveTestNode* head = chain(depth);
        GSFile file(-100, 64);
        ASSERT_EQ(file.OpenWorker(), 0);
        file.BeginWriteArchive(0);
        ASSERT_EQ(file.WriteObject(head), 0);
        ASSERT_EQ(file.WriteLong(-5), 0);
        ASSERT_EQ(file.EndWriteArchive(), 0);
        head->Release();

        ASSERT_EQ(file.Seek(0, 0), 0);
        ASSERT_EQ(file.BeginReadArchive(), 0);
        GSObject* object = nullptr;
        GSStatus status = file.ReadObject(object);
        if (depth == 100) {
            EXPECT_EQ(status, 0);
            EXPECT_NE(object, nullptr);
        } else {
            // A refused chain gives no object at all, not a shortened one.
            EXPECT_NE(status, 0);
            EXPECT_EQ(object, nullptr);
        }
        // The stream stands behind the object either way.
        std::int32_t after = 0;
        EXPECT_EQ(file.ReadLong(after), 0);
        EXPECT_EQ(after, -5);
        file.EndReadArchive();
    }
}

// ---- copies -----------------------------------------------------------------------------------

TEST(ArchiveCopy, CopyToMakesTheOtherObjectACopy)
{
    ArchiveTestNode* source = NewNode(12);
    AssignRetained(source->child, static_cast<GSObject*>(new ArchiveTestNode(13)));
    // A local object with a count of 0: CopyTo fills an object that already exists and does not
    // create one.
    ArchiveTestNode target;
    EXPECT_EQ(source->CopyTo(&target), 0);
    EXPECT_EQ(target.value, 12);
    ASSERT_NE(target.child, nullptr);
    // The child is copied too, not shared with the source.
    EXPECT_NE(target.child, source->child);
    EXPECT_EQ(static_cast<ArchiveTestNode*>(target.child)->value, 13);
    // Only the target's field still holds the child; the session that read it has given up its own
    // reference.
    EXPECT_EQ(target.child->RetainCount(), 1);

    // Another class: nothing happens.
    ArchiveTestOther other;
    EXPECT_EQ(source->CopyTo(&other), 1);
    EXPECT_EQ(source->CopyTo(nullptr), 1);
    source->Release();
}

TEST(ArchiveCopy, AFailedWriteLeavesTheTargetAlone)
{
    ArchiveTestBroken source;
    source.value = 3;
    source.writeStatus = 6;
    ArchiveTestBroken target;
    target.value = 8;
    // The write status is passed on as it is. Since the write comes before any reading into the
    // target, the target keeps its 8.
    EXPECT_EQ(source.CopyTo(&target), 6);
    EXPECT_EQ(target.value, 8);
    // A failed read answers 1.
    source.writeStatus = 0;
    // The target's Read answers 5, but CopyTo turns that into 1, unlike a failed write, whose
    // status it hands through.
    EXPECT_EQ(source.CopyTo(&target), 1);
}

TEST(ArchiveCopy, CloneAnswersANewObjectWithCountZero)
{
    ArchiveTestNode* source = NewNode(21);
    GSObject* clone = source->Clone();
    ASSERT_NE(clone, nullptr);
    EXPECT_TRUE(clone->IsMemberOfClass(&ArchiveTestNode::s_runtimeClass));
    // The count of 0 leaves the clone to the caller, who may delete it directly or take a
    // reference.
    EXPECT_EQ(clone->RetainCount(), 0);
    EXPECT_EQ(static_cast<ArchiveTestNode*>(clone)->value, 21);
    delete clone;
    source->Release();

    // No factory, or a copy that fails: null.
    ArchiveTestVanished vanished;
    // The class has no factory, so there is no object to copy into.
    EXPECT_EQ(vanished.Clone(), nullptr);
    ArchiveTestBroken broken;
    // The new object can be made, but its Read fails, and the caller gets null and not a
    // half-filled copy.
    EXPECT_EQ(broken.Clone(), nullptr);
}

TEST(ArchiveCopy, CloneThroughArchiveSurvivesTheSession)
{
    ArchiveTestNode* source = NewNode(31);
    auto* shared = new ArchiveTestNode(32);
    AssignRetained(source->child, static_cast<GSObject*>(shared));
    AssignRetained(source->link, static_cast<GSObject*>(shared));
    g_nodesDestroyed = 0;
    auto* clone = static_cast<ArchiveTestNode*>(source->CloneThroughArchive());
    ASSERT_NE(clone, nullptr);
    // The end of the session must give up its hold without destroying the clone, even though the
    // clone's count is 0 afterwards.
    EXPECT_EQ(g_nodesDestroyed, 0);
    EXPECT_EQ(clone->RetainCount(), 0);
    EXPECT_EQ(clone->value, 31);
    ASSERT_NE(clone->child, nullptr);
    EXPECT_EQ(clone->child, clone->link);
    EXPECT_NE(clone->child, shared);
    // One reference from child and one from link; the session's own is gone.
    EXPECT_EQ(clone->child->RetainCount(), 2);
    clone->Retain();
    // The count goes from 0 to 1 and back, and this time reaching 0 destroys the clone. The shared
    // child goes with it, which makes 2 nodes.
    clone->Release();
    EXPECT_EQ(g_nodesDestroyed, 2);

    // Through a stream of the caller's.
    GSFile stream(-100, 16);
    auto* second = static_cast<ArchiveTestNode*>(source->CloneThroughArchive(16, &stream));
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->value, 31);
    // The session on the caller's stream has been closed, so the stream is free for another one.
    EXPECT_EQ(stream.GetObjectTable(), nullptr);
    delete second;

    auto* copy = static_cast<ArchiveTestNode*>(GSObject::CopyThroughArchive(source, 4096));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->value, 31);
    EXPECT_EQ(copy->RetainCount(), 0);
    delete copy;
    EXPECT_EQ(GSObject::CopyThroughArchive(nullptr, 4096), nullptr);
    source->Release();

    ArchiveTestBroken broken;
    EXPECT_EQ(broken.CloneThroughArchive(), nullptr);
}

TEST(ArchiveCopy, CopiesAreMarkedAsInProcess)
{
    ArchiveTestProbe source;
    ArchiveTestProbe target;
    // The flag is set by the target's Read, so it is the target that is asked, not the source.
    ASSERT_EQ(source.CopyTo(&target), 0);
    EXPECT_TRUE(target.inProcess);
    auto* clone = static_cast<ArchiveTestProbe*>(source.CloneThroughArchive());
    ASSERT_NE(clone, nullptr);
    EXPECT_TRUE(clone->inProcess);
    delete clone;

    // A session of a file is not.
    GSFile file(-100, 64);
    ASSERT_EQ(file.OpenWorker(), 0);
    file.BeginWriteArchive(1);
    ASSERT_EQ(file.WriteObject(&source), 0);
    ASSERT_EQ(file.EndWriteArchive(), 0);
    ASSERT_EQ(file.Seek(0, 0), 0);
    ASSERT_EQ(file.BeginReadArchive(), 0);
    auto* read = static_cast<ArchiveTestProbe*>(file.ReadObject());
    ASSERT_NE(read, nullptr);
    // Tested before the session ends, because only the session holds this object.
    EXPECT_FALSE(read->inProcess);
    file.EndReadArchive();
}
