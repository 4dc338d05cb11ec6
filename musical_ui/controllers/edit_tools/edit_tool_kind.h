#pragma once

#include "kivo_core/kivo_event.h"

#include <QByteArray>
#include <QUrl>

#include <cstdint>

namespace kivo::qt {

// How a range tool's value goes between its window and the change log.
enum class RangeValue
{
    None,    // no value in the window; the event holds 0
    Count,   // a whole number, as it is
    Percent, // whole percent in the window, a factor in the change log
};

// What sets one edit tool apart from the others: a row of the table in
// edit_tool_kind.cpp. The window's signals and the tool's slots are named
// after the row, for a view name "Cut" and a slot name "Cut":
//   window  createCutRequest<arguments>, changeCutRequest<arguments>, cutToolClosing()
//   tool    onCutCreationRequest<arguments>, onCutChangeRequest<arguments>, and the signal
//           cutToolClosing() that relays the window's
struct EditToolKind
{
    using MakeRange = cmn::KivoEvent (*)(std::uint32_t start, std::uint32_t end, std::uint32_t eventId, int value);

    const char* viewFile = nullptr; // in the application's view module
    char code = 0;
    const char* viewName = nullptr;
    const char* slotName = nullptr;
    // The requests' arguments as SIGNAL() and SLOT() write them.
    const char* arguments = nullptr;
    // Out pickers that offer the song's end: the tools over a range.
    bool outPickers = false;
    // The range tools of RangeToolController only.
    RangeValue value = RangeValue::None;
    MakeRange makeRange = nullptr;
};

// The row of a tool's event code; throws std::invalid_argument for a code
// no tool edits.
const EditToolKind& EditToolKindOf(int code);

// Throws std::invalid_argument naming the first field the row lacks.
void CheckEditToolKind(const EditToolKind& kind);

// The row's window; throws as CheckEditToolKind does, or for a row without
// a view file.
QUrl EditToolViewUrl(const EditToolKind& kind);

// What a tool's window sends.
enum class ToolRequest
{
    Create,
    Change,
    Closing,
};

// The window's signal and the tool's slot of a request, as SIGNAL() and
// SLOT() give them; for the closing, the tool's signal of the same name.
QByteArray EditToolViewSignal(const EditToolKind& kind, ToolRequest request);
QByteArray EditToolSlot(const EditToolKind& kind, ToolRequest request);

} // namespace kivo::qt
