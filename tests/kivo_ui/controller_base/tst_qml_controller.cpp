/*
 * Tests the controller that creates a QML object from a URL, or wraps one that exists, and gives
 * C++ access to it. The QML sources are written to a temporary folder and loaded by an engine
 * shared by all tests. The tests cover load errors on standard error, initial properties,
 * parenting of items and windows, and who deletes the object. Since deletion is deferred, the
 * lifetime tests watch objects through QPointer and let the posted events run before they judge.
 */
#include "qml_controller.h"

#include <QFile>
#include <QGuiApplication>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <iostream>
#include <stdexcept>
#include <unistd.h>

using kivo::qt::QmlController;

namespace {

// Captures what a piece of code writes to standard error.
class StderrCapture
{
public:
    // Redirects at the descriptor level, so output through both stdio and std::cerr is caught.
    // Only Take() restores standard error, so each capture needs exactly one call to it.
    StderrCapture()
    {
        // Text still buffered belongs to the time before the capture and must go to the old
        // target.
        std::fflush(stderr);
        file_ = std::tmpfile();
        saved_ = dup(fileno(stderr));
        dup2(fileno(file_), fileno(stderr));
    }
    QString Take()
    {
        // Both buffers have to be emptied while the descriptor still points to the file, or the
        // last text would miss the capture.
        std::cerr.flush();
        std::fflush(stderr);
        dup2(saved_, fileno(stderr));
        close(saved_);
        // The duplicated descriptor shares its position with the file, which is therefore at the
        // end after writing.
        std::rewind(file_);
        QByteArray text;
        char buffer[512];
        std::size_t n = 0;
        while ((n = std::fread(buffer, 1, sizeof buffer, file_)) > 0)
            text.append(buffer, qsizetype(n));
        std::fclose(file_);
        return QString::fromLocal8Bit(text);
    }

private:
    std::FILE* file_ = nullptr;
    int saved_ = -1;
};

} // namespace

class TestQmlController : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir dir_;
    QQmlEngine engine_;

    // The file is closed on return, so its text is complete on disk before the engine loads the
    // URL.
    QUrl Write(const QString& name, const QByteArray& text)
    {
        QFile file(dir_.filePath(name));
        file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        file.write(text);
        return QUrl::fromLocalFile(file.fileName());
    }

private slots:
    void creation_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("created");
        QTest::addColumn<bool>("window");

        QTest::newRow("missing file") << "missing.qml" << QByteArray() << false << false;
        QTest::newRow("syntax error") << "broken.qml" << QByteArray("import QtQuick\nItem { width: }\n")
                                      << false << false;
        QTest::newRow("item") << "item.qml" << QByteArray("import QtQuick\nItem { property int answer: 0 }\n")
                              << true << false;
        QTest::newRow("window") << "window.qml"
                                << QByteArray("import QtQuick\nWindow { property int answer: 0 }\n")
                                << true << true;
    }

    void creation()
    {
        QFETCH(QString, file);
        QFETCH(QByteArray, text);
        QFETCH(bool, created);
        QFETCH(bool, window);

        // A row without text writes nothing, so its URL names a file that does not exist.
        const QUrl url = text.isEmpty() ? QUrl::fromLocalFile(dir_.filePath(file)) : Write(file, text);
        // Declared before the controller so that it is destroyed after it.
        QQuickItem parent;
        StderrCapture capture;
        QmlController controller(&engine_, url, &parent, true, {{"answer", 42}});
        // Taken before the checks, so that nothing they write is swallowed.
        const QString errors = capture.Take();

        QCOMPARE(controller.GetQmlObject() != nullptr, created);
        if (!created) {
            QVERIFY2(errors.contains(file), qPrintable(errors));
            // The error text ends with an empty line, which sets it apart from what follows.
            QVERIFY(errors.endsWith("\n\n"));
            QVERIFY_THROWS_EXCEPTION(std::runtime_error, controller.SetVisible(true));
            return;
        }
        QObject* object = controller.GetQmlObject();
        // The QML source sets 0, so 42 can only come from the initial properties.
        QCOMPARE(object->property("answer").toInt(), 42);
        // The QObject parent is set for items and windows alike; the visual parent, checked below,
        // is for items only.
        QCOMPARE(object->parent(), &parent);
        QCOMPARE(qobject_cast<QQuickWindow*>(object) != nullptr, window);
        if (window) {
            // a window keeps its own top level
            QVERIFY(!object->property("parentItem").isValid() || !object->property("parentItem").value<QQuickItem*>());
        } else {
            QCOMPARE(qobject_cast<QQuickItem*>(object)->parentItem(), &parent);
        }
    }

    // A created window stays a top level of its own but is tied to the
    // window its parent item is shown in.
    void window_is_transient_for_the_parent_items_window()
    {
        const QUrl url = Write("tool.qml", "import QtQuick\nWindow {}\n");
        QQuickWindow main;
        QmlController controller(&engine_, url, main.contentItem(), true);
        auto* window = qobject_cast<QQuickWindow*>(controller.GetQmlObject());
        QVERIFY(window);
        QCOMPARE(window->transientParent(), &main);
    }

    void setvisible_without_object_throws_the_text()
    {
        QmlController controller(nullptr, &engine_);
        try {
            controller.SetVisible(true);
            QFAIL("no exception");
        } catch (const std::runtime_error& e) {
            QCOMPARE(QString(e.what()), QString("Cannot Set QML Object visible. Qml Object is null."));
        }
    }

    void owned_object_is_released_by_deferred_delete()
    {
        const QUrl url = Write("owned.qml", "import QtQuick\nItem {}\n");
        QPointer<QObject> object;
        {
            QmlController controller(&engine_, url, nullptr, true);
            object = controller.GetQmlObject();
            QVERIFY(object);
            controller.ReleaseQmlObject();
            QVERIFY(!controller.GetQmlObject());
            controller.ReleaseQmlObject(); // twice is harmless
            QVERIFY(object); // not yet: the delete is deferred
        }
        // The wait runs the event loop, which carries out the posted delete.
        QTRY_VERIFY_WITH_TIMEOUT(!object, 2000);
    }

    void unowned_and_wrapped_objects_survive()
    {
        const QUrl url = Write("kept.qml", "import QtQuick\nItem { x: 10; width: 30 }\n");
        QPointer<QObject> created;
        {
            QmlController controller(&engine_, url, nullptr, false);
            created = controller.GetQmlObject();
            QCOMPARE(controller.GetX(), 10);
            // The right edge is x plus width: 10 + 30 = 40.
            QCOMPARE(controller.GetRightEdge(), 40);
        }
        // Forces through any delete that was posted, so that surviving this line proves none was.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(created);
        // The object was created without a parent and the controller does not own it, so the test
        // has to delete it.
        delete created.data();

        // Lives on the stack, so a controller that deleted a wrapped object would break the test
        // at once. What was set through the wrapper must outlast it.
        QQuickItem item;
        {
            QmlController wrapper(&item, &engine_);
            wrapper.SetVisible(false);
            wrapper.SetZ(3);
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!item.isVisible());
        QCOMPARE(item.z(), 3.0);
    }
};

QTEST_MAIN(TestQmlController)
#include "tst_qml_controller.moc"
