/*
 * Draws SVG icons inside a text document. The text format carries the icon's key and size; the key
 * is looked up in a map of paths, and an unknown key draws nothing.
 */
#include "svg_inline_object.h"

#include <QDebug>
#include <QPainter>
#include <QRectF>
#include <QSvgRenderer>

namespace kivo::qt {

SvgInlineObject::SvgInlineObject(QHash<QString, QString> iconMap, QObject* parent)
    : QObject(parent)
    , iconMap_(std::move(iconMap))
{
}

QSizeF SvgInlineObject::intrinsicSize(QTextDocument*, int, const QTextFormat& format)
{
    double width = format.doubleProperty(kWidthProperty);
    double height = format.doubleProperty(kHeightProperty);
    // Written as a negated comparison so that NaN falls back too, along with negative sizes and
    // the 0 that an unset property gives.
    if (!(width > 0))
        width = kFallbackSize;
    if (!(height > 0))
        height = kFallbackSize;
    return {width, height};
}

void SvgInlineObject::drawObject(QPainter* painter, const QRectF& rect, QTextDocument*, int,
                                 const QTextFormat& format)
{
    const QString key = format.stringProperty(kKeyProperty);
    const auto entry = iconMap_.constFind(key);
    if (entry == iconMap_.constEnd() || !painter)
        return;
    QSvgRenderer renderer(entry.value());
    if (!renderer.isValid()) {
        qDebug() << "SVG INVALID key=" << key << "path=" << entry.value();
        return;
    }

    QRectF box = renderer.viewBoxF();
    if (!(box.width() > 0) || !(box.height() > 0)) {
        const QSize size = renderer.defaultSize();
        box = QRectF(0, 0, size.width() > 0 ? size.width() : 1000, size.height() > 0 ? size.height() : 1000);
    }
    // The smaller ratio keeps the proportions: a 200 by 100 box in a 50 by 50 rectangle gives
    // min(0.5, 0.25), so the icon is 50 by 25 and centred.
    const double scale = std::min(rect.height() / box.height(), rect.width() / box.width());
    QRectF target(0, 0, box.width() * scale, box.height() * scale);
    target.moveCenter(rect.center());

    painter->save();
    renderer.render(painter, target);
    painter->restore();
}

} // namespace kivo::qt
