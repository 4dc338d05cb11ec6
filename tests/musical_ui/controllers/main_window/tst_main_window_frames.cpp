// How often the main window draws on the software scene graph (the one the
// application picks where OpenGL is a software rasteriser): nothing while
// the player rests, the Exit Vamp pulse at a few frames a second, never more
// frames than the screen shows, and one update of each report per frame.
#include "main_window_under_test.h"

#include "frame_pacer.h"
#include "musical_main_controller.h"
#include "timeline_units.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QMetaProperty>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>

#include <memory>
#include <thread>

Q_IMPORT_QML_PLUGIN(com_velmoraworks_kivo_uiPlugin)
Q_IMPORT_QML_PLUGIN(com_velmoraworks_musical_uiPlugin)

using kivo::qt::FramePacer;
using kivo::qt::MusicalMainController;
using Kind = notify::PlayerEventKind;

namespace {

struct Report
{
    Kind kind;
    int value;
    const char* text;
};

// How many times an object's property was changed.
class ChangeCounter : public QObject
{
    Q_OBJECT

public:
    ChangeCounter(QObject* object, const char* name)
    {
        const QMetaObject* meta = object->metaObject();
        const QMetaProperty property = meta->property(meta->indexOfProperty(name));
        valid = property.hasNotifySignal()
            && QObject::connect(object, property.notifySignal(), this,
                                metaObject()->method(metaObject()->indexOfSlot("Count()")));
    }

    bool valid = false;
    int changes = 0;

public slots:
    void Count() { ++changes; }
};

// Runs the event loop for `ms`. QTest::qWait sleeps between its rounds of
// events, which would hold back timers and frames.
void RunFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

// Waits until `window` has drawn nothing for `quietMs`, at most `limitMs`.
bool Settle(QQuickWindow* window, int quietMs, int limitMs)
{
    QElapsedTimer clock;
    clock.start();
    QElapsedTimer quiet;
    quiet.start();
    const QMetaObject::Connection connection =
        QObject::connect(window, &QQuickWindow::frameSwapped, window, [&quiet] { quiet.start(); });
    while (quiet.elapsed() < quietMs && clock.elapsed() < limitMs)
        QTest::qWait(20);
    QObject::disconnect(connection);
    return quiet.elapsed() >= quietMs;
}

} // namespace

Q_DECLARE_METATYPE(QList<Report>)

class TestMainWindowFrames : public QObject
{
    Q_OBJECT

private:
    QObject* View() const { return controller_->GetQmlObject(); }
    QQuickWindow* Window() const { return qobject_cast<QQuickWindow*>(View()); }

    fixture::QuietPlayerFactory factory_;
    std::unique_ptr<fixture::MainWindowUnderTest> window_;
    MusicalMainController* controller_ = nullptr;

private slots:
    void initTestCase()
    {
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    }

    void init()
    {
        window_ = std::make_unique<fixture::MainWindowUnderTest>(&factory_);
        controller_ = window_->Controller();
        QVERIFY(Window());
        QVERIFY(QTest::qWaitForWindowExposed(Window(), 10000));
        QVERIFY2(Settle(Window(), 500, 15000), "the main window keeps drawing after its start");
    }

    void cleanup()
    {
        controller_ = nullptr;
        window_.reset();
    }

    // Each state the player may rest in, with the reports it sends on
    // entering it: the holds light the Exit Vamp button, whose pulse needs
    // a few frames a second, not the screen's 60.
    void at_rest_the_window_draws_only_the_pulse_data()
    {
        QTest::addColumn<QList<Report>>("reports");
        QTest::addColumn<bool>("pulse");
        QTest::newRow("stopped") << QList<Report>{{Kind::PlaybackStopped, 0, ""}} << false;
        QTest::newRow("paused") << QList<Report>{{Kind::PlaybackPaused, 0, ""}, {Kind::Playhead, 2400, ""}} << false;
        QTest::newRow("stopped inside a vamp")
            << QList<Report>{{Kind::PlaybackStopped, 0, ""}, {Kind::VampOn, 0, ""},
                             {Kind::StatusFlowControl, 2, "Vamp"}, {Kind::Playhead, 7680, ""}}
            << true;
        QTest::newRow("held at a caesura")
            << QList<Report>{{Kind::VampOn, 0, ""}, {Kind::StatusFlowControl, 0, "Caesura"},
                             {Kind::Playhead, 19680, ""}, {Kind::PlaybackStopped, 0, ""}}
            << true;
        QTest::newRow("held at a skip's end")
            << QList<Report>{{Kind::VampOn, 0, ""}, {Kind::StatusFlowControl, 0, "Skip"}, {Kind::Playhead, 9600, ""}}
            << true;
    }
    void at_rest_the_window_draws_only_the_pulse()
    {
        QFETCH(QList<Report>, reports);
        QFETCH(bool, pulse);
        for (const Report& report : reports)
            MusicalMainController::PlayerEventCallback(notify::PlayerEventId(report.kind), report.value, report.text,
                                                       controller_);
        auto* exitVamp = View()->findChild<QQuickItem*>(QStringLiteral("continueButton"));
        QVERIFY(exitVamp);
        QTRY_COMPARE_WITH_TIMEOUT(exitVamp->property("radiant").toBool(), pulse, 2000);
        // The reports' own frames.
        QTest::qWait(300);

        QSignalSpy frames(Window(), &QQuickWindow::frameSwapped);
        constexpr int kWatchMs = 2000;
        RunFor(kWatchMs);
        qInfo() << frames.count() << "frames in" << kWatchMs << "ms";
        if (!pulse) {
            QCOMPARE(frames.count(), 0);
            return;
        }
        // 10 steps a second; at the screen's rate it would be 120.
        QVERIFY2(frames.count() >= 5, qPrintable(QStringLiteral("%1 frames: the pulse stands still").arg(frames.count())));
        QVERIFY2(frames.count() <= 40, qPrintable(QStringLiteral("%1 frames in %2 ms").arg(frames.count()).arg(kWatchMs)));
    }

