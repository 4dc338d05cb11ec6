#include "event_list_controller.h"

#include "checked_connect.h"
#include "edit_model.h"
#include "event_list_model.h"

#include "kivo_core/callback_dispatcher.h"
#include "kivo_core/kivo_event.h"

#include <QSignalBlocker>

#include <exception>
#include <iostream>

namespace kivo::qt {

EventListController::EventListController(QObject* view, std::shared_ptr<EditModel> editModel)
    : QmlController(view, nullptr)
    , model_(std::make_unique<EventListModel>(editModel))
    , editModel_(std::move(editModel))
{
    RefreshEvents();
    if (QObject* qml = GetQmlObject()) {
        CheckedSetProperty(qml, "model", QVariant::fromValue(static_cast<QObject*>(model_.get())));
        // A list view makes its first row current when it gets a model; no
        // row is picked until the user or the edit page picks one.
        CheckedSetProperty(qml, "currentIndex", -1);
        CheckedConnect(qml, SIGNAL(currentItemChanged(int)), this, SLOT(CurrentItemChanged(int)));
        CheckedConnect(qml, SIGNAL(editSelectedItem()), this, SLOT(EditSelectedItem_()));
    }
}

EventListController::~EventListController()
{
    // The view outlives this controller; it must not show a deleted model.
    if (QObject* qml = GetQmlObject()) {
        disconnect(qml, nullptr, this, nullptr);
        CheckedSetProperty(qml, "model", QVariant());
    }
}

void EventListController::RefreshEvents()
{
    const QSignalBlocker blocker(this);
    std::vector<EventInfoItem> items;
    // Rows hold copies: the edit model's events go at its next refresh.
    for (const auto& event : editModel_->RefreshChangeLogPanelEvents())
        items.push_back(MakeEventInfoItem(*event));
    SetCurrentIndex(-1);
    model_->ReplaceItems(std::move(items));
}

void EventListController::SelectEvent(const cmn::KivoEvent& event)
{
    const QSignalBlocker blocker(this);
    SetCurrentIndex(model_->FindRow(MakeEventInfoItem(event)));
}

void EventListController::SetCurrentIndex(int index)
{
    // Only the edit page sets the row (to clear it or to follow its
    // selection): announced, not relayed.
    const QSignalBlocker blocker(this);
    if (QObject* qml = GetQmlObject())
        CheckedSetProperty(qml, "currentIndex", index);
}

void EventListController::CurrentItemChanged(int index)
{
    if (index == -1)
        return;
    try {
        int row = index;
        notify::CallbackDispatcher::Notify(kSelectedNotification, &row);
        emit CurrentItemChangedSignal(model_->ItemAt(index));
    } catch (const std::exception& e) {
        // Also seen while this controller's signals are blocked.
        std::cerr << "Event selection failed: " << e.what() << std::endl;
        emit error(e.what(), "Edit Failed");
    }
}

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
