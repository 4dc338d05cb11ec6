#pragma once

// A web service on 127.0.0.1 that fails a share the ways a real one can:
// `Silent` takes every request and answers none; the other two answer the
// change-log list with majors 1 and 2 and then, asked to store a change log,
// hold the request unanswered (a service stopped halfway) or drop the
// connection (one that died halfway).
#include "../../loopback_http.h"

#include <QString>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace fixture {

class FailingShareService
{
public:
    enum class Mode { Silent, UploadHeld, UploadDropped };

    explicit FailingShareService(Mode mode)
        : mode_(mode)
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

    ~FailingShareService()
    {
        stop_ = true;
        if (thread_.joinable())
            thread_.join();
        for (const int connection : held_)
            ::close(connection);
        if (listener_ >= 0)
            ::close(listener_);
    }

    FailingShareService(const FailingShareService&) = delete;
    FailingShareService& operator=(const FailingShareService&) = delete;

    QString BaseUrl() const { return QString("http://127.0.0.1:%1/").arg(port_); }
    // True once a request came in and got no answer.
    bool Holding() const { return holding_.load(); }

private:
    void Answer(int connection)
    {
        const std::string head = loopback::ReadHead(connection);
        const bool list = head.rfind("GET /api/v1/logs", 0) == 0 && head.rfind("GET /api/v1/logs/", 0) != 0;
        if (mode_ != Mode::Silent && list) {
            const std::string body = R"({"logs": [{"major": 1, "minor": 0, "modified": 0},)"
                                     R"( {"major": 2, "minor": 0, "modified": 0}]})";
            loopback::SendAll(connection, "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: close\r\n"
                                "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body);
            ::close(connection);
            return;
        }
        if (mode_ == Mode::UploadDropped && head.rfind("POST ", 0) == 0) {
            ::close(connection);
            return;
        }
        held_.push_back(connection);
        holding_ = true;
    }

    void Serve()
    {
        while (!stop_) {
            pollfd wait{listener_, POLLIN, 0};
            if (::poll(&wait, 1, 50) <= 0)
                continue;
            const int connection = ::accept(listener_, nullptr, nullptr);
            if (connection >= 0)
                Answer(connection);
        }
    }

    const Mode mode_;
    int listener_ = -1;
    quint16 port_ = 0;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> holding_{false};
    std::vector<int> held_;
};

} // namespace fixture
