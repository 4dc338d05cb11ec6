#pragma once

#include <QObject>

#include <memory>

class QGuiApplication;
class QQmlApplicationEngine;

namespace kivo {
class PlayerFactory;
}

namespace kivo::qt {

class DialogController;
class MusicalMainController;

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
    // Opens the main window on the installed show, or the error that keeps
    // it from opening.
    void OpenMainWindow();

    // The GUI application keeps a reference to the argument count.
    int argc_;
    std::unique_ptr<QGuiApplication> app_;
    std::unique_ptr<QQmlApplicationEngine> engine_;
    // The show start-up's objects: the product configuration, the start-up
    // error dialog and the main window; released before the engine.
    std::unique_ptr<kivo::PlayerFactory> product_;
    std::unique_ptr<DialogController> errorDialog_;
    std::unique_ptr<MusicalMainController> mainController_;
};

} // namespace kivo::qt
