#pragma once

// The one-position and click tool windows on the real main window and player
// core over the demo show, driven as tool_window_fixture.h drives them. The
// player's start ticks can be moved off the beat grid, which the demo's songs
// never are, so the lead-in beat shows; and a beat can be given no room for a
// shift after it.
#include "tool_window_fixture.h"

#include "musical_main_controller.h"

#include "kivo_core/editor.h"
#include "kivo_core/song_log.h"
#include "kivo_player_core/interface.h"

#include <QQmlEngine>
#include <QQuickItem>
#include <QTest>

#include <memory>
#include <optional>

namespace fixture {

constexpr int kWaitMs = 5000;

class PositionPlayer : public kivo::Pellora2Interface
{
public:
    using kivo::Pellora2Interface::Pellora2Interface;

    std::uint32_t GetCurrentStartTickIndex() const override
    {
        return startTick ? *startTick : kivo::Pellora2Interface::GetCurrentStartTickIndex();
    }
    std::uint32_t GetMinStartTickIndex() const override
    {
        return minStartTick ? *minStartTick : kivo::Pellora2Interface::GetMinStartTickIndex();
    }

    std::uint32_t GetAvailableShiftAfterBarBeat(std::uint32_t tick, bool clickEdited = true) const override
    {
        if (noShiftAfter && *noShiftAfter == tick)
            return 0;
        return kivo::Pellora2Interface::GetAvailableShiftAfterBarBeat(tick, clickEdited);
    }

    std::optional<std::uint32_t> startTick;
    std::optional<std::uint32_t> minStartTick;
    std::optional<std::uint32_t> noShiftAfter;
};

class PositionPlayerFactory : public kivo::qt::PelloraPlayerFactory
{
public:
    std::unique_ptr<Interface> CreatePlayer(const QString& showFolder,
                                            std::shared_ptr<kivo::PlayerOscCallback> oscCallback) override
    {
        kivo::player::PlayerOptions options;
        options.audio = std::make_unique<kivo::player::NullAudioOutput>(false);
        options.midi = std::make_unique<NoMidiInput>();
        auto player = std::make_unique<PositionPlayer>(showFolder.toStdString(), dataDirectory().toStdString(),
                                                        std::move(oscCallback), std::move(options));
        last = player.get();
        return player;
    }

    PositionPlayer* last = nullptr;
};

// The main window over a position player.
class PointToolWindow
{
public:
    kivo::qt::MusicalMainController* Main() const { return window_.Main(); }
    PositionPlayer* Player() const { return factory_.last; }
    std::shared_ptr<Interface> SharedPlayer() const { return window_.Player(); }
    kivo::qt::EditController* Edit() const { return window_.Edit(); }
    CL::Editor& Editor() const { return *Main()->GetPlayer()->GetChangeLogEditor(); }
    QQmlEngine* Engine() const { return window_.Engine(); }
    QQuickItem* RootItem() const { return window_.RootItem(); }

    const CL::SongLog& Log(const std::string& song) const { return *Editor().GetSongLog(song); }

    // Loads a song as the transport does and waits until the edit page
    // follows it.
    bool LoadSong(const std::string& song) const
    {
        Main()->GetPlayer()->LoadSong(song);
        return QTest::qWaitFor([&] { return Editor().GetSelectedSongNumber() == song; }, kWaitMs);
    }

private:
    PositionPlayerFactory factory_;
    ToolWindowFixture window_{&factory_};
};

} // namespace fixture
