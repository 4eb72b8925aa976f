// The program's command-line answers and the check that its output was written.

#include "app/application/GSProgramOutput.h"

#include <cerrno>
#include <cstring>

// Answers the first command-line argument with the version or the usage text and turns the outcome
// into an exit status. RunProgramOption picks text and stream; each answer then passes through
// FinishProgramOutput, whose flush decides whether the status stands.
void PrintProgramUsage(std::FILE* out)
{
    std::fprintf(out,
                 "Quillmere %s - image editor for raster, vector and page layout\n"
                 "\n"
                 "usage: quillmere [--version] [--help]\n"
                 "  --version   print the version and exit\n"
                 "  --help      print this text and exit\n",
                 QUILLMERE_VERSION);
}

bool RunProgramOption(int argc, char** argv, std::FILE* out, std::FILE* err, int& status)
{
    if (argc <= 1)
        return false;
    // Later arguments are not looked at: "--version x" still prints the version.
    if (std::strcmp(argv[1], "--version") == 0) {
        std::fprintf(out, "Quillmere %s\n", QUILLMERE_VERSION);
        status = FinishProgramOutput(out, err, 0);
        return true;
    }
    bool help = std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0;
    PrintProgramUsage(help ? out : err);
    // Passing err as both streams keeps a failed write from being reported to itself; the status
    // stays 2.
    status = help ? FinishProgramOutput(out, err, 0) : FinishProgramOutput(err, err, 2);
    return true;
}

int FinishProgramOutput(std::FILE* out, std::FILE* err, int status)
{
    // A full disk or a closed pipe shows at the latest when the buffered rest is written out.
    errno = 0;
    bool failed = std::fflush(out) != 0;
    int error = errno;
    // Catches an earlier failed write even when this flush succeeds; with errno still 0 the
    // message says "write error".
    if (std::ferror(out)) {
        failed = true;
        std::clearerr(out);
    }
    if (!failed)
        return status;
    if (err != out) {
        std::fprintf(err, "quillmere: cannot write the output: %s\n",
                     error != 0 ? std::strerror(error) : "write error");
        std::fflush(err);
    }
    // A failed write turns 0 into 1 but leaves 2 as it is.
    return status != 0 ? status : 1;
}
