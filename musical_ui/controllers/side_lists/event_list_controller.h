#pragma once

#include "event_info_item.h"
#include "event_list_model.h"
#include "side_list_controller.h"

#include <memory>

namespace cmn {
class KivoEvent;
}

namespace kivo::qt {

class EditModel;

// The change-log event list of the edit page over its view (EventListView).
// A row the user picks is announced with EVT_CHANGE_LOG_PANEL_SELECTED and
// relayed with CurrentItemChangedSignal; a double click asks for the row's
// edit tool with EditSelectedItem.
class EventListController : public SideListController<EventListModel>
{
    Q_OBJECT

public:
    static constexpr const char* kSelectedNotification = "EVT_CHANGE_LOG_PANEL_SELECTED";

    // Wraps the view (not owned) and fills it with the edit model's
    // change-log panel events.
    EventListController(QObject* view, std::shared_ptr<EditModel> editModel);

    void RefreshEvents();
    // Shows the row of an event chosen elsewhere; no row when none matches.
    void SelectEvent(const cmn::KivoEvent& event);

signals:
    void CurrentItemChangedSignal(EventInfoItem item);
    void EditSelectedItem();

public slots:
    void CurrentItemChanged(int index);
    void EditSelectedItem_();

protected:
    void RelayRow(int index) override;
};

} // namespace kivo::qt
