#pragma once

#include "kivo_event_controller.h"
#include "timeline_controller.h"
#include "timeline_entry.h"
#include "timeline_row.h"
#include "timeline_row_item.h"

#include <QElapsedTimer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

namespace fixture {

// Where the pointer takes a timeline item, in window coordinates: the middle
// of its box, or of its diamond.
inline QPoint EntryPoint(const kivo::qt::TimelineController& timeline, const kivo::qt::TimelineEntry& entry)
{
    kivo::qt::TimelineRow* row = timeline.RowOf(entry);
    if (!row || !row->Item())
        return {};
    const QRectF box = row->Item()->EntryBox(entry);
    const bool diamond = entry.kind == kivo::qt::TimelineEntry::Kind::Label && !entry.labelVisible;
    const QPointF point = diamond
        ? QPointF(box.left(), entry.lane * kivo::qt::TimelineEntry::kLaneHeight + kivo::qt::TimelineEntry::kDiamondSize)
        : box.center();
    return row->Item()->mapToScene(point).toPoint();
}

// Moves the pointer onto a timeline item, as the user does before pressing
// it, and returns the item view its row then gives it; null when none came.
inline QQuickItem* HoverEntry(QQuickWindow* window, const kivo::qt::TimelineController& timeline,
                              const kivo::qt::TimelineEntry& entry)
{
    kivo::qt::TimelineRow* row = timeline.RowOf(entry);
    if (!row)
        return nullptr;
    const QPoint point = EntryPoint(timeline, entry);
    // From beside it, so that the pointer moves onto it.
    QTest::mouseMove(window, point + QPoint(0, 40));
    QTest::mouseMove(window, point);
    QElapsedTimer waited;
    waited.start();
    while (row->LiveEntry() != &entry && waited.elapsed() < 2000)
        QTest::qWait(10);
    if (row->LiveEntry() != &entry || !row->Live())
        return nullptr;
    return qobject_cast<QQuickItem*>(row->Live()->GetQmlObject());
}

} // namespace fixture
