#pragma once

// The edit-tool dispatch on its own inputs, without the main window: the demo
// show's player on song 1, an engine with the modules, a window for the tools'
// root item and the dialogs' parent, the message dialogs, the settings in a
// temporary user folder, and a view of the main view's tool-button signals
// alone. There is no edit page: what a tool sends goes nowhere.
#include "checked_call_guard.h"
#include "main_window_fixture.h"

#include "app_settings.h"
#include "dialog_controller.h"
#include "edit_tool_dispatch.h"
#include "message_dialog_holder.h"
#include "qml_engine_setup.h"

#include "kivo_player_core/interface.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QSettings>
#include <QSignalSpy>

#include <memory>
#include <stdexcept>

namespace fixture {

class LoneToolDispatch
{
public:
    explicit LoneToolDispatch(kivo::PlayerFactory& factory) : product_(&factory)
    {
        folder_.InstallDemoShow();
        kivo::qt::AddModuleImportPath(engine_);
        player_ = factory.CreatePlayer(folder_.ShowFolder(), nullptr);
        if (!player_)
            throw std::runtime_error("no player for the demo show");
        player_->LoadSong("1");
        settings_ = std::make_shared<kivo::AppSettings>(
            kivo::AppSettings::OpenStore(QDir(folder_.UserDataFolder()).filePath("general_settings.kivo")));
        // The tools' windows and the notice show only above a window on screen.
        root_.resize(640, 480);
        root_.show();
        MakeView();
        tools.ConnectView(view_.get(), Qt::UniqueConnection);
    }

    ~LoneToolDispatch()
    {
        tools.CloseAll();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    LoneToolDispatch(const LoneToolDispatch&) = delete;
    LoneToolDispatch& operator=(const LoneToolDispatch&) = delete;

    // Emits the view's button signal, as a press on the main view does.
    QObject* View() const { return view_.get(); }
    Interface& Player() const { return *player_; }

    QQuickWindow* DialogWindow() const
    {
        const kivo::qt::DialogController* dialog = dialogs_.Current();
        return dialog ? qobject_cast<QQuickWindow*>(dialog->GetQmlObject()) : nullptr;
    }
    QString DialogTitle() const
    {
        const QQuickWindow* window = DialogWindow();
        return window ? window->property("title").toString() : QString();
    }

private:
    void MakeView()
    {
        QQmlComponent component(&engine_);
        component.setData(R"(
import QtQml
QtObject {
    signal caesuraButtonPressed(int startTick)
    signal clickButtonPressed(int startTick, int endTick)
    signal cutButtonPressed(int startTick, int endTick)
    signal markerButtonPressed(int startTick)
    signal repeatButtonPressed(int startTick, int endTick)
    signal tempoButtonPressed(int startTick, int endTick)
    signal transposeButtonPressed(int startTick, int endTick)
    signal vampButtonPressed(int startTick, int endTick)
    signal skipButtonPressed(int startTick, int endTick)
    signal oscButtonPressed(int startTick)
}
)",
                          QUrl::fromLocalFile(QDir(folder_.UserDataFolder()).filePath("ToolButtons.qml")));
        view_.reset(component.create());
        if (!view_)
            throw std::runtime_error(component.errorString().toStdString());
    }

    // First, so that it sees the whole life of the dispatch.
    CheckedCallGuard checked_;
    UserFolder folder_;
    QQmlEngine engine_;
    QQuickWindow root_;
    kivo::PlayerFactory* product_;
    std::shared_ptr<Interface> player_;
    std::shared_ptr<kivo::AppSettings> settings_;
    kivo::qt::MessageDialogHolder dialogs_;
    std::unique_ptr<QObject> view_;

public:
    kivo::qt::EditToolDispatch tools{[this] {
        kivo::qt::EditToolDispatch::Parts parts;
        parts.engine = &engine_;
        parts.rootItem = root_.contentItem();
        parts.player = player_;
        parts.product = product_;
        parts.dialogs = &dialogs_;
        parts.dialogParent = &root_;
        parts.settings = settings_;
        return parts;
    }};
    QSignalSpy errors{&tools, &kivo::qt::EditToolDispatch::error};
};

} // namespace fixture
