/*
 * Tests the main controller together with its real QML window and a player made by a test factory.
 * A test lays out its user folder first, because show, settings and change log are read while Make
 * constructs the controller. It then calls slots or publishes player events, and reads the outcome
 * from window properties, the held message dialog or signal spies. The engine is shared between
 * tests, so init and cleanup bracket each one with a guard and the release of leftover windows. A
 * few tests need no controller and check the dialog holder, the registration table or a message
 * text directly.
 */
#include "main_window_fixture.h"

#include "checked_call_guard.h"
#include "dialog_controller.h"
#include "edit_model.h"
#include "message_dialog_holder.h"
#include "musical_main_controller.h"
#include "planted_files.h"
#include "player_event_registrations.h"
#include "shared_qml_engine.h"
#include "show_manager.h"

#include "kivo_core/errors.h"
#include "kivo_core/event_bus.h"
#include "kivo_player_core/interface.h"
#include "kivo_networking_http/service_settings.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>
#include <QWindow>
#include <QtQml/qqmlextensionplugin.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <stdexcept>

Q_IMPORT_QML_PLUGIN(com_velmoraworks_kivo_uiPlugin)
Q_IMPORT_QML_PLUGIN(com_velmoraworks_musical_uiPlugin)

using kivo::qt::MusicalMainController;
using notify::PlayerEventKind;

namespace {

// The start-up situations of show_load: no show at all, a change log that may or may not be
// written, and a read-only query that throws.
enum class Show { None, ReadOnlyLog, WritableLog, ReadOnlyCheckThrows };

// A missing dialog or window gives an empty string, so comparing with QString() checks that
// nothing is held.
QString WindowTitle(const kivo::qt::DialogController* dialog)
{
    const QObject* window = dialog ? dialog->GetQmlObject() : nullptr;
    return window ? window->property("title").toString() : QString();
}

// False stands for a hidden window as well as for none, so a false result alone does not prove
// that a dialog is held.
bool WindowVisible(const kivo::qt::DialogController* dialog)
{
    const QObject* window = dialog ? dialog->GetQmlObject() : nullptr;
    return window && window->property("visible").toBool();
}

QString HeldTitle(const MusicalMainController& controller)
{
    return WindowTitle(controller.GetMessageDialogs().Current());
}

// The title each main window had when it was first shown.
class TitleAtShow : public QObject
{
public:
    // On the application object the filter sees the events of all windows, so it has to exist
    // before the controller builds its own.
    TitleAtShow() { QCoreApplication::instance()->installEventFilter(this); }

    QStringList titles;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The title is read before the window handles the event itself. The base class returns
        // false, so the event goes on to its receiver.
        if (event->type() == QEvent::Show && watched->inherits("QQuickApplicationWindow"))
            titles << static_cast<QWindow*>(watched)->title();
        return QObject::eventFilter(watched, event);
    }
};

QString ExpectedExportBaseName()
{
    return QStringLiteral("Export - ") + QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"))
        + QStringLiteral(" - Demo Show - Velmora Works");
}

// Rewrites the file with whatever edit made of its root object. Opening it anew with Truncate
// keeps a shorter result from leaving a tail of the old text. QVERIFY returns only from this
// helper: a file that cannot be opened marks the test as failed, but the caller still runs on.
void EditJson(const QString& path, const std::function<void(QJsonObject&)>& edit)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QJsonObject root = QJsonDocument::fromJson(file.readAll()).object();
    file.close();
    edit(root);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(QJsonDocument(root).toJson());
}

// The texts of the items of that name under an item, in their order on screen.
QStringList ShownTexts(QQuickItem* under, const char* objectName)
{
    QList<QQuickItem*> items;
    // A std::function, because the lambda has to call itself by name. The order it collects in is
    // that of the item tree, which need not be the order of the rows, so the items are then sorted
    // by the scene position of their top edge.
    const std::function<void(QQuickItem*)> collect = [&](QQuickItem* item) {
        if (item->objectName() == QLatin1String(objectName))
            items << item;
        for (QQuickItem* child : item->childItems())
            collect(child);
    };
    collect(under);
    std::sort(items.begin(), items.end(), [](QQuickItem* a, QQuickItem* b) {
        return a->mapToScene(QPointF()).y() < b->mapToScene(QPointF()).y();
    });
    QStringList texts;
    for (QQuickItem* item : items)
        texts << item->property("text").toString();
    return texts;
}

} // namespace

// Both types travel through QVariant in the data tables, for addColumn and QFETCH.
Q_DECLARE_METATYPE(Show)
Q_DECLARE_METATYPE(kivo::qt::MessageDialogHolder::Kind)

