/*
 * Opens the edit tool that fits a button or an event, connects it to this object and gives it up
 * again when it reports that it is closing. Every opening runs through OpenTool, which fetches the
 * engine, player and other parts anew, puts the tool into its holder, lets the caller fill it and
 * only then connects its signals. Failures derived from std::exception end there as an error
 * signal. The click notice is separate and only hands a dialog factory to the dialog holder.
 */
#include "edit_tool_dispatch.h"

#include "cut_tool_controller.h"
#include "dialog_controller.h"
#include "edit_tool_controller.h"
#include "message_dialog_holder.h"
#include "player_factory.h"
#include "qml_controller.h"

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

EditToolDispatch::EditToolDispatch(PartsSource parts)
    : parts_(std::move(parts))
    , cut_(retired_)
{
}

EditToolDispatch::~EditToolDispatch() = default;

void EditToolDispatch::CloseAll()
{
    cut_.Release();
}

// Gives null for a code that has no tool here, so callers have to check the result.
QmlController* EditToolDispatch::HeldTool(char code) const
{
    switch (code) {
    case codes::kCut:
        return cut_.Get();
    default:
        return nullptr;
    }
}

void EditToolDispatch::onEditButton(const cmn::KivoEvent* kivoEvent)
{
    if (!kivoEvent)
        return;
    switch (kivoEvent->code()) {
    case codes::kCut:
        onCutEdit(kivoEvent);
        break;
    default:
        break;
    }
}

void EditToolDispatch::onCutButton(int startTick, int endTick)
{
    // A new cut does not forward value updates, hence the false; a cut opened on an event does.
    // The lambda may capture by reference because OpenTool runs it before returning.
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

TL::BarsBeats EditToolDispatch::BarBeat(const Interface& player, int tick, bool clickEdited, bool barLine) const
{
    // The view's positions may lie before the song's first tick.
    const auto at = static_cast<std::uint32_t>(std::max(tick, 0));
    return player.GetBarBeatByTick(at, clickEdited, barLine);
}

// Returns the opened tool, or null when the engine or player is missing or opening failed. The
// holder owns the tool, so the result is a borrowed pointer.
template <class Tool, class Open>
Tool* EditToolDispatch::OpenTool(ControllerHolder<Tool>& holder, void (Tool::*closing)(),
                                 void (EditToolDispatch::*closed)(), bool followValues, Open open)
{
    try {
        const Parts parts = parts_();
        if (!parts.engine || !parts.player)
            return nullptr;
        // The new tool is constructed before Replace is entered, so a throwing constructor leaves
        // the holder as it was.
        Tool* tool = holder.Replace(
            std::make_unique<Tool>(parts.engine, parts.player, parts.editController, parts.rootItem));
        // A tool that fails while being filled is released before the exception goes on, so the
        // holder does not keep a half-opened one.
        try {
            open(*tool, *parts.player);
            tool->ConnectViewSignals();
        } catch (...) {
            holder.Release();
            throw;
        }
        if (followValues)
            connect(tool, &EditToolController::valuesUpdated, this, &EditToolDispatch::EditValueUpdated);
        // Connected last: a closing signal sent while the tool is still being opened does not
        // reach the release.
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
    // The tool takes a changeable event while the caller's is const, so it works on a copy. That
    // copy ends with this function, which makes the pointer valid only while edit runs.
    cmn::KivoEvent event = *kivoEvent;
    OpenTool(holder, closing, closed, true, [&](Tool& tool, const Interface&) { edit(tool, &event); });
}

void EditToolDispatch::ShowClickNotice(const Parts& parts)
{
    // The notice is meant only for a known product without an audible click, and it needs a dialog
    // holder to show it.
    if (!parts.product || parts.product->audibleClick || !parts.dialogs)
        return;
    const std::string title = "About Click in " + parts.product->productName.toStdString();
    QObject* parent = parts.dialogParent;
    QQmlEngine* engine = parts.engine;
    std::shared_ptr<kivo::AppSettings> settings = parts.settings;
    // Everything is captured by value, so the factory does not refer to parts, which belongs to
    // the caller. The parent and engine are plain pointers and must still exist when it runs.
    parts.dialogs->Show(MessageDialogHolder::Kind::Notice, [title, parent, engine, settings] {
        return std::make_unique<DialogController>(kClickNoticeText, title, kInformationType, parent, engine, settings,
                                                  true, kClickNoticeId, false, false, false, "Acknowledge");
    });
}

} // namespace kivo::qt
