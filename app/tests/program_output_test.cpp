// The program's command-line answers: what they print, and that output which cannot be written
// (a full disk, standing in for any failed write) makes the program fail with a message instead
// of ending as if it had answered.

#include "app/application/GSProgramOutput.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

std::string Contents(std::FILE* file)
{
    std::fflush(file);
    std::rewind(file);
    std::string text;
    char buffer[256];
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, file))
        text.append(buffer, n);
    return text;
}

struct OptionRun
{
    bool handled = false;
    int status = -1;
    std::string out;
    std::string err;
};

// Runs the options with standard output on a temporary file, or on /dev/full.
OptionRun RunOption(std::vector<const char*> arguments, bool fullOutput)
{
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>("quillmere"));
    for (const char* argument : arguments)
        argv.push_back(const_cast<char*>(argument));
    std::FILE* out = fullOutput ? std::fopen("/dev/full", "w") : std::tmpfile();
    std::FILE* err = std::tmpfile();
    OptionRun run;
    if (!out || !err) {
        ADD_FAILURE() << "cannot open the output files";
        return run;
    }
    run.handled = RunProgramOption(int(argv.size()), argv.data(), out, err, run.status);
    if (!fullOutput)
        run.out = Contents(out);
    run.err = Contents(err);
    std::fclose(out);
    std::fclose(err);
    return run;
}

} // namespace

TEST(ProgramOutput, OptionsAnswerOnTheirStreams)
{
    OptionRun version = RunOption({"--version"}, false);
    EXPECT_TRUE(version.handled);
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, std::string("Quillmere ") + QUILLMERE_VERSION + "\n");
    EXPECT_EQ(version.err, "");

    OptionRun help = RunOption({"--help"}, false);
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("usage: quillmere"), std::string::npos);

    OptionRun unknown = RunOption({"--frobnicate"}, false);
    EXPECT_EQ(unknown.status, 2);
    EXPECT_EQ(unknown.out, "");
    EXPECT_NE(unknown.err.find("usage: quillmere"), std::string::npos);

    OptionRun none = RunOption({}, false);
    EXPECT_FALSE(none.handled); // the program starts
}

TEST(ProgramOutput, AnAnswerThatCannotBeWrittenFailsWithAMessage)
{
    for (const char* option : {"--version", "--help", "-h"}) {
        OptionRun run = RunOption({option}, true);
        EXPECT_TRUE(run.handled) << option;
        EXPECT_NE(run.status, 0) << option;
        EXPECT_NE(run.err.find("cannot write the output"), std::string::npos) << option << ": " << run.err;
    }
    // The output of a whole run is checked the same way when it ends.
    std::FILE* full = std::fopen("/dev/full", "w");
    std::FILE* err = std::tmpfile();
    ASSERT_TRUE(full && err);
    PrintProgramUsage(full);
    EXPECT_EQ(FinishProgramOutput(full, err, 0), 1);
    EXPECT_NE(Contents(err).find("No space left on device"), std::string::npos);
    std::fclose(full);
    std::fclose(err);
}
