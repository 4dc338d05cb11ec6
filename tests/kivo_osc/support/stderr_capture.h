/*
 * Swaps the buffer of std::cerr for one in memory and puts the old one back on destruction.
 */
#pragma once

#include <iostream>
#include <sstream>
#include <string>

// Collects what is written to std::cerr while it lives.
class StderrCapture
{
public:
    StderrCapture() : original_(std::cerr.rdbuf(captured_.rdbuf())) {}
    ~StderrCapture() { std::cerr.rdbuf(original_); }
    StderrCapture(const StderrCapture&) = delete;
    StderrCapture& operator=(const StderrCapture&) = delete;

    std::string text() const { return captured_.str(); }

private:
    std::ostringstream captured_;
    // Must stay declared after captured_, whose buffer is needed to initialise it.
    std::streambuf* original_;
};
