#include "marker_list_controller.h"

#include "checked_connect.h"
#include "edit_model.h"
#include "marker_list_model.h"

#include "kivo_core/callback_dispatcher.h"
#include "kivo_core/event_kinds.h"

#include <QSignalBlocker>

#include <exception>
#include <iostream>

namespace kivo::qt {

MarkerListController::MarkerListController(QObject* view, std::shared_ptr<EditModel> editModel)
    : QmlController(view, nullptr)
    , model_(std::make_unique<MarkerListModel>())
    , editModel_(std::move(editModel))
{
    RefreshMarkers();
    if (QObject* qml = GetQmlObject()) {
        CheckedSetProperty(qml, "model", QVariant::fromValue(static_cast<QObject*>(model_.get())));
        // A list view makes its first row current when it gets a model; no
        // row is picked until the user or the edit page picks one.
        CheckedSetProperty(qml, "currentIndex", -1);
        CheckedConnect(qml, SIGNAL(currentItemChanged(int)), this, SLOT(CurrentItemChanged_(int)));
    }
}

MarkerListController::~MarkerListController()
{
    // The view outlives this controller; it must not show a deleted model.
    if (QObject* qml = GetQmlObject()) {
        disconnect(qml, nullptr, this, nullptr);
        CheckedSetProperty(qml, "model", QVariant());
    }
}

void MarkerListController::RefreshMarkers()
{
    const QSignalBlocker blocker(this);
    std::vector<MarkerInfoItem> items;
    for (const auto& [marker, barString] : editModel_->GetMarkers())
        items.push_back(MarkerInfoItem{marker->value(), barString, static_cast<int>(marker->abs_time())});
    SetCurrentIndex(-1);
    model_->ReplaceItems(std::move(items));
}

void MarkerListController::SelectMarker(const cmn::KivoEvent& marker)
{
    const QSignalBlocker blocker(this);
    CL::Marker copy;
    static_cast<cmn::KivoEvent&>(copy) = marker;
    SetCurrentIndex(model_->FindRow(MakeMarkerInfoItem(copy)));
}

void MarkerListController::SetCurrentIndex(int index)
{
    // Only the edit page sets the row (to clear it or to follow its
    // selection): announced, not relayed.
    const QSignalBlocker blocker(this);
    if (QObject* qml = GetQmlObject())
        CheckedSetProperty(qml, "currentIndex", index);
}

int MarkerListController::PassedIndexForTick(std::uint32_t tick) const
{
    return model_->PassedIndexForTick(tick);
}

void MarkerListController::SetPassedIndex(int index)
{
    if (index == passedIndex_)
        return;
    passedIndex_ = index;
    if (QObject* qml = GetQmlObject())
        CheckedSetProperty(qml, "passedIndex", index);
}

void MarkerListController::CurrentItemChanged_(int index)
{
    if (index == -1)
        return;
    try {
        int row = index;
        notify::CallbackDispatcher::Notify(kSelectedNotification, &row);
        emit CurrentItemChangedSignal(model_->ItemAt(index));
    } catch (const std::exception& e) {
        // Also seen while this controller's signals are blocked.
        std::cerr << "Marker selection failed: " << e.what() << std::endl;
        emit error(e.what(), "Edit Failed");
    }
}

} // namespace kivo::qt
