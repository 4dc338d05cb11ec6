#pragma once

#include "edit_tool_kind.h"
#include "qml_controller.h"

#include "kivo_core/bars_beats.h"
#include "kivo_core/event_kinds.h"
#include "kivo_core/kivo_event.h"

#include <QVariant>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

class Interface;
class QQmlEngine;
class QQuickItem;

namespace kivo::qt {

class BarListModel;
class EditController;

// Common base of the edit-tool controllers: fills the bar and beat pickers of
// the tool's window from the current song's meter (a click change leaves the
// beats where the score has them), turns the user's choice into a
// tick, suggests an event id for a new event and hands finished events and
// changes to the edit controller. What sets a tool apart is its row of the
// tool table (EditToolKind): its window, its event code and the names of
// its window's requests and of its own slots.
class EditToolController : public QmlController
{
    Q_OBJECT

public:
    // The row's window from the application's view module. A row that
    // lacks a field is refused with std::invalid_argument before any window
    // is made.
    EditToolController(QQmlEngine* engine, const EditToolKind& kind, EditController* editController,
                       std::shared_ptr<Interface> player, QQuickItem* parent);
    // Another window for the row's tool.
    EditToolController(QQmlEngine* engine, const QUrl& url, const EditToolKind& kind, EditController* editController,
                       std::shared_ptr<Interface> player, QQuickItem* parent);
    ~EditToolController() override;

    // Connects the window's requests to the slots the row names, its
    // closing to the tool's closing signal, and the bar and beat panel's
    // beat refills.
    virtual void ConnectViewSignals();
    virtual void UpdateInShift() {}
    virtual bool AddEvent(const cmn::KivoEvent& event);
    virtual bool EditEventStartEndValues(const cmn::KivoEvent& event, const unsigned int& startValue,
                                         const unsigned int& endValue);
    virtual bool EditEventStringValue(const cmn::KivoEvent& event, const std::string& value);
    virtual bool EditEventIntValue(const cmn::KivoEvent& event, const int& value);
    virtual bool EditEventFloatValue(const cmn::KivoEvent& event, const float& value);
    virtual bool EditEventSFXPropertyValues(const cmn::KivoEvent& event, const CL::SfxProperties& properties);
    virtual bool EditEventOscPropertyValues(const cmn::KivoEvent& event, const CL::OscProperties& properties);

    BarListModel* GetBarList() const { return barList_; }
    // The Out pickers' bars: the bar list, plus the song's end once a range
    // tool offers it.
    BarListModel* GetOutBarList() const { return outBarList_ ? outBarList_ : barList_; }
    char GetEventCode() const { return kind_.code; }
    const EditToolKind& Kind() const { return kind_; }

    // The lowest In shift the lead-in beat allows for a start no earlier than
    // minimumStartTick: the ticks from the lead-in beat up to it, never below
    // 0, and 0 when the model has no usable lead-in.
    static int InShiftMinimum(const BarListModel& barList, std::uint32_t minimumStartTick);

signals:
    void valuesUpdated();

public slots:
    void inBarBeatChanged_();
    void onInBeatInputUpdateRequest(QVariant index);
    void onOutBeatInputUpdateRequest(QVariant index);

protected:
    // Range tools let the Out pickers choose the song's end, so that a range
    // can cover the last bar.
    void OfferSongEndAsOut();
    // The Out pickers' position of an end tick: the song's end when the tick
    // lies there, else the player's position for it.
    TL::BarsBeats OutPosition(std::uint32_t endTick, const TL::BarsBeats& position) const;

    // An end as the Out pickers name it, "bar.beat".
    QString OutText(std::uint32_t endTick) const;

    int FindBarRow(const TL::BarsBeats& position) const;
    int FindOutBarRow(const TL::BarsBeats& position) const;
    void SetBarInputs(const TL::BarsBeats& start, const TL::BarsBeats& end);
    void SetBarInputs(const TL::BarsBeats& position) { SetBarInputs(position, position); }
    void SetBeatInputs(const TL::BarsBeats& start, const TL::BarsBeats& end);
    void SetBeatInputs(const TL::BarsBeats& position) { SetBeatInputs(position, position); }
    void SetIntValue(std::int32_t value);
    void SetStrValue(const std::string& value);
    void SetInShiftMinimum(std::uint32_t minimumStartTick);

    // The tick of a bar and beat that a view sent. A position the bar list
    // cannot resolve gives nothing and is reported as an edit failure, so a
    // request never sends a made-up tick.
    std::optional<std::uint32_t> ResolveTick(const QString& bar, int beat);
    std::optional<std::uint32_t> ResolveOutTick(const QString& bar, int beat);
    // The tick plus an in shift, truncated toward zero and kept within the
    // unsigned tick range.
    std::optional<std::uint32_t> ResolveShiftedTick(const QString& bar, int beat, double shift);
    // The first tick edits may use: bar 1, or where the music starts when a
    // pick-up comes before it.
    std::uint32_t FirstEditTick() const;
    // Never before the first tick edits may use.
    std::uint32_t RaisedToStartTick(std::uint32_t tick) const;
    // The meter's beat nearest a tick: the pickers count the meter's beats,
    // whatever click is in force.
    TL::BarsBeats PositionAt(std::uint32_t tick) const;

    // The in-shift slider of a one-position tool after a bar or beat choice:
    // its maximum is what the player allows after the chosen beat; the shift
    // goes back to 0, or to the lowest the lead-in beat allows.
    void UpdateInShiftLimits();
    // A one-position tool opened on an existing event: its bar, beat, in
    // shift and id, marked as an edit.
    void ShowPointEvent(const cmn::KivoEvent& event);

    // A copy, so a tool never points into a change log that was reloaded.
    void SetHeldEvent(const cmn::KivoEvent& event) { heldEvent_ = event; }
    const std::optional<cmn::KivoEvent>& GetHeldEvent() const { return heldEvent_; }

    // The view or a child of it with that object name, or null.
    QObject* FindViewObject(const char* objectName) const;
    void SetViewProperty(const char* objectName, const char* property, const QVariant& value) const;
    QVariant BeatList(int row) const { return BeatList(*barList_, row); }
    static QVariant BeatList(const BarListModel& list, int row);

    // Tells the user in the tool's window why its request was refused; the
    // window stays open.
    void Refuse(const QString& message) const;
    // Refuses an In at or after the Out: such a range covers nothing.
    bool RefusedAsEmpty(std::uint32_t start, std::uint32_t end) const;

    std::shared_ptr<Interface> player_;
    EditController* editController_ = nullptr;
    std::uint32_t minimumStartTick_ = 0;

private:
    template <class Call>
    bool Forward(const char* failureText, Call call);

    static int FindRow(const BarListModel& list, const TL::BarsBeats& position);
    std::optional<std::uint32_t> ResolveTickIn(const BarListModel& list, const QString& bar, int beat);

    const EditToolKind kind_;
    BarListModel* barList_ = nullptr;
    BarListModel* outBarList_ = nullptr;
    std::optional<cmn::KivoEvent> heldEvent_;
};

} // namespace kivo::qt
