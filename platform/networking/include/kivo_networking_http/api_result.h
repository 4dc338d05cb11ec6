#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

namespace kivo::networking {

enum ApiStatus {
    API_SUCCESS,
    API_BAD_REQUEST,   // the service found the request malformed (400), or it could not be made
    API_UNAUTHORIZED,  // the credential or the director token was not accepted (401, 403)
    API_NOT_FOUND,     // no such show data (404)
    API_CONFLICT,      // the version exists already (409)
    API_SERVER_ERROR,  // any other answer of the service
    API_NETWORK_ERROR, // no answer: not reachable, timed out, refused address
    API_BAD_RESPONSE,  // an answer we do not accept: malformed or an unsafe file name
};

// "API_SUCCESS", "API_BAD_REQUEST", ...
const char* StatusName(ApiStatus status);

// The outcome of one web-service call: a status, a text for the user (may be
// empty) and a payload that may be absent whatever the status.
template <typename T>
class ApiResult
{
public:
    ApiResult(ApiStatus status, std::string message, std::optional<T> data = std::nullopt)
        : status_(status), message_(std::move(message)), data_(std::move(data))
    {
    }

    ApiStatus GetStatus() const { return status_; }
    bool IsSuccess() const { return status_ == API_SUCCESS; }
    const std::string& GetDisplayMessage() const { return message_; }
    bool HasData() const { return data_.has_value(); }
    // Throws std::logic_error when there is no payload.
    const T& GetData() const
    {
        if (!data_)
            throw std::logic_error("The web-service result holds no data.");
        return *data_;
    }

private:
    ApiStatus status_;
    std::string message_;
    std::optional<T> data_;
};

} // namespace kivo::networking
