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
// the one event loop, and the last-resort logging of a standard exception.
class MusicalApp : public QObject
{
    Q_OBJECT

public:
    MusicalApp(int argc, char** argv, std::unique_ptr<kivo::PlayerFactory> factory);
    ~MusicalApp() override;

private:
    void Run(char** argv, std::unique_ptr<kivo::PlayerFactory>& factory, std::string& logFolder,
             std::string& productName, QString& versionText);
    // The GUI application keeps a reference to the argument count.
    int argc_;
    std::unique_ptr<QGuiApplication> app_;
    std::unique_ptr<QQmlApplicationEngine> engine_;
    // Owns the product configuration and the windows; released first.
    std::unique_ptr<Launcher> launcher_;
};

} // namespace kivo::qt
