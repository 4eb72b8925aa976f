// The program's entry: until the main window exists it starts the application's services (the
// string tables above all) and answers its version and usage.

#include "app/application/GSApplication.h"

#include <cstdio>
#include <cstring>

namespace {

void PrintUsage(std::FILE* out)
{
    std::fprintf(out,
                 "Quillmere %s - image editor for raster, vector and page layout\n"
                 "\n"
                 "usage: quillmere [--version] [--help]\n"
                 "  --version   print the version and exit\n"
                 "  --help      print this text and exit\n",
                 QUILLMERE_VERSION);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("Quillmere %s\n", QUILLMERE_VERSION);
        return 0;
    }
    bool help = argc > 1 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0);
    if (argc > 1) {
        PrintUsage(help ? stdout : stderr);
        return help ? 0 : 2;
    }
    // The start-up needs the string tables of the user-interface language; without them the
    // program cannot run (the error has been printed).
    GSApplication application;
    if (application.BeginStartUp() != 0)
        return 1;
    PrintUsage(stdout);
    application.ApplicationWillClose();
    return 0;
}
