// The build's dialog template step: checks every template file and writes a C++ source that holds
// their texts, keyed by the number in each file's name.
//   qm_dialog_templates <output.cpp> <folder>/<number>.txt ...
// A damaged template stops the build with "<file>:<line>: <reason>".

#include "ui/native/GSDialogTemplate.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

namespace {

std::string CLiteral(const std::string& text)
{
    std::string out = "\"";
    for (unsigned char c : text) {
        if (c == '\\' || c == '"')
            out += '\\', out += char(c);
        else if (c == '\n')
            out += "\\n\"\n    \"";
        else if (c < 0x20 || c >= 0x7F) {
            char buffer[8];
            std::snprintf(buffer, sizeof buffer, "\\%03o", c);
            out += buffer;
        } else
            out += char(c);
    }
    return out + "\"";
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <output.cpp> <template.txt> ...\n", argv[0]);
        return 2;
    }
    std::map<long, std::pair<std::string, std::string>> templates; // number → (file, text)
    for (int i = 2; i < argc; ++i) {
        const std::filesystem::path path(argv[i]);
        const std::string stem = path.stem().string();
        char* end = nullptr;
        const long number = std::strtol(stem.c_str(), &end, 10);
        if (stem.empty() || *end != 0 || number <= 0 || number > 0x7FFFFFFF) {
            std::fprintf(stderr, "%s:1: the file name must be the template's number\n", argv[i]);
            return 1;
        }
        std::ifstream file(path, std::ios::binary);
        std::stringstream content;
        content << file.rdbuf();
        if (!file) {
            std::fprintf(stderr, "%s:1: cannot be read\n", argv[i]);
            return 1;
        }
        GSDialogTemplate parsed;
        GSDialogTemplateError error;
        if (!ParseDialogTemplate(content.str(), parsed, error)) {
            std::fprintf(stderr, "%s:%d: %s\n", argv[i], int(error.line), error.message.c_str());
            return 1;
        }
        if (!templates.emplace(number, std::make_pair(path.filename().string(), content.str())).second) {
            std::fprintf(stderr, "%s:1: a second template numbered %ld\n", argv[i], number);
            return 1;
        }
    }
    std::filesystem::create_directories(std::filesystem::path(argv[1]).parent_path());
    std::ostringstream out;
    out << "// Generated from resources/dialogs; do not edit.\n#include \"ui/native/GSDialogResources.h\"\n\n"
           "const GSEmbeddedDialogTemplate gsEmbeddedDialogTemplates[] = {\n";
    for (const auto& [number, entry] : templates)
        out << "    {" << number << ", " << CLiteral(entry.first) << ",\n    " << CLiteral(entry.second)
            << "},\n";
    out << "    {0, nullptr, nullptr}};\n";
    const std::string text = out.str();
    std::ofstream output(argv[1], std::ios::binary | std::ios::trunc);
    output << text;
    return output ? 0 : 1;
}
