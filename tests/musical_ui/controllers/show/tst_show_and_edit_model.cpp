/*
 * Runs ShowManager and EditModel against real players built on a user folder that holds the demo
 * show. A test that needs special events or a special version rewrites the change log on disk
 * before it calls MakePlayer, so the loaded show already contains them. The player then goes into
 * a ShowManager, and the edit tests build an EditModel on top of that. Warning windows are found
 * among the application's top-level windows, counted before and after, and closed again after each
 * test.
 */
#include "main_window_fixture.h"

#include "bars_beats_event_sequence.h"
#include "edit_model.h"
#include "show_manager.h"

#include "kivo_core/callback_dispatcher.h"
#include "kivo_core/kivo_event.h"

#include <QGuiApplication>
#include <QJsonArray>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <memory>
#include <stdexcept>

// With a statically linked QML module nothing else refers to its plugin class, so the linker could
// drop it; this macro keeps it in and registers it.
Q_IMPORT_QML_PLUGIN(com_velmoraworks_kivo_uiPlugin)

using kivo::ShowManager;
using kivo::qt::EditModel;

namespace {

// Edits the demo change log's JSON: its version and the events of song 1.
void RewriteChangeLog(const fixture::UserFolder& folder, int major, int minor, const QJsonArray* songOneEvents)
{
    // A failed QVERIFY here marks the test as failed but returns from this helper only; the
    // calling test runs on.
    QFile file(folder.ChangeLogPath());
    QVERIFY(file.open(QIODevice::ReadOnly));
    QJsonObject root = QJsonDocument::fromJson(file.readAll()).object();
    file.close();
    // insert() replaces the value under an existing key, so the other keys of the file stay as
    // they were.
    root.insert(QStringLiteral("version"), QJsonObject{{"major", major}, {"minor", minor}});
    if (songOneEvents) {
        // Qt's JSON getters return copies. The changed song therefore has to go back into the
        // array, and the array back into the root, or the edit would be lost. A null songOneEvents
        // leaves the songs alone.
        QJsonArray songs = root.value(QStringLiteral("songs")).toArray();
        QJsonObject first = songs.at(0).toObject();
        first.insert(QStringLiteral("events"), *songOneEvents);
        songs.replace(0, first);
        root.insert(QStringLiteral("songs"), songs);
    }
    // The file is flushed and closed when it goes out of scope, before the caller creates the
    // player.
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(QJsonDocument(root).toJson());
}

// One event as the change log stores it, positions in ticks. A point event passes the same tick
// twice, as in Event("E", 1920, 1920, 1, "Verse").
QJsonObject Event(const char* code, int start, int end, int id, const char* text = "")
{
    return {{"code", code}, {"id", id},       {"start", start}, {"end", end},
            {"int", 0},     {"float", 0.0}, {"text", text},   {"versionTarget", 0}};
}

// The shared_ptr takes over the player, which outlives the local factory.
std::shared_ptr<Interface> MakePlayer(const fixture::UserFolder& folder)
{
    fixture::QuietPlayerFactory factory;
    return std::shared_ptr<Interface>(factory.CreatePlayer(folder.ShowFolder(), nullptr));
}

QStringList MessageBoxTexts()
{
    // Counts visible views whose QML has loaded. A root without a "text" property still adds an
    // empty string, so the size of the list is the number of such windows.
    QStringList texts;
    for (QWindow* window : QGuiApplication::topLevelWindows()) {
        auto* view = qobject_cast<QQuickView*>(window);
        if (view && view->rootObject() && view->isVisible())
            texts << view->rootObject()->property("text").toString();
    }
    return texts;
}

void CloseMessageBoxes()
{
    for (QWindow* window : QGuiApplication::topLevelWindows())
        if (qobject_cast<QQuickView*>(window))
            window->close();
    // deleteLater() normally waits for the event loop. Delivering the pending deletions now keeps
    // a closed window out of the next test's count.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace

class TestShowAndEditModel : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this slot after each test function and data row, also after a failed one.
    void cleanup() { CloseMessageBoxes(); }

    void second_player_is_refused()
    {
        fixture::UserFolder folder;
        folder.InstallDemoShow();
        const auto first = MakePlayer(folder);
        ShowManager show(first);
        try {
            // The refusal must come as an exception and leave the first player and its editor in
            // place.
            show.SetPlayer(MakePlayer(folder));
            QFAIL("a second player was taken");
        } catch (const std::runtime_error& error) {
            QCOMPARE(QString::fromUtf8(error.what()),
                     QStringLiteral("You must delete the previous player before instantiating a new one!"));
        }
        QCOMPARE(show.GetPlayer(), first);
        QCOMPARE(show.GetEditor(), first->GetChangeLogEditor());

        show.ShutdownPlayer();
        // The manager gives up its own pointer, although `first` still keeps the object alive
        // here.
        QVERIFY(!show.GetPlayer());
    }

    void inverted_loop_warning_opens_a_window()
    {
        fixture::UserFolder folder;
        folder.InstallDemoShow();
        // The start, 4000, lies after the end, 2000, which makes the loop inverted.
        const QJsonArray events{Event("M", 4000, 2000, 1)};
        RewriteChangeLog(folder, 1, 0, &events);
        // Only the difference is compared, so windows that are already open do no harm.
        const int before = MessageBoxTexts().size();

        ShowManager show(MakePlayer(folder));
        QCOMPARE(show.GetPlayer()->GetInvertedLoopEventCount(), 1);

        const QStringList texts = MessageBoxTexts();
        QCOMPARE(texts.size(), before + 1);
        QVERIFY2(texts.last().startsWith(QStringLiteral(
                     "We have detected and automatically fixed some unusual change log edits. Please review the "
                     "following changes to ensure that they work as you expect.\n\n")),
                 qPrintable(texts.last()));
        // The opening sentences with their two line breaks take 149 characters, so a size above
        // 150 shows that more text follows them.
        QVERIFY(texts.last().size() > 150);
    }

    void clean_change_log_opens_no_window()
    {
        fixture::UserFolder folder;
        folder.InstallDemoShow();
        const int before = MessageBoxTexts().size();
        ShowManager show(MakePlayer(folder));
        QCOMPARE(MessageBoxTexts().size(), before);
    }

    void needs_upload_follows_the_minor_version_data()
    {
        // The major version stays 3; only a minor version above 0 asks for an upload.
        QTest::addColumn<int>("minor");
        QTest::addColumn<bool>("needsUpload");
        QTest::newRow("3.0, last shared") << 0 << false;
        QTest::newRow("3.2, saved locally") << 2 << true;
    }
    void needs_upload_follows_the_minor_version()
    {
        QFETCH(int, minor);
        QFETCH(bool, needsUpload);
        fixture::UserFolder folder;
        folder.InstallDemoShow();
        RewriteChangeLog(folder, 3, minor, nullptr);
        auto show = std::make_shared<ShowManager>(MakePlayer(folder));
        // Playback has to run first, or the pause checked at the end would prove nothing.
        show->GetPlayer()->Play();
        QVERIFY(show->GetPlayer()->GetIsPlaying());

        std::vector<bool> published;
        // Only the address of this variable matters: it is the key under which the callback is
        // added and removed.
        const int target = 0;
        // Added before the model exists, because the notification is sent while the model is being
        // constructed.
        notify::CallbackDispatcher::AddCallback(&target, EditModel::kNeedsUploadNotification,
                                                [&published](void* payload) {
                                                    published.push_back(*static_cast<bool*>(payload));
                                                });
        EditModel model(show, false);
        // The lambda holds a reference to the local vector, so it must be gone before the test
        // returns.
        notify::CallbackDispatcher::RemoveCallbacksForTarget(&target);

        QCOMPARE(model.NeedsUpload(), needsUpload);
        QVERIFY(!model.NeedsSave());
        // One element: construction publishes the state exactly once.
        QCOMPARE(published, std::vector<bool>{needsUpload});
        // Reading the version paused playback.
        QVERIFY(!show->GetPlayer()->GetIsPlaying());
        QCOMPARE(model.GetSongNumber(), show->GetCurrentSongNumber());
        QVERIFY(model.GetBarsBeats());
        QVERIFY(model.GetBarsBeats()->BarCount() > 0);
    }

    void markers_with_their_rows()
    {
        fixture::UserFolder folder;
        folder.InstallDemoShow();
        const QJsonArray events{Event("E", 1920, 1920, 1, "Verse"), Event("E", 3840, 3840, 2, "Chorus"),
                                Event("E", 3840, 3840, 3, "Chorus again")};
        RewriteChangeLog(folder, 1, 0, &events);
        auto show = std::make_shared<ShowManager>(MakePlayer(folder));
        EditModel model(show, false);

        const auto pairs = model.GetMarkers();
        QCOMPARE(pairs.size(), std::size_t(3));
        QCOMPARE(model.GetMarkerEvents().size(), std::size_t(3));
        QCOMPARE(pairs[0].second, show->GetBarString(1920));
        QCOMPARE(model.GetMarkerRowByTick(1920), 0);
        // Two markers at one tick: the index gives the later row.
        QCOMPARE(model.GetMarkerRowByTick(3840), 2);
        // No marker starts at tick 100, and the lookup wants an exact tick, so it gives -1 and not
        // a neighbouring row.
        QCOMPARE(model.GetMarkerRowByTick(100), -1);
    }

    void song_without_markers()
    {
        fixture::UserFolder folder;
        folder.InstallDemoShow();
        // A single event that is no marker: the marker lists stay empty while the change log panel
        // still gets its one row.
        const QJsonArray events{Event("B", 1920, 3840, 1)};
        RewriteChangeLog(folder, 1, 0, &events);
        auto show = std::make_shared<ShowManager>(MakePlayer(folder));
        EditModel model(show, false);
        QVERIFY(model.GetMarkers().empty());
        QVERIFY(model.GetMarkerEvents().empty());
        QCOMPARE(model.GetMarkerRowByTick(1920), -1);
        QCOMPARE(model.RefreshChangeLogPanelEvents().size(), std::size_t(1));
    }
};

// The class is declared in a .cpp file, so the moc output with its meta-object has to be included
// below it.
QTEST_MAIN(TestShowAndEditModel)
#include "tst_show_and_edit_model.moc"
