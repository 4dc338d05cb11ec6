/*
 * Walks a tree of items and prints the size of its larger parts, indented by depth. Print derives
 * the threshold from the whole tree, and PrintPart counts each subtree with Take before going into
 * it.
 */
#include "item_census.h"

#include <QQuickItem>

#include <cstdio>

namespace bench {

namespace {

constexpr int kMaxDepth = 10;

QString NameOf(const QQuickItem* item)
{
    // Cuts the suffix of QML's generated class names: "Knob_QMLTYPE_12" becomes "Knob".
    const QString type = QString::fromLatin1(item->metaObject()->className()).section(QLatin1Char('_'), 0, 0);
    return item->objectName().isEmpty() ? type : QStringLiteral("%1 (%2)").arg(item->objectName(), type);
}

} // namespace

ItemCensus::Count ItemCensus::Take(const QQuickItem* item)
{
    Count count{1, item->isVisible() && item->flags().testFlag(QQuickItem::ItemHasContents) ? 1 : 0};
    for (const QQuickItem* child : item->childItems()) {
        const Count below = Take(child);
        count.items += below.items;
        count.drawing += below.drawing;
    }
    return count;
}

void ItemCensus::PrintPart(const QQuickItem* item, int depth, int threshold)
{
    const Count count = Take(item);
    // No child can hold more items than its parent, so nothing above the threshold is lost here.
    if (count.items < threshold)
        return;
    std::printf("CENSUS %*s%s: %d items, %d drawing%s\n", 2 * depth, "", qPrintable(NameOf(item)), count.items,
                count.drawing, item->isVisible() ? "" : " (hidden)");
    if (depth < kMaxDepth) {
        for (const QQuickItem* child : item->childItems())
            PrintPart(child, depth + 1, threshold);
    }
}

void ItemCensus::Print(QQuickItem* root)
{
    if (!root)
        return;
    // 400 items give a threshold of 20; under 20 items it is 0 and no part is too small.
    PrintPart(root, 0, Take(root).items / 20);
}

} // namespace bench
