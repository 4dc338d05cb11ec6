#pragma once

#include <QString>

class QQmlEngine;

namespace kivo::qt {

// The error that ended the start-up, in a message window of the
// application's own look, so a user who started the program sees why it
// stops. Headless runs show nothing: the error log and the exit status say it.
class FatalErrorWindow
{
public:
    static constexpr const char* kTitle = "The Show Cannot Be Opened";

    // False on the platforms that draw for no one (offscreen, minimal).
    static bool HasScreen();
    // The window's text: what failed, then where the error log is.
    static QString Message(const QString& what, const QString& logPath);
    // Shows the window and runs the event loop until its OK or the window
    // manager closes it. Returns at once when the window cannot be made.
    static void ShowAndWait(QQmlEngine& engine, const QString& message);
};

} // namespace kivo::qt
