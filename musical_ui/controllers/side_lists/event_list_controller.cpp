/*
 * Fills the change-log list with items made from the edit model's events and passes on what the
 * view reports. A changed row goes through RowPicked, which sends the notification and then calls
 * RelayRow to emit the item. Rows set by code take the same path with this object's signals
 * blocked.
 */
#include "event_list_controller.h"

#include "checked_connect.h"
#include "edit_model.h"

#include "kivo_core/kivo_event.h"

#include <exception>
#include <iostream>

namespace kivo::qt {

EventListController::EventListController(QObject* view, std::shared_ptr<EditModel> editModel)
    : SideListController(view, editModel, std::make_unique<EventListModel>(editModel), kSelectedNotification,
                         "Event selection failed")
{
    // The rows are filled before the view is connected, so clearing the row during this first fill
    // announces nothing.
    RefreshEvents();
    ShowModel(SLOT(CurrentItemChanged(int)));
    if (QObject* qml = GetQmlObject())
        CheckedConnect(qml, SIGNAL(editSelectedItem()), this, SLOT(EditSelectedItem_()));
}

void EventListController::RefreshEvents()
{
    std::vector<EventInfoItem> items;
    // Rows hold copies: the edit model's events go at its next refresh.
    for (const auto& event : GetEditModel()->RefreshChangeLogPanelEvents())
        items.push_back(MakeEventInfoItem(*event));
    Refill(std::move(items));
}

// Builds the item with the same function as the rows, so that comparing items can find it.
void EventListController::SelectEvent(const cmn::KivoEvent& event)
{
    ShowRowOf(MakeEventInfoItem(event));
}

void EventListController::CurrentItemChanged(int index)
{
    RowPicked(index);
}

void EventListController::RelayRow(int index)
{
    emit CurrentItemChangedSignal(Model()->ItemAt(index));
}

// Catches what directly connected receivers throw, so that it does not pass into the Qt call that
// invoked this slot.
void EventListController::EditSelectedItem_()
{
    try {
        emit EditSelectedItem();
    } catch (const std::exception& e) {
        std::cerr << "Opening the event's edit tool failed: " << e.what() << std::endl;
        emit error(e.what(), "Edit Failed");
    }
}

} // namespace kivo::qt
