#pragma once

#include "meta_inspector.h"

#include <QObject>

class QQmlEngine;

// Prepares each test file's engine: module import path, the meta-object
// inspector and the screenshot folder. Warnings raised outside a test function
// (while a test file loads) fail the run; inside test functions the QML test
// cases fail on warnings themselves (KivoTestCase).
class QuickTestSetup : public QObject
{
    Q_OBJECT

public slots:
    void applicationAvailable();
    void qmlEngineAvailable(QQmlEngine* engine);
    void cleanupTestCase();

private:
    MetaInspector inspector_;
    int warningsOutsideTests_ = 0;
};
