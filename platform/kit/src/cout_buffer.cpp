/*
 * Each stream gathers text in its own string buffer, and FlushLine writes it to the target under
 * one mutex shared by all instances.
 */
#include "kit/cout_buffer.h"

#include <iostream>

namespace kit {

namespace {

std::mutex& ConsoleMutex()
{
    static std::mutex mutex;
    return mutex;
}

} // namespace

CoutBuffer::CoutBuffer() : CoutBuffer(std::cout) {}

CoutBuffer::CoutBuffer(std::ostream& target) : std::ostream(nullptr), target_(target)
{
    // The base class is constructed before buffer_, so the buffer can only be attached here; rdbuf
    // also clears the error state left by the null buffer.
    rdbuf(&buffer_);
}

CoutBuffer::~CoutBuffer()
{
    FlushLine();
}

void CoutBuffer::FlushLine()
{
    const std::string text = buffer_.str();
    if (text.empty())
        return;
    buffer_.str(std::string());
    std::lock_guard<std::mutex> lock(ConsoleMutex());
    target_ << text;
    target_.flush();
}

std::ostream& endl(std::ostream& stream)
{
    stream.put('\n');
    if (auto* console = dynamic_cast<CoutBuffer*>(&stream))
        console->FlushLine();
    else
        stream.flush();
    return stream;
}

} // namespace kit
