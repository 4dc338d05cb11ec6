#pragma once

#include <mutex>
#include <ostream>
#include <sstream>

namespace kit {

// A console stream that collects a line and writes it to its target in one
// piece at kit::endl (or flush), so lines from several threads never mix.
// It is a std::ostream: everything a standard stream accepts works.
class CoutBuffer : public std::ostream {
public:
    CoutBuffer();                                // writes to std::cout
    explicit CoutBuffer(std::ostream& target);
    ~CoutBuffer() override;

    CoutBuffer(const CoutBuffer&) = delete;
    CoutBuffer& operator=(const CoutBuffer&) = delete;

    // Writes what was collected to the target and empties the buffer.
    void FlushLine();

private:
    std::stringbuf buffer_;
    std::ostream& target_;
};

// Line end for a CoutBuffer (a newline and a flush of the line); on any
// other stream it behaves like std::endl.
std::ostream& endl(std::ostream& stream);

} // namespace kit
