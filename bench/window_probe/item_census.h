#pragma once

class QQuickItem;

namespace bench {

// Prints how many items lie under each part of a window and how many of
// them draw something while visible: the software scene graph visits and
// sorts every node of the window each frame, whatever changed, so a part's
// count is what it adds to every frame. Parts under 5 % of the whole are
// left out; the walk stops 10 levels down.
class ItemCensus
{
public:
    static void Print(QQuickItem* root);

private:
    struct Count
    {
        int items = 0;
        int drawing = 0;
    };

    static Count Take(const QQuickItem* item);
    static void PrintPart(const QQuickItem* item, int depth, int threshold);
};

} // namespace bench
