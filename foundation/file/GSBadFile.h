#pragma once
// The exception for an unrecoverable file: thrown by the file stream on misuse of archive
// sessions, and by readers that cannot go on with a damaged file.

#include <exception>

namespace gs {

class bad_file : public std::exception
{
public:
    const char* what() const noexcept override { return "Bad File"; }
};

} // namespace gs