class TestMusicalMainController : public QObject
{
    Q_OBJECT

private:
    // Uses engine_, so it works only after init. With an empty query the format of the change log
    // decides whether the show is read-only.
    std::unique_ptr<MusicalMainController> Make(MusicalMainController::ReadOnlyQuery query = {})
    {
        return std::make_unique<MusicalMainController>(engine_, &factory_, std::move(query));
    }

    // Null if the controller has no QML object or if that object is not a window.
    QQuickWindow* View(const MusicalMainController& controller)
    {
        return qobject_cast<QQuickWindow*>(controller.GetQmlObject());
    }

    std::unique_ptr<fixture::CheckedCallGuard> checked_;
    QQmlApplicationEngine* engine_ = nullptr;
    // Lives as long as the test object, so its flags and its count carry over from one test to the
    // next: a changed flag must be put back, and counts are compared as differences.
    fixture::QuietPlayerFactory factory_;

private slots:
    void transport_slots_drive_the_player()
    {
        fixture::UserFolder folder;
        folder.InstallDemoShow();
        auto controller = Make();
        std::shared_ptr<Interface> player = controller->GetPlayer();
        QVERIFY(player);

        // The order of the calls matters, as each one starts from the state the last one left:
        // stopped, playing, paused, playing, stopped.
        controller->PauseToggleSlot_(); // stopped: plays
        QVERIFY(player->GetIsPlaying());
        controller->PauseToggleSlot_(); // playing: pauses
        QVERIFY(player->GetIsPaused());
        controller->Play_(); // paused: resumes
        QVERIFY(player->GetIsPlaying() && !player->GetIsPaused());
        controller->Stop_();
        QVERIFY(player->IsStopped());

        // Ending on the first song again would also be the result of two calls that do nothing;
        // the check between them rules that out.
        const std::string first = player->GetCurrentSongNumber();
        controller->NextSong_();
        QVERIFY(player->GetCurrentSongNumber() != first);
        controller->PrevSong_();
        QCOMPARE(player->GetCurrentSongNumber(), first);

        // the menu's Play/Pause and the view's stop reach the same slots
        QObject* menu = View(*controller)->property("menu").value<QObject*>();
        QMetaObject::invokeMethod(menu, "playPause");
        QVERIFY(player->GetIsPlaying());
        QMetaObject::invokeMethod(View(*controller), "stop");
        QVERIFY(player->IsStopped());
    }
    void web_service_address_comes_from_the_general_settings()
    {
        fixture::UserFolder folder;
        folder.InstallDemoShow();
        {
            // The block ends the life of the QSettings object, which writes the values to the file
            // before the controller is constructed and reads it.
            QSettings settings(QDir(folder.UserDataFolder()).filePath("general_settings.kivo"), QSettings::IniFormat);
            settings.setValue("webServiceBaseUrl", "http://127.0.0.1:9999/");
        }
        // The address is static and outlives the controller, so the former one is kept here and
        // set again at the end for the tests that follow.
        const std::string before = kivo::networking::ServiceSettings::BaseUrl();
        auto controller = Make();
        QCOMPARE(QString::fromStdString(kivo::networking::ServiceSettings::BaseUrl()),
                 QStringLiteral("http://127.0.0.1:9999/"));
        kivo::networking::ServiceSettings::SetBaseUrl(before);
    }
    void performance_essentials_notice_data()
    {
        QTest::addColumn<bool>("enabled");
        QTest::newRow("product shows it") << true;
        QTest::newRow("product does not") << false;
    }

    void performance_essentials_notice()
    {
        QFETCH(bool, enabled);
        fixture::UserFolder folder;
        folder.InstallDemoShow();
        {
            QSettings settings(QDir(folder.UserDataFolder()).filePath("general_settings.kivo"), QSettings::IniFormat);
            // Both links checked below begin with this value, which shows that they are built from
            // the settings.
            settings.setValue("makerWebSite", "https://maker.example");
            // the start-up form was acknowledged before
            settings.setValue("Dialogs/ShowRehearsalNotice", QStringList{"false"});
        }
        const bool saved = factory_.showPerformanceEssentials;
        factory_.showPerformanceEssentials = enabled;
        // A shared_ptr to null still runs its deleter, so this works as a scope guard: the flag is
        // restored at the early return and after a failed check as well. The controller is
        // declared later and is therefore destroyed while the flag still has the test's value.
        const std::shared_ptr<void> restore(nullptr, [&](void*) { factory_.showPerformanceEssentials = saved; });
        auto controller = Make();

        const auto& dialogs = controller->GetMessageDialogs();
        // After the click this pointer is only compared and no longer followed, since a new dialog
        // may have replaced the one it points to.
        const kivo::qt::DialogController* atStart = dialogs.Current();
        QVERIFY(!WindowVisible(atStart)); // acknowledged: held, but not shown

        controller->performanceEssentialsClicked();
        // With the flag off the click must change nothing, so the very same dialog is expected and
        // the checks of the text do not apply.
        if (!enabled) {
            QCOMPARE(dialogs.Current(), atStart);
            return;
        }
        QVERIFY(dialogs.Current() != atStart);
        QTRY_VERIFY_WITH_TIMEOUT(WindowVisible(dialogs.Current()), 2000);
        QCOMPARE(HeldTitle(*controller), QStringLiteral("Welcome to Pel|lora"));
        QObject* text = dialogs.Current()->GetQmlObject()->findChild<QObject*>("messageText");
        QVERIFY(text);
        const QString html = text->property("text").toString();
        // The beginning, the end and the two links are checked, so the wording between them may
        // change without touching this test.
        QVERIFY(html.startsWith("Morven|hall is for PERFORMANCE PURPOSES ONLY."));
        QVERIFY(html.contains("<a href=\"https://maker.example/performance-essentials-steps/\">"));
        QVERIFY(html.contains("<a href=\"https://maker.example/support-center/\">"));
        QVERIFY(html.endsWith("KIVO Support Center</font></a>."));
    }
    void init()
    {
        // The guard is taken first and given up last, so that the use of the engine lies within
        // its span.
        checked_ = std::make_unique<fixture::CheckedCallGuard>();
        engine_ = &fixture::SharedQmlEngine();
    }

