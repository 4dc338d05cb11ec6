#pragma once

#include <stdexcept>
#include <string>

namespace kivo_sec {

// Raised for key data or enciphered files that cannot be used: missing,
// truncated, tampered with or enciphered with other keys. The text is meant
// for the user and never holds key material.
class SecurityError : public std::runtime_error
{
public:
    explicit SecurityError(const std::string& message)
        : std::runtime_error(message)
    {
    }
};

} // namespace kivo_sec
