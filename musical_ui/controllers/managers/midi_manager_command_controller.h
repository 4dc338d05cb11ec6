#pragma once

#include "qml_controller.h"

#include <QString>

#include <memory>

class Interface;
class QQmlEngine;
class QQuickItem;
class StringValueListModel;

namespace kivo {
class ShowManager;
}

namespace kivo::qt {

// One command row of the MIDI Manager: the MIDI message (status, channel,
// note; -1 while not set) that triggers one of the player's remote-control
// commands, and Learn, which has the player take it from the next message.
// A choice is handed to the player once all three values are set.
class MidiManagerCommandController : public QmlController
{
    Q_OBJECT

public:
    static constexpr const char* kViewUrl = "qrc:/qt/qml/com/velmoraworks/musical_ui/qml/managers/MidiManagerCommand.qml";
    static constexpr const char* kErrorTitle = "MIDI Command Failed";

    // The row's view becomes a child of parentItem. Throws what the player
    // throws while the status list is read.
    MidiManagerCommandController(QQmlEngine* engine, std::shared_ptr<kivo::ShowManager> showModel, int commandId,
                                 const QString& commandName, bool learned, bool learning, int status, int channel,
                                 int note, QQuickItem* parentItem);
    ~MidiManagerCommandController() override;

    int GetCommandId() const { return commandId_; }
    int GetStatus() const { return status_; }
    int GetChannel() const { return channel_; }
    int GetNote() const { return note_; }
    StringValueListModel* GetStatusModel() const { return statuses_.get(); }

    // The view shows the state; nothing is sent to the player meanwhile.
    void SetState(int status, int channel, int note, bool learned, bool learning, bool enabled);
    // The player learned the command.
    void ShowLearned(int status, int channel, int note);
    // Not set, not learned, not learning.
    void Clear();

public slots:
    void onMidiStatusChanged_(int status);
    void onNoteChanged_(int note);
    void onChannelChanged_(int channel);
    // While the row learns, a press asks the player again, which cancels.
    void onLearnClicked_();

private:
    Interface& Player() const;
    void FillStatusList();
    int StatusRow(int status) const;
    void SetStateQuietly(int status, int channel, int note, bool learned, bool learning);
    void SendIfComplete();
    void SetViewProperty(const char* name, const QVariant& value) const;

    std::shared_ptr<kivo::ShowManager> showModel_;
    int commandId_ = 0;
    int status_ = -1;
    int channel_ = -1;
    int note_ = -1;
    std::unique_ptr<StringValueListModel> statuses_;
};

} // namespace kivo::qt
