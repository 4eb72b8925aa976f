/*
 * Checks process-level helpers against live state: the main message loop, an application's
 * deferred actions, look-ups, mnemonics, memory fills and libraries loaded from disk. The loop
 * tests post messages by hand, let CheckEscape, PumpOneMessage or RunMainLoop take them, and then
 * look at what is left. The queue, the dispatcher and the program folder belong to the whole
 * process, so the fixtures reset them around their tests. Dispatcher lambdas capture nothing and
 * report through static variables, which outlive a single test run.
 */
#include "foundation/services/GSSystemHelpers.h"

#include "foundation/object/GSActionObject.h"
#include "foundation/services/GSDLLLoader.h"
#include "foundation/services/GSMemoryHelpers.h"
#include "foundation/services/GSMnemonicSet.h"
#include "foundation/settings/GSSettingsStore.h"
#include "foundation/tests/TestApplication.h"
#include "foundation/thread/GSMainLoop.h"
#include "foundation/thread/GSTimerService.h"
#include "platform/library/DynamicLibrary.h"
#include "platform/tests/TestFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <vector>

#include <unistd.h>

namespace {

platform::LoopMessage KeyDown(std::uint64_t key)
{
    platform::LoopMessage message;
    message.kind = platform::kLoopMessageKeyDown;
    message.wParam = key;
    return message;
}

platform::LoopMessage UserMessage(std::uint64_t value)
{
    platform::LoopMessage message;
    // The kind lies above kLoopMessageUser, so the first range in Empty covers it. The value in
    // wParam is what a test's dispatcher uses to tell its messages apart.
    message.kind = platform::kLoopMessageUser + 60;
    message.wParam = value;
    return message;
}

// Leaves the main loop's queue empty between tests.
class MainLoopTest : public ::testing::Test
{
protected:
    void SetUp() override { Empty(); }
    void TearDown() override
    {
        // The dispatcher goes first, so that no later test has its messages handed to this test's
        // lambda.
        SetMessageDispatcher(nullptr);
        Empty();
    }
    static void Empty()
    {
        platform::LoopMessage message;
        // The second range is peeked only when the first has nothing, so each pass removes one
        // message and the loop ends once both ranges are empty.
        while (GetMainMessageLoop().Peek(message, true, platform::kLoopMessageUser, 0xFFFFFFFFu) ||
               GetMainMessageLoop().Peek(message, true, 1, platform::kLoopMessageUser - 1)) {
        }
    }
    // Counts by taking the messages out and posting them back, so the queue is briefly empty
    // during the call. A timer message ends the count and does not add to it.
    static std::int64_t Waiting()
    {
        std::int64_t count = 0;
        std::vector<platform::LoopMessage> taken;
        platform::LoopMessage message;
        while (GetMainMessageLoop().Peek(message, true, 1, 0xFFFFFFFFu) &&
               message.kind != platform::kLoopMessageTimer)
            taken.push_back(message);
        // Posting in the order of taking keeps the sequence, so a CheckEscape after the count
        // meets the same first key as before it.
        for (const auto& m : taken)
            EXPECT_TRUE(GetMainMessageLoop().Post(m));
        count = static_cast<std::int64_t>(taken.size());
        return count;
    }
};

} // namespace

// ---- busy flag and Escape ---------------------------------------------------------------------------

TEST_F(MainLoopTest, CheckEscapeTakesOneKeyDownAndAnswersWhetherItWasEscape)
{
    platform::MessageLoop& loop = GetMainMessageLoop();
    ASSERT_TRUE(loop.Post(UserMessage(1)));
    ASSERT_TRUE(loop.Post(KeyDown('A')));
    ASSERT_TRUE(loop.Post(KeyDown(27)));
    EXPECT_FALSE(CheckEscape(false)); // takes the A
    // Three messages were posted and the A is gone, which leaves the user message and the Escape
    // key.
    EXPECT_EQ(Waiting(), 2);
    EXPECT_TRUE(CheckEscape(false));
    // The Escape was used up by the call before, and the user message is not a key, so there is
    // nothing left to answer true for.
    EXPECT_FALSE(CheckEscape(false));
    // Other messages stay.
    EXPECT_EQ(Waiting(), 1);
}

// The pumping form must return on an empty queue instead of waiting for a message, and the busy
// state it sets while it works must be gone afterwards.
TEST_F(MainLoopTest, PumpingCheckWithNothingWaitingAnswersFalseAndLeavesTheFlagClear)
{
    EXPECT_FALSE(CheckEscape(true));
    EXPECT_FALSE(IsBusy());
}

