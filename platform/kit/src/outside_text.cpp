/*
 * Both public functions run the text through Clean, which decodes one UTF-8 character at a time,
 * copies acceptable ones unchanged and hands the rest to a writer. The writer is the only
 * difference: ForScreen substitutes a replacement character, ForLog a readable escape. Decode
 * reports a malformed byte as kInvalid, so writers can tell it from a real character.
 */
#include "kit/outside_text.h"

#include <cstdint>
#include <cstdio>

namespace kit::outside_text {

namespace {

// Lies above U+10FFFF, so no decoded character can equal it.
constexpr char32_t kInvalid = 0xFFFFFFFF;
const char* const kReplacement = "\xEF\xBF\xBD"; // U+FFFD

bool IsHarmful(char32_t c)
{
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) // C0, DEL, C1
        || c == 0x061C                           // Arabic letter mark
        || c == 0x200E || c == 0x200F            // left-to-right and right-to-left marks
        || (c >= 0x2028 && c <= 0x202E)          // separators, embeddings and overrides
        || (c >= 0x2066 && c <= 0x2069);         // isolates
}

// The code point at `at`, and its length in bytes; kInvalid with length 1
// for a byte that does not start a well-formed sequence.
char32_t Decode(std::string_view text, std::size_t at, std::size_t& length)
{
    const auto byte = [&](std::size_t i) { return std::uint8_t(text[at + i]); };
    const std::uint8_t lead = byte(0);
    length = 1;
    if (lead < 0x80)
        return lead;
    std::size_t count = 0;
    char32_t c = 0;
    // The smallest value this length may encode; anything lower is an overlong form, such as E0 80
    // 80, which decodes to 0.
    char32_t least = 0;
    if (lead >= 0xC2 && lead <= 0xDF)
        count = 1, c = lead & 0x1F, least = 0x80;
    else if (lead >= 0xE0 && lead <= 0xEF)
        count = 2, c = lead & 0x0F, least = 0x800;
    else if (lead >= 0xF0 && lead <= 0xF4)
        count = 3, c = lead & 0x07, least = 0x10000;
    else
        return kInvalid;
    // at + count is the index of the last byte needed, so a sequence cut off by the end of the
    // text is refused before reading past it.
    if (at + count >= text.size())
        return kInvalid;
    for (std::size_t i = 1; i <= count; ++i) {
        if ((byte(i) & 0xC0) != 0x80)
            return kInvalid;
        c = (c << 6) | (byte(i) & 0x3F);
    }
    if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
        return kInvalid;
    length = count + 1;
    return c;
}

template <typename Write>
std::string Clean(std::string_view text, const Write& write)
{
    std::string out;
    out.reserve(text.size());
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t length = 1;
        const char32_t c = Decode(text, at, length);
        if (c == kInvalid || IsHarmful(c))
            write(out, c, std::uint8_t(text[at]));
        else
            out.append(text.substr(at, length));
        // A malformed sequence advances by one byte only, so a text ending in E2 82 calls the
        // writer twice, once per byte.
        at += length;
    }
    return out;
}

} // namespace

std::string ForScreen(std::string_view utf8, LineBreaks lineBreaks)
{
    return Clean(utf8, [lineBreaks](std::string& out, char32_t c, std::uint8_t) {
        if (c == U'\n' && lineBreaks == LineBreaks::Keep)
            out += '\n';
        else
            out += kReplacement;
    });
}

std::string ForLog(std::string_view utf8)
{
    return Clean(utf8, [](std::string& out, char32_t c, std::uint8_t byte) {
        char escape[16];
        if (c == kInvalid)
            std::snprintf(escape, sizeof escape, "\\x%02X", unsigned(byte));
        else
            std::snprintf(escape, sizeof escape, "\\u%04X", unsigned(c));
        out += escape;
    });
}

} // namespace kit::outside_text
