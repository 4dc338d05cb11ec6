#pragma once

#include <exception>
#include <mutex>
#include <ostream>
#include <string>

// Writes the error log: a header that identifies the application and the
// machine, then time-stamped entries. Everything is echoed to the standard
// streams so a console shows it too.
class ErrorLog
{
public:
    ErrorLog(std::ostream& out, const std::string& applicationName, const std::string& versionText);
    ErrorLog(const ErrorLog&) = delete;
    ErrorLog& operator=(const ErrorLog&) = delete;

    void WriteHeader();
    void Log(const std::string& text);
    void LogException(const std::exception& exception);

    // 64-bit FNV-1a, used to identify a machine without naming it.
    static unsigned long long HashMachineId(const std::string& hostName);

private:
    bool echo_ = true;
    std::ostream* out_;
    std::mutex entryLock_;
    std::string applicationName_;
    std::string versionText_;
};
