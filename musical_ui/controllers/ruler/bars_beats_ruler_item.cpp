#include "bars_beats_ruler_item.h"

#include "bar_controller.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QMetaMethod>
#include <QMetaProperty>
#include <QPainter>
#include <QQuickWindow>
#include <QSGImageNode>
#include <QSGRectangleNode>
#include <QSGTransformNode>

#include <algorithm>
#include <cmath>

namespace kivo::qt {

namespace {

const QColor kBase("#282828");
constexpr int kLabelX = 3;
constexpr int kLabelY = 10;
// The end line's second stroke.
constexpr int kEndMarkX = 3;
constexpr int kEndMarkWidth = 3;

QColor LineColor(bool isBar)
{
    return kBase.lighter(isBar ? 200 : 130);
}

QColor LabelColor(bool isBar)
{
    return isBar ? QColor(Qt::white) : kBase.lighter(160);
}

// A line's columns as the painter fills them without antialiasing.
struct Columns
{
    int left;
    int right;
};

// Within the item, as the picture clipped them.
Columns ColumnsOf(double x, double width, double itemWidth)
{
    const int right = static_cast<int>(std::ceil(itemWidth));
    return {std::clamp(qRound(x), 0, right), std::clamp(qRound(x + width), 0, right)};
}

// Calls the slot whenever the region's property changes, when it has one.
void FollowProperty(QQuickItem* region, const char* name, QObject* receiver, const QMetaMethod& slot)
{
    const int index = region->metaObject()->indexOfProperty(name);
    if (index < 0)
        return;
    const QMetaProperty property = region->metaObject()->property(index);
    if (property.hasNotifySignal())
        QObject::connect(region, property.notifySignal(), receiver, slot);
}

} // namespace

BarsBeatsRulerItem::BarsBeatsRulerItem(QQuickItem* region)
    : QQuickItem(region)
    , region_(region)
    , font_(LabelFont())
{
    setObjectName(QStringLiteral("rulerLines"));
    setFlag(ItemHasContents);
    setAntialiasing(false);
    fadeFrames_.setInterval(16);
    connect(&fadeFrames_, &QTimer::timeout, this, &BarsBeatsRulerItem::Animate);
    if (!region)
        return;
    const QMetaMethod follow = metaObject()->method(metaObject()->indexOfSlot("FollowViewport()"));
    connect(region, &QQuickItem::widthChanged, this, &BarsBeatsRulerItem::FollowViewport);
    connect(region, &QQuickItem::heightChanged, this, &BarsBeatsRulerItem::FollowViewport);
    FollowProperty(region, "viewportX", this, follow);
    FollowProperty(region, "viewportWidth", this, follow);
    FollowViewport();
}

BarsBeatsRulerItem::~BarsBeatsRulerItem() = default;

QFont BarsBeatsRulerItem::LabelFont()
{
    QFont font = QGuiApplication::font();
    font.setPixelSize(10);
    return font;
}

void BarsBeatsRulerItem::SetLines(const std::vector<std::unique_ptr<BarController>>* lines)
{
    lines_ = lines;
    Refresh();
}

void BarsBeatsRulerItem::Refresh()
{
    update();
    if (AnyFading() && !fadeFrames_.isActive())
        fadeFrames_.start();
}

void BarsBeatsRulerItem::Animate()
{
    update();
    // One more frame after the last fade ended, for its final state.
    if (!AnyFading())
        fadeFrames_.stop();
}

bool BarsBeatsRulerItem::AnyFading() const
{
    if (!lines_)
        return false;
    const std::int64_t now = BarController::Now();
    return std::any_of(lines_->begin(), lines_->end(),
                       [now](const std::unique_ptr<BarController>& line) { return line->IsFadingAt(now); });
}

void BarsBeatsRulerItem::FollowViewport()
{
    if (!region_)
        return;
    qreal left = 0;
    qreal width = region_->width();
    const QVariant viewportX = region_->property("viewportX");
    const QVariant viewportWidth = region_->property("viewportWidth");
    if (viewportX.isValid() && viewportWidth.isValid()) {
        // Exactly over the view, also where it reaches past the ruler: the
        // item then lies on whole window pixels, as the view does, and its
        // lines stay sharp.
        left = viewportX.toReal();
        width = std::max<qreal>(0, viewportWidth.toReal());
    }
    setPosition(QPointF(left, 0));
    setSize(QSizeF(width, region_->height()));
    update();
}

bool BarsBeatsRulerItem::InView(const BarController& line, double left, double right) const
{
    const double x = line.ExactX();
    const double reach = std::max<double>(line.Width(), kEndMarkX + kEndMarkWidth);
    return x + reach >= left && x <= right;
}

std::vector<std::size_t> BarsBeatsRulerItem::DrawnLines() const
{
    std::vector<std::size_t> drawn;
    // Not whether the item is visible: a page that hides the timeline may
    // still have it painted, and a song changed meanwhile must be drawn
    // when the page shows again.
    if (!lines_)
        return drawn;
    const std::int64_t now = BarController::Now();
    const double left = x();
    const double right = x() + width();
    for (std::size_t i = lines_->size(); i-- > 0;) {
        const BarController& line = *(*lines_)[i];
        if (line.IsVisibleAt(now) && line.OpacityAt(now) > 0.0 && InView(line, left, right))
            drawn.push_back(i);
    }
    return drawn;
}

double BarsBeatsRulerItem::BandHeight() const
{
    // The labels' antialiased edges reach a pixel past their box.
    const double labels = std::ceil(kLabelY + QFontMetricsF(font_).height()) + 2;
    return std::min(labels, height());
}

QSGNode* BarsBeatsRulerItem::updatePaintNode(QSGNode* old, UpdatePaintNodeData*)
{
    QQuickWindow* window = this->window();
    if (!window) {
        delete old;
        return nullptr;
    }
    QSGNode* root = old;
    if (!root) {
        // A transform node, not a plain one: the software scene graph gives a
        // node added later the place and clip its parent had when last
        // visited, and records them only for transform, clip and opacity
        // nodes; under a plain node the lines added on a zoom or a new song
        // took the window's origin and no clip, and were drawn over the
        // window's top.
        root = new QSGTransformNode;
        QSGImageNode* band = window->createImageNode();
        band->setOwnsTexture(true);
        band->setFiltering(QSGTexture::Nearest);
        root->appendChildNode(band);
        // Below the lines and clear: see UpdateLinesBelow.
        QSGRectangleNode* cleared = window->createRectangleNode();
        cleared->setColor(Qt::transparent);
        root->appendChildNode(cleared);
    }
    const double band = BandHeight();
    auto* bandNode = static_cast<QSGImageNode*>(root->firstChild());
    bandNode->setTexture(window->createTextureFromImage(PaintBand(band)));
    bandNode->setRect(QRectF(0, 0, width(), band));
    bandNode->setSourceRect(QRectF(QPointF(0, 0), bandNode->texture()->textureSize()));
    UpdateLinesBelow(root, band);
    return root;
}

QImage BarsBeatsRulerItem::PaintBand(double height) const
{
    const qreal ratio = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    const QSize size(std::max(1, static_cast<int>(std::ceil(width() * ratio))),
                     std::max(1, static_cast<int>(std::ceil(height * ratio))));
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    PaintLines(&painter);
    return image;
}

// One rectangle node a line below the band, after the band's node and the
// clear node; rectangle nodes are drawn by every scene graph backend.
void BarsBeatsRulerItem::UpdateLinesBelow(QSGNode* root, double band) const
{
    const double bottom = height();
    const std::int64_t now = BarController::Now();
    const double left = x();
    struct Fill
    {
        Columns columns;
        QColor color;
    };
    std::vector<Fill> fills;
    for (std::size_t i : bottom > band ? DrawnLines() : std::vector<std::size_t>()) {
        const BarController& line = *(*lines_)[i];
        const double x = line.ExactX() - left;
        QColor color = LineColor(line.IsBar());
        color.setAlphaF(static_cast<float>(line.OpacityAt(now)));
        fills.push_back({ColumnsOf(x, 1, width()), color});
        if (line.IsEndBar())
            fills.push_back({ColumnsOf(x + kEndMarkX, kEndMarkWidth, width()), color});
    }
    fills.erase(std::remove_if(fills.begin(), fills.end(),
                               [](const Fill& fill) { return fill.columns.right <= fill.columns.left; }),
                fills.end());
    const int wanted = static_cast<int>(fills.size()) + 2;
    while (root->childCount() > wanted) {
        QSGNode* last = root->lastChild();
        root->removeChildNode(last);
        delete last;
    }
    while (root->childCount() < wanted)
        root->appendChildNode(window()->createRectangleNode());
    auto* cleared = static_cast<QSGRectangleNode*>(root->firstChild()->nextSibling());
    bool moved = false;
    QSGNode* node = cleared->nextSibling();
    for (const Fill& fill : fills) {
        auto* rectangle = static_cast<QSGRectangleNode*>(node);
        const QRectF rect(fill.columns.left, band, fill.columns.right - fill.columns.left, bottom - band);
        if (rectangle->rect() != rect) {
            rectangle->setRect(rect);
            moved = true;
        }
        rectangle->setColor(fill.color);
        node = node->nextSibling();
    }
    // The software scene graph draws again where a moved node was only when
    // some of its new place shows: a line node moved wholly under an opaque
    // node above it (the playhead on bar 1, which a node takes over from its
    // neighbour whenever lines leave the view, or an earlier line in the same
    // column) left its old column on screen. The clear node below the lines,
    // changed with them, has their whole area drawn again.
    const QRectF area(0, band, width(), std::max(0.0, bottom - band));
    if (moved || cleared->rect() != area) {
        cleared->setRect(area);
        cleared->markDirty(QSGNode::DirtyMaterial);
    }
}

void BarsBeatsRulerItem::PaintLines(QPainter* painter) const
{
    if (!lines_)
        return;
    const std::int64_t now = BarController::Now();
    const double left = x();
    const double height = this->height();
    const double baseline = kLabelY + QFontMetricsF(font_).ascent();
    painter->setFont(font_);
    painter->setRenderHint(QPainter::TextAntialiasing, true);
    for (std::size_t i : DrawnLines()) {
        const BarController& line = *(*lines_)[i];
        const double x = line.ExactX() - left;
        const double opacity = line.OpacityAt(now);
        // The line replaces what lies below it rather than blending with
        // it: a blended one-pixel column is slow to paint, and an earlier
        // line lies on top of a later one anyway.
        QColor color = LineColor(line.IsBar());
        color.setAlphaF(static_cast<float>(opacity));
        painter->setCompositionMode(QPainter::CompositionMode_Source);
        painter->fillRect(QRectF(x, 0, 1, height), color);
        if (line.IsEndBar())
            painter->fillRect(QRectF(x + kEndMarkX, 0, kEndMarkWidth, height), color);
        if (line.ShowsLabel() && !line.Label().isEmpty()) {
            painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
            painter->setOpacity(opacity);
            painter->setPen(LabelColor(line.IsBar()));
            painter->drawText(QPointF(x + kLabelX, baseline), line.Label());
            painter->setOpacity(1.0);
        }
    }
}

} // namespace kivo::qt
