#pragma once

#include <QObject>
#include <QPointer>

#include <memory>
#include <vector>

class QQmlEngine;
class QQuickItem;

namespace kivo::qt {

class KivoEventController;
class TimelineRowItem;
struct TimelineEntry;

// One row of the timeline strip: its records, drawn by one item, and a real
// item view (with its controller) for the record under the pointer, which
// takes the clicks, drags and hover the views have. GUI thread only.
class TimelineRow : public QObject
{
    Q_OBJECT

public:
    // The row item of the view, which shows the records; none leaves the
    // row empty.
    TimelineRow(QQuickItem* rowItem, QQmlEngine* engine);
    ~TimelineRow() override;

    // The records to show, owned by the caller, who keeps them until it
    // hands over others. The item view there was goes to the caller, who
    // deletes it once none of its signals can be running.
    std::unique_ptr<KivoEventController> SetEntries(std::vector<TimelineEntry*> entries);
    const std::vector<TimelineEntry*>& Entries() const { return entries_; }
    void SetViewScale(double scale);
    // Shows the records and the item view as they stand now.
    void Refresh();

    // Makes the record's own item view, letting the one before go; nothing
    // while the pointer holds the one there is.
    void MakeLive(TimelineEntry* entry);
    KivoEventController* Live() const { return live_.get(); }
    const TimelineEntry* LiveEntry() const { return liveEntry_; }
    TimelineRowItem* Item() const { return item_; }

signals:
    // An item view was made for a record; its signals are the caller's to
    // connect.
    void LiveItemMade(kivo::qt::KivoEventController* item);

private:
    bool LiveHeld() const;
    std::unique_ptr<KivoEventController> MakeView(const TimelineEntry& entry) const;
    void ApplyScale() const;
    void ApplyState() const;
    std::unique_ptr<KivoEventController> TakeLive();

    QPointer<QQuickItem> rowItem_;
    QQmlEngine* engine_ = nullptr;
    QPointer<TimelineRowItem> item_;
    std::vector<TimelineEntry*> entries_;
    std::unique_ptr<KivoEventController> live_;
    TimelineEntry* liveEntry_ = nullptr;
    double viewScale_ = 1.0;
};

} // namespace kivo::qt
