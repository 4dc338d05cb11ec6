/*
 * Checks that warnings published by the player open message windows: one per distinct text for
 * each load of a show, and none without a show or once the window is closing. The tests publish on
 * the event bus from a second thread and then search the visible QQuickViews for the text. Because
 * the windows open later, on the GUI thread, a sentinel warning is usually sent last and awaited
 * before anything is counted. The demo show's change log is altered through the fixture so that
 * loading the show yields a known warning of its own.
 */
#include "main_window_under_test.h"

#include "musical_main_controller.h"

#include "kivo_core/event_bus.h"

#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>
#include <QThread>
#include <QtQml/qqmlextensionplugin.h>

#include <stdexcept>
#include <thread>

Q_IMPORT_QML_PLUGIN(com_velmoraworks_kivo_uiPlugin)
Q_IMPORT_QML_PLUGIN(com_velmoraworks_musical_uiPlugin)

using kivo::qt::MusicalMainController;
using notify::PlayerEventKind;

namespace {

const char* const kUnlistedEffect = "Cannon Fire";
// Upper limit for each wait; a wait ends as soon as its condition holds.
constexpr int kTimeoutMs = 10000;

// Every sound-effect event of the demo change log names one effect that the
// show does not list.
void NameUnlistedEffect(const fixture::UserFolder& folder)
{
    QFile file(folder.ChangeLogPath());
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("no change log in the demo show");
    QJsonObject root = QJsonDocument::fromJson(file.readAll()).object();
    file.close();
    QJsonArray songs = root.value(QStringLiteral("songs")).toArray();
    // Counted so that a demo without a suitable event stops the test with a clear message instead
    // of a timeout later on.
    int renamed = 0;
    for (int s = 0; s < songs.size(); ++s) {
        QJsonObject song = songs.at(s).toObject();
        QJsonArray events = song.value(QStringLiteral("events")).toArray();
        for (int e = 0; e < events.size(); ++e) {
            // QJson objects and arrays are values, so this is a copy. Each change has to be
            // written back level by level: event, events, song, songs, root.
            QJsonObject event = events.at(e).toObject();
            const QString code = event.value(QStringLiteral("code")).toString();
            if (code != QLatin1String("Q") && code != QLatin1String("R"))
                continue;
            // Replaces an effect already entered under this key, so that only the unlisted name
            // remains.
            event.insert(QStringLiteral("sfx"), QJsonObject{{"name", QLatin1String(kUnlistedEffect)}});
            events.replace(e, event);
            ++renamed;
        }
        song.insert(QStringLiteral("events"), events);
        songs.replace(s, song);
    }
    if (renamed == 0)
        throw std::runtime_error("the demo change log has no sound-effect event");
    root.insert(QStringLiteral("songs"), songs);
    // Truncated because the new text may be shorter than the old one, whose tail would otherwise
    // spoil the JSON.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw std::runtime_error("change log not writable");
    file.write(QJsonDocument(root).toJson());
}

// The message-box windows on screen.
QList<QQuickView*> WarningWindows()
{
    QList<QQuickView*> windows;
    for (QWindow* window : QGuiApplication::topLevelWindows()) {
        auto* view = qobject_cast<QQuickView*>(window);
        // The cast drops windows of other classes, and the visibility check drops boxes that are
        // closed but not yet deleted.
        if (view && view->rootObject() && view->isVisible())
            windows << view;
    }
    return windows;
}

QStringList WarningTexts()
{
    QStringList texts;
    for (QQuickView* view : WarningWindows())
        texts << view->rootObject()->property("text").toString();
    return texts;
}

QStringList TextsNaming(const QString& part)
{
    // Matches any text that contains the part, so a test need not know the full wording of a
    // warning.
    return WarningTexts().filter(part);
}

void CloseWarnings()
{
    for (QQuickView* view : WarningWindows())
        view->close();
    // Deferred deletions normally wait for the event loop. Running them here keeps closed windows
    // from lingering into the next step.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// On a thread of its own, the way the player core publishes.
void PublishWarnings(const QStringList& texts)
{
    // One thread sends all texts, which keeps them in the order of the list.
    std::thread player([texts] {
        for (const QString& text : texts)
            notify::PublishPlayerEvent(PlayerEventKind::Warning, 0, text.toStdString());
    });
    // On return everything has been published, but not necessarily handled; Settled() covers that.
    player.join();
}

// Events reach the window in order: once this one is up, every warning sent
// before it has been handled.
bool Settled(const QString& sentinel)
{
    // Use a new sentinel text for each load. One still on screen would satisfy the count at once
    // and prove nothing.
    PublishWarnings({sentinel});
    return QTest::qWaitFor([&] { return WarningTexts().count(sentinel) == 1; }, kTimeoutMs);
}

} // namespace

class TestPlayerWarnings : public QObject
{
    Q_OBJECT

private:
    // Shared by all tests and outlives the windows, which are local to the test functions.
    fixture::QuietPlayerFactory factory_;

private slots:
    void cleanup() { CloseWarnings(); }

