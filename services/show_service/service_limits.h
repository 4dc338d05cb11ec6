#pragma once

#include <QtGlobal>

class QCommandLineParser;
class QString;

// What one client may cost the service. Each is a command-line option; the
// defaults suit a rehearsal room's players and a director uploading logs.
struct ServiceLimits
{
    // A change-log upload is JSON with the log in base64 (4/3 of its size).
    qint64 maxBodyBytes = 24LL * 1024 * 1024;
    // Bodies of all connections together; a request over it waits its turn (503).
    qint64 maxBodyBytesInAll = 96LL * 1024 * 1024;
    // Request line and headers together.
    qint64 maxHeaderBytes = 16 * 1024;
    // A connection that makes no progress towards a request this long is
    // closed; blank lines between requests are no progress.
    int idleTimeoutMs = 15000;
    // A request head must arrive whole within this of its first byte; unless
    // set, it is this or the idle timeout when that is shorter. A client
    // sends its head at once, so connections held by heads that trickle in
    // are free again within seconds.
    int headTimeoutMs = 5000;
    // A body must arrive whole within this of its head, however steadily it
    // trickles in.
    int bodyTimeoutMs = 120000;
    int maxConnections = 512;
    // One address never holds more than half of the connections, nor more
    // than a quarter of the body bytes in all, one network no more than three
    // quarters of them (but each always room for one largest body), so others
    // still get in while a few addresses hold their shares.
    int maxConnectionsPerPeer = 64;
    // Open download links per show; the oldest goes first.
    int maxTokensPerShow = 1000;

    // Adds the options with these defaults.
    static void AddOptions(QCommandLineParser& parser);
    // The limits the parser holds; "" or what is wrong in `problem`.
    static ServiceLimits FromParser(const QCommandLineParser& parser, QString& problem);

    // The connection cap, kept below the process's descriptor limit so the
    // service never runs out of descriptors for its files and new clients.
    int EffectiveMaxConnections() const;
    // What one address may hold of them.
    int PeerConnectionShare(int effectiveMaxConnections) const;
    qint64 PeerBodyShare() const;
    qint64 NetworkBodyShare() const;
};
