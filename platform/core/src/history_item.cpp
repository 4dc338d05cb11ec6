/*
 * Holds one edit as the event before and after it, and lists the event codes a series of edits
 * touched.
 */
#include "kivo_core/history_item.h"

#include <set>
#include <utility>

namespace CL {

HistoryItem::HistoryItem(Action action, std::string songNumber, std::shared_ptr<const cmn::KivoEvent> before,
                         std::shared_ptr<const cmn::KivoEvent> after)
    : action_(action), songNumber_(std::move(songNumber)), before_(std::move(before)), after_(std::move(after))
{
}

// The state after the edit wins when both exist; an item with neither gives 0.
codes::EventCode HistoryItem::Code() const
{
    if (after_)
        return after_->code();
    return before_ ? before_->code() : 0;
}

std::vector<int> GetAffectedCodes(const std::list<HistoryItem>& items)
{
    // The set drops duplicates and yields the codes in ascending order.
    std::set<int> codes;
    for (const HistoryItem& item : items)
        codes.insert(item.Code());
    return std::vector<int>(codes.begin(), codes.end());
}

} // namespace CL
