#pragma once
// Where the running program lives: the folder of its executable, found once.

#include <string>

namespace platform {

// Absolute path of the running executable ("" when the system cannot tell).
const std::string& ProgramPath();

// Folder holding the running executable, without a trailing "/" ("" when unknown).
const std::string& ProgramFolder();

} // namespace platform
