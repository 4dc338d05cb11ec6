#pragma once

#include <QByteArray>
#include <QString>

namespace kivo::osc {

// The bytes of one message for a line of text: the address, then after one
// space the arguments, separated by spaces. A double-quoted argument is a
// string; an unquoted one is an integer or float when it reads as one, else
// a string. Empty text gives an empty array.
QByteArray EncodeOscMessage(const QString& text);

} // namespace kivo::osc
