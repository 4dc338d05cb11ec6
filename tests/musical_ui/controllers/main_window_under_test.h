#pragma once

// The main window controller on a temporary user folder, let go in the order
// the window needs: controller, engine, deferred deletes, then the folder.
#include "main_window_fixture.h"

#include "checked_call_guard.h"
#include "musical_main_controller.h"
#include "qml_engine_setup.h"

#include <QCoreApplication>
#include <QEvent>
#include <QQmlApplicationEngine>

#include <functional>
#include <memory>

namespace fixture {

class MainWindowUnderTest
{
public:
    enum class Show { None, Demo };

    // prepare may change the installed demo show before the window loads it.
    using Prepare = std::function<void(const UserFolder& folder)>;

    explicit MainWindowUnderTest(kivo::PlayerFactory* factory, Show show = Show::Demo, const Prepare& prepare = {})
    {
        if (show == Show::Demo)
            folder_.InstallDemoShow();
        if (prepare)
            prepare(folder_);
        kivo::qt::AddModuleImportPath(*engine_);
        controller_ = std::make_unique<kivo::qt::MusicalMainController>(engine_.get(), factory);
    }

    ~MainWindowUnderTest()
    {
        controller_.reset();
        engine_.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    MainWindowUnderTest(const MainWindowUnderTest&) = delete;
    MainWindowUnderTest& operator=(const MainWindowUnderTest&) = delete;

    kivo::qt::MusicalMainController* Controller() const { return controller_.get(); }
    const UserFolder& Folder() const { return folder_; }

private:
    // First, so that it sees the whole life of the window.
    CheckedCallGuard checked_;
    UserFolder folder_;
    std::unique_ptr<QQmlApplicationEngine> engine_ = std::make_unique<QQmlApplicationEngine>();
    std::unique_ptr<kivo::qt::MusicalMainController> controller_;
};

} // namespace fixture
