#include "bars_beats_ruler_item.h"

#include "bar_controller.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QMetaMethod>
#include <QMetaProperty>
#include <QPainter>
#include <QQuickWindow>
#include <QSGImageNode>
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

void BarsBeatsRulerItem::SetLaidOut(std::size_t begin, std::size_t end)
{
    laidBegin_ = begin;
    laidEnd_ = end;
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
    const std::size_t end = std::min(laidEnd_, lines_->size());
    for (std::size_t i = laidBegin_; i < end; ++i)
        if ((*lines_)[i]->IsFadingAt(now))
            return true;
    return false;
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
    emit viewportFollowed();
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
    const std::size_t end = std::min(laidEnd_, lines_->size());
    for (std::size_t i = end; i-- > std::min(laidBegin_, end);) {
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
        // nodes.
        root = new QSGTransformNode;
        for (int i = 0; i < 2; ++i) {
            QSGImageNode* picture = window->createImageNode();
            picture->setOwnsTexture(true);
            picture->setFiltering(QSGTexture::Nearest);
            root->appendChildNode(picture);
        }
    }
    const double band = BandHeight();
    auto* bandNode = static_cast<QSGImageNode*>(root->firstChild());
    bandNode->setTexture(window->createTextureFromImage(PaintBand(band)));
    bandNode->setRect(QRectF(0, 0, width(), band));
    bandNode->setSourceRect(QRectF(QPointF(0, 0), bandNode->texture()->textureSize()));
    // The lines below the band are the same in every row of pixels. A new
    // picture marks the node's whole area to be drawn again, so that no
    // line of an earlier frame stays behind where no line lies now.
    auto* stripNode = static_cast<QSGImageNode*>(root->lastChild());
    stripNode->setTexture(window->createTextureFromImage(PaintStrip()));
    stripNode->setRect(QRectF(0, band, width(), std::max(0.0, height() - band)));
    stripNode->setSourceRect(QRectF(QPointF(0, 0), stripNode->texture()->textureSize()));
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

// One row of the lines below the band: each on the whole columns it
// covers, earlier lines over later ones.
QImage BarsBeatsRulerItem::PaintStrip() const
{
    const qreal ratio = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    QImage image(std::max(1, static_cast<int>(std::ceil(width() * ratio))), 1, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    if (!lines_ || height() <= BandHeight())
        return image;
    image.setDevicePixelRatio(ratio);
    QPainter painter(&image);
    const std::int64_t now = BarController::Now();
    const double left = x();
    const auto fill = [&](Columns columns, const QColor& color) {
        if (columns.right > columns.left)
            painter.fillRect(QRect(columns.left, 0, columns.right - columns.left, 1), color);
    };
    for (std::size_t i : DrawnLines()) {
        const BarController& line = *(*lines_)[i];
        const double x = line.ExactX() - left;
        QColor color = LineColor(line.IsBar());
        color.setAlphaF(static_cast<float>(line.OpacityAt(now)));
        fill(ColumnsOf(x, 1, width()), color);
        if (line.IsEndBar())
            fill(ColumnsOf(x + kEndMarkX, kEndMarkWidth, width()), color);
    }
    return image;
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
