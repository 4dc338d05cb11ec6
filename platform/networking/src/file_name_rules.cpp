/*
 * Decides which file names a show may use, how a doubtful name is displayed, and which path a name
 * leads to. The name checks work on the UTF-8 text alone and build on each other: the canonical
 * form requires a bare change-log name, and both the bare and the general check decode each
 * character. ResolveInsideFolder applies the general check first and only then consults the file
 * system, where links can change the outcome.
 */
#include "kivo_networking_http/file_name_rules.h"

#include "kivo_core/file_version.h"

#include <system_error>

namespace kivo::networking {

namespace {

// Both limits count bytes, not characters; this one applies to each part between slashes, the next
// to the whole name.
constexpr std::size_t kMaxNameLength = 255;
constexpr std::size_t kMaxPathLength = 1024;

// The next code point of UTF-8 text at `at`, which it moves past; nothing for
// a malformed, overlong or surrogate sequence.
std::optional<char32_t> NextCodePoint(const std::string& text, std::size_t& at)
{
    // Reads without a bounds check, so callers must make sure that `at` is below the size.
    const auto lead = static_cast<unsigned char>(text[at++]);
    if (lead < 0x80)
        return lead;
    // The number of bytes that follow the lead: 0xC3 gives 1, 0xE2 gives 2. Stray continuation
    // bytes, 0xC0, 0xC1 and anything above 0xF4 give -1.
    const int extra = lead >= 0xF0 && lead <= 0xF4 ? 3 : lead >= 0xE0 ? (lead < 0xF0 ? 2 : -1) : lead >= 0xC2 ? 1 : -1;
    if (extra < 0 || at + static_cast<std::size_t>(extra) > text.size())
        return std::nullopt;
    // The mask keeps the lead's payload bits, 0x0F for two following bytes. E2 82 AC starts as 2,
    // becomes 130 and ends as 0x20AC.
    char32_t point = lead & (0x3F >> extra);
    for (int i = 0; i < extra; ++i) {
        const auto next = static_cast<unsigned char>(text[at++]);
        if ((next & 0xC0) != 0x80)
            return std::nullopt;
        point = (point << 6) | (next & 0x3F);
    }
    // Indexed by the number of following bytes. E0 80 AF decodes to 0x2F, a slash, but is below
    // 0x800 and so refused; a search for the plain '/' byte would miss it.
    static constexpr char32_t kSmallest[] = {0, 0x80, 0x800, 0x10000};
    if (point < kSmallest[extra] || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF))
        return std::nullopt;
    return point;
}

// Control characters, the line and paragraph separators, and the marks that
// reorder text so a name shows as another ("logdata.exe" written backwards)
// in a list or a dialog.
bool IsControlOrDirectionMark(char32_t c)
{
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x061C || c == 0x200E || c == 0x200F
        || (c >= 0x2028 && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

// A slash is not refused here, because show files may lie in subfolders; callers that need a bare
// name test for it themselves.
bool HasForbiddenCharacter(const std::string& name)
{
    for (std::size_t at = 0; at < name.size();) {
        const auto c = NextCodePoint(name, at);
        if (!c || IsControlOrDirectionMark(*c) || *c == '\\' || *c == ':')
            return true;
    }
    return false;
}

bool EndsWith(const std::string& text, const std::string& tail)
{
    // The size test must come first, or the subtraction would wrap around for a text shorter than
    // the tail.
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// Compares whole path parts, so /data/show2 is not within /data/show although the text begins
// alike. Equal paths count as within, and ".." is not resolved, so both paths must already be
// canonical.
bool IsWithin(const std::filesystem::path& inner, const std::filesystem::path& outer)
{
    auto o = outer.begin();
    auto i = inner.begin();
    for (; o != outer.end(); ++o, ++i) {
        if (o->empty())
            continue; // a trailing separator
        if (i == inner.end() || *i != *o)
            return false;
    }
    return true;
}

} // namespace

std::string ShownFileName(const std::string& name)
{
    std::string shown;
    // The limit is tested before each character, so the result can end a few bytes above 200 but
    // never in the middle of a character.
    for (std::size_t at = 0; at < name.size() && shown.size() < 200;) {
        const std::size_t from = at;
        const auto c = NextCodePoint(name, at);
        if (!c) {
            shown += '?';
            // The failed decode may have moved past good bytes. Going back to the one after the
            // lead shows C3 followed by "a" as "?a" instead of losing the letter.
            at = from + 1;
        } else if (IsControlOrDirectionMark(*c)) {
            shown += '?';
        } else {
            shown.append(name, from, at - from);
        }
    }
    return shown;
}

bool IsBareChangelogFileName(const std::string& name)
{
    if (name.empty() || name.size() > kMaxNameLength || name.find('/') != std::string::npos
        || HasForbiddenCharacter(name) || name.front() == '-' || name.front() == '.')
        return false;
    return cmn::FileVersion::FromFileName(name).has_value();
}

bool IsCanonicalChangelogFileName(const std::string& name)
{
    const auto version = cmn::FileVersion::FromFileName(name);
    // The order matters: `version` may be empty, and only a true result from the bare-name check
    // proves that it can be dereferenced.
    return IsBareChangelogFileName(name) && EndsWith(name, "-" + version->GetAsString() + ".logdata");
}

bool IsSafeShowFileName(const std::string& name)
{
    if (name.empty() || name.size() > kMaxPathLength || name.front() == '/' || HasForbiddenCharacter(name))
        return false;
    std::size_t start = 0;
    // The loop also runs when `start` equals the size, so "a/" yields an empty last part and is
    // refused, as "a//b" is.
    while (start <= name.size()) {
        const std::size_t slash = name.find('/', start);
        const std::string part = name.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        if (part.empty() || part == "." || part == ".." || part.size() > kMaxNameLength)
            return false;
        if (slash == std::string::npos)
            break;
        start = slash + 1;
    }
    if (EndsWith(name, ".logdata"))
        return IsBareChangelogFileName(name);
    return true;
}

std::optional<std::filesystem::path> ResolveInsideFolder(const std::filesystem::path& folder, const std::string& name)
{
    if (!IsSafeShowFileName(name))
        return std::nullopt;
    std::error_code error;
    const std::filesystem::path root = std::filesystem::canonical(folder, error);
    if (error)
        return std::nullopt;
    const std::filesystem::path target = root / std::filesystem::path(name);
    // Follows every symbolic link that exists along the way, the file itself included.
    const std::filesystem::path resolved = std::filesystem::weakly_canonical(target, error);
    // A link that leads out of the folder fails the second test, and one that leads back to the
    // folder itself fails the third.
    if (error || !IsWithin(resolved, root) || resolved == root)
        return std::nullopt;
    return resolved;
}

} // namespace kivo::networking
