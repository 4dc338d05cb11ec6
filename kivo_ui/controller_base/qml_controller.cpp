/*
 * Creates or wraps a QML object and reaches it through its properties, so the same controller
 * serves windows and items. Create() builds the object in two phases, with initial properties and
 * parents set in between; when that fails, the errors go to the standard error stream and the
 * pointer stays null. ReleaseQmlObject() ends an owned object, whether called directly, by
 * Closing_() or by the destructor.
 */
#include "qml_controller.h"

#include "checked_connect.h"

#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

#include <iostream>
#include <stdexcept>

namespace kivo::qt {

namespace {

std::string ErrorLines(const QQmlComponent& component)
{
    std::string text;
    for (const QQmlError& error : component.errors())
        text += error.toString().toStdString() + "\n";
    return text;
}

} // namespace

QmlController::QmlController(QQmlEngine* engine, const QUrl& url, QQuickItem* parentItem,
                             bool ownsObject, const QVariantMap& initialProperties)
    : QObject(nullptr)
    , engine_(engine)
{
    Create(url, parentItem, ownsObject, initialProperties);
}

// The wrapped object belongs to another view, so ReleaseQmlObject() and the destructor leave it
// alive.
QmlController::QmlController(QObject* qmlObject, QQmlEngine* engine)
    : QObject(nullptr)
    , engine_(engine)
    , qmlObject_(qmlObject)
    , ownsObject_(false)
{
}

QmlController::~QmlController()
{
    ReleaseQmlObject();
}

void QmlController::Create(const QUrl& url, QQuickItem* parentItem, bool ownsObject,
                           const QVariantMap& initialProperties)
{
    QQmlComponent component(engine_, url);
    if (component.isError()) {
        std::cerr << ErrorLines(component) << "\n";
        return;
    }

    // beginCreate() holds back completion, so properties and parents are in place before
    // Component.onCompleted runs. It must be paired with completeCreate() below.
    QObject* object = component.beginCreate(engine_->rootContext());
    if (!object) {
        std::cerr << "Failed to create " << url.toString().toStdString() << "\n"
                  << ErrorLines(component);
        ownsObject_ = false;
        return;
    }
    component.setInitialProperties(object, initialProperties);
    qmlObject_ = object;
    ownsObject_ = ownsObject;

    if (parentItem) {
        // The QObject parent decides how long the object lives, the parent item where it is drawn;
        // setting one does not set the other.
        object->setParent(parentItem);
        if (!qobject_cast<QQuickWindow*>(object)) {
            if (auto* item = qobject_cast<QQuickItem*>(object))
                item->setParentItem(parentItem);
        }
        // A window's transientParent is a QWindow*: it takes the window the
        // parent item is shown in. An item has none; its parent item is set.
        if (auto* window = qobject_cast<QWindow*>(object)) {
            if (parentItem->window())
                window->setTransientParent(parentItem->window());
        }
    }
    component.completeCreate();
}

void QmlController::ReleaseQmlObject()
{
    if (qmlObject_ && ownsObject_) {
        // Deferred, since the call may come from the object's own closing signal. Clearing the
        // pointer makes a second release, such as the destructor's after Closing_(), do nothing.
        qmlObject_->deleteLater();
        qmlObject_ = nullptr;
    }
}

void QmlController::Closing_(QQuickCloseEvent*)
{
    ReleaseQmlObject();
}

QObject* QmlController::GetQmlObject() const
{
    return qmlObject_;
}

int QmlController::GetX() const
{
    return qmlObject_->property("x").toInt();
}

int QmlController::GetRightEdge() const
{
    // An x of 100 and a width of 250 give 350.
    return qmlObject_->property("x").toInt() + qmlObject_->property("width").toInt();
}

void QmlController::SetZ(int z)
{
    // A window is no QQuickItem, so for one this call does nothing.
    if (auto* item = qobject_cast<QQuickItem*>(qmlObject_.data()))
        item->setZ(z);
}

void QmlController::SetVisible(bool visible)
{
    // The pointer is null after a failed creation, a release, or the deletion of a wrapped object
    // by its own view.
    if (!qmlObject_)
        throw std::runtime_error("Cannot Set QML Object visible. Qml Object is null.");
    CheckedSetProperty(qmlObject_, "visible", visible);
}

} // namespace kivo::qt
