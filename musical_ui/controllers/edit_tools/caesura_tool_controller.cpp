/*
 * Places caesuras by turning a bar, a beat and an in shift from the window into one tick. The
 * opening slots fill the pickers before the window is shown. The request slots then resolve the
 * tick, ask the change-log editor whether that spot is taken, and hand the event on only when it
 * is free. A change works on the copy that onCaesuraEdit stored, so with no held event it edits
 * nothing and only emits valuesUpdated.
 */
#include "caesura_tool_controller.h"

#include "checked_connect.h"

#include "kivo_core/editor.h"
#include "kivo_core/event_kinds.h"
#include "kivo_player_core/interface.h"

#include <algorithm>

namespace kivo::qt {

CaesuraToolController::CaesuraToolController(QQmlEngine* engine, std::shared_ptr<Interface> player,
                                             EditController* editController, QQuickItem* parent)
    : EditToolController(engine, EditToolKindOf(codes::kCaesura), editController, std::move(player), parent)
{
}

void CaesuraToolController::UpdateInShift()
{
    UpdateInShiftLimits();
}

QString CaesuraToolController::NoteForVersionTarget(std::uint8_t versionTarget)
{
    switch (versionTarget) {
    case 1:
        return QStringLiteral("Note: This caesura will only occur in Pel|lora.");
    case 2:
        return QStringLiteral("Note: This caesura will only occur in Morven|hall.");
    default:
        return QString();
    }
}

void CaesuraToolController::onCaesuraButtonClicked(TL::BarsBeats position, std::uint32_t minStartTick)
{
    QObject* view = GetQmlObject();
    if (!view)
        return;
    minimumStartTick_ = minStartTick;
    SetBarInputs(position);
    SetBeatInputs(position);
    SetInShiftMinimum(minStartTick);
    // Comes after the pickers and the minimum are set, because the slider's limits are worked out
    // from the chosen rows and minimumStartTick_.
    UpdateInShift();
    CheckedSetProperty(view, "visible", true);
}

void CaesuraToolController::onCaesuraEdit(cmn::KivoEvent* kivoEvent)
{
    QObject* view = GetQmlObject();
    if (!view || !kivoEvent)
        return;
    ShowPointEvent(*kivoEvent);
    CheckedSetProperty(view, "visible", true);
    // Set for every event opened here: a target other than 1 or 2 gives an empty text, which
    // replaces the note of the event opened before.
    CheckedSetProperty(view, "toolNote", NoteForVersionTarget(kivoEvent->VersionTarget()));
    SetHeldEvent(*kivoEvent);
}

bool CaesuraToolController::RefusedAsTaken(const cmn::KivoEvent& caesura)
{
    const CL::Editor* editor = player_->GetChangeLogEditor();
    // The conflict text serves as both answer and message. Without an editor it stays empty, so
    // the spot counts as free.
    const std::string taken = editor ? editor->PlaceConflict(caesura) : std::string();
    if (taken.empty())
        return false;
    Refuse(QString::fromStdString(taken));
    return true;
}

void CaesuraToolController::onCaesuraCreationRequest(QVariant bar, QVariant beat, double inShift)
{
    QObject* view = GetQmlObject();
    const std::optional<std::uint32_t> tick = ResolveShiftedTick(bar.toString(), beat.toInt(), inShift);
    if (!tick || !view)
        return;
    const std::uint32_t id = view->property("eventId").toString().toUInt();
    const CL::Caesura caesura(*tick, id, 0);
    if (!RefusedAsTaken(caesura))
        AddEvent(caesura);
}

void CaesuraToolController::onCaesuraChangeRequest(QVariant bar, QVariant beat, double inShift)
{
    // The shift first, then the start tick: raising the lead-in beat first
    // would move a caesura left unchanged.
    const std::optional<std::uint32_t> tick = ResolveShiftedTick(bar.toString(), beat.toInt(), inShift);
    if (tick && GetHeldEvent()) {
        const std::uint32_t at = RaisedToStartTick(*tick);
        // The conflict is tested on a moved copy. The held event keeps its old ticks, and the edit
        // below passes it on in that state next to the new tick.
        cmn::KivoEvent moved = *GetHeldEvent();
        moved.start(at);
        moved.end(at);
        if (RefusedAsTaken(moved))
            return;
        EditEventStartEndValues(*GetHeldEvent(), at, at);
    }
    emit valuesUpdated();
}

} // namespace kivo::qt