// Messages 1 and 2 are dispatched, and handling 2 posts the Escape behind message 3. The check
// still ends before 3 is dispatched, so the key is looked for between messages and not in queue
// order. Message 3 is the one left waiting.
TEST_F(MainLoopTest, PumpingCheckDispatchesWaitingMessagesUntilEscape)
{
    static std::vector<std::uint64_t> dispatched;
    static bool busyWhileDispatching = false;
    // The vector is static and would still hold the values of an earlier run if the test is
    // repeated in one program.
    dispatched.clear();
    SetMessageDispatcher([](const platform::LoopMessage& message) {
        dispatched.push_back(message.wParam);
        busyWhileDispatching = IsBusy();
        // A key pressed while the operation runs.
        if (message.wParam == 2) {
            EXPECT_TRUE(GetMainMessageLoop().Post(KeyDown(27)));
        }
    });
    EXPECT_TRUE(GetMainMessageLoop().Post(UserMessage(1)));
    EXPECT_TRUE(GetMainMessageLoop().Post(UserMessage(2)));
    EXPECT_TRUE(GetMainMessageLoop().Post(UserMessage(3)));
    EXPECT_TRUE(CheckEscape(true));
    EXPECT_EQ(dispatched, (std::vector<std::uint64_t>{1, 2}));
    EXPECT_TRUE(busyWhileDispatching);
    EXPECT_FALSE(IsBusy());
    EXPECT_EQ(Waiting(), 1);
}

// The outer check dispatches message 1, whose handler starts an inner check that dispatches
// message 2 and finds the queue empty. When the inner check returns, the outer one is still
// working, so the flag must still be set. A flag that the inner check simply cleared would fail
// here.
TEST_F(MainLoopTest, TheBusyFlagNests)
{
    static bool busyAfterInnerCheck = false;
    SetMessageDispatcher([](const platform::LoopMessage& message) {
        if (message.wParam == 1) {
            // A long operation started from a message handled inside another one.
            CheckEscape(true);
            busyAfterInnerCheck = IsBusy();
        }
    });
    EXPECT_TRUE(GetMainMessageLoop().Post(UserMessage(1)));
    EXPECT_TRUE(GetMainMessageLoop().Post(UserMessage(2)));
    EXPECT_FALSE(CheckEscape(true));
    EXPECT_TRUE(busyAfterInnerCheck);
    EXPECT_FALSE(IsBusy());
}

// PumpOneMessage answers false both for a waiting quit message and for an empty queue, so its
// result alone does not tell a caller that the program is ending.
TEST_F(MainLoopTest, PumpOneMessageLeavesTheQuitMessageForTheMainLoop)
{
    ASSERT_TRUE(GetMainMessageLoop().PostQuit(0));
    EXPECT_FALSE(PumpOneMessage(false));
    platform::LoopMessage message;
    // Taking the message out proves that it was still queued, and it makes the last false below
    // come from an empty queue.
    ASSERT_TRUE(GetMainMessageLoop().Peek(message, true));
    EXPECT_EQ(message.kind, platform::kLoopMessageQuit);
    EXPECT_FALSE(PumpOneMessage(false));
}

TEST_F(MainLoopTest, TheWakeUpRunsTheDeferredActionsAndRunMainLoopEndsOnQuit)
{
    TestApplication application;
    // A local class cannot use the automatic variables of the function around it, so the counter
    // is static and is set back to 0 for repeated runs.
    static int performed = 0;
    performed = 0;
    struct Counting : GSActionObject
    {
        void Perform() override { ++performed; }
    };
    auto* action = new Counting;
    // The test's own reference covers only the hand-over. After the Release the application must
    // hold one itself, or the action would be gone before it is performed.
    action->Retain();
    application.AddDeferredAction(action);
    action->Release();
    PostDeferredWakeUp();
    EXPECT_TRUE(PumpOneMessage(false));
    EXPECT_EQ(performed, 1);

    // The ordinary message stands before the quit message, so the loop has to handle it and go on.
    // The 3 given to PostQuit comes back as the result of RunMainLoop.
    ASSERT_TRUE(GetMainMessageLoop().Post(UserMessage(1)));
    ASSERT_TRUE(GetMainMessageLoop().PostQuit(3));
    // The timer trigger is process-wide, so the one in place before the loop runs is put back for
    // later tests.
    GSTimerTrigger* saved = GetTimerTrigger();
    EXPECT_EQ(RunMainLoop(), 3);
    SetTimerTrigger(saved);
}

