#pragma once

#include <QHash>
#include <QObject>
#include <QSizeF>
#include <QString>
#include <QTextFormat>
#include <QTextObjectInterface>

class QPainter;
class QRectF;
class QTextDocument;

namespace kivo::qt {

// Draws the report's icons as vector drawings, so they stay sharp in the
// PDF: a text object of kObjectType names its image key and size, and the
// icon map gives the key's SVG resource.
class SvgInlineObject : public QObject, public QTextObjectInterface
{
    Q_OBJECT
    Q_INTERFACES(QTextObjectInterface)

public:
    static constexpr int kObjectType = QTextFormat::UserObject + 1303;
    static constexpr int kKeyProperty = QTextFormat::UserProperty + 1;
    static constexpr int kWidthProperty = QTextFormat::UserProperty + 2;
    static constexpr int kHeightProperty = QTextFormat::UserProperty + 3;
    // The size of an object that carries none.
    static constexpr double kFallbackSize = 12.0;

    SvgInlineObject(QHash<QString, QString> iconMap, QObject* parent);

    QSizeF intrinsicSize(QTextDocument* document, int positionInDocument, const QTextFormat& format) override;
    void drawObject(QPainter* painter, const QRectF& rect, QTextDocument* document, int positionInDocument,
                    const QTextFormat& format) override;

private:
    QHash<QString, QString> iconMap_;
};

} // namespace kivo::qt
