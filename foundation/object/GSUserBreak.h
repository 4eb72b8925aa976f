#pragma once
// The exception that ends an operation the user cancelled (an import whose font substitution
// panel was cancelled, for instance); the operations that allow cancelling catch it.

#include <exception>

namespace gs {

class userbreak_exception : public std::exception
{
public:
    const char* what() const noexcept override { return "User Break"; }
};

} // namespace gs
