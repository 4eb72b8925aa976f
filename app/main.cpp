// The program's entry: until the main window exists it answers its version and usage.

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
    PrintUsage(help || argc == 1 ? stdout : stderr);
    return help || argc == 1 ? 0 : 2;
}
