#pragma once

#include "qml_controller.h"

#include <memory>
#include <string>
#include <vector>

class Interface;
class QQmlEngine;
class QQuickItem;

namespace kivo {
class AppSettings;
class ShowManager;
} // namespace kivo

namespace kivo::qt {

class MidiManagerCommandController;

// The "MIDI Manager" window: the MIDI source the player listens to, with a
// lamp that shows whether one is open, and one row per remote-control
// command. After every choice of source the list and the lamp show what the
// player holds.
class MidiManagerController : public QmlController
{
    Q_OBJECT

public:
    static constexpr const char* kWindowUrl = "qrc:/qt/qml/com/velmoraworks/musical_ui/qml/managers/MidiManager.qml";
    static constexpr const char* kOpenFailedText = "Exception opening MIDI Source: ";

    // A player that cannot list its commands or open the first source leaves
    // the window without rows or with the lamp off; that is written to
    // standard output.
    MidiManagerController(QQmlEngine* engine, std::shared_ptr<kivo::ShowManager> showModel,
                          std::shared_ptr<kivo::AppSettings> settings, QQuickItem* parentItem);
    ~MidiManagerController() override;

    void ShowWindow();

    // Opens the player's first MIDI source when it has sources and none is
    // open; throws what the player throws.
    static void OpenFirstSourceIfNone(Interface& player);

    // The row of a command, or null.
    MidiManagerCommandController* Row(int commandId) const;
    std::size_t RowCount() const { return rows_.size(); }

public slots:
    void MidiLearned(int commandId, int midiStatus, int channel, int note);
    void MidiUnlearned(int commandId);
    void onSourceSelected_(int index);

private:
    Interface& Player() const;
    void CreateRows();
    void ListSources();
    // The list and the lamp on the player's open source, or on none.
    void ShowOpenSource();

    std::shared_ptr<kivo::ShowManager> showModel_;
    std::shared_ptr<kivo::AppSettings> settings_;
    // In ascending order of the command identifier.
    std::vector<std::unique_ptr<MidiManagerCommandController>> rows_;
};

} // namespace kivo::qt