    void cleanup()
    {
        // Leftover windows are released while the guard and the engine are still there. The engine
        // pointer is merely cleared, as the shared engine does not belong to this class.
        fixture::ReleaseWindowLeftovers();
        engine_ = nullptr;
        checked_.reset();
    }

    void show_load_data()
    {
        QTest::addColumn<Show>("show");
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("exportBaseNameSet");
        QTest::addColumn<bool>("edit");
        QTest::addColumn<QString>("heldTitle");

        // Without a show the window still opens, under a default title; the empty held title means
        // that no dialog is held.
        QTest::newRow("no show installed") << Show::None << "Morvenhall" << false << false << QString();
        QTest::newRow("read-only change log")
            << Show::ReadOnlyLog << "Pel|lora - Demo Show - Velmora Works" << true << false << "Upgrade to Edit";
        QTest::newRow("writable change log")
            << Show::WritableLog << "Pel|lora - Demo Show - Velmora Works" << true << true << "Welcome to Pel|lora";
        // A check that throws counts as read-only for the edit permission, yet the welcome notice
        // is held and not the upgrade message. That title is the one difference from the row of
        // the read-only log.
        QTest::newRow("read-only check throws") << Show::ReadOnlyCheckThrows
                                                << "Pel|lora - Demo Show - Velmora Works" << true << false
                                                << "Welcome to Pel|lora";
    }
    void show_load()
    {
        QFETCH(Show, show);
        QFETCH(QString, title);
        QFETCH(bool, exportBaseNameSet);
        QFETCH(bool, edit);
        QFETCH(QString, heldTitle);

        fixture::UserFolder folder;
        if (show != Show::None)
            folder.InstallDemoShow();
        // A log of format 1.1 still loads, but without the permission to edit, while one of format
        // 2.0 ends the construction with an exception, as a test below shows.
        if (show == Show::ReadOnlyLog)
            folder.SetChangeLogFormat(QStringLiteral("1.1"));
        MusicalMainController::ReadOnlyQuery query;
        if (show == Show::ReadOnlyCheckThrows)
            query = [](CL::Editor&) -> bool { throw std::runtime_error("cannot tell"); };

        TitleAtShow shown;
        auto controller = Make(query);
        QQuickWindow* view = View(*controller);
        QVERIFY(view);
        QVERIFY(view->isVisible());
        QCOMPARE(view->title(), title);
        // titled before it first showed
        QCOMPARE(shown.titles, QStringList{title});
        QCOMPARE(view->property("exportBaseName").toString(),
                 exportBaseNameSet ? ExpectedExportBaseName() : QStringLiteral("Export"));
        // the menu carries the product's name and follows the edit permission
        QObject* menu = view->property("menu").value<QObject*>();
        QVERIFY(menu);
        QCOMPARE(menu->property("appName").toString(), QStringLiteral("Pel|lora"));
        QCOMPARE(menu->property("isAdmin").toBool(), edit);
        QCOMPARE(controller->GetAdminPermission(), edit);
        QCOMPARE(HeldTitle(*controller), heldTitle);
        QCOMPARE(controller->GetPlayer() != nullptr, show != Show::None);
        // The expected values are read from the factory, so the window must follow the product's
        // flags whatever they are set to.
        QCOMPARE(view->property("showScore").toBool(), factory_.showScore);
        QCOMPARE(view->property("showMixer").toBool(), factory_.showMixer);
        QCOMPARE(view->property("oscEnable").toBool(), factory_.oscEnable);
        QCOMPARE(view->property("showFade").toBool(), factory_.showFade);
        if (show != Show::None) {
            // Both sides are absolute paths, so a relative spelling of the same folder would not
            // pass.
            QCOMPARE(QString::fromStdString(controller->GetShowFolder()), QDir(folder.ShowFolder()).absolutePath());
            QVERIFY(controller->GetEditModel());
        }
    }

