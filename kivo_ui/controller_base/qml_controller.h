#pragma once

#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QVariantMap>

#include <string>

class QQmlEngine;
class QQuickItem;
class QQuickCloseEvent;

namespace kivo::qt {

// Binds a controller to one QML object: either one it creates from a QML file
// (and usually owns) or one that lives inside another view (never owned).
class QmlController : public QObject
{
    Q_OBJECT

public:
    QmlController(QQmlEngine* engine, const QUrl& url, QQuickItem* parentItem, bool ownsObject,
                  const QVariantMap& initialProperties = {});
    QmlController(QObject* qmlObject, QQmlEngine* engine);
    ~QmlController() override;

    void ReleaseQmlObject();

    QObject* GetQmlObject() const;
    int GetX() const;
    int GetRightEdge() const;
    void SetZ(int z);
    void SetVisible(bool visible);

signals:
    void information(std::string message, std::string title);
    void error(std::string message, std::string title);

public slots:
    void Closing_(QQuickCloseEvent* event);

protected:
    QQmlEngine* engine_ = nullptr;

private:
    void Create(const QUrl& url, QQuickItem* parentItem, bool ownsObject,
                const QVariantMap& initialProperties);

    // Guarded: a wrapped view may go away with the view that contains it.
    QPointer<QObject> qmlObject_;
    bool ownsObject_ = true;
};

} // namespace kivo::qt
