/*
 * Decodes a datagram from front to back: the address, then the type tag string, then one value for
 * each tag. Each read step reports the bytes it took, and ParseOscMessage adds them to its offset,
 * which is the start of the next step. Strings take their padding with them and numbers take four
 * bytes, so the offset stays a multiple of four. The first thing that cannot be read throws, and
 * the caller gets no partial message.
 */
#include "osc_message_reader.h"

#include "osc_float32.h"
#include "osc_int32.h"
#include "osc_string.h"

#include <cstdint>
#include <cstring>
#include <stdexcept>

namespace kivo::osc {

namespace {

std::uint32_t ReadBigEndian32(const char* data)
{
    // Going through unsigned bytes keeps a byte of 0x80 or more from being sign-extended before
    // the shift.
    const auto* bytes = reinterpret_cast<const unsigned char*>(data);
    return (std::uint32_t(bytes[0]) << 24) | (std::uint32_t(bytes[1]) << 16) | (std::uint32_t(bytes[2]) << 8)
        | std::uint32_t(bytes[3]);
}

// Reads one value from the n bytes left and sets used to its size. A blob has a tag of its own but
// is refused here like an unknown type, which makes the whole message fail.
std::unique_ptr<OscParam> ReadParam(OscParamType type, const char* data, std::size_t n, std::size_t& used)
{
    switch (type) {
    case OscParamType::Int32: {
        if (n < 4)
            throw std::runtime_error("Cannot read OSC Param of type int32 in less than four bytes.");
        used = 4;
        return std::make_unique<OscInt32>(static_cast<std::int32_t>(ReadBigEndian32(data)));
    }
    case OscParamType::Float32: {
        if (n < 4)
            throw std::runtime_error("Cannot read OSC Param of type float32 in less than four bytes.");
        const std::uint32_t bits = ReadBigEndian32(data);
        float value;
        // Copying the bits gives the float of the same pattern; a cast from the integer would
        // convert its numeric value instead.
        std::memcpy(&value, &bits, sizeof value);
        used = 4;
        return std::make_unique<OscFloat32>(value);
    }
    case OscParamType::String:
        return std::make_unique<OscString>(ReadOscString(data, n, used));
    case OscParamType::Blob:
    case OscParamType::Unknown:
        break;
    }
    throw std::runtime_error("Unsupported or unknown OSC Type.");
}

OscParamType TypeOfTag(char tag)
{
    switch (tag) {
    case 'i':
        return OscParamType::Int32;
    case 'f':
        return OscParamType::Float32;
    case 's':
        return OscParamType::String;
    case 'b':
        return OscParamType::Blob;
    default:
        return OscParamType::Unknown;
    }
}

} // namespace

std::string ReadOscString(const char* data, std::size_t n, std::size_t& used)
{
    // With no bytes left nothing is searched, and the missing terminator is reported as it is for
    // any other unterminated string.
    const void* zero = n > 0 ? std::memchr(data, 0, n) : nullptr;
    if (!zero)
        throw std::runtime_error("OSC string is larger than buffer during read of null terminator.");
    const std::size_t length = static_cast<std::size_t>(static_cast<const char*>(zero) - data);
    std::string text(data, length);
    // The terminator counts towards the size. A text of 3 bytes takes 4 and needs no more padding;
    // one of 5 bytes starts at 6 and grows to 8.
    std::size_t count = length + 1;
    while (count % 4 != 0) {
        // A datagram that ends inside the padding is refused, and this test must come before the
        // byte is read.
        if (count >= n)
            throw std::runtime_error("The OSC string " + text + " is larger than buffer while zero padding.");
        if (data[count] != 0)
            throw std::runtime_error("The OSC string " + text
                                     + " does not contain proper pad to extend the string to a multiple of 4.");
        ++count;
    }
    used = count;
    return text;
}

std::vector<OscParamType> OscTypesFromTags(const std::string& tags)
{
    // The empty case is tested first because front() needs at least one character.
    if (tags.empty() || tags.front() != ',')
        throw std::runtime_error("OSC Parameter lists always start with a comma. This one did not.");
    std::vector<OscParamType> types;
    types.reserve(tags.size() - 1);
    // Starts behind the comma. An unknown tag is kept as Unknown here and fails only when its
    // value is to be read.
    for (std::size_t i = 1; i < tags.size(); ++i)
        types.push_back(TypeOfTag(tags[i]));
    return types;
}

char OscTagOf(OscParamType type)
{
    switch (type) {
    case OscParamType::Int32:
        return 'i';
    case OscParamType::Float32:
        return 'f';
    case OscParamType::String:
        return 's';
    case OscParamType::Blob:
        return 'b';
    case OscParamType::Unknown:
        break;
    }
    throw std::runtime_error("Unknown OSC Param Type has no character representation.");
}

OscMessage ParseOscMessage(const char* data, std::size_t size, std::size_t& consumed)
{
    OscMessage message;
    std::size_t offset = 0;
    message.address = ReadOscString(data, size, offset);
    if (message.address == "#bundle")
        throw std::runtime_error("OSC Bundle detected. OSC Bundles unsupported at this time.");
    // A message that ends after its address, or goes on without a comma, gets no arguments. Bytes
    // that follow are not an error here; consumed lets the caller notice them.
    if (offset < size && data[offset] == ',') {
        std::size_t used = 0;
        const std::vector<OscParamType> types = OscTypesFromTags(ReadOscString(data + offset, size - offset, used));
        offset += used;
        message.params.reserve(types.size());
        for (const OscParamType type : types) {
            message.params.push_back(ReadParam(type, data + offset, size - offset, used));
            offset += used;
        }
    }
    consumed = offset;
    return message;
}

} // namespace kivo::osc
