#pragma once

// The main window controller on a temporary user folder, let go in the order
// the window needs: controller, deferred deletes, then the folder.
#include "main_window_fixture.h"

#include "checked_call_guard.h"
#include "musical_main_controller.h"
#include "shared_qml_engine.h"

#include <functional>
#include <memory>

namespace fixture {

class MainWindowUnderTest
{
public:
    enum class Show { None, Demo, Varied };

    // prepare may change the installed demo show before the window loads it.
    using Prepare = std::function<void(const UserFolder& folder)>;

    explicit MainWindowUnderTest(kivo::PlayerFactory* factory, Show show = Show::Demo, const Prepare& prepare = {})
    {
        if (show == Show::Demo)
            folder_.InstallDemoShow();
        else if (show == Show::Varied)
            folder_.Install(FixtureShow::Varied);
        if (prepare)
            prepare(folder_);
        controller_ = std::make_unique<kivo::qt::MusicalMainController>(&SharedQmlEngine(), factory);
    }

    ~MainWindowUnderTest()
    {
        controller_.reset();
        ReleaseWindowLeftovers();
    }

    MainWindowUnderTest(const MainWindowUnderTest&) = delete;
    MainWindowUnderTest& operator=(const MainWindowUnderTest&) = delete;

    kivo::qt::MusicalMainController* Controller() const { return controller_.get(); }
    const UserFolder& Folder() const { return folder_; }

private:
    // First, so that it sees the whole life of the window.
    CheckedCallGuard checked_;
    UserFolder folder_;
    std::unique_ptr<kivo::qt::MusicalMainController> controller_;
};

} // namespace fixture
