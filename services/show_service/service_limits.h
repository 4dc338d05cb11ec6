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
    // A connection that sends nothing (or trickles a request head) this long is closed.
    int idleTimeoutMs = 15000;
    int maxConnections = 512;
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
};
