#pragma once

#include "kivo_core/kivo_event.h"

#include <list>
#include <memory>
#include <string>
#include <vector>

namespace CL {

// One change of one event in one song: the event before and after it (an
// add has no before, a delete no after).
class HistoryItem {
public:
    enum class Action { Added, Deleted, Changed };

    HistoryItem(Action action, std::string songNumber, std::shared_ptr<const cmn::KivoEvent> before,
                std::shared_ptr<const cmn::KivoEvent> after);

    Action GetAction() const { return action_; }
    const std::string& SongNumber() const { return songNumber_; }
    const cmn::KivoEvent* Before() const { return before_.get(); }
    const cmn::KivoEvent* After() const { return after_.get(); }
    // The code of the event changed.
    codes::EventCode Code() const;

private:
    Action action_;
    std::string songNumber_;
    std::shared_ptr<const cmn::KivoEvent> before_;
    std::shared_ptr<const cmn::KivoEvent> after_;
};

using HistoryItems = std::list<HistoryItem>;

// The distinct event codes the items touch, ascending.
std::vector<int> GetAffectedCodes(const std::list<HistoryItem>& items);

} // namespace CL
