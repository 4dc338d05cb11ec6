/*
 * Maps command-line options onto the fields of ServiceLimits and works out how much one address or
 * network may hold. The table kOptions drives both AddOptions and FromParser, so an option's name,
 * help and minimum stand in one place. FromParser needs a parser that AddOptions has prepared and
 * that has processed the arguments. The share methods compute from the fields at each call and
 * store nothing.
 */
#include "service_limits.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QString>

#include <sys/resource.h>

#include <algorithm>

namespace {

// Descriptors kept for the listening socket, files being served and read, and
// the moment of accepting a client only to close it.
constexpr qint64 kReservedDescriptors = 24;

// One row for each option. Exactly one of wide and narrow is set, which tells Get and FromParser
// whether the field is a qint64 or an int.
struct Option
{
    const char* name;
    const char* help;
    qint64 ServiceLimits::*wide = nullptr;
    int ServiceLimits::*narrow = nullptr;
    qint64 minimum = 1;
    const char* defaultText = nullptr; // when the default follows another option
};

const Option kOptions[] = {
    {"max-body-bytes", "Largest request body accepted", &ServiceLimits::maxBodyBytes, nullptr, 1024},
    {"max-body-bytes-in-all", "Request bodies of all connections together", &ServiceLimits::maxBodyBytesInAll,
     nullptr, 1024},
    {"max-header-bytes", "Largest request line and headers together", &ServiceLimits::maxHeaderBytes, nullptr, 1024},
    {"idle-timeout-ms", "Closes a connection that makes no progress towards a request this long", nullptr,
     &ServiceLimits::idleTimeoutMs, 100},
    {"head-timeout-ms", "Time a request head may take from its first byte", nullptr, &ServiceLimits::headTimeoutMs,
     100, "5000, or the idle timeout when shorter"},
    {"body-timeout-ms", "Time a request body may take from its head", nullptr, &ServiceLimits::bodyTimeoutMs, 100},
    {"max-connections", "Open connections in all", nullptr, &ServiceLimits::maxConnections, 1},
    {"max-connections-per-peer", "Open connections from one address", nullptr, &ServiceLimits::maxConnectionsPerPeer, 1},
    {"max-tokens-per-show", "Open download links per show", nullptr, &ServiceLimits::maxTokensPerShow, 1},
};

qint64 Get(const ServiceLimits& limits, const Option& option)
{
    return option.wide ? limits.*option.wide : limits.*option.narrow;
}

} // namespace

void ServiceLimits::AddOptions(QCommandLineParser& parser)
{
    // The defaults come from the struct itself, so the help text and the parser follow when a
    // field's default changes.
    const ServiceLimits defaults;
    for (const Option& option : kOptions)
        parser.addOption(QCommandLineOption(
            option.name,
            QString("%1 (default %2).")
                .arg(QString(option.help), option.defaultText ? QString(option.defaultText)
                                                     : QString::number(Get(defaults, option))),
            "number", QString::number(Get(defaults, option))));
}

// An option left out yields the default that AddOptions registered and passes through the same
// checks. `problem` is not cleared here, so the caller passes it in empty; after a bad value the
// limits are only partly filled.
ServiceLimits ServiceLimits::FromParser(const QCommandLineParser& parser, QString& problem)
{
    ServiceLimits limits;
    for (const Option& option : kOptions) {
        bool ok = false;
        const qint64 value = parser.value(option.name).toLongLong(&ok);
        // The cap of 2^30 for narrow fields keeps the cast to int below within range; wide ones
        // may go up to 2^40.
        const qint64 maximum = option.wide ? (qint64(1) << 40) : qint64(1) << 30;
        if (!ok || value < option.minimum || value > maximum) {
            problem = QString("--%1 needs a number from %2 to %3.").arg(option.name).arg(option.minimum).arg(maximum);
            return limits;
        }
        if (option.wide)
            limits.*option.wide = value;
        else
            limits.*option.narrow = static_cast<int>(value);
    }
    // With --idle-timeout-ms 3000 alone the head timeout becomes 3000, and with 20000 it stays
    // 5000. A value given for it is kept as it is.
    if (!parser.isSet("head-timeout-ms"))
        limits.headTimeoutMs = std::min(ServiceLimits().headTimeoutMs, limits.idleTimeoutMs);
    // Otherwise a single body of the largest accepted size could not fit into the total.
    if (limits.maxBodyBytesInAll < limits.maxBodyBytes)
        problem = "--max-body-bytes-in-all must be at least --max-body-bytes.";
    return limits;
}

int ServiceLimits::EffectiveMaxConnections() const
{
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return maxConnections;
    // A connection holds its socket and, while a file streams to it, the file.
    const qint64 room = (static_cast<qint64>(limit.rlim_cur) - kReservedDescriptors) / 2;
    // With 1024 descriptors the room is (1024 - 24) / 2 = 500, so the default of 512 drops to 500.
    // A very low limit still leaves one connection.
    return static_cast<int>(std::clamp<qint64>(room, 1, maxConnections));
}

int ServiceLimits::PeerConnectionShare(int effectiveMaxConnections) const
{
    // For 500 connections the half is 250, which the default cap brings down to 64. For 1 the half
    // is 0 and is raised to 1.
    return std::clamp(effectiveMaxConnections / 2, 1, maxConnectionsPerPeer);
}

qint64 ServiceLimits::PeerBodyShare() const
{
    // By default 96 MiB / 4 gives 24 MiB, just one largest body. With a smaller total the larger
    // maxBodyBytes wins.
    return std::max(maxBodyBytes, maxBodyBytesInAll / 4);
}

qint64 ServiceLimits::NetworkBodyShare() const
{
    // By default this is 72 MiB, three times the share of one address.
    return std::max(maxBodyBytes, maxBodyBytesInAll / 4 * 3);
}
