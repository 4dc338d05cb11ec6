/*
 * Opens, holds and lets go of the edit-tool windows, with one holder for each kind of tool. A
 * button press in the view, or an existing event given to onEditButton, reaches that tool's slot,
 * which hands OpenTool its holder, its closing signal and a lambda that fills the tool. OpenTool
 * reads the parts afresh, builds the tool into the holder, runs the lambda and then connects the
 * remaining signals. When the tool reports its closing, the matching slot releases the holder. A
 * std::exception thrown while opening becomes the error signal instead of reaching the caller.
 */
#include "edit_tool_dispatch.h"

#include "caesura_tool_controller.h"
#include "checked_connect.h"
#include "click_tool_controller.h"
#include "cut_tool_controller.h"
#include "dialog_controller.h"
#include "edit_tool_controller.h"
#include "marker_tool_controller.h"
#include "message_dialog_holder.h"
#include "osc_tool_controller.h"
#include "player_factory.h"
#include "qml_controller.h"
#include "repeat_tool_controller.h"
#include "skip_tool_controller.h"
#include "tempo_tool_controller.h"
#include "transpose_tool_controller.h"
#include "vamp_tool_controller.h"

#include "kivo_core/event_codes.h"
#include "kivo_player_core/interface.h"

#include <algorithm>
#include <cstdint>
#include <exception>
#include <limits>

