/*
 * Keeps at most one real item view for a row whose other records are painted by a single item.
 * When that item wants a record, MakeLive lets the old view go, builds one for the record's kind,
 * gives it the current scale and state, has the painter leave the record out, and announces the
 * view. The live view, liveEntry_ and the painter's own live entry change together, since both
 * pointers refer to records the caller owns.
 */
#include "timeline_row.h"

#include "checked_connect.h"
#include "timeline_caesura_controller.h"
#include "timeline_glyph_controller.h"
#include "timeline_marker_controller.h"
#include "time_region_controller.h"
#include "timeline_entry.h"
#include "timeline_row_item.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QVariant>

namespace kivo::qt {

TimelineRow::TimelineRow(QQuickItem* rowItem, QQmlEngine* engine)
    : rowItem_(rowItem)
    , engine_(engine)
{
    if (!rowItem)
        return;
    item_ = new TimelineRowItem(rowItem);
    // Runs directly on the GUI thread, so the view exists when the emit returns; the item's press
    // handling depends on that.
    connect(item_, &TimelineRowItem::EntryWanted, this, &TimelineRow::MakeLive);
}

TimelineRow::~TimelineRow()
{
    live_.reset();
    // The records go with the caller: the item must not draw them any more.
    delete item_.data();
}

std::unique_ptr<KivoEventController> TimelineRow::SetEntries(std::vector<TimelineEntry*> entries)
{
    // Taken before the records are swapped, so that liveEntry_ never points at a record the caller
    // is about to drop.
    std::unique_ptr<KivoEventController> before = TakeLive();
    entries_ = std::move(entries);
    if (item_)
        item_->SetEntries(entries_);
    return before;
}

std::unique_ptr<KivoEventController> TimelineRow::TakeLive()
{
    // Hidden at once, since the view may be deleted later while the painter already draws its
    // record again.
    if (QObject* view = live_ ? live_->GetQmlObject() : nullptr)
        CheckedSetProperty(view, "visible", false);
    liveEntry_ = nullptr;
    if (item_)
        item_->SetLiveEntry(nullptr);
    return std::move(live_);
}

void TimelineRow::SetViewScale(double scale)
{
    viewScale_ = scale;
    if (item_)
        item_->SetViewScale(scale);
    ApplyScale();
    ApplyState();
}

void TimelineRow::Refresh()
{
    if (item_)
        item_->Refresh();
    ApplyState();
}

bool TimelineRow::LiveHeld() const
{
    // Climbs from the mouse grabber through its parents, because a child inside the view may hold
    // the grab.
    QObject* view = live_ ? live_->GetQmlObject() : nullptr;
    QQuickWindow* window = item_ ? item_->window() : nullptr;
    for (QQuickItem* grabber = window ? window->mouseGrabberItem() : nullptr; grabber && view;
         grabber = grabber->parentItem()) {
        if (grabber == view)
            return true;
    }
    return false;
}

void TimelineRow::MakeLive(TimelineEntry* entry)
{
    if (entry == liveEntry_ || LiveHeld())
        return;
    if (std::unique_ptr<KivoEventController> before = TakeLive()) {
        // The old controller may still have a handler on the call stack: its connections are cut
        // now, but the deletion waits for the event loop.
        before->disconnect();
        before.release()->deleteLater();
    }
    if (!entry || !rowItem_)
        return;
    live_ = MakeView(*entry);
    // A view that could not be created shows as a missing QML object; liveEntry_ stays null and
    // the record stays painted.
    if (!live_->GetQmlObject()) {
        live_.reset();
        return;
    }
    liveEntry_ = entry;
    ApplyScale();
    ApplyState();
    if (item_)
        item_->SetLiveEntry(entry);
    emit LiveItemMade(live_.get());
}

std::unique_ptr<KivoEventController> TimelineRow::MakeView(const TimelineEntry& entry) const
{
    switch (entry.kind) {
    case TimelineEntry::Kind::Region:
        return std::make_unique<TimeRegionController>(entry.event, entry.editable, entry.basePosition,
                                                      entry.baseWidth, entry.regionType, engine_, rowItem_);
    case TimelineEntry::Kind::Caesura:
        return std::make_unique<TimeLineCaesuraController>(entry.event, entry.editable, entry.basePosition, engine_,
                                                           rowItem_);
    case TimelineEntry::Kind::Glyph:
        return std::make_unique<TimeLineGlyphController>(entry.event, entry.editable, entry.basePosition, engine_,
                                                         rowItem_, entry.glyphPath, entry.enableOsc);
    case TimelineEntry::Kind::Label:
        break;
    }
    // Labels end here, as would a kind outside the enum, so the result is never null.
    return std::make_unique<TimeLineMarkerController>(entry.event, entry.editable, entry.label, entry.basePosition,
                                                      engine_, rowItem_);
}

// A new scale places the item view again, also one the pointer moved.
void TimelineRow::ApplyScale() const
{
    if (!live_)
        return;
    if (auto* region = qobject_cast<TimeRegionController*>(live_.get()))
        emit region->SetViewScale(viewScale_);
    else if (auto* caesura = qobject_cast<TimeLineCaesuraController*>(live_.get()))
        caesura->ApplyViewScale(viewScale_);
    else if (auto* glyph = qobject_cast<TimeLineGlyphController*>(live_.get()))
        glyph->ApplyViewScale(viewScale_);
    else if (auto* label = qobject_cast<TimeLineMarkerController*>(live_.get()))
        label->ApplyViewScale(viewScale_);
}

// The item view shows its record's selection and label.
void TimelineRow::ApplyState() const
{
    if (!live_ || !liveEntry_)
        return;
    const TimelineEntry& entry = *liveEntry_;
    // Compared first, so that a refresh without a change does not set the selection again.
    if (live_->IsSelected() != entry.selected)
        live_->SetSelected(entry.selected);
    if (auto* label = qobject_cast<TimeLineMarkerController*>(live_.get())) {
        label->SetLabelVisible(entry.labelVisible);
        label->SetLane(entry.lane);
    }
}

} // namespace kivo::qt
