#pragma once

#include "event_info_item.h"
#include "qml_controller.h"

#include <memory>

namespace cmn {
class KivoEvent;
}

namespace kivo::qt {

class EditModel;
class EventListModel;

// The change-log event list of the edit page over its view (EventListView).
// A row the user picks is announced with EVT_CHANGE_LOG_PANEL_SELECTED and
// relayed with CurrentItemChangedSignal; rows set while the list rebuilds or
// follows a selection made elsewhere are announced but not relayed.
class EventListController : public QmlController
{
    Q_OBJECT

public:
    static constexpr const char* kSelectedNotification = "EVT_CHANGE_LOG_PANEL_SELECTED";

    // Wraps the view (not owned) and fills it with the edit model's
    // change-log panel events.
    EventListController(QObject* view, std::shared_ptr<EditModel> editModel);
    ~EventListController() override;

    void RefreshEvents();
    // Shows the row of an event chosen elsewhere; no row when none matches.
    void SelectEvent(const cmn::KivoEvent& event);
    // Sets the row for the edit page (-1 clears it); announced, not relayed.
    void SetCurrentIndex(int index);

    EventListModel* Model() const { return model_.get(); }

signals:
    void CurrentItemChangedSignal(EventInfoItem item);
    void EditSelectedItem();

public slots:
    void CurrentItemChanged(int index);
    void EditSelectedItem_();

private:
    std::unique_ptr<EventListModel> model_;
    std::shared_ptr<EditModel> editModel_;
};

} // namespace kivo::qt