namespace kivo::qt {

namespace {

constexpr int kInformationType = 2;
const char* const kOpenFailed = "The edit tool could not be opened: ";

} // namespace

// A word joiner follows each bar, so the names never break at it.
const char* const EditToolDispatch::kClickNoticeText =
    "While there is no audible click track present in Morven|\u2060hall, this feature changes the resolution of "
    "where you can place events in the timeline to allow for more precise editing. Be aware any edits made to the "
    "click in Morven|\u2060hall will affect the click track in Pel|\u2060lora.";

// Each holder is given retired_ to retire its tool into, so retired_ must be built before the
// holders and outlive them. The order of the member declarations in the class decides that, not
// the order of this list.
EditToolDispatch::EditToolDispatch(PartsSource parts)
    : parts_(std::move(parts))
    , caesura_(retired_)
    , click_(retired_)
    , cut_(retired_)
    , marker_(retired_)
    , osc_(retired_)
    , repeat_(retired_)
    , skip_(retired_)
    , tempo_(retired_)
    , transpose_(retired_)
    , vamp_(retired_)
{
}

// Defined where the tool classes are complete: the header only forward-declares them, and the
// holders' destructors are instantiated here.
EditToolDispatch::~EditToolDispatch() = default;

void EditToolDispatch::ConnectView(QObject* view, Qt::ConnectionType type)
{
    if (!view)
        return;
    // The view is known only as a QObject, so its signals are named as text and looked up at run
    // time. The argument lists must match on both sides: one int for a start tick, two for a start
    // and an end tick.
    CheckedConnect(view, SIGNAL(caesuraButtonPressed(int)), this, SLOT(onCaesuraButton(int)), type);
    CheckedConnect(view, SIGNAL(clickButtonPressed(int,int)), this, SLOT(onClickButton(int,int)), type);
    CheckedConnect(view, SIGNAL(cutButtonPressed(int,int)), this, SLOT(onCutButton(int,int)), type);
    CheckedConnect(view, SIGNAL(markerButtonPressed(int)), this, SLOT(onMarkerButton(int)), type);
    CheckedConnect(view, SIGNAL(repeatButtonPressed(int,int)), this, SLOT(onRepeatButton(int,int)), type);
    CheckedConnect(view, SIGNAL(tempoButtonPressed(int,int)), this, SLOT(onTempoButton(int,int)), type);
    CheckedConnect(view, SIGNAL(transposeButtonPressed(int,int)), this, SLOT(onTransposeButton(int,int)), type);
    CheckedConnect(view, SIGNAL(vampButtonPressed(int,int)), this, SLOT(onVampButton(int,int)), type);
    CheckedConnect(view, SIGNAL(skipButtonPressed(int,int)), this, SLOT(onSkipButton(int,int)), type);
    // The product is asked once, when connecting. If OSC is disabled at that moment, the button
    // stays unconnected until ConnectView runs again, whereas onEditButton asks at each OSC event.
    if (OscEnabled())
        CheckedConnect(view, SIGNAL(oscButtonPressed(int)), this, SLOT(onOscButton(int)), type);
}

void EditToolDispatch::CloseAll()
{
    // The ten holders are listed by hand. A holder added to the class needs its line here too, or
    // its window would outlast the song or show it was made for.
    caesura_.Release();
    click_.Release();
    cut_.Release();
    marker_.Release();
    osc_.Release();
    repeat_.Release();
    skip_.Release();
    tempo_.Release();
    transpose_.Release();
    vamp_.Release();
}

// Null stands both for a code without a tool and for a kind with no tool open. The holder keeps
// ownership, so the pointer must not be kept past the tool's replacement or release.
QmlController* EditToolDispatch::HeldTool(char code) const
{
    switch (code) {
    case codes::kCaesura:
        return caesura_.Get();
    case codes::kClick:
        return click_.Get();
    case codes::kCut:
        return cut_.Get();
    case codes::kMarker:
        return marker_.Get();
    case codes::kOsc:
        return osc_.Get();
    case codes::kRepeat:
        return repeat_.Get();
    case codes::kTempoScale:
        return tempo_.Get();
    case codes::kTranspose:
        return transpose_.Get();
    case codes::kVamp:
        return vamp_.Get();
    case codes::kSkip:
        return skip_.Get();
    default:
        return nullptr;
    }
}

void EditToolDispatch::onEditButton(const cmn::KivoEvent* kivoEvent)
{
    if (!kivoEvent)
        return;
    // These cases and those in HeldTool must name the same codes. A tool added to one switch only
    // could be opened but not found, or the reverse.
    switch (kivoEvent->code()) {
    case codes::kCaesura:
        onCaesuraEdit(kivoEvent);
        break;
    case codes::kClick:
        onClickEdit(kivoEvent);
        break;
    case codes::kCut:
        onCutEdit(kivoEvent);
        break;
    case codes::kMarker:
        onMarkerEdit(kivoEvent);
        break;
    case codes::kOsc:
        // OSC cues are edited only where the product enables OSC.
        if (OscEnabled())
            onOscEdit(kivoEvent);
        break;
    case codes::kRepeat:
        onRepeatEdit(kivoEvent);
        break;
    case codes::kTempoScale:
        onTempoEdit(kivoEvent);
        break;
    case codes::kTranspose:
        onTransposeEdit(kivoEvent);
        break;
    case codes::kVamp:
        onVampEdit(kivoEvent);
        break;
    case codes::kSkip:
        onSkipEdit(kivoEvent);
        break;
    default:
        break;
    }
}

void EditToolDispatch::onCaesuraButton(int startTick)
{
    // Its changes refresh the edit page also when opened on a new caesura.
    OpenTool(caesura_, &CaesuraToolController::caesuraToolClosing, &EditToolDispatch::onCaesuraToolClosing, true,
             [&](CaesuraToolController& tool, const Interface& player) {
                 // Besides the position, the caesura tool needs the player's GetMinStartTickIndex,
                 // as the OSC tool does; the other tools are opened without it.
                 tool.onCaesuraButtonClicked(BarBeat(player, startTick), player.GetMinStartTickIndex());
             });
}

void EditToolDispatch::onCaesuraEdit(const cmn::KivoEvent* kivoEvent)
{
    // The lambda can take a non-const event although the slot receives a const one, because
    // OpenOnEvent passes its own copy.
    OpenOnEvent(caesura_, kivoEvent, &CaesuraToolController::caesuraToolClosing,
                &EditToolDispatch::onCaesuraToolClosing,
                [](CaesuraToolController& tool, cmn::KivoEvent* event) { tool.onCaesuraEdit(event); });
}

void EditToolDispatch::onCaesuraToolClosing()
{
    // This runs from the tool's own closing signal, so the tool is still on the call stack. The
    // holder retires it into retired_; deleting it outright here would destroy an object that is
    // in the middle of emitting.
    caesura_.Release();
}

void EditToolDispatch::onClickButton(int startTick, int endTick)
{
    // The returned pointer counts as true only once the tool is made, filled and connected. A
    // missing engine or player, or a reported failure, gives null and therefore no notice.
    const bool opened =
        OpenTool(click_, &ClickToolController::clickToolClosing, &EditToolDispatch::onClickToolClosing, false,
                 [&](ClickToolController& tool, const Interface& player) {
                     // Each at its bar line.
                     tool.onClickButtonClicked(BarBeat(player, startTick, true),
                                               BarBeat(player, endTick, true));
                 });
    if (opened)
        ShowClickNotice(parts_());
}

void EditToolDispatch::onClickEdit(const cmn::KivoEvent* kivoEvent)
{
    OpenOnEvent(click_, kivoEvent, &ClickToolController::clickToolClosing, &EditToolDispatch::onClickToolClosing,
                [](ClickToolController& tool, cmn::KivoEvent* event) { tool.onClickEdit(event); });
}

void EditToolDispatch::onClickToolClosing()
{
    click_.Release();
}

void EditToolDispatch::onCutButton(int startTick, int endTick)
{
    // Capturing by reference works because OpenTool calls the lambda before it returns. With
    // followValues false, changes made in a tool opened for a new cut do not emit
    // EditValueUpdated; those made through onCutEdit do. The caesura button is the one button that
    // passes true.
    OpenTool(cut_, &CutToolController::cutToolClosing, &EditToolDispatch::onCutToolClosing, false,
             [&](CutToolController& tool, const Interface& player) {
                 tool.onCutButtonClicked(BarBeat(player, startTick), BarBeat(player, endTick));
             });
}

void EditToolDispatch::onCutEdit(const cmn::KivoEvent* kivoEvent)
{
    OpenOnEvent(cut_, kivoEvent, &CutToolController::cutToolClosing, &EditToolDispatch::onCutToolClosing,
                [](CutToolController& tool, cmn::KivoEvent* event) { tool.onCutEdit(event); });
}

void EditToolDispatch::onCutToolClosing()
{
    cut_.Release();
}

void EditToolDispatch::onMarkerButton(int startTick)
{
    // A marker has a single position, so there is no end tick to convert.
    OpenTool(marker_, &MarkerToolController::markerToolClosing, &EditToolDispatch::onMarkerToolClosing, false,
             [&](MarkerToolController& tool, const Interface& player) { tool.onMarkerButtonClicked(BarBeat(player, startTick)); });
}

void EditToolDispatch::onMarkerEdit(const cmn::KivoEvent* kivoEvent)
{
    OpenOnEvent(marker_, kivoEvent, &MarkerToolController::markerToolClosing, &EditToolDispatch::onMarkerToolClosing,
                [](MarkerToolController& tool, cmn::KivoEvent* event) { tool.onMarkerEdit(event); });
}

void EditToolDispatch::onMarkerToolClosing()
{
    marker_.Release();
}

void EditToolDispatch::onOscButton(int startTick)
{
    // This tool's signal and methods carry the plain word "tool" instead of its own name, so the
    // names differ in pattern from those used for the other kinds.
    OpenTool(osc_, &OscToolController::toolClosing, &EditToolDispatch::onOscToolClosing, false,
             [&](OscToolController& tool, const Interface& player) {
                 tool.onToolButtonClicked(BarBeat(player, startTick), player.GetMinStartTickIndex());
             });
}

void EditToolDispatch::onOscEdit(const cmn::KivoEvent* kivoEvent)
{
    if (!kivoEvent)
        return;
    // Does by hand what OpenOnEvent does, because the lambda also needs the player, which
    // OpenOnEvent does not pass on to its edit callback. The copy lives only until this slot
    // returns.
    cmn::KivoEvent event = *kivoEvent;
    OpenTool(osc_, &OscToolController::toolClosing, &EditToolDispatch::onOscToolClosing, true,
             [&](OscToolController& tool, const Interface& player) {
                 tool.onToolEdit(&event, player.GetMinStartTickIndex());
             });
}

void EditToolDispatch::onOscToolClosing()
{
    osc_.Release();
}

void EditToolDispatch::onRepeatButton(int startTick, int endTick)
{
    OpenTool(repeat_, &RepeatToolController::repeatToolClosing, &EditToolDispatch::onRepeatToolClosing, false,
             [&](RepeatToolController& tool, const Interface& player) {
                 // barLine keeps its default of false here; only the click tool asks for bar
                 // lines.
                 tool.onRepeatButtonClicked(BarBeat(player, startTick), BarBeat(player, endTick));
             });
}

void EditToolDispatch::onRepeatEdit(const cmn::KivoEvent* kivoEvent)
{
    OpenOnEvent(repeat_, kivoEvent, &RepeatToolController::repeatToolClosing, &EditToolDispatch::onRepeatToolClosing,
                [](RepeatToolController& tool, cmn::KivoEvent* event) { tool.onRepeatEdit(event); });
}

void EditToolDispatch::onRepeatToolClosing()
{
    // Only this kind's holder is released; tools of other kinds stay open.
    repeat_.Release();
}

void EditToolDispatch::onTempoButton(int startTick, int endTick)
{
    OpenTool(tempo_, &TempoToolController::tempoToolClosing, &EditToolDispatch::onTempoToolClosing, false,
             [&](TempoToolController& tool, const Interface& player) {
                 tool.onTempoButtonClicked(BarBeat(player, startTick), BarBeat(player, endTick));
             });
}

void EditToolDispatch::onTempoEdit(const cmn::KivoEvent* kivoEvent)
{
    OpenOnEvent(tempo_, kivoEvent, &TempoToolController::tempoToolClosing, &EditToolDispatch::onTempoToolClosing,
                [](TempoToolController& tool, cmn::KivoEvent* event) { tool.onTempoEdit(event); });
}

void EditToolDispatch::onTempoToolClosing()
{
    tempo_.Release();
}

void EditToolDispatch::onTransposeButton(int startTick, int endTick)
{
    OpenTool(transpose_, &TransposeToolController::transposeToolClosing, &EditToolDispatch::onTransposeToolClosing, false,
             [&](TransposeToolController& tool, const Interface& player) {
                 tool.onTransposeButtonClicked(BarBeat(player, startTick), BarBeat(player, endTick));
             });
}

void EditToolDispatch::onTransposeEdit(const cmn::KivoEvent* kivoEvent)
{
    // A null event stops in OpenOnEvent before the holder is touched, so calling this slot
    // directly with null leaves a transpose tool that is already open as it was.
    OpenOnEvent(transpose_, kivoEvent, &TransposeToolController::transposeToolClosing, &EditToolDispatch::onTransposeToolClosing,
                [](TransposeToolController& tool, cmn::KivoEvent* event) { tool.onTransposeEdit(event); });
}

void EditToolDispatch::onTransposeToolClosing()
{
    transpose_.Release();
}

void EditToolDispatch::onVampButton(int startTick, int endTick)
{
    OpenTool(vamp_, &VampToolController::vampToolClosing, &EditToolDispatch::onVampToolClosing, false,
             [&](VampToolController& tool, const Interface& player) {
                 // The ends are converted separately, each raised to 0 on its own: ticks -480 and
                 // 960 are looked up as 0 and 960.
                 tool.onVampButtonClicked(BarBeat(player, startTick), BarBeat(player, endTick));
             });
}

void EditToolDispatch::onVampEdit(const cmn::KivoEvent* kivoEvent)
{
    OpenOnEvent(vamp_, kivoEvent, &VampToolController::vampToolClosing, &EditToolDispatch::onVampToolClosing,
                [](VampToolController& tool, cmn::KivoEvent* event) { tool.onVampEdit(event); });
}

void EditToolDispatch::onVampToolClosing()
{
    vamp_.Release();
}

void EditToolDispatch::onSkipButton(int startTick, int endTick)
{
    // Holder and closing signal must belong to the same tool class, which the compiler checks. The
    // slot is not checked that way, since all the closing slots have the same type: naming another
    // tool's slot would compile and release the wrong holder.
    OpenTool(skip_, &SkipToolController::skipToolClosing, &EditToolDispatch::onSkipToolClosing, false,
             [&](SkipToolController& tool, const Interface& player) {
                 tool.onSkipButtonClicked(BarBeat(player, startTick), BarBeat(player, endTick));
             });
}

void EditToolDispatch::onSkipEdit(const cmn::KivoEvent* kivoEvent)
{
    OpenOnEvent(skip_, kivoEvent, &SkipToolController::skipToolClosing, &EditToolDispatch::onSkipToolClosing,
                [](SkipToolController& tool, cmn::KivoEvent* event) { tool.onSkipEdit(event); });
}

void EditToolDispatch::onSkipToolClosing()
{
    skip_.Release();
}

bool EditToolDispatch::OscEnabled() const
{
    // Asked afresh at each call, as the product may change with the parts. No product counts as
    // OSC disabled.
    const Parts parts = parts_();
    return parts.product && parts.product->oscEnable;
}

TL::BarsBeats EditToolDispatch::BarBeat(const Interface& player, int tick, bool barLine) const
{
    // The view's positions may lie before the song's first tick. The tools
    // count the meter's beats, whatever click is in force.
    const auto at = static_cast<std::uint32_t>(std::max(tick, 0));
    // Raising to 0 must come before the cast to unsigned: tick -240 becomes 0, while casting it
    // directly would give 4294967056, far beyond the song.
    return player.GetBarBeatByTick(at, false, barLine);
}

template <class Tool, class Open>
Tool* EditToolDispatch::OpenTool(ControllerHolder<Tool>& holder, void (Tool::*closing)(),
                                 void (EditToolDispatch::*closed)(), bool followValues, Open open)
{
    try {
        // Reading the parts inside the try lets a failure there be reported too, and the local
        // copy keeps the player alive while the tool opens. Without an engine or a player the
        // method returns quietly: no error is emitted and a tool already held stays.
        const Parts parts = parts_();
        if (!parts.engine || !parts.player)
            return nullptr;
        // The new tool is constructed before Replace runs, so if its constructor throws, the
        // holder keeps the earlier tool. Once replaced, the earlier one is let go even if the
        // opening then fails.
        Tool* tool = holder.Replace(
            std::make_unique<Tool>(parts.engine, parts.player, parts.editController, parts.rootItem));
        // A request the tool cannot place is told to the user, not only logged.
        connect(tool, &QmlController::error, this, &EditToolDispatch::error);
        try {
            open(*tool, *parts.player);
            tool->ConnectViewSignals();
        } catch (...) {
            // A half-opened tool must not stay held, or HeldTool would return it. Catching
            // everything covers exceptions of other types as well; after the rethrow a
            // std::exception is reported below, and anything else leaves OpenTool.
            holder.Release();
            throw;
        }
        // Connected after open has run, so values signalled while the tool is being filled do not
        // cause a refresh.
        if (followValues)
            connect(tool, &EditToolController::valuesUpdated, this, &EditToolDispatch::EditValueUpdated);
        // Connected last, so a closing signal raised during open cannot release the tool while
        // open is still using it.
        connect(tool, closing, this, closed);
        return tool;
    } catch (const std::exception& failure) {
        emit error(kOpenFailed + std::string(failure.what()), kOpenFailedTitle);
    }
    return nullptr;
}

template <class Tool, class Edit>
void EditToolDispatch::OpenOnEvent(ControllerHolder<Tool>& holder, const cmn::KivoEvent* kivoEvent,
                                   void (Tool::*closing)(), void (EditToolDispatch::*closed)(), Edit edit)
{
    if (!kivoEvent)
        return;
    // The tool gets a pointer to this local copy, valid only until OpenTool returns. Its edit
    // method must take what it needs during the call and not keep the pointer.
    cmn::KivoEvent event = *kivoEvent;
    OpenTool(holder, closing, closed, true, [&](Tool& tool, const Interface&) { edit(tool, &event); });
}

void EditToolDispatch::ShowClickNotice(const Parts& parts)
{
    // Shown only for a known product without an audible click, and only when there is a dialog
    // holder to show it.
    if (!parts.product || parts.product->audibleClick || !parts.dialogs)
        return;
    const std::string title = "About Click in " + parts.product->productName.toStdString();
    QObject* parent = parts.dialogParent;
    QQmlEngine* engine = parts.engine;
    std::shared_ptr<kivo::AppSettings> settings = parts.settings;
    // The lambda captures copies and not this or parts, so it does not depend on either outliving
    // the call; the shared pointer keeps the settings alive with it.
    parts.dialogs->Show(MessageDialogHolder::Kind::Notice, [title, parent, engine, settings] {
        return std::make_unique<DialogController>(kClickNoticeText, title, kInformationType, parent, engine, settings,
                                                  true, kClickNoticeId, false, false, false, "Acknowledge");
    });
}

} // namespace kivo::qt
