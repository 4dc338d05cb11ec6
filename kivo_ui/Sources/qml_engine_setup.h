#pragma once

class QQmlEngine;

namespace kivo::qt {

// Makes the application's QML modules importable by URI. Qt 6.4 does not
// search the resource prefix the modules are compiled under by default.
void AddModuleImportPath(QQmlEngine& engine);

} // namespace kivo::qt
