#include "message_box_window.h"

#include "dialog_test_support.h"
#include "qml_engine_setup.h"

#include <QPointer>
#include <QQmlEngine>
#include <QQuickView>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(com_velmoraworks_kivo_uiPlugin)

using kivo::qt::OpenMessageBoxWindow;
using kivo::test::FindItem;

class TestMessageBoxWindow : public QObject
{
    Q_OBJECT

private slots:
    void showsTextAtTheTop_data()
    {
        QTest::addColumn<bool>("sharedEngine");
        QTest::newRow("own engine") << false;
        QTest::newRow("shared engine") << true;
    }

    void showsTextAtTheTop()
    {
        QFETCH(bool, sharedEngine);

        QQmlEngine engine;
        kivo::qt::AddModuleImportPath(engine);
        const QString text = QStringLiteral("Tempo scale of song 3 was changed.\nPlease check bar 12.");
        QPointer<QQuickView> view = OpenMessageBoxWindow(text, sharedEngine ? &engine : nullptr);
        QVERIFY(view);
        QVERIFY(view->isVisible());
        QVERIFY(view->rootObject());
        QCOMPARE(view->rootObject()->property("text").toString(), text);
        QCOMPARE(view->size(), QSize(500, 500));
        QCOMPARE(view->title(), QString());
        QQuickItem* label = FindItem(view->rootObject(), "messageBoxText");
        QVERIFY(label);
        QCOMPARE(label->y(), 0.0);
        view->close();
        QTRY_VERIFY(view.isNull());
    }

    // Every warning is a window of its own, and each goes away on its own.
    void eachWindowIsReleasedWhenClosed()
    {
        QPointer<QQuickView> first = OpenMessageBoxWindow(QStringLiteral("first"));
        QPointer<QQuickView> second = OpenMessageBoxWindow(QStringLiteral("second"));
        QPointer<QQuickView> third = OpenMessageBoxWindow(QString());
        QVERIFY(first && second && third);
        QVERIFY(first != second);

        second->close();
        QTRY_VERIFY(second.isNull());
        QVERIFY(first && first->isVisible());
        QVERIFY(third && third->isVisible());
        QCOMPARE(third->rootObject()->property("text").toString(), QString());

        first->close();
        third->close();
        QTRY_VERIFY(first.isNull() && third.isNull());
    }
};

QTEST_MAIN(TestMessageBoxWindow)
#include "tst_message_box_window.moc"
