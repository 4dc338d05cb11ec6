// libFuzzer target for the show service's request head parser: any bytes
// give a head or a refusal with an error status.
#include "request_head.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray head(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    constexpr qint64 maxBody = 1024 * 1024;
    const auto parsed = ParseRequestHead(head, maxBody);
    if (const auto* refusal = std::get_if<HeadRefusal>(&parsed)) {
        if (refusal->status < 400 || refusal->status > 599) {
            std::fprintf(stderr, "Refused with status %d\n", refusal->status);
            std::abort();
        }
    } else {
        const RequestHead& request = std::get<RequestHead>(parsed);
        if (request.contentLength < 0 || request.contentLength > maxBody) {
            std::fprintf(stderr, "Accepted a body of %lld bytes\n", static_cast<long long>(request.contentLength));
            std::abort();
        }
    }
    return 0;
}
