#pragma once

#include "kit/stop_request.h"

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace kit {

// Why a file was not read. The text names no path: the caller says which
// file it is.
class FileReadError : public std::runtime_error
{
public:
    enum class Kind { Missing, NotRegular, TooLarge, Unreadable };

    FileReadError(Kind kind, const std::string& reason, std::uint64_t bytes = 0);

    Kind kind() const { return kind_; }
    // For TooLarge: the bytes found (at least one past the cap).
    std::uint64_t bytes() const { return bytes_; }

private:
    Kind kind_;
    std::uint64_t bytes_;
};

// A file opened for reading only when it is a regular file (links followed)
// of at most maxBytes. The open never waits: a named pipe, a device or a
// socket put in a file's place is refused, not read. Closes the file when
// it goes, unless it was handed on with Release().
class RegularFile
{
public:
    // Throws FileReadError.
    static RegularFile Open(const std::filesystem::path& path, std::uint64_t maxBytes);

    RegularFile(RegularFile&& other) noexcept;
    RegularFile& operator=(RegularFile&& other) noexcept;
    RegularFile(const RegularFile&) = delete;
    RegularFile& operator=(const RegularFile&) = delete;
    ~RegularFile();

    int Descriptor() const { return fd_; }
    // The size when it was opened.
    std::uint64_t Size() const { return size_; }
    // The whole content, at most the cap it was opened with, even when the
    // file grew since; throws FileReadError, or StopRequest::Stopped once
    // `stop` is requested.
    std::string ReadAll(const StopRequest* stop = nullptr);
    // Hands the descriptor to the caller, who closes it from then on.
    int Release();

private:
    RegularFile(int fd, std::uint64_t size, std::uint64_t maxBytes);

    int fd_ = -1;
    std::uint64_t size_ = 0;
    std::uint64_t maxBytes_ = 0;
};

// The whole content of a regular file of at most maxBytes; throws
// FileReadError, or StopRequest::Stopped once `stop` is requested.
std::string ReadRegularFile(const std::filesystem::path& path, std::uint64_t maxBytes,
                            const StopRequest* stop = nullptr);

// "12 MB" for a byte count, for the messages of a cap.
std::string ByteCountText(std::uint64_t bytes);

} // namespace kit
