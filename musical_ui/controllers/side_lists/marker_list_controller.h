#pragma once

#include "marker_info_item.h"
#include "marker_list_model.h"
#include "side_list_controller.h"

#include <cstdint>
#include <memory>

namespace cmn {
class KivoEvent;
}

namespace kivo::qt {

class EditModel;

// The marker list of the edit page over its view (MarkerListView). A row the
// user picks is announced with EVT_MARKER_PANEL_SELECTED and relayed with
// CurrentItemChangedSignal; the row of the marker the playhead passed last
// is marked in the view.
class MarkerListController : public SideListController<MarkerListModel>
{
    Q_OBJECT
    Q_PROPERTY(int passedIndex READ PassedIndex WRITE SetPassedIndex)

public:
    static constexpr const char* kSelectedNotification = "EVT_MARKER_PANEL_SELECTED";

    // Wraps the view (not owned) and fills it with the edit model's markers.
    MarkerListController(QObject* view, std::shared_ptr<EditModel> editModel);

    void RefreshMarkers();
    // Shows the row of a marker chosen elsewhere; no row when none matches.
    void SelectMarker(const cmn::KivoEvent& marker);
    int PassedIndexForTick(std::uint32_t tick) const;

    int PassedIndex() const { return passedIndex_; }
    void SetPassedIndex(int index);

signals:
    void CurrentItemChangedSignal(MarkerInfoItem item);

public slots:
    void CurrentItemChanged_(int index);

protected:
    void RelayRow(int index) override;

private:
    int passedIndex_ = -1;
};

} // namespace kivo::qt
