#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace kivo::networking {

// Downloads one change-log version through the record that
// NetworkApiInterface::GetChangelogLinkByVersion gave.
class KIVODownloader
{
public:
    // Fetches `link` (relative to the configured address, or on that same
    // server) with the one-time `token`, deciphers it with keys derived from
    // the content key, the tag (protocol::kDownloadTag) and the show's two key
    // blocks, checks it, and then replaces `destination` atomically. The
    // destination's file name must be a bare change-log name. Throws a
    // std::runtime_error with a text for the user; nothing is written then.
    static void Download(const std::string& link, const std::string& destination, const std::string& token,
                         const std::uint8_t* key, std::size_t keyLength, const std::string& tag,
                         const std::uint8_t* firstBlock, std::size_t firstLength, const std::uint8_t* secondBlock,
                         std::size_t secondLength);
};

} // namespace kivo::networking
