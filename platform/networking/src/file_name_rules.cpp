#include "kivo_networking_http/file_name_rules.h"

#include "kivo_core/file_version.h"

#include <system_error>

namespace kivo::networking {

namespace {

constexpr std::size_t kMaxNameLength = 255;
constexpr std::size_t kMaxPathLength = 1024;

bool HasForbiddenCharacter(const std::string& name)
{
    for (const char c : name) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F || c == '\\' || c == ':')
            return true;
    }
    return false;
}

bool EndsWith(const std::string& text, const std::string& tail)
{
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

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

bool IsBareChangelogFileName(const std::string& name)
{
    if (name.empty() || name.size() > kMaxNameLength || name.find('/') != std::string::npos
        || HasForbiddenCharacter(name) || name.front() == '-' || name.front() == '.')
        return false;
    return cmn::FileVersion::FromFileName(name).has_value();
}

bool IsSafeShowFileName(const std::string& name)
{
    if (name.empty() || name.size() > kMaxPathLength || name.front() == '/' || HasForbiddenCharacter(name))
        return false;
    std::size_t start = 0;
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
    if (error || !IsWithin(resolved, root) || resolved == root)
        return std::nullopt;
    return resolved;
}

} // namespace kivo::networking
