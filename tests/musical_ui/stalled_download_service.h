#pragma once

// A web service on 127.0.0.1 that lists one show file and, asked for it,
// sends the first half and then holds the connection open until released or
// destroyed: a download that is certainly still running while a test acts.
// Released, it sends the rest, which does not match the listed hash.
#include "loopback_http.h"

#include <QString>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

namespace fixture {

class StalledDownloadService
{
public:
    static constexpr const char* kFileName = "stems/stalled.wav";
    static constexpr std::uint64_t kFileSize = 4 * 1024 * 1024;

    // `holdListing`: the file list too waits until ReleaseListing, as from a
    // slow service.
    explicit StalledDownloadService(bool holdListing = false)
        : holdListing_(holdListing)
    {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = 0;
        if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
            || ::listen(listener_, 8) != 0)
            return;
        socklen_t length = sizeof address;
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] { Serve(); });
    }

    ~StalledDownloadService()
    {
        stop_ = true;
        if (thread_.joinable())
            thread_.join();
        for (const int connection : held_)
            ::close(connection);
        for (const int connection : heldListings_)
            ::close(connection);
        if (listener_ >= 0)
            ::close(listener_);
    }

    QString BaseUrl() const { return QString("http://127.0.0.1:%1/").arg(port_); }
    // True once the first half of the file went out.
    bool Stalled() const { return stalled_.load(); }
    // Sends the rest: the file then arrives whole but not with the listed hash.
    void Release() { release_ = true; }
    // True once a client asked for the file list.
    bool ListingAsked() const { return listingAsked_.load(); }
    void ReleaseListing() { releaseListing_ = true; }

private:
    static std::string Listing()
    {
        return std::string(R"({"show": {"name": "Demo Show", "customer": "Velmora Works"}, "files": [)")
            + R"({"type": "FILE", "name": ")" + kFileName + R"(", "size": )" + std::to_string(kFileSize)
            + R"(, "sha256": ")" + std::string(64, 'a') + R"("}]})";
    }


    static void SendListing(int connection)
    {
        const std::string body = Listing();
        loopback::SendAll(connection,
                "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: close\r\nContent-Length: "
                    + std::to_string(body.size()) + "\r\n\r\n" + body);
        ::close(connection);
    }

    void Serve()
    {
        while (!stop_) {
            if (releaseListing_ && !heldListings_.empty()) {
                for (const int connection : heldListings_)
                    SendListing(connection);
                heldListings_.clear();
            }
            if (release_ && !released_) {
                released_ = true;
                for (const int connection : held_)
                    loopback::SendAll(connection, std::string(kFileSize - kFileSize / 2, 'x'));
            }
            pollfd wait{listener_, POLLIN, 0};
            if (::poll(&wait, 1, 50) <= 0)
                continue;
            const int connection = ::accept(listener_, nullptr, nullptr);
            if (connection < 0)
                continue;
            // A client that stopped reading must not hold this thread.
            const timeval sendTimeout{2, 0};
            ::setsockopt(connection, SOL_SOCKET, SO_SNDTIMEO, &sendTimeout, sizeof sendTimeout);
            const std::string head = loopback::ReadHead(connection);
            if (head.rfind("GET /api/v1/show/files", 0) == 0) {
                listingAsked_ = true;
                if (holdListing_ && !releaseListing_)
                    heldListings_.push_back(connection);
                else
                    SendListing(connection);
            } else if (head.rfind("GET /api/v1/show/file", 0) == 0) {
                loopback::SendAll(connection, "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: "
                                        + std::to_string(kFileSize) + "\r\n\r\n"
                                        + std::string(kFileSize / 2, 'x'));
                held_.push_back(connection);
                stalled_ = true;
            } else {
                loopback::SendAll(connection, "HTTP/1.1 404 Not Found\r\nConnection: close\r\nContent-Length: 0\r\n\r\n");
                ::close(connection);
            }
        }
    }

    int listener_ = -1;
    quint16 port_ = 0;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> stalled_{false};
    std::atomic<bool> release_{false};
    bool released_ = false;
    std::vector<int> held_;
    const bool holdListing_;
    std::atomic<bool> listingAsked_{false};
    std::atomic<bool> releaseListing_{false};
    std::vector<int> heldListings_;
};

} // namespace fixture
