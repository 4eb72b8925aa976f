#pragma once
// The program's own answers on the command line (version, usage) and the end of its output: a
// write to standard output that fails is an error of the program, not a silent success.

#include <cstdio>

// The usage text.
void PrintProgramUsage(std::FILE* out);

// Answers the options that need no start-up (--version, --help, an unknown option): true and the
// exit status when the arguments were one of them, false when the program is to start.
bool RunProgramOption(int argc, char** argv, std::FILE* out, std::FILE* err, int& status);

// Ends the output of the program: flushes `out` and answers `status`, or, when anything written
// to it failed, 1 with a message on `err`.
int FinishProgramOutput(std::FILE* out, std::FILE* err, int status);
