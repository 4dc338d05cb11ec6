#pragma once

#include "qml_controller.h"

#include <QString>

class QObject;
class QQmlEngine;

namespace kivo::qt {

// Opens the acknowledgements window and fills it with the notices kept in
// the product's resources. The window goes with the controller.
class AcknowledgementsWindowController : public QmlController
{
public:
    AcknowledgementsWindowController(QObject* parent, QQmlEngine* engine, const QString& acknowledgementsPath);
};

} // namespace kivo::qt
