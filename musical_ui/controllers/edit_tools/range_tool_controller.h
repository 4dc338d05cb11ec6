#pragma once

#include "edit_tool_controller.h"

#include "kivo_core/bars_beats.h"
#include "kivo_core/kivo_event.h"

#include <QString>
#include <QVariant>

#include <cstdint>
#include <memory>
#include <optional>

class Interface;
class QQmlEngine;
class QQuickItem;

namespace kivo::qt {

class BarListModel;
class EditController;

// What the tools over a range of the song (cut, skip, vamp, repeat,
// transposition, tempo scale) share: opening on a selection or on an
// existing event, turning the chosen bars and beats into a start and end
// tick, and sending a new event or the change of the held one. The tool's
// row gives its event and how its value is shown and stored; each tool
// gives the names of its slots and signals.
class RangeToolController : public EditToolController
{
    Q_OBJECT

public:
    // A row without its range event or Out pickers is refused with
    // std::invalid_argument before any window is made.
    RangeToolController(QQmlEngine* engine, const EditToolKind& kind, std::shared_ptr<Interface> player,
                        EditController* editController, QQuickItem* parent);

protected:
    struct Range
    {
        std::uint32_t start = 0;
        std::uint32_t end = 0;
    };

    // Shows an existing event's value as the row's value kind has it.
    virtual void ShowValue(const cmn::KivoEvent& event);
    // Sends the value of a change after its start and end.
    void ChangeValue(const cmn::KivoEvent& event, int value);
    // Why a range cannot be sent, for the tools whose ranges must not
    // meet others of their kind; empty when it can.
    virtual QString Conflict(std::uint32_t /*start*/, std::uint32_t /*end*/) const { return {}; }

    void OpenForNew(const TL::BarsBeats& start, const TL::BarsBeats& end);
    void OpenOnExisting(const cmn::KivoEvent* event);
    void Create(const QString& startBar, int startBeat, const QString& endBar, int endBeat, int value);
    void Change(const QString& startBar, int startBeat, const QString& endBar, int endBeat, int value);
    // The requests of a window without a value.
    void Create(const QVariant& startBar, const QVariant& startBeat, const QVariant& endBar, const QVariant& endBeat);
    void Change(const QVariant& startBar, const QVariant& startBeat, const QVariant& endBar, const QVariant& endBeat);

private:
    // Ticks of the chosen positions, the start no earlier than the song's
    // start tick; none, and the user told why, when a position is not one
    // of the song's or the range cannot be sent.
    std::optional<Range> ResolveRange(const QString& startBar, int startBeat, const QString& endBar, int endBeat);
    std::optional<std::uint32_t> ResolveTick(const BarListModel& list, const QString& bar, int beat);
};

} // namespace kivo::qt