TEST(SystemHelpers, SleepAndRunIdleRunsTheApplicationsPendingWork)
{
    TestApplication application;
    static int performed = 0;
    performed = 0;
    struct Counting : GSActionObject
    {
        void Perform() override { ++performed; }
    };
    auto* action = new Counting;
    action->Retain();
    application.AddDeferredAction(action);
    action->Release();
    // No wake-up message is posted here, so the action runs through the idle pass itself and not
    // through a dispatched message. The count of 0 below shows that it left the list and will not
    // run twice.
    SleepAndRunIdle(0);
    EXPECT_EQ(performed, 1);
    EXPECT_EQ(application.CountDeferredActions(), 0);
}

// ---- time, process and system tests ----------------------------------------------------------------

TEST(SystemHelpers, TicksAndProcess)
{
    std::uint64_t now = GetTickCount();
    EXPECT_GE(TicksSince(now), 0);
    // The difference is the second argument minus the first and keeps its sign, so swapped
    // arguments give -250 and not a huge unsigned number.
    EXPECT_EQ(TickDifference(1000, 1250), 250);
    EXPECT_EQ(TickDifference(1250, 1000), -250);
    EXPECT_EQ(GetProcessId(), static_cast<std::uint32_t>(::getpid()));
    // The version checks answer true although the test itself calls the POSIX getpid, so code that
    // asks takes its Windows 8.1 branch here.
    EXPECT_TRUE(IsWindowsVistaOrLater());
    EXPECT_TRUE(IsWindows7OrLater());
    EXPECT_TRUE(IsWindows8OrLater());
    EXPECT_TRUE(IsWindows81OrLater());
    EXPECT_FALSE(IsRunningOnWine());
}

// ---- look-ups ------------------------------------------------------------------------------------------

TEST(SystemHelpers, SentinelTables)
{
    // kNoValue ends the table and is not part of it: the count is 3, and index 3 gives the
    // fallback like an index out of range. The fallbacks differ from call to call to show that the
    // caller's value is returned, not a fixed -1.
    const std::int32_t table[] = {5, 6, 7, kNoValue};
    EXPECT_EQ(CountValues(table), 3);
    EXPECT_EQ(ValueAt(2, table, -1), 7);
    EXPECT_EQ(ValueAt(3, table, -1), -1);
    EXPECT_EQ(ValueAt(-1, table, -9), -9);
    EXPECT_EQ(IndexOfValue(6, table, -1), 1);
    EXPECT_EQ(IndexOfValue(8, table, -2), -2);
    const std::int32_t empty[] = {kNoValue};
    EXPECT_EQ(CountValues(empty), 0);
    EXPECT_EQ(ValueAt(0, empty, 4), 4);
}

TEST(SystemHelpers, IndexInListComparesBytesExactly)
{
    // The null pointer ends the list. The fallback 9 lies outside it, so a miss cannot be mistaken
    // for an index.
    const char* const list[] = {"a", "b", nullptr};
    EXPECT_EQ(IndexInList("b", list, 9), 1);
    EXPECT_EQ(IndexInList("B", list, 9), 9);
    EXPECT_EQ(IndexInList("", list, 9), 9);
    EXPECT_EQ(IndexInList(GSString("a"), list, 9), 0);
}

// A comparison with NaN is false, so a value passes only if it is found to be within both limits.
// A test for being below or above them would let NaN through. The last call stops at count 1,
// before it reaches the NaN.
TEST(SystemHelpers, AllInRangeIsInclusiveAndFailsOnNaN)
{
    const float inside[] = {0.0f, 0.5f, 1.0f};
    EXPECT_TRUE(AllInRange(inside, 0.0f, 1.0f, 3));
    const float outside[] = {0.0f, 1.0001f};
    EXPECT_FALSE(AllInRange(outside, 0.0f, 1.0f, 2));
    const float nan[] = {0.5f, std::numeric_limits<float>::quiet_NaN()};
    EXPECT_FALSE(AllInRange(nan, 0.0f, 1.0f, 2));
    EXPECT_TRUE(AllInRange(nan, 0.0f, 1.0f, 1));
}

// ---- mnemonics ------------------------------------------------------------------------------------------

