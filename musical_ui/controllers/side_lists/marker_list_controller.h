#pragma once

#include "marker_info_item.h"
#include "qml_controller.h"

#include <cstdint>
#include <memory>

namespace cmn {
class KivoEvent;
}

namespace kivo::qt {

class EditModel;
class MarkerListModel;

// The marker list of the edit page over its view (MarkerListView). A row the
// user picks is announced with EVT_MARKER_PANEL_SELECTED and relayed with
// CurrentItemChangedSignal; rows set while the list rebuilds or follows a
// selection made elsewhere are announced but not relayed.
class MarkerListController : public QmlController
{
    Q_OBJECT
    Q_PROPERTY(int passedIndex READ PassedIndex WRITE SetPassedIndex)

public:
    static constexpr const char* kSelectedNotification = "EVT_MARKER_PANEL_SELECTED";

    // Wraps the view (not owned) and fills it with the edit model's markers.
    MarkerListController(QObject* view, std::shared_ptr<EditModel> editModel);
    ~MarkerListController() override;

    void RefreshMarkers();
    // Shows the row of a marker chosen elsewhere; no row when none matches.
    void SelectMarker(const cmn::KivoEvent& marker);
    // Sets the row for the edit page (-1 clears it); announced, not relayed.
    void SetCurrentIndex(int index);
    int PassedIndexForTick(std::uint32_t tick) const;

    int PassedIndex() const { return passedIndex_; }
    void SetPassedIndex(int index);

    MarkerListModel* Model() const { return model_.get(); }

signals:
    void CurrentItemChangedSignal(MarkerInfoItem item);

public slots:
    void CurrentItemChanged_(int index);

private:
    std::unique_ptr<MarkerListModel> model_;
    std::shared_ptr<EditModel> editModel_;
    int passedIndex_ = -1;
};

} // namespace kivo::qt
