#pragma once

#include <string>

namespace kivo {

// One installed show. The folder is relative to the user-data folder the
// current-show service was made on, never absolute and never with "..".
// The credential is opaque: it goes only to the web-service client.
struct ShowInfo {
    std::string id;
    std::string showName;
    std::string customerName;
    std::string credential;
    std::string folder;

    const std::string& GetId() const { return id; }
    const std::string& GetShowName() const { return showName; }
    const std::string& GetCustomerName() const { return customerName; }
    const std::string& GetCredential() const { return credential; }
    const std::string& GetFolder() const { return folder; }

    bool operator==(const ShowInfo& other) const;
    bool operator!=(const ShowInfo& other) const { return !(*this == other); }
};

} // namespace kivo

using kivo::ShowInfo;
