#pragma once

// One QML engine for a test process, deleted as the application goes. A
// window made on it is still made afresh for each case; only the types the
// engine has loaded and compiled are kept, which was most of the cost of a
// main window under the sanitizers.
#include "qml_engine_setup.h"

#include <QCoreApplication>
#include <QEvent>
#include <QQmlApplicationEngine>

namespace fixture {

inline QQmlApplicationEngine& SharedQmlEngine()
{
    static QQmlApplicationEngine* engine = [] {
        auto* made = new QQmlApplicationEngine;
        kivo::qt::AddModuleImportPath(*made);
        qAddPostRoutine([] { delete engine; });
        return made;
    }();
    return *engine;
}

// What a window let go of goes now, also what only script still held, so
// that nothing of one case is left for the next.
inline void ReleaseWindowLeftovers()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    SharedQmlEngine().collectGarbage();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace fixture