    void edit_permission_reaches_the_view()
    {
        fixture::UserFolder folder;
        folder.InstallDemoShow();
        auto controller = Make();
        // The signal is looked up by its text, because QQuickWindow has no C++ member of that name
        // to point to. The spy starts after the construction, so signals sent during start-up are
        // not counted.
        QSignalSpy spy(View(*controller), SIGNAL(setAdminPermission(bool)));
        controller->SetAdminPermission(false);
        controller->SetAdminPermission(true);
        QCOMPARE(spy.count(), 2);
        QCOMPARE(spy.at(0).at(0).toBool(), false);
        QCOMPARE(spy.at(1).at(0).toBool(), true);
        QVERIFY(controller->GetAdminPermission());
        // Switching the permission is not an edit, so it must leave nothing to save.
        QVERIFY(!controller->GetEditModel()->NeedsSave());
    }

    void error_during_construction_stays_before_the_notice()
    {
        fixture::UserFolder folder;
        folder.InstallDemoShow();
        // The read-only log makes start-up raise an error, which is shown at once, while the
        // notice of the same start-up has to wait behind it.
        folder.SetChangeLogFormat(QStringLiteral("1.1"));
        auto controller = Make();
        const auto& dialogs = controller->GetMessageDialogs();
        QCOMPARE(HeldTitle(*controller), QStringLiteral("Upgrade to Edit"));
        QVERIFY(WindowVisible(dialogs.Current()));
        QVERIFY(dialogs.HasWaitingNotices());

        // An information after start-up waits behind the error as well.
        controller->ShowMessageDialog("Files were updated.", "Files Were Updated", 2);
        QCOMPARE(HeldTitle(*controller), QStringLiteral("Upgrade to Edit"));

        // Hiding the window counts as closing it and lets the waiting notices through. Each notice
        // replaces the one before, so with the start-up notice and the file notice waiting, the
        // file notice is the one left.
        dialogs.Current()->GetQmlObject()->setProperty("visible", false);
        QTRY_VERIFY_WITH_TIMEOUT(!dialogs.HasWaitingNotices(), 5000);
        // The notices follow in their order; the last one stays.
        QCOMPARE(HeldTitle(*controller), QStringLiteral("Files Were Updated"));
        QVERIFY(WindowVisible(dialogs.Current()));

        // A later error replaces a notice at once.
        controller->onError("Something failed.", "Failed");
        QCOMPARE(HeldTitle(*controller), QStringLiteral("Failed"));
    }

    void too_new_change_log_fails_the_construction()
    {
        fixture::UserFolder folder;
        folder.InstallDemoShow();
        folder.SetChangeLogFormat(QStringLiteral("2.0"));
        // The exception leaves the constructor, so there is no controller afterwards, not even one
        // without edit rights.
        QVERIFY_THROWS_EXCEPTION(CL::ChangeLogVersionError, Make());
    }

