#pragma once

#include <QObject>

#include <memory>

class QGuiApplication;
class QQmlApplicationEngine;

namespace kivo {
class PlayerFactory;
}

namespace kivo::qt {

class Launcher;

// The application object. Its constructor runs the whole program: start-up,
// the one event loop, and the last-resort logging of a standard exception,
// which a user with a screen also sees in a message window.
class MusicalApp : public QObject
{
    Q_OBJECT

public:
    // The program's exit status when a start-up step or the event loop
    // ended with an exception, or the start could not go on.
    static constexpr int kFailedStatus = 1;

    MusicalApp(int argc, char** argv, std::unique_ptr<kivo::PlayerFactory> factory);
    ~MusicalApp() override;

    // 0, or kFailedStatus once the error was logged or the start failed (and
    // shown, with a screen).
    int ExitStatus() const { return exitStatus_; }

private:
    void Run(char** argv, std::unique_ptr<kivo::PlayerFactory>& factory, std::string& logFolder,
             std::string& productName, QString& versionText);
    void ReportOnScreen(const QString& what, const QString& logPath);

    int exitStatus_ = 0;
    // The GUI application keeps a reference to the argument count.
    int argc_;
    std::unique_ptr<QGuiApplication> app_;
    std::unique_ptr<QQmlApplicationEngine> engine_;
    // Owns the product configuration and the windows; released first.
    std::unique_ptr<Launcher> launcher_;
};

} // namespace kivo::qt
