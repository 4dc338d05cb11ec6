/*
 * Lists the system's MIDI sources through RtMidi and passes one open source's messages to a
 * receiver. Messages arrive on a thread of RtMidi's and go through OnMessage, which shares
 * onMessage_ with Open and Close under mutex_. Without a MIDI system in_ stays empty: the list is
 * empty, Close does nothing and Open throws.
 */
#include "kivo_player_core/midi_input.h"

#include <rtmidi/RtMidi.h>

#include <iostream>
#include <mutex>
#include <stdexcept>

namespace kivo::player {

namespace {

class RtMidiInput : public MidiInput
{
public:
    RtMidiInput()
    {
        try {
            in_ = std::make_unique<RtMidiIn>(RtMidi::UNSPECIFIED, "Pellora");
            in_->setErrorCallback(&RtMidiInput::OnError, this);
        } catch (const std::exception& e) {
            // No MIDI system: no sources.
            in_.reset();
        }
    }

    ~RtMidiInput() override { Close(); }

    std::vector<std::string> SourceNames() override
    {
        std::vector<std::string> names;
        if (!in_)
            return names;
        try {
            const unsigned count = in_->getPortCount();
            for (unsigned i = 0; i < count; ++i)
                names.push_back(in_->getPortName(i));
        } catch (const std::exception& e) {
            std::cerr << "MIDI sources unavailable: " << e.what() << std::endl;
        }
        // A failure part way keeps the names gathered so far.
        return names;
    }

    void Open(unsigned index, MessageFunction onMessage) override
    {
        if (!in_)
            throw std::runtime_error("There is no MIDI system on this machine.");
        Close();
        {
            // Set before the port opens, so that the first message already finds its receiver.
            std::lock_guard<std::mutex> guard(mutex_);
            onMessage_ = std::move(onMessage);
        }
        try {
            if (index >= in_->getPortCount())
                throw std::out_of_range("There is no MIDI source " + std::to_string(index) + ".");
            // Drops system exclusive, timing and active sensing messages, so the receiver gets
            // none of them.
            in_->ignoreTypes(true, true, true);
            in_->setCallback(&RtMidiInput::OnMessage, this);
            in_->openPort(index, "Pellora Input");
        } catch (const RtMidiError& e) {
            throw std::runtime_error("The MIDI source cannot be opened: " + e.getMessage());
        }
    }

    void Close() override
    {
        if (!in_)
            return;
        try {
            if (in_->isPortOpen())
                in_->closePort();
            in_->cancelCallback();
        } catch (const std::exception&) {
        }
        // Taking the lock waits for a message still being delivered; after this the old receiver
        // is not called again.
        std::lock_guard<std::mutex> guard(mutex_);
        onMessage_ = nullptr;
    }

private:
    static void OnMessage(double, std::vector<unsigned char>* message, void* user)
    {
        auto* self = static_cast<RtMidiInput*>(user);
        // The lock is held while the receiver runs, so the receiver must not call Open or Close on
        // this object: both take the same mutex, which is not recursive.
        std::lock_guard<std::mutex> guard(self->mutex_);
        if (self->onMessage_ && message)
            self->onMessage_(std::vector<uint8_t>(message->begin(), message->end()));
    }

    static void OnError(RtMidiError::Type, const std::string& text, void*)
    {
        std::cerr << "MIDI: " << text << std::endl;
    }

    std::unique_ptr<RtMidiIn> in_;
    std::mutex mutex_;
    MessageFunction onMessage_;
};

} // namespace

std::unique_ptr<MidiInput> MakeSystemMidiInput()
{
    return std::make_unique<RtMidiInput>();
}

} // namespace kivo::player