    // Names from the show's files and the show table reach the song list,
    // the banner and the title bar without the characters that would break
    // or reverse them; letters of other scripts stay.
    void outside_names_are_shown_without_their_controls()
    {
        // U+202E forces the reading direction to right-to-left and U+2066 opens a directional
        // isolate. U+FFFD is the replacement character expected in the place of either, and of
        // control characters such as escape and line feed.
        const QString rlo = QString(QChar(0x202E));
        const QString isolate = QString(QChar(0x2066));
        const QString replaced = QString(QChar(0xFFFD));
        fixture::UserFolder folder;
        folder.InstallDemoShow();
        EditJson(QDir(folder.ShowFolder()).filePath("show.json"), [&](QJsonObject& root) {
            // JSON arrays and objects are values: what is changed here is a copy, which has to be
            // put back at each level, song into list and list into root, or the file would stay as
            // it was.
            QJsonArray songs = root.value("songs").toArray();
            QJsonObject first = songs[0].toObject();
            // The hex escape ends at the bracket, which is no hex digit, so the name holds an
            // escape character followed by the plain text [2J.
            first.insert("name", "Увертюра " + rlo + "gpj.exe\x1b[2J" + isolate + " 序曲 פתיחה");
            songs[0] = first;
            root.insert("songs", songs);
        });
        EditJson(QDir(folder.UserDataFolder()).filePath("shows.json"), [&](QJsonObject& root) {
            QJsonArray shows = root.value("shows").toArray();
            QJsonObject show = shows[0].toObject();
            show.insert("showName", "Demo" + rlo + "\nShow");
            shows[0] = show;
            root.insert("shows", shows);
        });
        // The replacement is one for one: the override, the escape character and the isolate give
        // three replacement characters, and [2J stays as ordinary text.
        const QString shownName = "Увертюра " + replaced + "gpj.exe" + replaced + "[2J" + replaced + " 序曲 פתיחה";

        auto controller = Make();
        QQuickWindow* view = View(*controller);
        QVERIFY(view);
        // The override and the line feed stand side by side in the show's name, hence two
        // replacement characters in a row.
        QCOMPARE(view->title(), "Pel|lora - Demo" + replaced + replaced + "Show - Velmora Works");
        QVERIFY(view->property("exportBaseName").toString().endsWith("Demo" + replaced + replaced + "Show - Velmora Works"));

        // The panel and its list carry the same name; the list counts rows.
        QQuickItem* list = nullptr;
        for (QQuickItem* item : view->findChildren<QQuickItem*>("songList"))
            if (item->property("count").isValid())
                list = item;
        QVERIFY(list);
        QTRY_VERIFY_WITH_TIMEOUT(list->property("count").toInt() == 3, 5000);
        QStringList names;
        // The rows may be counted before their delegates exist, so the texts are polled until
        // three are there; the assignment keeps the result of the last poll.
        QTRY_VERIFY_WITH_TIMEOUT((names = ShownTexts(list, "songName")).size() == 3, 5000);
        QCOMPARE(names.front(), shownName);

        QObject* banner = view->property("statusBannerControl").value<QObject*>();
        QVERIFY(banner);
        controller->GetPlayer()->LoadSong("1");
        const auto* title = banner->findChild<QObject*>("songTitle");
        QVERIFY(title);
        // The title reaches the banner through the event loop. The wait looks only for the first
        // word, so that a wrongly cleaned name fails in the next line, with the text in the
        // message, and not as a bare timeout.
        QTRY_VERIFY_WITH_TIMEOUT(title->property("text").toString().contains("Увертюра"), 5000);
        QVERIFY2(title->property("text").toString().contains(shownName), qPrintable(title->property("text").toString()));
    }

    void loading_edits_failed_message_data()
    {
        QTest::addColumn<QString>("error");
        QTest::newRow("own full stop") << QStringLiteral("The log is of format 2.0, which this version cannot read.");
        QTest::newRow("none") << QStringLiteral("The log is of format 2.0, which this version cannot read");
    }

    // One full stop ends the error's sentence whether or not the error brought its own.
    void loading_edits_failed_message()
    {
        QFETCH(QString, error);
        // An error ending in "read." keeps its stop and one ending in "read" gains one, so both
        // rows must give the same sentence end. The second check rules out a doubled stop.
        const std::string text =
            MusicalMainController::LoadingEditsFailedMessage(std::runtime_error(error.toStdString()));
        QVERIFY2(text.find("cannot read. \n\nBecause the error") != std::string::npos, text.c_str());
        QVERIFY2(text.find("..") == std::string::npos, text.c_str());
    }

