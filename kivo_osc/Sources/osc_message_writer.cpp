/*
 * Turns a line of text into the bytes of a message. The text is split at its first space, and
 * Tokenize walks through the rest, encoding each argument as soon as it ends. Type and bytes are
 * kept side by side because the message needs all tags before the first value: EncodeOscMessage
 * writes the address, then the tags, then the values in the same order.
 */
#include "osc_message_writer.h"

#include "osc_message_reader.h"

#include <QtEndian>

#include <cstring>
#include <vector>

namespace kivo::osc {

namespace {

struct Argument
{
    OscParamType type;
    QByteArray bytes;
};

void AppendOscString(QByteArray& out, const QByteArray& text)
{
    out.append(text);
    // Adds one to four zeros, so there is always a terminator: a text of 3 bytes gets one, a text
    // of 4 gets four.
    out.append(4 - text.size() % 4, '\0');
}

void AppendBigEndian32(QByteArray& out, quint32 value)
{
    char bytes[4];
    qToBigEndian(value, bytes);
    out.append(bytes, 4);
}

Argument StringArgument(const QString& token)
{
    Argument argument{OscParamType::String, {}};
    AppendOscString(argument.bytes, token.toUtf8());
    return argument;
}

Argument InferredArgument(const QString& token)
{
    // The integer is tried first, since a float would accept it too. "5" becomes an int32 and
    // "5.0" a float32; "3000000000" does not fit an int and becomes a float32.
    bool ok = false;
    const int integer = token.toInt(&ok, 10);
    if (ok) {
        Argument argument{OscParamType::Int32, {}};
        AppendBigEndian32(argument.bytes, static_cast<quint32>(integer));
        return argument;
    }
    const float number = token.toFloat(&ok);
    if (ok) {
        quint32 bits;
        std::memcpy(&bits, &number, sizeof bits);
        Argument argument{OscParamType::Float32, {}};
        AppendBigEndian32(argument.bytes, bits);
        return argument;
    }
    return StringArgument(token);
}

// Splits at spaces outside quotes; a run of spaces separates only once. An opening quote does not
// end the token before it, so ab"c d" is the one string "abc d". There is no escape for a quote
// inside a string.
std::vector<Argument> Tokenize(const QString& text)
{
    std::vector<Argument> arguments;
    QString token;
    bool skippingSpaces = true;
    bool inQuotes = false;
    for (const QChar c : text) {
        if (c == u' ' && !inQuotes) {
            if (!skippingSpaces) {
                arguments.push_back(InferredArgument(token));
                token.clear();
                skippingSpaces = true;
            }
        } else if (c == u'"') {
            if (inQuotes) {
                // Pushed even when the token is empty, so "" gives an empty string argument.
                // Skipping spaces again keeps the space behind the quote from adding another one.
                arguments.push_back(StringArgument(token));
                token.clear();
                skippingSpaces = true;
            } else {
                skippingSpaces = false;
            }
            inQuotes = !inQuotes;
        } else {
            token.append(c);
            skippingSpaces = false;
        }
    }
    // A quote left open makes the rest a string, even if it reads as a number.
    if (!token.isEmpty())
        arguments.push_back(inQuotes ? StringArgument(token) : InferredArgument(token));
    return arguments;
}

} // namespace

QByteArray EncodeOscMessage(const QString& text)
{
    if (text.isEmpty())
        return {};
    const qsizetype space = text.indexOf(u' ');
    const QString address = space < 0 ? text : text.left(space);
    const std::vector<Argument> arguments = space < 0 ? std::vector<Argument>() : Tokenize(text.mid(space + 1));

    QByteArray out;
    AppendOscString(out, address.toUtf8());
    // A message without arguments still carries its "," so that strict
    // receivers accept it.
    QByteArray tags(1, ',');
    for (const Argument& argument : arguments)
        tags.append(OscTagOf(argument.type));
    AppendOscString(out, tags);
    for (const Argument& argument : arguments)
        out.append(argument.bytes);
    return out;
}

} // namespace kivo::osc
