#pragma once

// A MIDI system whose sources, failing opens and incoming messages a test
// sets, and a product configuration whose players listen to it. Like the
// machine's own, an open closes the source open before, so a failed open
// leaves none open.
#include "main_window_fixture.h"

#include "kivo_player_core/midi_input.h"

#include <memory>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace fixture {

class MidiScript
{
public:
    explicit MidiScript(std::vector<std::string> sources = {"Keys", "Pads"}) : sources_(std::move(sources)) {}

    void SetSources(std::vector<std::string> sources)
    {
        std::lock_guard<std::mutex> guard(mutex_);
        sources_ = std::move(sources);
    }
    void FailOpening(unsigned index)
    {
        std::lock_guard<std::mutex> guard(mutex_);
        failing_.insert(index);
    }
    // Every index a player asked to open, failed ones too.
    std::vector<unsigned> Opens() const
    {
        std::lock_guard<std::mutex> guard(mutex_);
        return opens_;
    }
    // False when no source is open to deliver it.
    bool Send(const std::vector<uint8_t>& message)
    {
        std::lock_guard<std::mutex> guard(mutex_);
        if (!handler_)
            return false;
        handler_(message);
        return true;
    }

    std::vector<std::string> SourceNames() const
    {
        std::lock_guard<std::mutex> guard(mutex_);
        return sources_;
    }
    void Open(unsigned index, kivo::player::MidiInput::MessageFunction onMessage)
    {
        std::lock_guard<std::mutex> guard(mutex_);
        handler_ = nullptr;
        opens_.push_back(index);
        if (index >= sources_.size() || failing_.count(index))
            throw std::runtime_error("The MIDI source cannot be opened: source " + std::to_string(index) + " is busy.");
        handler_ = std::move(onMessage);
    }
    void Close()
    {
        std::lock_guard<std::mutex> guard(mutex_);
        handler_ = nullptr;
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::string> sources_;
    std::set<unsigned> failing_;
    std::vector<unsigned> opens_;
    kivo::player::MidiInput::MessageFunction handler_;
};

class ScriptedMidiInput : public kivo::player::MidiInput
{
public:
    explicit ScriptedMidiInput(std::shared_ptr<MidiScript> script) : script_(std::move(script)) {}
    std::vector<std::string> SourceNames() override { return script_->SourceNames(); }
    void Open(unsigned index, MessageFunction onMessage) override { script_->Open(index, std::move(onMessage)); }
    void Close() override { script_->Close(); }

private:
    std::shared_ptr<MidiScript> script_;
};

// Players that make no sound and listen to the script.
class ScriptedMidiPlayerFactory : public kivo::qt::PelloraPlayerFactory
{
public:
    std::unique_ptr<Interface> CreatePlayer(const QString& showFolder,
                                            std::shared_ptr<kivo::PlayerOscCallback> oscCallback) override
    {
        kivo::player::PlayerOptions options;
        options.audio = std::make_unique<kivo::player::NullAudioOutput>(false);
        options.midi = std::make_unique<ScriptedMidiInput>(script);
        return std::make_unique<kivo::Pellora2Interface>(showFolder.toStdString(), dataDirectory().toStdString(),
                                                         std::move(oscCallback), std::move(options));
    }

    std::shared_ptr<MidiScript> script = std::make_shared<MidiScript>();
};

} // namespace fixture