    // The artwork is read through the regular-file reader and served to the
    // banner's image from memory; what is put in its place is not shown and
    // holds nothing up.
    void album_artwork_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("shown");
        QTest::newRow("present") << "present" << true;
        QTest::newRow("missing") << "missing" << false;
        // Opening a pipe for reading normally waits for a writer, and /dev/zero never ends, so
        // reading either one like an ordinary file would hang the test.
        QTest::newRow("named pipe") << "pipe" << false;
        QTest::newRow("link to /dev/zero") << "zero" << false;
        QTest::newRow("past the cap") << "oversize" << false;
    }
    void album_artwork()
    {
        QFETCH(QString, kind);
        QFETCH(bool, shown);
        fixture::UserFolder folder;
        folder.InstallDemoShow();
        const QString artwork = QDir(folder.ShowFolder()).absoluteFilePath(QStringLiteral("AlbumArtwork.jpg"));
        // The demo's own picture is taken away in all other cases, so that the planted object can
        // have its name; "missing" plants nothing.
        if (kind != "present")
            folder.RemoveShowFile(QStringLiteral("AlbumArtwork.jpg"));
        // The oversize file has (16 << 20) + 1 = 16,777,217 bytes, a single byte more than 16 MiB,
        // so it tests the edge of the cap.
        if (kind == "pipe")
            QVERIFY(test_support::Plant(artwork, test_support::Planted::NamedPipe));
        else if (kind == "zero")
            QVERIFY(test_support::Plant(artwork, test_support::Planted::LinkToDevZero));
        else if (kind == "oversize")
            QVERIFY(test_support::Plant(artwork, test_support::Planted::Oversize, (16LL << 20) + 1));
        auto controller = Make();
        QQuickWindow* view = View(*controller);
        QVERIFY(controller->GetPlayer());
        const QUrl url = view->property("albumArtImageUrl").toUrl();
        QCOMPARE(url.isEmpty(), !shown);
        QCOMPARE(view->property("showAlbumArtImage").toBool(), shown);
        if (shown) {
            // The image scheme means that a QML image provider delivers the picture, and not a
            // file address.
            QCOMPARE(url.scheme(), QStringLiteral("image"));
            // Decoded no larger than it is shown (the demo's artwork is 600 x 600).
            auto* image = view->findChild<QQuickItem*>(QStringLiteral("albumArtImage"));
            QVERIFY(image);
            QTRY_COMPARE_WITH_TIMEOUT(image->property("status").toInt(), 1, 5000); // Image.Ready
            // The implicit size follows the decoded picture, so at most 75 for a source of 600
            // shows that it was scaled down while loading. A size of 0 would mean that nothing was
            // decoded.
            QVERIFY2(image->implicitWidth() > 0 && image->implicitWidth() <= 75 && image->implicitHeight() <= 75,
                     qPrintable(QStringLiteral("%1 x %2").arg(image->implicitWidth()).arg(image->implicitHeight())));
        }
    }

    // The window's mixer follows a song change with the delegates it has: the
    // demo's songs each have a piano and a melody.
    void the_mixer_keeps_its_delegates_across_songs()
    {
        fixture::UserFolder folder;
        folder.InstallDemoShow();
        auto controller = Make();
        QQuickWindow* view = View(*controller);
        auto* mixer = qobject_cast<QQuickItem*>(view->property("mixerControl").value<QObject*>());
        QVERIFY(mixer);
        // Walks breadth first, taking from the front and appending children at the back, so items
        // of equal depth keep their tree order and an index below stands for a mixer row.
        const auto names = [mixer] {
            QList<QQuickItem*> found;
            QList<QQuickItem*> pending{mixer};
            while (!pending.isEmpty()) {
                QQuickItem* item = pending.takeFirst();
                if (item->objectName() == QLatin1String("nameText"))
                    found << item;
                pending.append(item->childItems());
            }
            return found;
        };
        QObject* banner = view->property("statusBannerControl").value<QObject*>();
        const auto* title = banner ? banner->findChild<QObject*>("songTitle") : nullptr;
        QVERIFY(title);
        controller->GetPlayer()->LoadSong("1");
        // Both conditions are awaited, because the title may change before the mixer has its two
        // rows.
        QTRY_VERIFY_WITH_TIMEOUT(title->property("text").toString().contains("Overture") && names().size() == 2, 5000);
        // A QPointer turns null when its item is destroyed. With plain pointers a new delegate at
        // a reused address could pass for the old one.
        QList<QPointer<QQuickItem>> before;
        for (QQuickItem* name : names())
            before << name;

        controller->GetPlayer()->LoadSong("2");
        QTRY_VERIFY_WITH_TIMEOUT(title->property("text").toString().contains("Opening Number"), 5000);
        // Carries out pending deleteLater calls, so that a delegate which was replaced is really
        // gone before the comparison.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        const QList<QQuickItem*> after = names();
        QCOMPARE(after.size(), 2);
        for (int row = 0; row < 2; ++row) {
            QVERIFY2(before.at(row) == after.at(row), "a delegate was built anew");
            QCOMPARE(after.at(row)->property("text").toString(), row == 0 ? QStringLiteral("Piano") : QStringLiteral("Melody"));
        }
    }

    void registrations_in_order()
    {
        // The list is written out in full, so a registration that is added, removed or moved has
        // to be changed here as well.
        const std::vector<PlayerEventKind> expected = {
            PlayerEventKind::PageNum,
            PlayerEventKind::Playhead,
            PlayerEventKind::PlaybackStarted,
            PlayerEventKind::PlaybackStopped,
            PlayerEventKind::PlaybackPaused,
            PlayerEventKind::PlaybackFading,
            PlayerEventKind::Key,
            PlayerEventKind::Tempo,
            PlayerEventKind::Meter,
            PlayerEventKind::Transposition,
            PlayerEventKind::TempoScale,
            PlayerEventKind::VampOn,
            PlayerEventKind::VampOff,
            PlayerEventKind::BarBeat,
            PlayerEventKind::SongTitle,
            PlayerEventKind::SongLoaded,
            PlayerEventKind::StatusFlowControl,
            PlayerEventKind::MidiNotification,
            PlayerEventKind::LearnedMIDICommand,
            PlayerEventKind::MIDICommandCanceled,
            PlayerEventKind::StatusVolume,
            PlayerEventKind::Marker,
            PlayerEventKind::Warning,
        };
        // Comparing the sizes first keeps the loop from reading past the end of the table.
        QCOMPARE(kivo::qt::kPlayerEventRegistrations.size(), expected.size());
        for (std::size_t i = 0; i < expected.size(); ++i) {
            QVERIFY2(kivo::qt::kPlayerEventRegistrations[i] == expected[i],
                     qPrintable(QStringLiteral("registration %1").arg(i + 1)));
        }
    }

    void player_events_reach_the_gui_thread_in_order()
    {
        // No show is installed, so there is no player, and the events counted below come from the
        // thread alone.
        fixture::UserFolder folder;
        auto controller = Make();
        QSignalSpy started(controller.get(), &MusicalMainController::PlayStarted);
        QSignalSpy stopped(controller.get(), &MusicalMainController::Stopped);
        QSignalSpy learned(controller.get(), &MusicalMainController::MidiLearned);
        QSignalSpy unlearned(controller.get(), &MusicalMainController::MidiUnlearned);
        QSignalSpy viewPaused(View(*controller), SIGNAL(paused()));
        QSignalSpy viewFading(View(*controller), SIGNAL(fading()));

        std::thread player([] {
            notify::PublishPlayerEvent(PlayerEventKind::PlaybackStarted, 0);
            // Packs three numbers into one value: 3 from bit 16 up, 0x91 in the middle byte and 60
            // in the low byte, together 196608 + 37120 + 60 = 233788. The status byte 0x91 is
            // later split into the message type 0x90 and the channel 1, so the signal carries 3,
            // 0x90, 1 and 60.
            notify::PublishPlayerEvent(PlayerEventKind::LearnedMIDICommand, (3 << 16) | (0x91 << 8) | 60);
            notify::PublishPlayerEvent(PlayerEventKind::PlaybackPaused, 0);
            notify::PublishPlayerEvent(PlayerEventKind::PlaybackFading, 0);
            notify::PublishPlayerEvent(PlayerEventKind::MIDICommandCanceled, 7);
            notify::PublishPlayerEvent(PlayerEventKind::PlaybackStopped, 0);
        });
        // After the join all six events have been published, so a count of 0 means that they are
        // waiting in the queue of this thread.
        player.join();
        // Nothing runs on the player's thread.
        QCOMPARE(started.count(), 0);
        // The stop was published last. Once it has arrived the others must have arrived before it,
        // so the checks that follow need no wait of their own.
        QTRY_COMPARE_WITH_TIMEOUT(stopped.count(), 1, 5000);
        QCOMPARE(started.count(), 1);
        QCOMPARE(viewPaused.count(), 1);
        QCOMPARE(viewFading.count(), 1);
        QCOMPARE(learned.count(), 1);
        QCOMPARE(learned.at(0), QVariantList({3, 0x90, 1, 60}));
        QCOMPARE(unlearned.count(), 1);
        QCOMPARE(unlearned.at(0).at(0).toInt(), 7);
    }

    void queued_events_die_with_the_controller()
    {
        fixture::UserFolder folder;
        folder.InstallDemoShow();
        auto controller = Make();
        // A weak pointer, so that the test does not keep the player alive itself; lock() holds it
        // only for the call to Play.
        const std::weak_ptr<Interface> player = controller->GetPlayer();
        // The counter is static and includes players of earlier tests, so only its increase is
        // checked.
        const int destroyedBefore = fixture::CountingPlayer::destroyed.load();
        player.lock()->Play();
        for (int i = 0; i < 50; ++i)
            notify::PublishPlayerEvent(PlayerEventKind::PlaybackStarted, 0);
        // Destroyed with events still queued and the player running.
        controller.reset();
        // Delivers what is still queued, which must no longer reach the destroyed controller.
        // Deferred deletions are sent separately, since the test does not return to an outer event
        // loop that would run them.
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(player.expired());
        QCOMPARE(fixture::CountingPlayer::destroyed.load(), destroyedBefore + 1);
    }

    void message_dialog_holder_data()
    {
        using Kind = kivo::qt::MessageDialogHolder::Kind;
        QTest::addColumn<Kind>("first");
        QTest::addColumn<Kind>("second");
        QTest::addColumn<bool>("waits");

        // The rows cover all four pairs of the two kinds. A notice gives way to anything and an
        // error only to another error, so one pair has to wait.
        QTest::newRow("notice replaces notice") << Kind::Notice << Kind::Notice << false;
        QTest::newRow("error replaces notice") << Kind::Notice << Kind::Error << false;
        QTest::newRow("error replaces error") << Kind::Error << Kind::Error << false;
        QTest::newRow("notice waits for the error to close") << Kind::Error << Kind::Notice << true;
    }
    void message_dialog_holder()
    {
        using Kind = kivo::qt::MessageDialogHolder::Kind;
        QFETCH(Kind, first);
        QFETCH(Kind, second);
        QFETCH(bool, waits);
        // Returns a function that builds the dialog and not the dialog itself, so the holder can
        // create it when its turn comes. The text is captured as a pointer, which is fine for the
        // string literals passed below.
        const auto make = [this](Kind kind, const char* text) {
            return [this, kind, text] {
                return std::make_unique<kivo::qt::DialogController>(text, "Title", kind == Kind::Error ? 0 : 2,
                                                                    nullptr, engine_);
            };
        };

        kivo::qt::MessageDialogHolder holder;
        holder.Show(first, make(first, "First"));
        QVERIFY(WindowVisible(holder.Current()));
        // Turns null when the window is deleted, which is how the test sees the first dialog go.
        const QPointer<QObject> firstWindow = holder.Current()->GetQmlObject();
        holder.Show(second, make(second, "Second"));
        if (waits) {
            QCOMPARE(holder.Current()->GetQmlObject(), firstWindow.data());
            QVERIFY(holder.HasWaitingNotices());
            firstWindow->setProperty("visible", false);
        }
        // The one held before goes with its window; only the new one shows.
        QTRY_VERIFY_WITH_TIMEOUT(firstWindow.isNull(), 5000);
        QVERIFY(holder.Current());
        QCOMPARE(holder.Current()->GetQmlObject()->property("text").toString(), QStringLiteral("Second"));
        QVERIFY(WindowVisible(holder.Current()));
        QVERIFY(!holder.HasWaitingNotices());
    }

    void second_load_replaces_the_show_once()
    {
        fixture::UserFolder folder;
        folder.InstallDemoShow();
        auto controller = Make();
        QQuickWindow* view = View(*controller);
        // Weak pointers again, so that they expire as soon as the controller lets go of the first
        // show.
        const std::weak_ptr<Interface> firstPlayer = controller->GetPlayer();
        const std::weak_ptr<kivo::ShowManager> firstShowModel = controller->GetShowManager();
        const int destroyedBefore = fixture::CountingPlayer::destroyed.load();
        const int createdBefore = factory_.created;

        controller->LoadCurrentShow_();

        QCOMPARE(factory_.created, createdBefore + 1);
        // No event loop has run since the reload, so the old player and show model must already be
        // gone when LoadCurrentShow_ returns.
        QVERIFY(firstPlayer.expired());
        QVERIFY(firstShowModel.expired());
        QCOMPARE(fixture::CountingPlayer::destroyed.load(), destroyedBefore + 1);
        QVERIFY(controller->GetPlayer());
        QCOMPARE(view->title(), QStringLiteral("Pel|lora - Demo Show - Velmora Works"));
        QVERIFY(controller->GetAdminPermission());

        // One connection per signal after the reload.
        QSignalSpy playStarted(view, SIGNAL(playStarted()));
        notify::PublishPlayerEvent(PlayerEventKind::PlaybackStarted, 0);
        QTRY_COMPARE_WITH_TIMEOUT(playStarted.count(), 1, 5000);
        QSignalSpy permission(view, SIGNAL(setAdminPermission(bool)));
        controller->SetAdminPermission(true);
        QCOMPARE(permission.count(), 1);
        QSignalSpy closing(controller.get(), &MusicalMainController::Closing);
        // Closing the window only reports the wish: the controller emits Closing once and whoever
        // listens decides what follows.
        view->close();
        QCOMPARE(closing.count(), 1);
        // The window refuses to close by itself.
        QVERIFY(view->isVisible());
        QCoreApplication::processEvents();
        // Counted again after the queue has run, because a second signal could come after the wait
        // above had already ended at 1.
        QCOMPARE(playStarted.count(), 1);
    }

    void reload_without_a_show_keeps_the_loaded_one()
    {
        fixture::UserFolder folder;
        folder.InstallDemoShow();
        auto controller = Make();
        const auto player = controller->GetPlayer();
        // Without the show table the reload finds no show, and has to leave player and title as
        // they are.
        QFile::remove(QDir(folder.UserDataFolder()).filePath(QStringLiteral("shows.json")));

        controller->LoadCurrentShow_();

        // The shared pointer held by the test would keep even a dropped player alive, so it is
        // this comparison that proves the controller still uses it; playing below would succeed
        // either way.
        QCOMPARE(controller->GetPlayer(), player);
        player->Play();
        QVERIFY(player->GetIsPlaying());
        QCOMPARE(View(*controller)->title(), QStringLiteral("Pel|lora - Demo Show - Velmora Works"));
    }
};

QTEST_MAIN(TestMusicalMainController)
#include "tst_musical_main_controller.moc"