TEST(MnemonicSet, PositionAfterTheFirstAmpersand)
{
    EXPECT_EQ(GSMnemonicSet::MnemonicPosition(GSString("&Open")), 1);
    // The position is that of the letter after the ampersand: S is 0, a is 1, the ampersand is 2
    // and v is 3. An ampersand at the end has no letter after it and gives -1.
    EXPECT_EQ(GSMnemonicSet::MnemonicPosition(GSString("Sa&ve && Close")), 3);
    EXPECT_EQ(GSMnemonicSet::MnemonicPosition(GSString("Close&")), -1);
    EXPECT_EQ(GSMnemonicSet::MnemonicPosition(GSString("Close")), -1);
    EXPECT_EQ(GSMnemonicSet::MnemonicPosition(GSString()), -1);
}

TEST(MnemonicSet, AlertButtonsGetDistinctMnemonics)
{
    // The alert's order: texts that have a mnemonic register it first, then the others get one.
    GSMnemonicSet set;
    const char* texts[] = {"OK", "&Open", "Cancel"};
    // All texts are registered before any is changed. In a single pass OK would take the O before
    // the one in "&Open" was known. This way O is used, so OK gets its K and Cancel its C.
    for (const char* text : texts)
        set.AddUsedMnemonic(GSString(text));
    std::vector<std::string> results;
    for (const char* text : texts)
        results.push_back(set.MakeUniqueMnemonic(GSString(text)).CString());
    EXPECT_EQ(results, (std::vector<std::string>{"O&K", "&Open", "&Cancel"}));
}

TEST(MnemonicSet, UpperCaseFormsOfAnyLetterAndTextsWithoutFreeLetters)
{
    GSMnemonicSet set;
    set.AddUsedMnemonic(GSString("&\xC3\xA4rger")); // ärger: Ä is used
    // The small letter was registered and the capital, code 0xC4, is found, so mnemonics are kept
    // in upper case.
    EXPECT_TRUE(set.IsUsed(0xC4));
    EXPECT_STREQ(set.MakeUniqueMnemonic(GSString("\xC3\x84pfel")).CString(), "\xC3\x84&pfel");
    set.AddUsedMnemonic(GSString("&Nein"));
    EXPECT_STREQ(set.MakeUniqueMnemonic(GSString("nn")).CString(), "nn");
    // The three are Ä, the P chosen for the second text, and N. The text "nn" has no free letter,
    // so it comes back unchanged and registers nothing.
    EXPECT_EQ(set.GetUsedCount(), 3);
}

// ---- memory helpers --------------------------------------------------------------------------------------

TEST(MemoryHelpers, FillBytesFillsExactlyTheCountFromAnUnalignedStart)
{
    alignas(16) std::uint8_t buffer[160];
    std::memset(buffer, 0xEE, sizeof buffer);
    // The buffer is aligned to 16 and the start is 3 bytes past a boundary. Bytes 19 to 118 are
    // filled, and the 0xEE on both sides shows any write outside them.
    FillBytes(buffer + 16 + 3, 0x5A, 100);
    for (int i = 0; i < 160; ++i)
        EXPECT_EQ(buffer[i], (i >= 19 && i < 119) ? 0x5A : 0xEE) << i;
}

TEST(MemoryHelpers, FillsOfEveryWidthStopAtTheCount)
{
    // The counts lie on and next to multiples of 8, where a fill that works in blocks has to
    // finish the rest one by one. The largest, 33, reaches index 33 of 40, so untouched elements
    // remain behind it.
    for (int count : {0, 1, 7, 8, 9, 16, 17, 33}) {
        std::vector<std::uint16_t> w16(40, 1);
        Fill16(w16.data() + 1, 0xBEEF, count);
        std::vector<std::uint32_t> w32(40, 1);
        Fill32(w32.data() + 1, 0xDEADBEEF, count);
        std::vector<float> f(40, 1.0f);
        FillFloats(f.data() + 1, -2.5f, count);
        std::vector<double> d(40, 1.0);
        FillDoubles(d.data() + 1, 3.25, count);
        for (int i = 0; i < 40; ++i) {
            bool inside = i >= 1 && i <= count;
            EXPECT_EQ(w16[static_cast<std::size_t>(i)], inside ? 0xBEEF : 1) << count << " " << i;
            EXPECT_EQ(w32[static_cast<std::size_t>(i)], inside ? 0xDEADBEEFu : 1u) << count << " " << i;
            EXPECT_EQ(f[static_cast<std::size_t>(i)], inside ? -2.5f : 1.0f) << count << " " << i;
            EXPECT_EQ(d[static_cast<std::size_t>(i)], inside ? 3.25 : 1.0) << count << " " << i;
        }
    }
}

