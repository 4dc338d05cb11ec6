#include "kit/regular_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kit {

namespace {

std::string SystemText(int error)
{
    return std::strerror(error);
}

FileReadError TooLarge(std::uint64_t size, std::uint64_t maxBytes)
{
    return FileReadError(FileReadError::Kind::TooLarge,
                         "it is " + ByteCountText(size) + ", more than the " + ByteCountText(maxBytes) + " allowed",
                         size);
}

} // namespace

FileReadError::FileReadError(Kind kind, const std::string& reason, std::uint64_t bytes)
    : std::runtime_error(reason)
    , kind_(kind)
    , bytes_(bytes)
{
}

std::string ByteCountText(std::uint64_t bytes)
{
    constexpr std::uint64_t kMiB = 1024 * 1024;
    if (bytes >= 10 * kMiB)
        return std::to_string(bytes / kMiB) + " MB";
    return std::to_string(bytes) + " bytes";
}

RegularFile RegularFile::Open(const std::filesystem::path& path, std::uint64_t maxBytes)
{
    // Non-blocking, so that opening a named pipe returns at once; the type
    // is then told from the open file itself, never from the name, which
    // could be swapped in between.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        throw FileReadError(error == ENOENT ? FileReadError::Kind::Missing : FileReadError::Kind::Unreadable,
                            "it cannot be opened: " + SystemText(error));
    }
    RegularFile file(fd, 0, maxBytes);
    struct stat status{};
    if (::fstat(fd, &status) != 0)
        throw FileReadError(FileReadError::Kind::Unreadable, "it cannot be read: " + SystemText(errno));
    if (!S_ISREG(status.st_mode))
        throw FileReadError(FileReadError::Kind::NotRegular,
                            S_ISDIR(status.st_mode) ? "it is a folder, not a file" : "it is not a regular file");
    file.size_ = static_cast<std::uint64_t>(status.st_size);
    if (file.size_ > maxBytes)
        throw TooLarge(file.size_, maxBytes);
    // Readers handed the descriptor expect blocking reads.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0)
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    return file;
}

RegularFile::RegularFile(int fd, std::uint64_t size, std::uint64_t maxBytes)
    : fd_(fd)
    , size_(size)
    , maxBytes_(maxBytes)
{
}

RegularFile::RegularFile(RegularFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1))
    , size_(other.size_)
    , maxBytes_(other.maxBytes_)
{
}

RegularFile& RegularFile::operator=(RegularFile&& other) noexcept
{
    if (this != &other) {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = std::exchange(other.fd_, -1);
        size_ = other.size_;
        maxBytes_ = other.maxBytes_;
    }
    return *this;
}

RegularFile::~RegularFile()
{
    if (fd_ >= 0)
        ::close(fd_);
}

int RegularFile::Release()
{
    return std::exchange(fd_, -1);
}

std::string RegularFile::ReadAll(const StopRequest* stop)
{
    constexpr std::size_t kBlock = 64 * 1024;
    // The buffer is filled a step at a time: a stop is seen between steps,
    // and a large file's buffer is never cleared in one go before it is read.
    constexpr std::size_t kStep = 1024 * 1024;
    StopRequest::Check(stop);
    std::string bytes;
    // Room for one byte past the size, which tells a file that grew since
    // it was opened without moving what was read.
    bytes.reserve(static_cast<std::size_t>(size_) + 1);
    std::size_t room = static_cast<std::size_t>(size_);
    std::size_t done = 0;
    for (;;) {
        if (done == room) {
            if (done > maxBytes_)
                throw TooLarge(done, maxBytes_);
            const std::uint64_t left = maxBytes_ + 1 - done;
            room = done + static_cast<std::size_t>(std::min<std::uint64_t>(done == size_ ? 1 : kBlock, left));
        }
        if (bytes.size() == done)
            bytes.resize(std::min(room, done + kStep));
        StopRequest::Check(stop);
        const ssize_t got = ::read(fd_, bytes.data() + done, bytes.size() - done);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            throw FileReadError(FileReadError::Kind::Unreadable, "it cannot be read: " + SystemText(errno));
        }
        if (got == 0)
            break;
        done += static_cast<std::size_t>(got);
    }
    if (done > maxBytes_)
        throw TooLarge(done, maxBytes_);
    bytes.resize(done);
    return bytes;
}

std::string ReadRegularFile(const std::filesystem::path& path, std::uint64_t maxBytes, const StopRequest* stop)
{
    return RegularFile::Open(path, maxBytes).ReadAll(stop);
}

} // namespace kit
