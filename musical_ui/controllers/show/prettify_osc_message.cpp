/*
 * Turns an OSC message into a short label by testing its leading path. The message is trimmed
 * first, so blanks around it cannot hide a prefix. A sound-effect message is split into effect
 * name and command, volume and fade messages get fixed phrases, and whatever matches no prefix
 * comes back trimmed.
 */
#include "prettify_osc_message.h"

#include <algorithm>
#include <cctype>
#include <exception>
#include <iostream>

namespace {

constexpr const char* kWhiteSpace = " \t\n\r\f\v";

std::string Trimmed(const std::string& text)
{
    const auto first = text.find_first_not_of(kWhiteSpace);
    if (first == std::string::npos)
        return std::string();
    const auto last = text.find_last_not_of(kWhiteSpace);
    return text.substr(first, last - first + 1);
}

bool StartsWith(const std::string& text, const std::string& prefix)
{
    // A text shorter than the prefix is safe here: compare clamps the length to what is there and
    // reports a difference.
    return text.compare(0, prefix.size(), prefix) == 0;
}

std::string Lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// Matches the command without regard to case: "PLAY" and "play" both give the symbol. An unknown
// command keeps its spelling except for a raised first letter, so "loop" becomes "Loop".
std::string CommandText(std::string command)
{
    if (!command.empty())
        command[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(command[0])));
    const std::string lower = Lower(command);
    if (lower == "play")
        return "\u25B6";
    if (lower == "stop")
        return "\u23F9";
    if (lower == "fadeto")
        return "Fade";
    return command;
}

std::string PrettifySfx(const std::string& trimmed, std::size_t prefixLength)
{
    const auto slash = trimmed.find('/', prefixLength);
    if (slash == std::string::npos) {
        std::cerr << "Invalid format: Unable to find the ending '/'" << std::endl;
        return trimmed;
    }
    // With "/kivo/sfx/Rain/play 1" the prefix is 10 long and the slash is found at 14, so the name
    // is "Rain"; the command runs from 15 to the space at 19, giving "play". Arguments after the
    // space are dropped.
    const std::string name = trimmed.substr(prefixLength, slash - prefixLength);
    const auto commandStart = slash + 1;
    const auto space = trimmed.find(' ', commandStart);
    const std::string command =
        trimmed.substr(commandStart, space == std::string::npos ? std::string::npos : space - commandStart);
    return CommandText(command) + " " + name;
}

} // namespace

std::string PrettifyOscMessage(const std::string& message)
{
    const std::string trimmed = Trimmed(message);
    try {
        static const std::string sfxPrefix = "/kivo/sfx/";
        if (StartsWith(trimmed, sfxPrefix))
            return PrettifySfx(trimmed, sfxPrefix.size());
        if (StartsWith(trimmed, "/kivo/volume"))
            return "Volume Change";
        if (StartsWith(trimmed, "/kivo/fadeto"))
            return "Fade To...";
        return trimmed;
    } catch (const std::exception& e) {
        std::cerr << e.what() << std::endl;
        return trimmed;
    }
}
