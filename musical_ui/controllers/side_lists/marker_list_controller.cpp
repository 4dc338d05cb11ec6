/*
 * Fills the marker list from the edit model's markers and their bar labels, and relays picked rows
 * as items. It also holds the index of the passed marker: PassedIndexForTick only computes a row,
 * while SetPassedIndex stores it and shows it in the view.
 */
#include "marker_list_controller.h"

#include "checked_connect.h"
#include "edit_model.h"

#include "kivo_core/event_kinds.h"

namespace kivo::qt {

MarkerListController::MarkerListController(QObject* view, std::shared_ptr<EditModel> editModel)
    : SideListController(view, std::move(editModel), std::make_unique<MarkerListModel>(), kSelectedNotification,
                         "Marker selection failed")
{
    RefreshMarkers();
    ShowModel(SLOT(CurrentItemChanged_(int)));
}

void MarkerListController::RefreshMarkers()
{
    std::vector<MarkerInfoItem> items;
    for (const auto& [marker, barString] : GetEditModel()->GetMarkers())
        items.push_back(MarkerInfoItem{marker->value(), barString, static_cast<int>(marker->abs_time())});
    Refill(std::move(items));
}

void MarkerListController::SelectMarker(const cmn::KivoEvent& marker)
{
    // Only the KivoEvent part is assigned to the local marker, from which the text and tick to
    // search for are then read.
    CL::Marker copy;
    static_cast<cmn::KivoEvent&>(copy) = marker;
    ShowRowOf(MakeMarkerInfoItem(copy));
}

int MarkerListController::PassedIndexForTick(std::uint32_t tick) const
{
    return Model()->PassedIndexForTick(tick);
}

void MarkerListController::SetPassedIndex(int index)
{
    // An unchanged index stops here, so repeated calls during playback write the view's property
    // only when the passed row changes.
    if (index == passedIndex_)
        return;
    passedIndex_ = index;
    if (QObject* qml = GetQmlObject())
        CheckedSetProperty(qml, "passedIndex", index);
}

void MarkerListController::CurrentItemChanged_(int index)
{
    RowPicked(index);
}

void MarkerListController::RelayRow(int index)
{
    emit CurrentItemChangedSignal(Model()->ItemAt(index));
}

} // namespace kivo::qt
