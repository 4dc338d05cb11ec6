#include "quick_test_setup.h"

#include "active_audio_fixture_model.h"
#include "qml_engine_setup.h"
#include "temporary_folder.h"

#include <QDir>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlError>
#include <QtQml/qqml.h>
#include <QtTest/QTest>

#include <cstdio>

// Test doubles the QML tests create by type name.
void QuickTestSetup::applicationAvailable()
{
    qmlRegisterType<ActiveAudioFixtureModel>("KivoTestFixtures", 1, 0, "ActiveAudioFixtureModel");
    qmlRegisterType<TemporaryFolder>("KivoTestFixtures", 1, 0, "TemporaryFolder");
}

void QuickTestSetup::qmlEngineAvailable(QQmlEngine* engine)
{
    kivo::qt::AddModuleImportPath(*engine);

    QString outputDir = qEnvironmentVariable("KIVO_TEST_OUTPUT_DIR");
    if (outputDir.isEmpty())
        outputDir = QDir::currentPath();
    QDir().mkpath(outputDir);
    engine->rootContext()->setContextProperty(QStringLiteral("kivoTestOutputDir"), outputDir);
    engine->rootContext()->setContextProperty(QStringLiteral("kivoMeta"), &inspector_);

    // Qt Test's message handler only logs what happens while a file loads;
    // the engine's own warning signal lets us count those.
    connect(engine, &QQmlEngine::warnings, this, [this](const QList<QQmlError>& warnings) {
        if (QTest::currentTestFunction() == nullptr)
            warningsOutsideTests_ += warnings.size();
    });
}

void QuickTestSetup::cleanupTestCase()
{
    if (warningsOutsideTests_ > 0) {
        std::fprintf(stderr, "FAIL: %d QML warning(s) while loading the test files (see above)\n",
                     warningsOutsideTests_);
        std::fflush(stderr);
        qFatal("QML warnings outside test functions");
    }
}
