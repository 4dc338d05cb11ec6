#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kivo::networking {

struct DownloadPlanItem
{
    std::string fileType;  // "LOG" for the show's change log, "FILE" otherwise
    std::string fileName;
    std::uint64_t size = 0;
    std::string sha256;
    std::int32_t major = 0; // change logs only
    std::int32_t minor = 0;
};

// The files to fetch for one show. ValidateDownloadPlan records the show
// folder it checked, which the show download writes into.
struct DownloadPlan
{
    std::vector<DownloadPlanItem> items;
    std::string showFolder;
    std::string showName;
    std::string customerName;

    bool empty() const { return items.empty(); }
    std::size_t size() const { return items.size(); }
    std::vector<DownloadPlanItem>::const_iterator begin() const { return items.begin(); }
    std::vector<DownloadPlanItem>::const_iterator end() const { return items.end(); }
};

} // namespace kivo::networking
