/*
 * Runs the real main window against a live show_service and lets a test read what the user would
 * see: the held message, the edit bar's buttons, the header and the wait indicator. The base class
 * writes the files and owns the service, while the user folder belongs to the window. So the
 * window is made first without a show, then the files are written, the service starts and the show
 * is loaded. When the service does not start, the load is left out and StartProblem() says why.
 */
#pragma once

// The main window on the demo show served by a real show_service on
// 127.0.0.1 (see served_demo_show.h).
#include "main_window_under_test.h"
#include "served_demo_show.h"

#include "changelog_versions.h"
#include "dialog_controller.h"
#include "edit_controller.h"
#include "edit_model.h"
#include "musical_main_controller.h"

#include "kivo_core/change_log_file.h"
#include "kivo_player_core/interface.h"

#include <QDateTime>
#include <QQuickItem>

#include <functional>
#include <memory>

namespace fixture {

class SharedDemoShow : public ServedDemoShow
{
public:
    using Prepare = std::function<void(SharedDemoShow&)>;

    // `prepare` runs after the show and its service folder are written and
    // before the service starts and the window loads the show.
    explicit SharedDemoShow(kivo::PlayerFactory* factory, const Prepare& prepare = {})
        : window_(std::make_unique<MainWindowUnderTest>(factory, MainWindowUnderTest::Show::None))
    {
        // Install() asks Folder(), which answers from window_, so it can run only once window_
        // exists.
        Install();
        if (prepare)
            prepare(*this);
        startProblem_ = StartService();
        if (startProblem_.isEmpty())
            Controller()->LoadCurrentShow_();
    }

    ~SharedDemoShow() override
    {
        // Reset by hand so that the window goes while the service still runs; as a plain member it
        // would outlive StopService().
        window_.reset();
        StopService();
    }

    const QString& StartProblem() const { return startProblem_; }
    kivo::qt::MusicalMainController* Controller() const { return window_->Controller(); }
    kivo::qt::ChangelogVersions* Versions() const { return Controller()->GetChangelogVersions(); }
    const UserFolder& Folder() const override { return window_->Folder(); }

    std::string LogVersion() const { return Controller()->GetPlayer()->GetLogVersion(); }
    bool NeedsSave() const { return Controller()->GetEditModel()->NeedsSave(); }
    bool NeedsUpload() const { return Controller()->GetEditModel()->NeedsUpload(); }
    // As an edit leaves it.
    void MarkEdited() const { Controller()->GetEditController()->MarkChangeLogChanged(); }

    // Looks the item up by its object name on each call; null when there is no edit panel or no
    // such item in it.
    QQuickItem* EditBarButton(const char* name) const
    {
        QObject* panel = Controller()->GetQmlObject()->property("editPanelControl").value<QObject*>();
        return panel ? panel->findChild<QQuickItem*>(name) : nullptr;
    }

    // The change log's version as the edit panel's header shows it.
    QString Header() const
    {
        QObject* panel = Controller()->GetQmlObject()->property("editPanelControl").value<QObject*>();
        return panel ? panel->property("logVersionText").toString() : QString();
    }

    QObject* WaitIndicator() const
    {
        QObject* panel = Controller()->GetQmlObject()->property("editPanelControl").value<QObject*>();
        return panel ? panel->findChild<QObject*>("serviceWaitIndicator") : nullptr;
    }

    QString HeldTitle() const { return HeldProperty("title"); }
    QString HeldText() const { return HeldProperty("text"); }

private:
    // With no current dialog the result is empty, so a comparison with an expected title fails
    // instead of crashing.
    QString HeldProperty(const char* name) const
    {
        const auto* dialog = Controller()->GetMessageDialogs().Current();
        const QObject* window = dialog ? dialog->GetQmlObject() : nullptr;
        return window ? window->property(name).toString() : QString();
    }

    std::unique_ptr<MainWindowUnderTest> window_;
    QString startProblem_;
};

} // namespace fixture