TEST(MemoryHelpers, CopyCompareAndInvert)
{
    // The target has one element more than is copied, and its 9 must survive.
    std::uint16_t from16[] = {1, 2, 3}, to16[] = {0, 0, 0, 9};
    Copy16(to16, from16, 3);
    EXPECT_EQ(std::vector<std::uint16_t>(to16, to16 + 4), (std::vector<std::uint16_t>{1, 2, 3, 9}));
    std::uint32_t from32[] = {7, 8}, to32[] = {0, 0, 9};
    Copy32(to32, from32, 2);
    EXPECT_EQ(std::vector<std::uint32_t>(to32, to32 + 3), (std::vector<std::uint32_t>{7, 8, 9}));

    // Byte-wise, as memcmp: on this little-endian machine 256 starts with byte 0, 1 with byte 1.
    std::uint32_t a[] = {5, 256}, b[] = {5, 1};
    EXPECT_LT(Compare32(a, b, 2), 0);
    EXPECT_EQ(Compare32(a, b, 1), 0);
    EXPECT_EQ(Compare32(a, b, 0), 0);

    std::uint8_t bytes[] = {0x00, 0x0F, 0xFF};
    EXPECT_EQ(InvertBytes(bytes, 3), bytes);
    EXPECT_EQ(std::vector<std::uint8_t>(bytes, bytes + 3), (std::vector<std::uint8_t>{0xFF, 0xF0, 0x00}));
    std::uint16_t words[] = {0x00FF};
    Invert16(words, 1);
    EXPECT_EQ(words[0], 0xFF00);
    std::uint32_t longs[] = {0x0000FFFF};
    Invert32(longs, 1);
    EXPECT_EQ(longs[0], 0xFFFF0000u);
    // Each float x becomes 1 - x, and only the first three change. The values are exact in binary,
    // so they can be compared for equality.
    float floats[] = {0.0f, 0.25f, 1.0f, 0.5f, 0.75f};
    InvertFloats(floats, 3);
    EXPECT_EQ(std::vector<float>(floats, floats + 5), (std::vector<float>{1.0f, 0.75f, 0.0f, 0.5f, 0.75f}));
}

// ---- run-time bound libraries ------------------------------------------------------------

namespace {

// Builds a program folder with PlugIns and Hlp folders and makes it the process's own, so that the
// loader's search can be steered by placing files. The system's zlib serves as a library that is
// known to load and to export zlibVersion.
class LibraryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::filesystem::create_directories(folder / "PlugIns");
        std::filesystem::create_directories(folder / "Hlp");
        SetProgramFolder(GSFileSpec(GSString((folder.Path() + "/").c_str())));
        zlib = platform::SystemLibraryFolder() + "/libz.so.1";
    }
    void TearDown() override { SetProgramFolder(GSFileSpec()); }
    static std::string PathOf(const GSDLLLoader& loader)
    {
        const char* text = loader.GetPath().Path().CString();
        // An unset path may give a null pointer, from which a std::string must not be built.
        return text ? text : "";
    }
    void CopyZlib(const std::string& to)
    {
        // Overwriting is needed where a test replaces its broken file with a real library, as
        // copy_file would otherwise throw.
        std::filesystem::copy_file(zlib, to, std::filesystem::copy_options::overwrite_existing);
    }

    TestFolder folder;
    std::string zlib;
};

} // namespace

TEST_F(LibraryTest, ALibraryFoundNowhereKeepsAnEmptyPathAndIsNotAvailable)
{
    GSDLLLoader loader("qm-no-such-library.so", true);
    EXPECT_FALSE(loader.GetPath().IsSet());
    EXPECT_FALSE(loader.IsAvailable());
    EXPECT_EQ(loader.GetEntry("anything"), nullptr);
    EXPECT_TRUE(loader.WasLoadAttempted());
    // The bare name of an existing system library is not handed to the system's search either.
    GSDLLLoader relative(GSFileSpec(GSString("libz.so.1")), true);
    EXPECT_FALSE(relative.IsAvailable());
    // Names with folders are not looked up.
    GSDLLLoader climbing("../libz.so.1", true);
    EXPECT_FALSE(climbing.GetPath().IsSet());
}

