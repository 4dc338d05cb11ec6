#pragma once

#include <QString>

#include <string>

namespace kivo::qt {

// What the user reads when no web browser took an address the application
// asked the system to open.
struct LinkNotOpened
{
    static constexpr const char* kTitle = "Web Page Not Opened";

    static std::string Message(const QString& url);
};

} // namespace kivo::qt
