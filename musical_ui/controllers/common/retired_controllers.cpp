#include "retired_controllers.h"

#include "checked_connect.h"
#include "qml_controller.h"

#include <QMetaObject>

namespace kivo::qt {

RetiredControllers::~RetiredControllers()
{
    DeleteRetired();
}

void RetiredControllers::Retire(std::unique_ptr<QmlController> controller)
{
    if (!controller)
        return;
    QObject::disconnect(controller.get(), nullptr, nullptr, nullptr);
    if (QObject* view = controller->GetQmlObject()) {
        QObject::disconnect(view, nullptr, controller.get(), nullptr);
        CheckedSetProperty(view, "visible", false);
    }
    retired_.push_back(std::move(controller));
    if (deletionPosted_)
        return;
    deletionPosted_ = true;
    // This object is the context: a deletion still queued when it goes is
    // dropped, its destructor deletes what waits.
    QMetaObject::invokeMethod(this, &RetiredControllers::DeleteRetired, Qt::QueuedConnection);
}

void RetiredControllers::DeleteRetired()
{
    deletionPosted_ = false;
    // A destructor that retires another controller adds to a fresh list.
    std::vector<std::unique_ptr<QmlController>> retired;
    retired.swap(retired_);
    retired.clear();
}

} // namespace kivo::qt