TEST_F(LibraryTest, TheSystemFolderComesBeforeThePlugInsFolder)
{
    ASSERT_TRUE(std::filesystem::exists(zlib));
    // The file in PlugIns cannot be loaded, so a search in the wrong order would show in the path
    // and in the failed load.
    TestFolder::WriteFile(folder / "PlugIns/libz.so.1", "not a library");
    GSDLLLoader loader("libz.so.1", true);
    EXPECT_EQ(PathOf(loader), zlib);
    EXPECT_TRUE(loader.IsAvailable());
    EXPECT_NE(loader.GetEntry("zlibVersion"), nullptr);
    EXPECT_EQ(loader.GetEntry("no_such_entry"), nullptr);
}

TEST_F(LibraryTest, ThePlugInsFolderComesBeforeTheHelpFolder)
{
    CopyZlib(folder / "PlugIns/libqmplugin.so");
    TestFolder::WriteFile(folder / "Hlp/libqmplugin.so", "not a library");
    // This name exists only in Hlp, so the search has to go on after PlugIns has nothing.
    CopyZlib(folder / "Hlp/libqmhelp.so");
    GSDLLLoader plugin("libqmplugin.so", true);
    EXPECT_EQ(PathOf(plugin), folder / "PlugIns/libqmplugin.so");
    EXPECT_NE(plugin.GetEntry(GSString("zlibVersion")), nullptr);
    GSDLLLoader help("libqmhelp.so", true);
    EXPECT_EQ(PathOf(help), folder / "Hlp/libqmhelp.so");
    EXPECT_TRUE(help.IsAvailable());
}

TEST_F(LibraryTest, AFailedLoadIsNotRetriedUntilThePathIsSetAgain)
{
    std::string path = folder / "PlugIns/libqmbroken.so";
    TestFolder::WriteFile(path, "not a library");
    GSDLLLoader loader("libqmbroken.so", true);
    EXPECT_EQ(PathOf(loader), path);
    EXPECT_EQ(loader.GetEntry("zlibVersion"), nullptr);
    // Mended on disk, but the failure of this path stands.
    CopyZlib(path);
    EXPECT_EQ(loader.GetEntry("zlibVersion"), nullptr);
    EXPECT_FALSE(loader.IsAvailable());
    // The path is the same as before. Setting it is what clears the remembered failure.
    loader.SetPath(loader.GetPath());
    EXPECT_NE(loader.GetEntry("zlibVersion"), nullptr);
}

TEST_F(LibraryTest, UnloadMakesTheNextUseLoadAgainAndTheCurrentFolderNeverChanges)
{
    std::filesystem::path before = std::filesystem::current_path();
    GSDLLLoader loader(GSFileSpec(GSString(zlib.c_str())), true);
    // Constructing a loader with a path does not load anything. The load comes with the first use,
    // here GetModule, and again with IsAvailable after the Unload.
    EXPECT_FALSE(loader.WasLoadAttempted());
    void* module = loader.GetModule();
    EXPECT_NE(module, nullptr);
    EXPECT_EQ(std::filesystem::current_path(), before);
    loader.Unload();
    EXPECT_FALSE(loader.WasLoadAttempted());
    EXPECT_TRUE(loader.IsAvailable());
    EXPECT_EQ(std::filesystem::current_path(), before);
}

TEST_F(LibraryTest, TheWindowsBindingsAreUnavailableAndAnswerZero)
{
    GSWinHeap* heap = GetWinHeap();
    EXPECT_EQ(heap, GetWinHeap());
    EXPECT_FALSE(heap->IsAvailable());
    std::size_t length = 7;
    EXPECT_EQ(heap->HeapSetInformation(nullptr, 0, nullptr, 0), 0);
    EXPECT_EQ(heap->HeapQueryInformation(nullptr, 0, nullptr, 0, &length), 0);
    EXPECT_EQ(heap->GetProcessHeaps(0, nullptr), 0u);
    EXPECT_EQ(heap->HeapWalk(nullptr, nullptr), 0);
    EXPECT_EQ(length, 7u);

    // Nothing was written to the log.
    EXPECT_FALSE(std::filesystem::exists(folder / "Quillmere.log"));

    // The value starts at 1 to show that this call writes a 0 even though it fails, while the heap
    // query above leaves its length at 7.
    std::int32_t enabled = 1;
    EXPECT_EQ(GetGSAero()->DwmIsCompositionEnabled(&enabled), 0);
    EXPECT_EQ(enabled, 0);
}
