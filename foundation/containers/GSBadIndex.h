#pragma once
// The exception of the bounds-tested containers: an index outside the elements in use.

#include <exception>

namespace gs {

// Thrown by value when a bounds-tested container is given an index it does not hold.
class bad_index : public std::exception
{
public:
    const char* what() const noexcept override { return "Bad Index"; }
};

} // namespace gs
