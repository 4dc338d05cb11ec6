#pragma once

#include <string>

namespace kivo::demo {

// Writes the folder from which the show service serves one show:
//   service.json  the show's names and the SHA-256 of its credential and of
//                 its director data
//   files/        the show's files, without its change logs and director data
//   logs/         the show's change logs
class DemoServiceWriter
{
public:
    // A fresh random credential (hexadecimal).
    static std::string NewCredential();
    // Throws std::runtime_error when a file cannot be read or written.
    static void Write(const std::string& showFolder, const std::string& serviceShowFolder,
                      const std::string& credential, const std::string& showName, const std::string& customer);
};

} // namespace kivo::demo
