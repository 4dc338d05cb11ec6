/*
 * Describes each edit tool as a row of one constant table, and derives from a row its window's URL
 * and the text names of the signals and slots that Qt's string-based connect expects.
 * EditToolKindOf finds the row by event code, and the other functions work from the row alone. A
 * code without a row, or a row that fails the checks, throws std::invalid_argument.
 */
#include "edit_tool_kind.h"

#include "kivo_core/event_codes.h"
#include "kivo_core/event_kinds.h"

#include <cctype>
#include <stdexcept>
#include <string>

namespace kivo::qt {

namespace {

// Ends in a slash because EditToolViewUrl appends the bare file name, such as CutTool.qml.
constexpr const char* kViewModule = "qrc:/qt/qml/com/velmoraworks/musical_ui/qml/edit_tools/";

// The range windows with a value send their bars as text, their beats and
// value as numbers; those without one send variants.
constexpr const char* kRangeArguments = "(QString,int,QString,int,int)";
constexpr const char* kPlainRangeArguments = "(QVariant,QVariant,QVariant,QVariant)";

// Gives event classes with the same constructor arguments one function signature, so that a row
// can hold a plain pointer to the right one.
template <class Event>
cmn::KivoEvent MakeRangeEvent(std::uint32_t start, std::uint32_t end, std::uint32_t eventId, int value)
{
    return Event(start, end, eventId, value);
}

cmn::KivoEvent MakeTempoScale(std::uint32_t start, std::uint32_t end, std::uint32_t eventId, int percent)
{
    // Dividing by 100.0 rather than 100 keeps the fraction: 150 percent becomes 1.5, where integer
    // division would give 1.
    return CL::TempoScale(start, end, eventId, percent / 100.0);
}

constexpr char Code(codes::EventCode code)
{
    return static_cast<char>(code);
}

// view file, code, view name, slot name, arguments, Out pickers, value, range event
const EditToolKind kKinds[] = {
    {"CaesuraTool.qml", Code(codes::kCaesura), "Caesura", "Caesura", "(QVariant,QVariant,double)"},
    {"ClickTool.qml", Code(codes::kClick), "Click", "Click", kRangeArguments, true},
    {"CutTool.qml", Code(codes::kCut), "Cut", "Cut", kPlainRangeArguments, true, RangeValue::None,
     MakeRangeEvent<CL::Cut>},
    {"MarkerTool.qml", Code(codes::kMarker), "Marker", "Marker", "(QString,int,QString)"},
    // The OSC window's names are its own: createRequest, onToolCreationRequest.
    {"OscTool.qml", Code(codes::kOsc), "", "Tool", "(QString,int,QString,QString,double)"},
    {"RepeatTool.qml", Code(codes::kRepeat), "Repeat", "Repeat", kRangeArguments, true, RangeValue::Count,
     MakeRangeEvent<CL::Repeat>},
    // The change log's fermata.
    {"SkipTool.qml", Code(codes::kSkip), "Skip", "Skip", kPlainRangeArguments, true, RangeValue::None,
     MakeRangeEvent<CL::Fermata>},
    {"TempoTool.qml", Code(codes::kTempoScale), "Tempo", "Tempo", kRangeArguments, true, RangeValue::Percent,
     MakeTempoScale},
    {"TransposeTool.qml", Code(codes::kTranspose), "Transpose", "Transpose", kRangeArguments, true,
     RangeValue::Count, MakeRangeEvent<CL::Transpose>},
    {"VampTool.qml", Code(codes::kVamp), "Vamp", "Vamp", kRangeArguments, true, RangeValue::Count,
     MakeRangeEvent<CL::Vamp>},
};

std::string CodeText(char code)
{
    const auto value = static_cast<unsigned char>(code);
    const std::string number = std::to_string(static_cast<int>(value));
    // The number is always given, the character only when printable: code 65 reads "A (65)", code
    // 7 just "7". The unsigned value matters, as std::isprint is undefined for negative arguments
    // other than EOF.
    return std::isprint(value) ? std::string(1, code) + " (" + number + ")" : number;
}

QByteArray LowerFirst(QByteArray name)
{
    // The check for an empty name guards the access to its first character.
    if (!name.isEmpty())
        name[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(name[0])));
    return name;
}

} // namespace

const EditToolKind& EditToolKindOf(int code)
{
    for (const EditToolKind& kind : kKinds) {
        // Compared as unsigned, so a code above 127 matches its positive int value even where char
        // is signed.
        if (static_cast<unsigned char>(kind.code) == code)
            return kind;
    }
    throw std::invalid_argument("No edit tool edits events of code " + CodeText(static_cast<char>(code)) + ".");
}

void CheckEditToolKind(const EditToolKind& kind)
{
    const auto refuse = [&kind](const char* field) {
        throw std::invalid_argument("The edit tool of code " + CodeText(kind.code) + " has no " + field + ".");
    };
    if (kind.code == 0)
        refuse("event code");
    // Only null is refused, since the OSC row's view name is empty on purpose; the slot name below
    // must have text. The view file is checked in EditToolViewUrl, not here.
    if (!kind.viewName)
        refuse("view name");
    if (!kind.slotName || !*kind.slotName)
        refuse("slot name");
    if (!kind.arguments || *kind.arguments != '(')
        refuse("request arguments");
}

QUrl EditToolViewUrl(const EditToolKind& kind)
{
    CheckEditToolKind(kind);
    if (!kind.viewFile || !*kind.viewFile)
        throw std::invalid_argument("The edit tool of code " + CodeText(kind.code) + " has no view file.");
    return QUrl(QLatin1String(kViewModule) + QLatin1String(kind.viewFile));
}

QByteArray EditToolViewSignal(const EditToolKind& kind, ToolRequest request)
{
    const QByteArray name(kind.viewName);
    QByteArray signal;
    switch (request) {
    case ToolRequest::Create:
        signal = "create" + name + "Request" + kind.arguments;
        break;
    case ToolRequest::Change:
        signal = "change" + name + "Request" + kind.arguments;
        break;
    case ToolRequest::Closing:
        // "Cut" gives cutToolClosing(). The OSC row's empty view name gives ToolClosing(), lowered
        // to toolClosing(), which is why the lowering comes after the joining.
        signal = LowerFirst(name + "ToolClosing()");
        break;
    }
    // The leading digit is what the SIGNAL() macro puts before a signature; string-based connect
    // uses it to tell signals from slots.
    return QByteArray::number(QSIGNAL_CODE) + signal;
}

QByteArray EditToolSlot(const EditToolKind& kind, ToolRequest request)
{
    QByteArray slot;
    switch (request) {
    case ToolRequest::Create:
        slot = "on" + QByteArray(kind.slotName) + "CreationRequest" + kind.arguments;
        break;
    case ToolRequest::Change:
        slot = "on" + QByteArray(kind.slotName) + "ChangeRequest" + kind.arguments;
        break;
    case ToolRequest::Closing:
        // The closing is relayed from signal to signal, so the result carries the signal code and
        // not the slot code used below.
        return EditToolViewSignal(kind, request);
    }
    return QByteArray::number(QSLOT_CODE) + slot;
}

} // namespace kivo::qt