    // A burst of reports of where the player is: each shown value changes
    // once per frame at most, and the last report of each is what is shown.
    void reports_update_the_window_once_per_frame()
    {
        auto* playhead = View()->findChild<QQuickItem*>(QStringLiteral("playhead"));
        QVERIFY(playhead);
        ChangeCounter playheadChanges(playhead, "basePos");
        ChangeCounter levelChanges(View(), "volumeLevelPercent");
        ChangeCounter barChanges(View(), "measure");
        QVERIFY(playheadChanges.valid && levelChanges.valid && barChanges.valid);
        QSignalSpy frames(Window(), &QQuickWindow::frameSwapped);

        constexpr int kBurst = 300;
        std::thread player([this] {
            for (int i = 1; i <= kBurst; ++i) {
                MusicalMainController::PlayerEventCallback(notify::PlayerEventId(Kind::Playhead), 25 * i, "",
                                                           controller_);
                MusicalMainController::PlayerEventCallback(notify::PlayerEventId(Kind::StatusVolume), i, "",
                                                           controller_);
                const QByteArray bar = QByteArray::number(i).rightJustified(4, '0') + " 01";
                MusicalMainController::PlayerEventCallback(notify::PlayerEventId(Kind::BarBeat), 0, bar.constData(),
                                                           controller_);
            }
        });
        player.join();
        QTRY_COMPARE_WITH_TIMEOUT(View()->property("volumeLevelPercent").toDouble(), kBurst / 1000.0, 5000);
        QTest::qWait(200);
        QCOMPARE(playhead->property("basePos").toInt(), kivo::qt::timeline::PlayheadBasePixel(25 * kBurst));
        QCOMPARE(View()->property("measure").toString(), QStringLiteral("0300"));

        const int limit = static_cast<int>(frames.count()) + 1;
        const QString counts = QStringLiteral("%1 frames; playhead %2, level %3, bar %4 changes")
                                   .arg(frames.count())
                                   .arg(playheadChanges.changes)
                                   .arg(levelChanges.changes)
                                   .arg(barChanges.changes);
        qInfo().noquote() << counts;
        QVERIFY2(playheadChanges.changes <= limit, qPrintable(counts));
        QVERIFY2(levelChanges.changes <= limit, qPrintable(counts));
        QVERIFY2(barChanges.changes <= limit, qPrintable(counts));
    }

    // Changes far more often than the screen's frames: the window draws at
    // the screen's rate, not at theirs. A small window, so that its frames
    // cost next to nothing and could come as fast as the changes.
    void frames_keep_to_the_screens_rate()
    {
        QVERIFY2(Window()->findChild<QObject*>(QStringLiteral("framePacer")), "the main window is paced");
        cleanup();

        QQuickWindow window;
        window.resize(200, 100);
        QQmlEngine engine;
        QQmlComponent component(&engine);
        component.setData("import QtQuick\nRectangle { width: 20; height: 20; color: \"red\" }", QUrl());
        std::unique_ptr<QQuickItem> block(qobject_cast<QQuickItem*>(component.create()));
        QVERIFY2(block, qPrintable(component.errorString()));
        block->setParentItem(window.contentItem());
        FramePacer::Install(&window);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window, 5000));
        int step = 0;
        QTimer changer;
        changer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&changer, &QTimer::timeout, block.get(), [&block, &step] { block->setX(++step % 100); });
        changer.start(2);
        RunFor(200);

        QSignalSpy frames(&window, &QQuickWindow::frameSwapped);
        QElapsedTimer clock;
        clock.start();
        RunFor(1500);
        const double seconds = clock.nsecsElapsed() / 1e9;
        changer.stop();
        const double screenHz = 1000.0 / FramePacer::FrameMs(&window);
        const QString counts = QStringLiteral("%1 frames in %2 s, %3 changes, screen %4 Hz")
                                   .arg(frames.count())
                                   .arg(seconds)
                                   .arg(step)
                                   .arg(screenHz);
        qInfo().noquote() << counts;
        QVERIFY2(frames.count() > 0, qPrintable(counts));
        QVERIFY2(frames.count() <= screenHz * seconds + 2, qPrintable(counts));
    }
};

QTEST_MAIN(TestMainWindowFrames)
#include "tst_main_window_frames.moc"
