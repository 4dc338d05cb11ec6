#pragma once

#include <QAbstractListModel>

#include <algorithm>
#include <cstddef>
#include <vector>

namespace kivo::qt {

// The rows a list keeps when it goes from one list of items to the next:
// the equal rows at the front and at the back. What lies between is
// replaced row by row, with rows removed or inserted only for the
// difference in length, so that a view keeps the delegates of its rows
// instead of making them all again as a model reset would.
struct ListRowChanges
{
    int first = 0;        // the first row that may differ
    int changed = 0;      // rows from first on that are kept and get new data
    int removed = 0;      // rows after those that go
    int inserted = 0;     // rows after those that come
};

template <typename Item>
ListRowChanges PlanListRowChanges(const std::vector<Item>& before, const std::vector<Item>& after)
{
    const std::size_t shorter = std::min(before.size(), after.size());
    std::size_t front = 0;
    while (front < shorter && before[front] == after[front])
        ++front;
    std::size_t back = 0;
    while (back < shorter - front && before[before.size() - 1 - back] == after[after.size() - 1 - back])
        ++back;
    const int middleBefore = static_cast<int>(before.size() - front - back);
    const int middleAfter = static_cast<int>(after.size() - front - back);
    ListRowChanges changes;
    changes.first = static_cast<int>(front);
    changes.changed = std::min(middleBefore, middleAfter);
    changes.removed = std::max(0, middleBefore - middleAfter);
    changes.inserted = std::max(0, middleAfter - middleBefore);
    return changes;
}

// Lets a list model announce the changes of PlanListRowChanges: its
// protected row signals are reached through this one friend.
class ListRowUpdater
{
public:
    // Takes the model's rows from items to next, announcing each step;
    // every row left is then announced as changed, since a row's text may
    // be worked out from more than the item (a bar label from the bars and
    // beats).
    template <typename Model, typename Item>
    static void Apply(Model& model, std::vector<Item>& items, std::vector<Item> next)
    {
        const ListRowChanges changes = PlanListRowChanges(items, next);
        const int tail = changes.first + changes.changed;
        if (changes.removed > 0) {
            model.beginRemoveRows(QModelIndex(), tail, tail + changes.removed - 1);
            items.erase(items.begin() + tail, items.begin() + tail + changes.removed);
            model.endRemoveRows();
        }
        if (changes.inserted > 0) {
            model.beginInsertRows(QModelIndex(), tail, tail + changes.inserted - 1);
            items.insert(items.begin() + tail, next.begin() + tail, next.begin() + tail + changes.inserted);
            model.endInsertRows();
        }
        items = std::move(next);
        if (!items.empty())
            emit model.dataChanged(model.index(0), model.index(static_cast<int>(items.size()) - 1));
    }
};

} // namespace kivo::qt
