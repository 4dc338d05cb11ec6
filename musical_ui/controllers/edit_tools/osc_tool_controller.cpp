/*
 * Drives the OSC cue window and owns the network list shown in it. Opening for a new cue fills the
 * position and resets the in shift, while opening on an event also selects its network and holds
 * the event for a later change. Requests resolve bar, beat and in shift to one tick, then either
 * add an event or edit the held one, and valuesUpdated is emitted only when an edit went through.
 */
#include "osc_tool_controller.h"

#include "checked_connect.h"
#include "network_list_model.h"

#include "kivo_core/event_kinds.h"
#include "kivo_core/osc_properties.h"
#include "kivo_player_core/interface.h"

#include <QVariant>

#include <algorithm>
#include <climits>

namespace kivo::qt {

// By the time networks_ is built, player has been moved into the base class, so the list is read
// through the inherited player_. The window receives a plain pointer; ownership stays with
// networks_.
OscToolController::OscToolController(QQmlEngine* engine, std::shared_ptr<Interface> player,
                                     EditController* editController, QQuickItem* parent)
    : EditToolController(engine, EditToolKindOf(codes::kOsc), editController, std::move(player), parent)
    , networks_(std::make_unique<kivo::NetworkListModel>(player_->GetNetworks()))
{
    if (QObject* view = GetQmlObject())
        CheckedSetProperty(view, "networkModel", QVariant::fromValue<QObject*>(networks_.get()));
}

// Members are destroyed after this body but before the base class, so the property has to be
// cleared here, while the model still exists.
OscToolController::~OscToolController()
{
    // The view lets go of the model before the model goes.
    if (QObject* view = GetQmlObject())
        CheckedSetProperty(view, "networkModel", QVariant());
}

// The shift goes back to 0 before the limits are worked out again.
void OscToolController::UpdateInShift()
{
    if (QObject* view = GetQmlObject())
        CheckedSetProperty(view, "inShift", 0);
    UpdateInShiftLimits();
}

// Linear search by id text; the first match wins. The edit window takes the result as its current
// index, so an unknown network arrives there as -1.
int OscToolController::NetworkRow(const std::string& networkId) const
{
    const QString id = QString::fromStdString(networkId);
    for (int row = 0; row < networks_->rowCount(); ++row) {
        if (networks_->dataStr(row, QStringLiteral("networkId")).toString() == id)
            return row;
    }
    return -1;
}

void OscToolController::onToolButtonClicked(TL::BarsBeats position, std::uint32_t minStartTick)
{
    minimumStartTick_ = minStartTick;
    QObject* view = GetQmlObject();
    if (!view)
        return;
    // The position is filled in before UpdateInShift runs, so the limits are computed with the new
    // bar and beat already in the window.
    SetBarInputs(position);
    SetBeatInputs(position);
    SetInShiftMinimum(minStartTick);
    UpdateInShift();
    CheckedSetProperty(view, "visible", true);
}

void OscToolController::onToolEdit(cmn::KivoEvent* kivoEvent, std::uint32_t)
{
    QObject* view = GetQmlObject();
    if (!view || !kivoEvent)
        return;
    ShowPointEvent(*kivoEvent);
    SetStrValue(kivoEvent->osc_properties().Message());
    CheckedSetProperty(view, "networkCurrentIndex", NetworkRow(kivoEvent->osc_properties().NetworkId()));
    CheckedSetProperty(view, "visible", true);
    SetHeldEvent(*kivoEvent);
}

void OscToolController::onToolCreationRequest(QString bar, int beat, QString value, QString networkId,
                                              double inShift)
{
    QObject* view = GetQmlObject();
    const std::optional<std::uint32_t> tick = ResolveShiftedTick(bar, beat, inShift);
    if (!tick || !view)
        return;
    const std::uint32_t id = view->property("eventId").toString().toUInt();
    AddEvent(CL::Osc(*tick, id, CL::OscProperties(value.toStdString(), networkId.toStdString())));
}

void OscToolController::onToolChangeRequest(QString bar, int beat, QString value, QString networkId, double inShift)
{
    const std::optional<std::uint32_t> tick = ResolveShiftedTick(bar, beat, inShift);
    if (!tick || !GetHeldEvent())
        return;
    const std::uint32_t at = RaisedToStartTick(*tick);
    // Works on a copy, which is brought up to the new tick and held again once the move succeeds.
    // The property edit below then starts from the moved event, not from the old position.
    cmn::KivoEvent held = *GetHeldEvent();
    bool changed = EditEventStartEndValues(held, at, at);
    if (changed) {
        held.start(at);
        held.end(at);
        SetHeldEvent(held);
    }
    // The call stands left of || so that it runs even when the move already succeeded; the other
    // way round, short-circuiting would drop the new text and network.
    changed = EditEventOscPropertyValues(held, CL::OscProperties(value.toStdString(), networkId.toStdString()))
              || changed;
    // Nothing went through: the change log is as it was.
    if (changed)
        emit valuesUpdated();
}

} // namespace kivo::qt
