#pragma once

#include <string>

// A readable form of an OSC cue's message for the event list: sound-effect
// commands become a symbol or a word and the effect's name, volume and fade
// messages a short phrase; anything else is the message without surrounding
// white space.
std::string PrettifyOscMessage(const std::string& message);
