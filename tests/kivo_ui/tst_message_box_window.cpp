/*
 * Opens message boxes as real windows through OpenMessageBoxWindow and checks their look,
 * wrapping, position, title and lifetime. Each view is held in a QPointer, since a box is
 * destroyed after closing and the pointer then reads null; some tests wait for just that. Items
 * inside a box are looked up by name with FindItem and compared in window coordinates. Windows a
 * test leaves open are closed in cleanup(), so that they do not disturb the next test.
 */
#include "message_box_window.h"

#include "dialog_test_support.h"
#include "qml_engine_setup.h"
#include "window_caption.h"

#include <QColor>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickView>
#include <QScreen>
#include <QtQml/qqmlextensionplugin.h>

#include <algorithm>

Q_IMPORT_QML_PLUGIN(com_velmoraworks_kivo_uiPlugin)

using kivo::qt::OpenMessageBoxWindow;
using kivo::test::Click;
using kivo::test::FindItem;
using kivo::test::ShowAndActivate;

namespace {

// About 500 characters without a newline, so a line break seen in the box can only come from
// wrapping.
QString LongLine()
{
    QString line;
    for (int i = 1; i <= 12; ++i)
        line += QStringLiteral("Tempo scale of bar %1 was changed to 0.95. ").arg(i);
    return line;
}

// At the 14 pixel font, 200 lines need some 2800 pixels before line spacing, more than an ordinary
// screen is high. The scrolling row depends on that.
QString ManyLines()
{
    QStringList lines;
    for (int i = 1; i <= 200; ++i)
        lines << QStringLiteral("Song %1: a click edit at bar %2 was moved to the bar's first beat.").arg(i).arg(i * 3);
    return lines.join(QLatin1Char('\n'));
}

QRect ScreenArea(const QWindow* window)
{
    return window->screen()->availableGeometry();
}

} // namespace

