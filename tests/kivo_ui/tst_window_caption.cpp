/*
 * Creates windows from short QML texts and checks which title each carries once shown. One engine
 * and one WindowCaption serve all the tests: initTestCase() installs the caption as an event
 * filter on the application before the first window exists, and cleanupTestCase() destroys it.
 * Each test owns its window, which is therefore gone before the engine that built it.
 */
#include "window_caption.h"

#include "dialog_test_support.h"
#include "qml_engine_setup.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QWindow>
#include <QtQml/qqmlextensionplugin.h>

#include <memory>

Q_IMPORT_QML_PLUGIN(com_velmoraworks_kivo_uiPlugin)

using kivo::qt::WindowCaption;

// The windows of the component module, shown with the application's caption
// in place: those without a title of their own carry the product's name,
// the others keep theirs.
class TestWindowCaption : public QObject
{
    Q_OBJECT

private:
    QQmlEngine engine_;
    std::unique_ptr<WindowCaption> caption_;

    // Builds a window from QML text placed after the common imports. The caller owns the result.
    // It is null if the text yields no object, with the errors printed, or if the root is not a
    // window, in which case the object is deleted here.
    std::unique_ptr<QWindow> Create(const QByteArray& document)
    {
        QQmlComponent component(&engine_);
        component.setData("import QtQuick\nimport QtQuick.Window\nimport com.velmoraworks.kivo_ui\n" + document,
                          QUrl(QStringLiteral("qrc:/tst_window_caption/window.qml")));
        std::unique_ptr<QObject> object(component.create());
        if (!object)
            qWarning() << component.errors();
        auto* window = qobject_cast<QWindow*>(object.get());
        if (window)
            object.release();
        return std::unique_ptr<QWindow>(window);
    }

private slots:
    void initTestCase()
    {
        kivo::qt::AddModuleImportPath(engine_);
        caption_ = std::make_unique<WindowCaption>(QStringLiteral("Pel|lora"), nullptr);
        qApp->installEventFilter(caption_.get());
    }

    void cleanupTestCase() { caption_.reset(); }

    // The innerTitle column is the title property as QML sees it, caption the title of the QWindow
    // itself. The two differ for the Flat windows, so setting title there does not stop the
    // product's name from appearing. An empty innerTitle skips that check.
    void titleOnShow_data()
    {
        QTest::addColumn<QByteArray>("document");
        QTest::addColumn<QString>("innerTitle");
        QTest::addColumn<QString>("caption");

        QTest::newRow("message dialog") << QByteArray("FlatDialogWindow { title: \"Files Were Updated\" }")
                                        << "Files Were Updated" << "Pel|lora";
        QTest::newRow("input window") << QByteArray("FlatInputWindow { title: \"Unsaved Changes\" }")
                                      << "Unsaved Changes" << "Pel|lora";
        QTest::newRow("acknowledgements") << QByteArray("AcknowledgementsWindow { visible: false }") << QString()
                                          << "Pel|lora";
        QTest::newRow("edit tool") << QByteArray("EditTool {}") << "Edit Tool" << "Edit Tool";
        QTest::newRow("own title") << QByteArray("Window { title: \"Downloading Show\" }") << "Downloading Show"
                                   << "Downloading Show";
    }

    void titleOnShow()
    {
        QFETCH(QByteArray, document);
        QFETCH(QString, innerTitle);
        QFETCH(QString, caption);

        std::unique_ptr<QWindow> window = Create(document);
        QVERIFY(window);
        // The window must start hidden, so that the caption is tested on the show that follows.
        QVERIFY(!window->isVisible());
        window->setVisible(true);
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        QCOMPARE(window->title(), caption);
        if (!innerTitle.isEmpty())
            QCOMPARE(window->property("title").toString(), innerTitle);
    }

    // A window shown again keeps the caption it was given; one that names
    // itself later is not overruled.
    void captionStaysOnceGiven()
    {
        std::unique_ptr<QWindow> window = Create("FlatDialogWindow {}");
        QVERIFY(window);
        window->show();
        // Compared without processing events first, so the caption has to be set during show()
        // itself.
        QCOMPARE(window->title(), QStringLiteral("Pel|lora"));
        window->hide();
        // The second show finds a title already there and must leave it alone.
        window->setTitle(QStringLiteral("Named"));
        window->show();
        QCOMPARE(window->title(), QStringLiteral("Named"));
    }
};

QTEST_MAIN(TestWindowCaption)
#include "tst_window_caption.moc"
