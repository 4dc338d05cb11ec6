#pragma once

#include <stdexcept>
#include <string>

namespace CL {

// An edit the change-log editor refuses; what() is a text for the user.
class EditorError : public std::runtime_error {
public:
    explicit EditorError(const std::string& message) : std::runtime_error(message) {}
};

// GetEditedCodes() when the last operation changed no event (nothing done
// yet, a refused edit, or a change of the network destinations).
class EditorHistoryNoActionError : public std::runtime_error {
public:
    explicit EditorHistoryNoActionError(const std::string& message) : std::runtime_error(message) {}
};

// A change-log file whose format this application cannot read: a newer
// major format, or one older than any this application reads (major 0).
// what() names the file.
class ChangeLogVersionError : public std::runtime_error {
public:
    explicit ChangeLogVersionError(const std::string& message, bool olderFormat = false)
        : std::runtime_error(message), olderFormat_(olderFormat)
    {
    }

    // True when a newer application would not help either.
    bool IsOlderFormat() const { return olderFormat_; }

private:
    bool olderFormat_;
};

// A change-log file that cannot be read or written: missing, unreadable,
// damaged or truncated. what() names the file.
class ChangeLogFileError : public std::runtime_error {
public:
    explicit ChangeLogFileError(const std::string& message) : std::runtime_error(message) {}
};

} // namespace CL