class TestMessageBoxWindow : public QObject
{
    Q_OBJECT

private slots:
    void cleanup()
    {
        for (QWindow* window : QGuiApplication::topLevelWindows())
            window->close();
        // Closing may only post a view's deletion; sending those events now destroys it before the
        // next test starts.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // The first row opens the box with a null engine, the second with one the test owns; the same
    // checks must hold for both.
    void showsTextInTheDialogLook_data()
    {
        QTest::addColumn<bool>("sharedEngine");
        QTest::newRow("own engine") << false;
        QTest::newRow("shared engine") << true;
    }

    // The look of the message dialog: the theme's colours and font, the
    // warning icon, the text under it and a default OK button.
    void showsTextInTheDialogLook()
    {
        QFETCH(bool, sharedEngine);

        QQmlEngine engine;
        kivo::qt::AddModuleImportPath(engine);
        const QString text = QStringLiteral("Tempo scale of song 3 was changed.\nPlease check bar 12.");
        QPointer<QQuickView> view = OpenMessageBoxWindow(text, sharedEngine ? &engine : nullptr);
        QVERIFY(view);
        QVERIFY(view->isVisible());
        QQuickItem* box = view->rootObject();
        QVERIFY(box);
        QCOMPARE(box->property("text").toString(), text);
        QCOMPARE(view->size(), box->size().toSize());
        QCOMPARE(view->width(), 500);
        // Equal minimum, maximum and current sizes mean that the user cannot resize the box.
        QCOMPARE(view->minimumSize(), view->size());
        QCOMPARE(view->maximumSize(), view->size());

        QQuickItem* label = FindItem(box, "messageBoxText");
        QQuickItem* icon = FindItem(box, "iconImage");
        QQuickItem* ok = FindItem(box, "okButton");
        QVERIFY(label && icon && ok);
        QCOMPARE(label->property("color").value<QColor>(), QColor("#a4a4a4"));
        QCOMPARE(label->property("font").value<QFont>().pixelSize(), 14);
        QCOMPARE(icon->property("source").toUrl(), QUrl(QStringLiteral("qrc:/images/warning_icon.svg")));
        QCOMPARE(ok->property("text").toString(), QStringLiteral("OK"));
        QVERIFY(ok->property("isDefault").toBool());
        QVERIFY(ok->isVisible());
        // Label and button may have different parents, so both are mapped to the scene before
        // their edges are compared.
        const QRectF labelRect = label->mapRectToScene(QRectF(0, 0, label->width(), label->height()));
        const QRectF okRect = ok->mapRectToScene(QRectF(0, 0, ok->width(), ok->height()));
        QVERIFY(icon->mapToScene(QPointF(0, icon->height())).y() <= labelRect.top());
        QVERIFY(labelRect.bottom() <= okRect.top());
        QVERIFY(okRect.bottom() <= view->height());
        QCOMPARE(label->height(), label->implicitHeight());

        // Pixel (2, 2) lies in the corner, clear of icon, text and button, so it shows the
        // background colour.
        const QImage image = view->grabWindow();
        QVERIFY(!image.isNull());
        QCOMPARE(image.pixelColor(2, 2), QColor("#262626"));
    }

    // A line far wider than the window wraps inside it.
    void wrapsALongLine()
    {
        QPointer<QQuickView> view = OpenMessageBoxWindow(LongLine());
        QVERIFY(view);
        QQuickItem* label = FindItem(view->rootObject(), "messageBoxText");
        QVERIFY(label);
        QVERIFY(label->property("lineCount").toInt() > 5);
        const QRectF rect = label->mapRectToScene(QRectF(0, 0, label->width(), label->height()));
        QVERIFY(rect.left() >= 16);
        QVERIFY(rect.right() <= view->width() - 16);
        // The width of the laid-out text would exceed the label's if a line had failed to wrap,
        // even with the label itself inside the margins.
        QVERIFY(label->property("contentWidth").toReal() <= label->width());
        QVERIFY(!label->property("truncated").toBool());
    }

    void okClosesTheWindow_data()
    {
        // Key 0 stands for a mouse click on the button. Return is the main keyboard's key and
        // Enter the keypad's, so each has a row.
        QTest::addColumn<int>("key");
        QTest::newRow("click") << 0;
        QTest::newRow("Return") << int(Qt::Key_Return);
        QTest::newRow("Enter") << int(Qt::Key_Enter);
        QTest::newRow("Escape") << int(Qt::Key_Escape);
    }

    void okClosesTheWindow()
    {
        QFETCH(int, key);
        QPointer<QQuickView> view = OpenMessageBoxWindow(QStringLiteral("A warning."));
        QVERIFY(ShowAndActivate(view));
        if (key == 0)
            Click(FindItem(view->rootObject(), "okButton"));
        else
            QTest::keyClick(view.data(), Qt::Key(key));
        // Deletion follows the close, so this keeps processing events until the view is destroyed,
        // not just hidden.
        QTRY_VERIFY(view.isNull());
    }

    void liesWithinTheScreen_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("scrolls");
        QTest::newRow("short") << QStringLiteral("One line.") << false;
        QTest::newRow("long line") << LongLine() << false;
        QTest::newRow("many lines") << ManyLines() << true;
    }

