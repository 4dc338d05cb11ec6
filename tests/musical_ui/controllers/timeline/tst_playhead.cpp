#include "qml_engine_setup.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <memory>

Q_IMPORT_QML_PLUGIN(com_velmoraworks_kivo_uiPlugin)
Q_IMPORT_QML_PLUGIN(com_velmoraworks_musical_uiPlugin)

namespace {

const char* const kWindow = R"(
import QtQuick
import com.velmoraworks.musical_ui
Window {
    width: 400; height: 100; visible: true
    property alias playhead: thePlayhead
    Playhead { id: thePlayhead }
}
)";

// The player's reports while playing come about this often.
constexpr int kReportMs = 33;
constexpr int kWait = 2000;

} // namespace

class TestPlayhead : public QObject
{
    Q_OBJECT

private:
    QQmlEngine engine_;
    std::unique_ptr<QQuickWindow> window_;

    QQuickItem* Playhead() const { return window_->property("playhead").value<QQuickItem*>(); }
    // Where the line is drawn, in window pixels.
    double Drawn() const
    {
        const QList<QQuickItem*> drawn = Playhead()->childItems();
        return drawn.isEmpty() ? -1.0 : drawn.first()->mapToScene(QPointF(0, 0)).x();
    }
    void Report(int basePos)
    {
        Playhead()->setProperty("basePos", basePos);
    }

private slots:
    void initTestCase() { kivo::qt::AddModuleImportPath(engine_); }

    void init()
    {
        QQmlComponent component(&engine_);
        component.setData(kWindow, QUrl("qrc:/test/window.qml"));
        window_.reset(qobject_cast<QQuickWindow*>(component.create()));
        QVERIFY2(window_, qPrintable(component.errorString()));
        QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
    }

    void cleanup() { window_.reset(); }

    // While playing the line moves on between two reports instead of
    // jumping at each: drawn where it was, then at the new position.
    void a_step_while_playing_glides()
    {
        Report(100);
        QCOMPARE(Drawn(), 100.0);
        QTest::qWait(kReportMs);
        Report(106);
        QCOMPARE(Playhead()->x(), 106.0);
        QCOMPARE(Drawn(), 100.0);
        QTRY_COMPARE_WITH_TIMEOUT(Drawn(), 106.0, kWait);
    }

    void jumps_are_drawn_at_once_data()
    {
        QTest::addColumn<int>("to");
        QTest::addColumn<int>("afterMs");
        QTest::newRow("backwards") << 40 << kReportMs;
        QTest::newRow("far forwards") << 400 << kReportMs;
        QTest::newRow("after a pause") << 106 << 1000;
    }

    void jumps_are_drawn_at_once()
    {
        QFETCH(int, to);
        QFETCH(int, afterMs);
        Report(100);
        QTest::qWait(afterMs);
        Report(to);
        QCOMPARE(Drawn(), static_cast<double>(to));
    }

    // A zoom moves everything under the playhead at once: so does the line,
    // mid-glide too.
    void a_zoom_puts_the_line_at_its_position()
    {
        Report(100);
        QTest::qWait(kReportMs);
        Report(106);
        Playhead()->setProperty("viewScale", 2.0);
        QCOMPARE(Drawn(), 212.0);
    }
};

QTEST_MAIN(TestPlayhead)
#include "tst_playhead.moc"
