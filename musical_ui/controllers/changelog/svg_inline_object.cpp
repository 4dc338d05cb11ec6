/*
 * The text layout asks intrinsicSize how much room an icon needs, then has drawObject paint it
 * there. Both read their input from the object's format; the key found in it selects the drawing
 * from the icon map. The drawing is read again at each paint, and nothing is kept between calls.
 */
#include "svg_inline_object.h"

#include <QDebug>
#include <QFile>
#include <QRegularExpression>
#include <QPainter>
#include <QRectF>
#include <QSvgRenderer>

namespace kivo::qt {

namespace {

// The event and state icons are shared with the dark views and drawn in
// white there; on the report's white page they take the text colour.
const char* const kPrintedIconColor = "#111111";

QByteArray ReadDrawing(const QString& key, const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    QByteArray svg = file.readAll();
    if (key.startsWith(QLatin1String("icon-"))) {
        // The first two groups keep the property and its separator, so fill="#fff" becomes
        // fill="#111111". The closing word boundary leaves longer values such as #fff0e0 or
        // whitesmoke alone.
        static const QRegularExpression white(
            QStringLiteral("(fill|stroke)(=\"|:\\s*)(#ffffff|#fff|white)\\b"), QRegularExpression::CaseInsensitiveOption);
        QString text = QString::fromUtf8(svg);
        text.replace(white, QStringLiteral("\\1\\2") + QLatin1String(kPrintedIconColor));
        svg = text.toUtf8();
    }
    return svg;
}

} // namespace

SvgInlineObject::SvgInlineObject(QHash<QString, QString> iconMap, QObject* parent)
    : QObject(parent)
    , iconMap_(std::move(iconMap))
{
}

QSizeF SvgInlineObject::intrinsicSize(QTextDocument*, int, const QTextFormat& format)
{
    double width = format.doubleProperty(kWidthProperty);
    double height = format.doubleProperty(kHeightProperty);
    // A missing property reads as 0 and so takes the fallback; the negated test also catches NaN.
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
    QSvgRenderer renderer(ReadDrawing(key, entry.value()));
    if (!renderer.isValid()) {
        qDebug() << "SVG INVALID key=" << key << "path=" << entry.value();
        return;
    }

    QRectF box = renderer.viewBoxF();
    // Without a usable view box the default size stands in, and 1000 for a side that has none, so
    // the scale below never divides by zero.
    if (!(box.width() > 0) || !(box.height() > 0)) {
        const QSize size = renderer.defaultSize();
        box = QRectF(0, 0, size.width() > 0 ? size.width() : 1000, size.height() > 0 ? size.height() : 1000);
    }
    // The smaller ratio keeps the proportions and fits both sides: a 100 by 50 box in a 12 by 12
    // rectangle scales by 0.12 to 12 by 6, centred.
    const double scale = std::min(rect.height() / box.height(), rect.width() / box.width());
    QRectF target(0, 0, box.width() * scale, box.height() * scale);
    target.moveCenter(rect.center());

    painter->save();
    renderer.render(painter, target);
    painter->restore();
}

} // namespace kivo::qt
