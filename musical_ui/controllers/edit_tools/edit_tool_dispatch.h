#pragma once

#include "controller_holder.h"
#include "retired_controllers.h"

#include "kivo_core/bars_beats.h"
#include "kivo_core/kivo_event.h"

#include <QObject>

#include <functional>
#include <memory>
#include <string>

class Interface;
class QObject;
class QQmlEngine;
class QQuickItem;

namespace kivo {
class AppSettings;
class PlayerFactory;
} // namespace kivo

namespace kivo::qt {

class CaesuraToolController;
class ClickToolController;
class CutToolController;
class EditController;
class EditToolController;
class MarkerToolController;
class MessageDialogHolder;
class OscToolController;
class QmlController;
class RepeatToolController;
class SkipToolController;
class TempoToolController;
class TransposeToolController;
class VampToolController;

// The main window's edit-tool windows: one tool of each kind at most, opened
// from the edit panel's buttons on the timeline's selection or on an existing
// change-log event by its code, and let go when its window closes. Open tools
// close whenever the song, the show or the edit page they were made for goes.
class EditToolDispatch : public QObject
{
    Q_OBJECT

public:
    // What a tool is made with, read again at every opening: the show's
    // objects change with each show load.
    struct Parts {
        QQmlEngine* engine = nullptr;
        QQuickItem* rootItem = nullptr;
        std::shared_ptr<Interface> player;
        EditController* editController = nullptr;
        const kivo::PlayerFactory* product = nullptr;
        // For the click notice.
        MessageDialogHolder* dialogs = nullptr;
        QObject* dialogParent = nullptr;
        std::shared_ptr<kivo::AppSettings> settings;
    };
    using PartsSource = std::function<Parts()>;

    static constexpr const char* kOpenFailedTitle = "Edit Failed";
    static constexpr const char* kClickNoticeId = "ClickToolNotification";
    static const char* const kClickNoticeText;

    explicit EditToolDispatch(PartsSource parts);
    ~EditToolDispatch() override;

    // The main view's tool buttons; the OSC one only where the product
    // enables OSC.
    void ConnectView(QObject* view, Qt::ConnectionType type);
    // Every open tool's window closes; the tools are let go.
    void CloseAll();
    // The tool held for an event code, or null.
    QmlController* HeldTool(char code) const;

signals:
    // A tool changed an existing event.
    void EditValueUpdated();
    void error(std::string message, std::string title);

public slots:
    // Opens the tool of the event's code; other codes and no event open
    // nothing.
    void onEditButton(const cmn::KivoEvent* kivoEvent);

    // Each tool: its button (the selection's ticks, or the playhead's), its
    // opening on an existing event, its window's closing.
    void onCaesuraButton(int startTick);
    void onCaesuraEdit(const cmn::KivoEvent* kivoEvent);
    void onCaesuraToolClosing();
    // Without an audible click track a notice follows the button's opening.
    void onClickButton(int startTick, int endTick);
    void onClickEdit(const cmn::KivoEvent* kivoEvent);
    void onClickToolClosing();
    void onCutButton(int startTick, int endTick);
    void onCutEdit(const cmn::KivoEvent* kivoEvent);
    void onCutToolClosing();
    void onMarkerButton(int startTick);
    void onMarkerEdit(const cmn::KivoEvent* kivoEvent);
    void onMarkerToolClosing();
    void onOscButton(int startTick);
    void onOscEdit(const cmn::KivoEvent* kivoEvent);
    void onOscToolClosing();
    void onRepeatButton(int startTick, int endTick);
    void onRepeatEdit(const cmn::KivoEvent* kivoEvent);
    void onRepeatToolClosing();
    void onTempoButton(int startTick, int endTick);
    void onTempoEdit(const cmn::KivoEvent* kivoEvent);
    void onTempoToolClosing();
    void onTransposeButton(int startTick, int endTick);
    void onTransposeEdit(const cmn::KivoEvent* kivoEvent);
    void onTransposeToolClosing();
    void onVampButton(int startTick, int endTick);
    void onVampEdit(const cmn::KivoEvent* kivoEvent);
    void onVampToolClosing();
    void onSkipButton(int startTick, int endTick);
    void onSkipEdit(const cmn::KivoEvent* kivoEvent);
    void onSkipToolClosing();

private:
    bool OscEnabled() const;
    TL::BarsBeats BarBeat(const Interface& player, int tick, bool barLine = false) const;
    void ShowClickNotice(const Parts& parts);

    // Makes a tool into its holder (the one held before is let go), lets
    // `open` fill and show its window, then connects it.
    template <class Tool, class Open>
    Tool* OpenTool(ControllerHolder<Tool>& holder, void (Tool::*closing)(), void (EditToolDispatch::*closed)(),
                   bool followValues, Open open);
    // On a copy of the event: the tool never points into the edit page's
    // lists, which every refresh rebuilds.
    template <class Tool, class Edit>
    void OpenOnEvent(ControllerHolder<Tool>& holder, const cmn::KivoEvent* kivoEvent, void (Tool::*closing)(),
                     void (EditToolDispatch::*closed)(), Edit edit);

    PartsSource parts_;
    // Declared first: the holders retire into it as they go.
    RetiredControllers retired_;
    ControllerHolder<CaesuraToolController> caesura_;
    ControllerHolder<ClickToolController> click_;
    ControllerHolder<CutToolController> cut_;
    ControllerHolder<MarkerToolController> marker_;
    ControllerHolder<OscToolController> osc_;
    ControllerHolder<RepeatToolController> repeat_;
    ControllerHolder<SkipToolController> skip_;
    ControllerHolder<TempoToolController> tempo_;
    ControllerHolder<TransposeToolController> transpose_;
    ControllerHolder<VampToolController> vamp_;
};

} // namespace kivo::qt
