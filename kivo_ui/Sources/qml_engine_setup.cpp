/*
 * Adds one resource folder to an engine's QML import paths.
 */
#include "qml_engine_setup.h"

#include <QQmlEngine>

namespace kivo::qt {

void AddModuleImportPath(QQmlEngine& engine)
{
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
}

} // namespace kivo::qt