    // Frame and all, centred on the screen and never taller than it; a text
    // taller than the screen scrolls.
    void liesWithinTheScreen()
    {
        QFETCH(QString, text);
        QFETCH(bool, scrolls);
        QPointer<QQuickView> view = OpenMessageBoxWindow(text);
        // The real frame is known only once the window system has shown the window, and the checks
        // below use frameGeometry().
        QVERIFY(QTest::qWaitForWindowExposed(view.data()));
        const QRect area = ScreenArea(view);
        QVERIFY2(area.contains(view->frameGeometry()),
                 qPrintable(QStringLiteral("%1,%2 %3x%4").arg(view->frameGeometry().x()).arg(view->frameGeometry().y())
                                .arg(view->frameGeometry().width()).arg(view->frameGeometry().height())));
        // Until a window has been framed, the position allows for a title
        // bar taller than this platform's.
        QVERIFY(qAbs(view->frameGeometry().center().x() - area.center().x()) <= 4);
        QVERIFY(qAbs(view->frameGeometry().center().y() - area.center().y()) <= 24);

        QQuickItem* textArea = FindItem(view->rootObject(), "messageBoxTextArea");
        QQuickItem* scrollBar = FindItem(view->rootObject(), "messageBoxScrollBar");
        QQuickItem* ok = FindItem(view->rootObject(), "okButton");
        QVERIFY(textArea && scrollBar && ok);
        // Checked both ways: text that overflows without a scroll bar fails, and so does a scroll
        // bar without overflow.
        QCOMPARE(textArea->property("contentHeight").toReal() > textArea->height(), scrolls);
        QCOMPARE(scrollBar->isVisible(), scrolls);
        QVERIFY(ok->mapToScene(QPointF(0, ok->height())).y() <= view->height());
    }

    // Opened while the user works in a window, it comes up over that window.
    void centredOnTheFocusWindow()
    {
        QWindow work;
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        // Placed off centre, so that centring on this window and centring on the screen give
        // different results. On a 1366 x 768 screen it starts at x = 683 and its centre is near
        // 782, while the screen's is 682.
        work.setGeometry(QRect(area.topLeft() + QPoint(area.width() / 2, area.height() / 3), QSize(200, 150)));
        work.show();
        QVERIFY(ShowAndActivate(&work));
        QPointer<QQuickView> view = OpenMessageBoxWindow(QStringLiteral("A warning."));
        QVERIFY(QTest::qWaitForWindowExposed(view.data()));
        QVERIFY(area.contains(view->frameGeometry()));
        const QPoint wanted = work.frameGeometry().center();
        const QRect frame = view->frameGeometry();
        // QRect::right() is left + width - 1, hence the + 1: on a screen 1366 wide, a frame 502
        // wide can start at 1365 + 1 - 502 = 864 at most. std::clamp needs its bounds in order,
        // which holds because the frame was just found to lie inside the area.
        const int left = std::clamp(wanted.x() - frame.width() / 2, area.left(), area.right() + 1 - frame.width());
        const int top = std::clamp(wanted.y() - frame.height() / 2, area.top(), area.bottom() + 1 - frame.height());
        QVERIFY(qAbs(frame.left() - left) <= 1);
        QVERIFY(qAbs(frame.top() - top) <= 1);
        // Rules out a box centred on the screen; a distance of about 100 is expected.
        QVERIFY(qAbs(frame.center().x() - area.center().x()) > 50);
    }

    // With the application's caption in place, the warning carries the
    // product's name in its title bar.
    void titledWithTheProductName()
    {
        // The filter has to be installed before the box opens, because the title is given as the
        // window is shown.
        auto* caption = new kivo::qt::WindowCaption(QStringLiteral("Pel|lora"), nullptr);
        qApp->installEventFilter(caption);
        QPointer<QQuickView> view = OpenMessageBoxWindow(QStringLiteral("A warning."));
        // Deleted before the checks, because a failed QVERIFY returns at once and would leave the
        // filter installed for the tests that follow. The title already set stays.
        delete caption;
        QVERIFY(view);
        QCOMPARE(view->title(), QStringLiteral("Pel|lora"));
    }

    // Every warning is a window of its own, and each goes away on its own.
    void eachWindowIsReleasedWhenClosed()
    {
        QPointer<QQuickView> first = OpenMessageBoxWindow(QStringLiteral("first"));
        QPointer<QQuickView> second = OpenMessageBoxWindow(QStringLiteral("second"));
        QPointer<QQuickView> third = OpenMessageBoxWindow(QString());
        QVERIFY(first && second && third);
        QVERIFY(first != second);

        // The middle window goes first, to show that neither of the others goes with it.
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