    void unlisted_effect_is_shown_once_per_show_load()
    {
        fixture::MainWindowUnderTest window(&factory_, fixture::MainWindowUnderTest::Show::Demo, NameUnlistedEffect);
        MusicalMainController* controller = window.Controller();
        QVERIFY(controller->GetShowManager());

        const QString name = QLatin1String(kUnlistedEffect);
        QTRY_COMPARE_WITH_TIMEOUT(TextsNaming(name).size(), 1, kTimeoutMs);
        // The full wording is taken from the window itself, so that the repeats below match it
        // exactly.
        const QString text = TextsNaming(name).first();
        for (QQuickView* view : WarningWindows())
            QCOMPARE(view->thread(), qApp->thread());

        // The player saying it again, even several times at once, opens no
        // second window.
        PublishWarnings({text, text, text});
        QVERIFY(Settled(QStringLiteral("first load settled")));
        QCOMPARE(WarningTexts().count(text), 1);

        // A new load of the show says it again.
        CloseWarnings();
        // The old window must be gone first, or it would be counted as the one the new load opens.
        QTRY_VERIFY_WITH_TIMEOUT(TextsNaming(name).isEmpty(), kTimeoutMs);
        controller->LoadCurrentShow_();
        QTRY_COMPARE_WITH_TIMEOUT(WarningTexts().count(text), 1, kTimeoutMs);
        // The rule of one window per text has to hold again after the reload, not just the first
        // time.
        PublishWarnings({text});
        QVERIFY(Settled(QStringLiteral("second load settled")));
        QCOMPARE(WarningTexts().count(text), 1);
    }

    void warnings_together_open_one_window_each_data()
    {
        QTest::addColumn<QStringList>("sent");
        QTest::addColumn<QStringList>("shown");

        const QString missing = QStringLiteral("The device \"Booth\" of the path \"Monitors\" is missing.");
        const QString unreadable = QStringLiteral("The sound effect file \"effects/door.wav\" cannot be read.");
        QTest::newRow("one text many times") << QStringList{missing, missing, missing, missing}
                                             << QStringList{missing};
        QTest::newRow("two texts interleaved") << QStringList{missing, unreadable, missing, unreadable, unreadable}
                                               << QStringList{missing, unreadable};
        QTest::newRow("each text once") << QStringList{unreadable, missing} << QStringList{unreadable, missing};
    }
    void warnings_together_open_one_window_each()
    {
        QFETCH(QStringList, sent);
        QFETCH(QStringList, shown);
        fixture::MainWindowUnderTest window(&factory_, fixture::MainWindowUnderTest::Show::Demo, NameUnlistedEffect);
        QVERIFY(window.Controller()->GetShowManager());

        PublishWarnings(sent);
        QVERIFY(Settled(QStringLiteral("settled")));
        for (const QString& text : shown)
            QCOMPARE(WarningTexts().count(text), 1);
        // Whatever is left after removing the expected texts and the sentinel may only be the
        // warning that loading the altered demo causes.
        QStringList others = WarningTexts();
        for (const QString& text : shown)
            others.removeAll(text);
        others.removeAll(QStringLiteral("settled"));
        for (const QString& text : others)
            QVERIFY2(text.contains(QLatin1String(kUnlistedEffect)), qPrintable(text));
    }

    void warning_without_a_show_opens_nothing()
    {
        fixture::MainWindowUnderTest window(&factory_, fixture::MainWindowUnderTest::Show::None);
        QObject* view = window.Controller()->GetQmlObject();
        QVERIFY(view);
        QVERIFY(!window.Controller()->GetShowManager());
        const QString text = QStringLiteral("A warning of a player that is gone.");

        std::thread player([text] {
            notify::PublishPlayerEvent(PlayerEventKind::Warning, 0, text.toStdString());
            // No warning window can serve as a sentinel here, so a transposition sent after the
            // warning on the same thread does: once the view shows 7, the warning has been
            // handled.
            notify::PublishPlayerEvent(PlayerEventKind::Transposition, 7);
        });
        player.join();
        QTRY_COMPARE_WITH_TIMEOUT(view->property("transpose").toString(), QStringLiteral("7"), kTimeoutMs);
        QVERIFY(!WarningTexts().contains(text));
    }

    void warning_on_its_way_at_shutdown_opens_nothing()
    {
        const QString text = QStringLiteral("A warning sent as the window closes.");
        {
            fixture::MainWindowUnderTest window(&factory_);
            QVERIFY(window.Controller()->GetShowManager());
            // The GUI thread does not return to its event loop before the block ends, so the
            // window is destroyed with these warnings still on their way.
            PublishWarnings({text, text});
        }
        // Gives anything still queued its chance to open a window before the check.
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!WarningTexts().contains(text));
    }
};

QTEST_MAIN(TestPlayerWarnings)
#include "tst_player_warnings.moc"
