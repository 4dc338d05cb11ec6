/*
 * Starts the launcher on temporary user folders and a local web service, then checks which windows
 * appear, in what order and with what text, and which files are left. Start sets up the folder,
 * the service and the address setting before it creates the launcher, while WindowLog and
 * StderrCapture observe from outside. The start-up tests wait with the QTRY macros as the launcher
 * goes from the file check to a download or main window. The closing tests go through RunLoop,
 * because what they check is whether the application's own loop ends.
 */
#include "launcher.h"

#include "demo_service_writer.h"
#include "main_window_fixture.h"
#include "show_service_fixture.h"
#include "stalled_download_service.h"

#include "dialog_controller.h"
#include "dialog_test_support.h"
#include "edit_controller.h"
#include "input_dialog_controller.h"
#include "musical_main_controller.h"
#include "shared_qml_engine.h"
#include "show_downloader_controller.h"

#include "kivo_core/current_show.h"
#include "kivo_networking_http/service_settings.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QSettings>
#include <QTcpServer>
#include <QTemporaryFile>
#include <QTest>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>

#include <unistd.h>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <thread>

// Static QML modules have to be referenced by name, or the linker drops them and the engine cannot
// find their types.
Q_IMPORT_QML_PLUGIN(com_velmoraworks_kivo_uiPlugin)
Q_IMPORT_QML_PLUGIN(com_velmoraworks_musical_uiPlugin)

using kivo::qt::Launcher;
using kivo::qt::MusicalMainController;
using kivo::qt::ShowDownloaderController;

namespace {

// kMain is a name made up for the log; the others are window titles. WindowLog records no window
// outside this set, so a title that a test expects has to be added to its filter as well.
const char* const kMain = "main";
const char* const kDownloading = "Downloading Show";
const char* const kFilesUpdated = "Files Were Updated";
const char* const kLoadingEditsFailed = "Loading Edits Failed";
const char* const kError = "Error";
const char* const kUnsaved = "Unsaved Changes";

// The windows that were shown, in order: the main window as "main", the
// others by title.
class WindowLog : public QObject
{
public:
    // A filter on the application sees the events of all objects in the main thread, so windows
    // need not be known beforehand. Create the log before Launch(), or windows shown during that
    // call are missed.
    WindowLog() { qApp->installEventFilter(this); }
    ~WindowLog() override { qApp->removeEventFilter(this); }

    // Each Show event adds an entry, so a window that is hidden and shown again appears twice and
    // a comparison of the whole list notices it.
    QStringList shown;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && qobject_cast<QWindow*>(watched)) {
            // isValid() asks whether the property exists, not whether it holds text. Having
            // exportBaseName is what marks the main window here, whatever its title is at that
            // moment.
            const QString name = watched->property("exportBaseName").isValid()
                ? QString(kMain)
                : watched->property("title").toString();
            // Windows with other titles are left out, so a comparison with shown speaks only for
            // these six names.
            if (QStringList{kMain, kDownloading, kFilesUpdated, kLoadingEditsFailed, kError, kUnsaved}.contains(name))
                shown << name;
        }
        // The base class returns false, which passes the event on: the log observes and never
        // swallows a Show event.
        return QObject::eventFilter(watched, event);
    }
};

// What the code under test writes to standard error meanwhile.
class StderrCapture
{
public:
    // Redirects descriptor 2 itself, so that output written without Qt is caught too.
    StderrCapture()
    {
        file_.open();
        // Text buffered before the capture has to leave for the old target now; otherwise it would
        // land in the file and count as output of the code under test.
        std::fflush(stderr);
        // The copy has to be made before dup2 replaces descriptor 2, since it is the only way back
        // to the real standard error.
        saved_ = ::dup(2);
        ::dup2(file_.handle(), 2);
    }
    // Covers a test that returns early from a failed QVERIFY without having called Text().
    ~StderrCapture() { Restore(); }

    // Ends the capture, so call it when the interesting output is complete: later output goes to
    // the real standard error, and a second call returns the same text.
    QString Text()
    {
        Restore();
        // A second QFile has its own read position and starts at the beginning, while the
        // descriptor used for writing stands at the end.
        QFile read(file_.fileName());
        read.open(QIODevice::ReadOnly);
        return QString::fromUtf8(read.readAll());
    }

private:
    // Works once and then does nothing, so Text() and the destructor can both call it.
    void Restore()
    {
        if (saved_ < 0)
            return;
        // Flushed while descriptor 2 still points to the file; after dup2 the buffered rest would
        // be missing from the captured text.
        std::fflush(stderr);
        ::dup2(saved_, 2);
        ::close(saved_);
        saved_ = -1;
    }

    QTemporaryFile file_;
    // The copy of the original descriptor, or -1 when no redirection is in force.
    int saved_ = -1;
};

// An address on which nothing listens. Port 0 lets the system pick a free port; its number is read
// while the probe still holds it, and the probe closes on return, so connections are refused at
// once instead of timing out.
QString DeadAddress()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return QString("http://127.0.0.1:%1/").arg(probe.serverPort());
}

// The QVERIFY returns from this helper only. After a failed open the caller goes on, though the
// test is already marked as failed.
void AppendTo(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::Append));
    file.write(bytes);
}

// Gives the fixture's log for that version, with the format replaced if one is given.
// LogWithFormat(1, 1, "2.0") is version 1.1 in format 2.0; an empty format leaves the field as the
// fixture wrote it.
QByteArray LogWithFormat(int major, int minor, const QString& format)
{
    QJsonObject root = QJsonDocument::fromJson(ShowServiceFixture::LogJson(major, minor)).object();
    if (!format.isEmpty())
        root.insert("format", format);
    return QJsonDocument(root).toJson();
}

// Replaces the whole content, so a shorter text leaves no tail of the old one. A failed open
// throws, which stops the caller too, unlike the QVERIFY in AppendTo.
void WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw std::runtime_error("cannot write " + path.toStdString());
    file.write(bytes);
}

// A file that cannot be opened reads as empty, so callers cannot tell the two apart.
QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Each file under the folder, hidden ones too, with a hash of its bytes.
std::map<QString, QByteArray> Snapshot(const QString& folder)
{
    std::map<QString, QByteArray> files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // Relative paths as keys make two snapshots comparable entry by entry: an added, removed,
        // renamed or changed file makes them differ. Empty folders and file times do not count.
        files[QDir(folder).relativeFilePath(path)] =
            QCryptographicHash::hash(ReadAll(path), QCryptographicHash::Sha256);
    }
    return files;
}

// Gives null for a null object and for one that is no window.
QWindow* WindowOf(QObject* object)
{
    return qobject_cast<QWindow*>(object);
}

// Runs the application's event loop until the application is told to exit
// (0), `until` holds (1) or the time is up (-1). `act` runs once the loop
// runs. The application's own loop, since an exit also stops every later
// plain event loop until the application's loop runs again.
int RunLoop(const std::function<void()>& act, const std::function<bool()>& until = {}, int timeoutMs = 15000)
{
    // Receiver of all three connections. It dies when the function returns and takes a pending
    // time limit with it, so a leftover timer cannot end a later loop.
    QObject context;
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, &context, [&] {
        // Without a condition only the application's own exit or the time limit ends the loop, so
        // a result of 0 then proves that the application was told to quit.
        if (until && until())
            QCoreApplication::exit(1);
    });
    QTimer::singleShot(timeoutMs, &context, [] { QCoreApplication::exit(-1); });
    // A timer of 0 ms fires once exec() is running, so an exit that act causes reaches this loop
    // and is not lost before it starts.
    QTimer::singleShot(0, &context, [&] {
        act();
        // Polling starts after act, so a condition that already held beforehand cannot end the
        // loop before act has had its effect.
        poll.start();
    });
    return QCoreApplication::exec();
}

// Stalled and StalledThenDamaged start the same service, which holds the download. They differ in
// the tests: the second is released later and then delivers damaged data. SlowList holds back the
// file list instead, until ReleaseListing().
enum class Service { Real, Down, Stalled, StalledThenDamaged, SlowList };

// A temporary user folder with the demo show installed under a credential,
// the web service chosen, the address in the general settings, and the
// launcher that starts on them.
class Start
{
public:
    using Prepare = std::function<void(Start&)>;

    // The prepare step runs when the installed show and the service's copy both exist, but before
    // the service starts and the address is written. It may change either folder; Get() is still
    // null then.
    explicit Start(Service service, const Prepare& prepare = {})
    {
        const std::string credential = kivo::demo::DemoServiceWriter::NewCredential();
        fixture::InstallDemoShow(folder_.UserDataFolder(), credential);
        // The service's copy is made from the freshly installed show with the same credential.
        // With no prepare step both sides agree, which is what the "nothing to download" row
        // depends on.
        kivo::demo::DemoServiceWriter::Write(folder_.ShowFolder().toStdString(), ServedFolder().toStdString(),
                                             credential, kivo::demo::DemoShowWriter::showName,
                                             kivo::demo::DemoShowWriter::customerName);
        if (prepare)
            prepare(*this);
        QString address;
        switch (service) {
        case Service::Real:
            // A constructor cannot use QVERIFY to fail the test, so the reason is kept for the
            // caller to check through StartProblem().
            startProblem_ = service_.Start();
            address = service_.BaseUrl();
            break;
        case Service::Down:
            address = DeadAddress();
            break;
        case Service::Stalled:
        case Service::StalledThenDamaged:
        case Service::SlowList:
            // The argument is true for SlowList alone and makes the service hold its file list.
            stalled_ = std::make_unique<fixture::StalledDownloadService>(service == Service::SlowList);
            address = stalled_->BaseUrl();
            break;
        }
        QSettings settings(QDir(folder_.UserDataFolder()).filePath("general_settings.kivo"), QSettings::IniFormat);
        settings.setValue("webServiceBaseUrl", address);
        // Puts the address on disk before Launch() creates the launcher that starts from this
        // folder.
        settings.sync();
    }

    // The order matters: the launcher goes first, while the service it may still talk to exists,
    // then its remaining windows, then the services. The base address is a setting of the whole
    // process and is reset so that the next test does not inherit it.
    ~Start()
    {
        launcher_.reset();
        fixture::ReleaseWindowLeftovers();
        stalled_.reset();
        service_.Stop();
        kivo::networking::ServiceSettings::SetBaseUrl("");
    }

    // The new launcher is built completely before it is assigned. If its constructor throws,
    // launcher_ stays null and Get() reports that. The reference is valid until the next Launch()
    // or the end of this object.
    Launcher& Launch()
    {
        launcher_ =
            std::make_unique<Launcher>(&fixture::SharedQmlEngine(), std::make_unique<fixture::QuietPlayerFactory>());
        return *launcher_;
    }

    // Launches and waits (bounded) until the file check is over and the
    // main window is there.
    Launcher& LaunchToMain()
    {
        // The result of the wait is dropped: after 20 seconds without a main window this returns
        // all the same, and Main() is null for the caller.
        Launch();
        (void)QTest::qWaitFor([this] { return Main() != nullptr; }, 20000);
        return *launcher_;
    }

    Launcher* Get() const { return launcher_.get(); }
    const QString& StartProblem() const { return startProblem_; }
    QString ShowFolder() const { return folder_.ShowFolder(); }
    // Usable before the service has been started, so prepare steps can write here.
    QString ServedFolder() const { return service_.RootFolder() + "/main"; }
    fixture::StalledDownloadService* Stalled() const { return stalled_.get(); }
    const fixture::UserFolder& Folder() const { return folder_; }
    // Lists plain files only, sorted by name: tests can compare the list directly, and a folder
    // with a log's name does not count.
    QStringList LocalLogs() const { return QDir(ShowFolder()).entryList({"*.logdata"}, QDir::Files, QDir::Name); }

    // Null before Launch() and for as long as the launcher has no main window; the helpers below
    // build on that and can be polled at any time.
    MusicalMainController* Main() const { return launcher_ ? launcher_->GetMainController() : nullptr; }
    QWindow* MainWindow() const { return Main() ? WindowOf(Main()->GetQmlObject()) : nullptr; }
    // Empty when there is no main window, no current message dialog or no window for it, so a
    // comparison with an expected title is then simply false.
    QString HeldTitle() const
    {
        const auto* dialog = Main() ? Main()->GetMessageDialogs().Current() : nullptr;
        const QObject* window = dialog ? dialog->GetQmlObject() : nullptr;
        return window ? window->property("title").toString() : QString();
    }
    QString HeldText() const
    {
        const auto* dialog = Main() ? Main()->GetMessageDialogs().Current() : nullptr;
        const QObject* window = dialog ? dialog->GetQmlObject() : nullptr;
        return window ? window->property("text").toString() : QString();
    }
    // Null until the launcher has a save prompt. A non-null result does not mean visible, which is
    // why the tests ask for isVisible() as well.
    QObject* PromptWindow() const
    {
        return launcher_ && launcher_->GetSavePrompt() ? launcher_->GetSavePrompt()->GetQmlObject() : nullptr;
    }

private:
    // Declared first and therefore destroyed last, after the launcher and the services that work
    // with files in it.
    fixture::UserFolder folder_;
    ShowServiceFixture service_;
    std::unique_ptr<fixture::StalledDownloadService> stalled_;
    std::unique_ptr<Launcher> launcher_;
    QString startProblem_;
};

// The service's copy of a show file, changed.
Start::Prepare ServeChanged(const QString& name, const std::function<QByteArray(const QByteArray&)>& change)
{
    // Name and change are captured by value, since the step runs long after this function has
    // returned.
    return [name, change](Start& s) {
        const QString path = s.ServedFolder() + "/files/" + name;
        // The old content is read in full before WriteFile opens the same path and truncates it.
        WriteFile(path, change(ReadAll(path)));
    };
}

// What start_up does to the download window: nothing, confirm its error with OK, or press its
// cancel button.
enum class Action { None, AcknowledgeError, Cancel };

// The time a file check may take before the download window says that it
// runs, for one test: the window's own rows make it 0, the others make it
// longer than any check here takes, so that which windows come does not
// depend on the machine's speed.
class CheckingWindowDelay
{
public:
    // The delay is a static setting of Launcher. The old value is taken before the new one is set,
    // and the destructor puts it back even when a QVERIFY leaves the test early. Create this
    // before launching.
    explicit CheckingWindowDelay(int ms)
        : saved_(Launcher::CheckingWindowDelay())
    {
        Launcher::SetCheckingWindowDelay(ms);
    }
    ~CheckingWindowDelay() { Launcher::SetCheckingWindowDelay(saved_); }

private:
    int saved_;
};

// Ten minutes in milliseconds, far beyond the 20 seconds that the longest wait in these tests
// allows.
constexpr int kNoCheckingWindow = 600000;

// Returns false without clicking when the item is missing or hidden, so a caller can keep trying
// until the button appears.
bool ClickIn(QObject* window, const char* name)
{
    QQuickItem* item = kivo::test::FindItem(window, name);
    if (!item || !item->isVisible())
        return false;
    kivo::test::Click(item);
    return true;
}

} // namespace

// Lets these types serve as test data columns for addColumn and QFETCH. The declarations have to
// stand at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(Start::Prepare)
Q_DECLARE_METATYPE(Service)
Q_DECLARE_METATYPE(Action)

class TestLauncher : public QObject
{
    Q_OBJECT

private slots:
    void files_updated_message_data()
    {
        QTest::addColumn<QStringList>("types");
        QTest::addColumn<QString>("message");
        // A plan without items gives an empty message; start_up takes an empty expected message to
        // mean that no dialog appears.
        QTest::newRow("nothing") << QStringList{} << QString();
        QTest::newRow("change log 3.1") << QStringList{"LOG"}
                                        << "The event log has been updated to version 3.1.";
        QTest::newRow("change log and a show file")
            << QStringList{"FILE", "LOG"}
            << "The event log has been updated to version 3.1 and the show files have been repaired or updated to "
               "the latest version.";
        QTest::newRow("show files only") << QStringList{"FILE", "FILE"}
                                         << "The show files have been repaired or updated to the latest version.";
        QTest::newRow("the last change log names the version")
            << QStringList{"LOG", "LOG"} << "The event log has been updated to version 3.1.";
        // The type is compared with its case, so "log" counts as a show file.
        QTest::newRow("only LOG exactly is a change log") << QStringList{"log"}
                                                          << "The show files have been repaired or updated to the "
                                                             "latest version.";
    }

    void files_updated_message()
    {
        QFETCH(QStringList, types);
        QFETCH(QString, message);
        kivo::networking::DownloadPlan plan;
        int minor = 0;
        for (const QString& type : types) {
            kivo::networking::DownloadPlanItem item;
            item.fileType = type.toStdString();
            item.major = 3;
            // Logs are numbered 3.1, 3.2 and so on, while show files get 3.9. A message that named
            // 3.9 would have taken its version from the wrong kind of item.
            item.minor = type == "LOG" ? ++minor : 9;
            plan.items.push_back(item);
        }
        // Only the row with two logs gets here. Its versions 3.1 and 3.2 become 3.7 and 3.1, so
        // the expected 3.1 can come from the last log alone, not from the first or the highest.
        if (minor == 2)
            plan.items.back().minor = 1, plan.items.front().minor = 7;
        QCOMPARE(Launcher::MakeFilesUpdatedMessage(plan), message);
    }

    // The windows column is compared exactly and in order. An empty message means that no update
    // dialog may be up; an empty standardError or errorText means that this output is not checked.
    void start_up_data()
    {
        QTest::addColumn<Service>("service");
        QTest::addColumn<Start::Prepare>("prepare");
        QTest::addColumn<Action>("action");
        QTest::addColumn<QStringList>("windows");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("standardError");
        QTest::addColumn<QString>("errorText"); // of the download's error window

        // Damages the installed copy, not the service's, so the check finds a file to repair.
        const auto changeFile = Start::Prepare([](Start& s) {
            AppendTo(QDir(s.ShowFolder()).filePath("AlbumArtwork.jpg"), "changed");
        });
        // The installed show has log 1.0 only, so 1.1 on the service is news to it.
        const auto newerLog = Start::Prepare([](Start& s) {
            WriteFile(s.ServedFolder() + "/logs/demo-1.1.logdata", LogWithFormat(1, 1, {}));
        });
        // Captured by copy, because the rows run these steps after this function has returned.
        const auto both = Start::Prepare([=](Start& s) {
            changeFile(s);
            newerLog(s);
        });
        const auto tooNewLog = Start::Prepare([](Start& s) {
            WriteFile(s.ServedFolder() + "/logs/demo-1.1.logdata", LogWithFormat(1, 1, "2.0"));
        });
        // The show file is changed as well, so that the download holds something acceptable next
        // to the bad log. The row passes only if that file is left alone too.
        const auto noChangeLog = Start::Prepare([=](Start& s) {
            changeFile(s);
            WriteFile(s.ServedFolder() + "/logs/zz-2.0.logdata",
                      R"({"kind": "settings", "values": [1, 2, 3, 4, 50]})");
        });

        // A check that is over before the download window would say that
        // it runs shows no window but the main one; a download shows its
        // window first.
        QTest::newRow("service down") << Service::Down << Start::Prepare() << Action::None << QStringList{kMain}
                                      << QString() << "Getting file list failed: " << QString();
        QTest::newRow("nothing to download") << Service::Real << Start::Prepare() << Action::None
                                             << QStringList{kMain} << QString() << QString() << QString();
        QTest::newRow("a changed show file")
            << Service::Real << changeFile << Action::None << QStringList{kDownloading, kMain, kFilesUpdated}
            << "The show files have been repaired or updated to the latest version." << QString() << QString();
        QTest::newRow("a newer change log")
            << Service::Real << newerLog << Action::None << QStringList{kDownloading, kMain, kFilesUpdated}
            << "The event log has been updated to version 1.1." << QString() << QString();
        QTest::newRow("both")
            << Service::Real << both << Action::None << QStringList{kDownloading, kMain, kFilesUpdated}
            << "The event log has been updated to version 1.1 and the show files have been repaired or updated to "
               "the latest version."
            << QString() << QString();
        // A change log that would not load is refused with the files that
        // came with it; the show opens on what it had.
        QTest::newRow("a change log too new to load is not installed")
            << Service::Real << tooNewLog << Action::AcknowledgeError << QStringList{kDownloading, kError, kMain}
            << QString() << QString() << "\"demo-1.1.logdata\", which cannot be read";
        QTest::newRow("a change log that is no change log is not installed")
            << Service::Real << noChangeLog << Action::AcknowledgeError << QStringList{kDownloading, kError, kMain}
            << QString() << QString() << "\"zz-2.0.logdata\", which cannot be read";
        // A show file, score or change log the start would fail on leaves
        // the old set whole, and the show opens on it.
        const auto cutInHalf = [](const QByteArray& bytes) { return bytes.left(bytes.size() / 2); };
        QTest::newRow("a show file cut in half is not installed")
            << Service::Real << ServeChanged("show.json", cutInHalf) << Action::AcknowledgeError
            << QStringList{kDownloading, kError, kMain} << QString() << QString()
            << "\"show.json\", which this application cannot read: Show file show.json: malformed JSON";
        QTest::newRow("a show file nested 120k deep is not installed")
            << Service::Real << ServeChanged("show.json", [](const QByteArray&) {
                   // The brackets balance, so depth alone makes this unreadable. A reader that
                   // recursed without a limit could run out of stack on it.
                   return "{\"format\": \"1.0\", \"songs\": " + QByteArray(120000, '[') + QByteArray(120000, ']') + "}";
               })
            << Action::AcknowledgeError << QStringList{kDownloading, kError, kMain} << QString() << QString()
            << "\"show.json\", which this application cannot read";
        QTest::newRow("a show file of format 2.0 is not installed")
            << Service::Real << ServeChanged("show.json", [](const QByteArray& bytes) {
                   // Changes the format and nothing else, so the refusal cannot come from damaged
                   // content.
                   QJsonObject root = QJsonDocument::fromJson(bytes).object();
                   root.insert("format", "2.0");
                   return QJsonDocument(root).toJson();
               })
            << Action::AcknowledgeError << QStringList{kDownloading, kError, kMain} << QString() << QString()
            << "has format 2.0, which this application cannot read";
        QTest::newRow("a damaged score is not installed")
            << Service::Real << ServeChanged("Demo Show.score", cutInHalf) << Action::AcknowledgeError
            << QStringList{kDownloading, kError, kMain} << QString() << QString()
            << "\"Demo Show.score\", which this application cannot read";
        QTest::newRow("an event log of the last major version is not installed")
            << Service::Real << Start::Prepare([](Start& s) {
                   WriteFile(s.ServedFolder() + "/logs/demo-255.255.logdata", LogWithFormat(255, 255, {}));
               })
            << Action::AcknowledgeError << QStringList{kDownloading, kError, kMain} << QString() << QString()
            << "version 255.255, the last major version, more than one major version past this show's newest, 1.0; "
               "it is not installed.";
        // Here the installed log is the unreadable one and no download takes place, so the failure
        // comes from loading the show: the main window appears first and the error replaces it.
        QTest::newRow("a change log too new to load without a download")
            << Service::Down << Start::Prepare([](Start& s) { s.Folder().SetChangeLogFormat("2.0"); })
            << Action::None << QStringList{kMain, kLoadingEditsFailed} << QString() << QString()
            << QString();
        // The held download is released during the test, and its content then fails the check
        // against the expected hash.
        QTest::newRow("a hash mismatch") << Service::StalledThenDamaged << Start::Prepare() << Action::AcknowledgeError
                                         << QStringList{kDownloading, kError, kMain} << QString() << QString()
                                         << "incomplete or damaged";
        // The download is never released: the main window has to open although the service has not
        // finished answering.
        QTest::newRow("a cancel") << Service::Stalled << Start::Prepare() << Action::Cancel
                                  << QStringList{kDownloading, kMain} << QString() << QString() << QString();
    }

    void start_up()
    {
        QFETCH(Service, service);
        QFETCH(Start::Prepare, prepare);
        QFETCH(Action, action);
        QFETCH(QStringList, windows);
        QFETCH(QString, message);
        QFETCH(QString, standardError);
        QFETCH(QString, errorText);

        const CheckingWindowDelay delay(kNoCheckingWindow);
        Start start(service, prepare);
        QVERIFY2(start.StartProblem().isEmpty(), qPrintable(start.StartProblem()));
        // Taken after the prepare step, so a file changed by that step is expected to keep the
        // change when the download is refused.
        const std::map<QString, QByteArray> showBefore = Snapshot(start.ShowFolder());
        // The log and the capture have to be in place before Launch(), as both record only what
        // happens while they exist.
        WindowLog log;
        StderrCapture capture;
        Launcher& launcher = start.Launch();

        // The download window, once the download has begun in it.
        QPointer<QObject> downloadView;
        // Keeps the first download view it finds and can be called again while there is none. The
        // QPointer turns null when the view is destroyed, which is how the end of the window is
        // noticed later.
        const auto takeView = [&] {
            if (!downloadView && launcher.GetShowDownloader())
                downloadView = launcher.GetShowDownloader()->GetQmlObject();
            return downloadView != nullptr;
        };
        if (service == Service::Stalled || service == Service::StalledThenDamaged) {
            // Once the service reports the hold, the download is under way and cannot finish by
            // itself, so the two checks below do not race with it.
            QTRY_VERIFY_WITH_TIMEOUT(start.Stalled()->Stalled(), 10000);
            QVERIFY(takeView());
            QVERIFY(!launcher.GetMainController());
        }
        if (service == Service::StalledThenDamaged)
            start.Stalled()->Release();
        if (action == Action::AcknowledgeError) {
            QTRY_VERIFY_WITH_TIMEOUT(takeView(), 20000);
            // The error window is looked up as a child of the download view, so it exists only as
            // long as that view does.
            QObject* errorWindow = downloadView ? downloadView->findChild<QObject*>("errorWindow") : nullptr;
            QVERIFY(errorWindow);
            QTRY_VERIFY_WITH_TIMEOUT(errorWindow->property("visible").toBool(), 10000);
            const QString text = errorWindow->property("text").toString();
            QVERIFY2(text.contains(errorText), qPrintable(text));
            QVERIFY2(text.contains("The previous show files were kept."), qPrintable(text));
            // Only hidden at this point, not destroyed, since the error window inside it still
            // waits for an answer.
            QTRY_VERIFY_WITH_TIMEOUT(!downloadView->property("visible").toBool(), 5000);
            // The main window waits for the user's OK.
            QVERIFY(!launcher.GetMainController());
            QVERIFY(ClickIn(errorWindow, "okButton"));
        }
        if (action == Action::Cancel) {
            // Tried repeatedly, because the button may not be visible yet when the download
            // begins.
            QTRY_VERIFY_WITH_TIMEOUT(ClickIn(downloadView, "cancelButton"), 5000);
        }

        // The main window shows itself before it loads the show: a change
        // log it cannot read leaves the error dialog in its place.
        const bool expectMain = !windows.contains(kLoadingEditsFailed);
        if (expectMain)
            QTRY_VERIFY_WITH_TIMEOUT(launcher.GetMainController(), 20000);
        else
            QTRY_VERIFY_WITH_TIMEOUT(launcher.GetErrorDialog(), 20000);
        // The download window and its worker are gone before anything else
        // could still arrive.
        if (downloadView)
            QTRY_VERIFY_WITH_TIMEOUT(downloadView.isNull(), 10000);
        // Delivers events that are still queued, so that a window opened late gets into the log
        // before the comparison.
        QCoreApplication::processEvents();
        const QString errors = capture.Text();
        if (!standardError.isEmpty())
            QVERIFY2(errors.contains(standardError), qPrintable(errors));
        // A refused download has to leave everything as it was: the same single log, the same hash
        // for each file, and a main window with a player, which shows that the old set still
        // opens.
        if (!errorText.isEmpty()) {
            QCOMPARE(start.LocalLogs(), QStringList{"demo-1.0.logdata"});
            QVERIFY(Snapshot(start.ShowFolder()) == showBefore);
            QVERIFY(start.Main() && start.Main()->GetPlayer());
        }

        QCOMPARE(log.shown, windows);
        if (expectMain) {
            // Compares two truth values, so it fails both when an expected dialog is missing and
            // when one appears without an expected message.
            QCOMPARE(start.HeldTitle() == kFilesUpdated, !message.isEmpty());
            if (!message.isEmpty())
                QCOMPARE(start.HeldText(), message);
        } else {
            QVERIFY(!launcher.GetMainController());
            QCOMPARE(launcher.GetErrorDialog()->GetQmlObject()->property("title").toString(),
                     QString(kLoadingEditsFailed));
        }
    }

    // A change log in a format this application cannot read stops the
    // start: the error says why, with the right advice, and the application
    // ends once it is closed.
    void a_change_log_it_cannot_read_ends_the_start_data()
    {
        // Each row demands its own advice and forbids the other row's, so a text that gave both
        // would fail.
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("said");
        QTest::addColumn<QString>("notSaid");
        const QString newer = "downloading the latest version of the application";
        QTest::newRow("newer format") << "2.0" << newer << "older version";
        QTest::newRow("older format") << "0.1" << "the format of an older version of the application" << newer;
    }

    void a_change_log_it_cannot_read_ends_the_start()
    {
        QFETCH(QString, format);
        QFETCH(QString, said);
        QFETCH(QString, notSaid);
        // The format is captured by value; the step itself runs inside the constructor.
        Start start(Service::Down, [format](Start& s) { s.Folder().SetChangeLogFormat(format); });
        StderrCapture capture;
        Launcher& launcher = start.Launch();
        QTRY_VERIFY_WITH_TIMEOUT(launcher.GetErrorDialog(), 20000);
        QVERIFY(launcher.HasStartFailed());
        QVERIFY(!launcher.GetMainController());
        QObject* window = launcher.GetErrorDialog()->GetQmlObject();
        QCOMPARE(window->property("title").toString(), QString(kLoadingEditsFailed));
        const QString text = window->property("text").toString();
        QVERIFY2(text.contains("has format " + format + ", which this version of the application cannot read"),
                 qPrintable(text));
        QVERIFY2(text.contains(said), qPrintable(text));
        QVERIFY2(!text.contains(notSaid), qPrintable(text));
        QVERIFY2(capture.Text().contains(said), "the reason is on standard error too");

        // No condition is given, so 0 can only mean that closing the error window ended the
        // application; otherwise the time limit would give -1.
        QCOMPARE(RunLoop([&] { WindowOf(window)->close(); }), 0);
    }

    // A show table whose current show is not installed is refused with a
    // reason that names the show; no empty window opens.
    void a_current_show_that_is_not_installed_is_refused()
    {
        Start start(Service::Down, [](Start& s) {
            const QString table = QDir(s.Folder().UserDataFolder()).filePath("shows.json");
            QFile file(table);
            // Leaves only the lambda when it fails; the test function goes on with the table
            // unchanged.
            QVERIFY(file.open(QIODevice::ReadOnly));
            QJsonObject root = QJsonDocument::fromJson(file.readAll()).object();
            // Closed before WriteFile opens the same path again for writing.
            file.close();
            root.insert("current", "nope");
            WriteFile(table, QJsonDocument(root).toJson());
        });
        WindowLog log;
        QString reason;
        try {
            // The refusal comes out of the launcher's constructor. Only CurrentShowError is
            // caught, so another kind of exception does not pass for the expected one.
            start.Launch();
        } catch (const kivo::CurrentShowError& error) {
            reason = QString::fromStdString(error.what());
        }
        QVERIFY2(reason.contains("names \"nope\" as the current show, but no show with that id is installed"),
                 qPrintable(reason));
        // The exception came before the assignment in Launch(), so no half-built launcher is left
        // behind.
        QVERIFY(!start.Get());
        QCOMPARE(log.shown, QStringList());
    }

    // Closing the download window opens the main window at once and lets
    // the worker end by itself; its late completion opens nothing more.
    void close_during_the_download()
    {
        const CheckingWindowDelay delay(kNoCheckingWindow);
        Start start(Service::Stalled);
        WindowLog log;
        Launcher& launcher = start.Launch();
        // Puts the worker in the middle of a download that cannot end by itself before the window
        // is closed.
        QTRY_VERIFY_WITH_TIMEOUT(start.Stalled()->Stalled(), 10000);
        QVERIFY(launcher.GetShowDownloader());
        QPointer<QObject> view = launcher.GetShowDownloader()->GetQmlObject();

        QTRY_VERIFY_WITH_TIMEOUT(WindowOf(view) && WindowOf(view)->isVisible(), 5000);
        WindowOf(view)->close();
        // Checked without waiting: the main window has to be opened within the close() call.
        QVERIFY(launcher.GetMainController());
        MusicalMainController* first = launcher.GetMainController();
        QTRY_VERIFY_WITH_TIMEOUT(view.isNull(), 10000);
        QCoreApplication::processEvents();
        // The same pointer as before the worker ended, so its late completion has not replaced the
        // main window.
        QCOMPARE(launcher.GetMainController(), first);
        QCOMPARE(log.shown, (QStringList{kDownloading, kMain}));
        QVERIFY(start.HeldTitle() != kFilesUpdated);
    }

    // The worker is inside its error report, held there until the GUI thread
    // has closed the window: closing must not wait for the worker. Closing
    // opens the main window, seconds under a sanitizer on a loaded machine,
    // so the worker's hold lasts far longer than that; a close that waited
    // for the worker outlasts it.
    void close_while_an_error_is_being_reported()
    {
        const CheckingWindowDelay delay(kNoCheckingWindow);
        Start start(Service::StalledThenDamaged);
        Launcher& launcher = start.Launch();
        QTRY_VERIFY_WITH_TIMEOUT(start.Stalled()->Stalled(), 10000);
        ShowDownloaderController* downloader = launcher.GetShowDownloader();
        QVERIFY(downloader);
        QPointer<QObject> view = downloader->GetQmlObject();

        // Atomic because the worker writes some of these flags while the GUI thread reads them,
        // and the other way round.
        std::atomic<bool> reporting{false};
        std::atomic<bool> closed{false};
        std::atomic<bool> heldTooLong{false};
        // A direct connection runs the lambda on the thread that emits the signal. A queued one
        // would run it on the GUI thread and leave the worker free, so nothing would be tested.
        QObject::connect(
            downloader, &ShowDownloaderController::downloadError, downloader,
            [&] {
                reporting = true;
                // Bounds the hold to 60 seconds, so that a close that waits for the worker ends as
                // a failed check and not as a hang.
                const QDeadlineTimer deadline(60000);
                while (!closed && !deadline.hasExpired())
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
                heldTooLong = !closed;
            },
            Qt::DirectConnection);
        start.Stalled()->Release();
        QTRY_VERIFY_WITH_TIMEOUT(reporting.load(), 10000);

        WindowOf(view)->close();
        closed = true;
        // If close() had waited for the worker, it would have returned only after the deadline,
        // when closed was still false and heldTooLong had become true.
        QVERIFY(!heldTooLong);
        QVERIFY(launcher.GetMainController());
        QTRY_VERIFY_WITH_TIMEOUT(view.isNull(), 10000);
        QCoreApplication::processEvents();
        // Asked again because the worker may set the flag only after the first check.
        QVERIFY(!heldTooLong);
        QVERIFY(start.HeldTitle() != kFilesUpdated);
    }

    // A slow service: the download window is on screen, saying what
    // happens, before the file list has arrived; the download then goes on
    // in that same window.
    void a_window_is_on_screen_before_the_file_list_arrives()
    {
        // With no delay the window comes at once, so it does not depend on how long the list
        // takes.
        const CheckingWindowDelay delay(0);
        Start start(Service::SlowList);
        WindowLog log;
        QElapsedTimer timer;
        timer.start();
        Launcher& launcher = start.Launch();
        // Launch() has to return while the list is still held; a start that waited for the service
        // on this thread would go past the limit.
        QVERIFY2(timer.elapsed() < 3000, qPrintable(QString::number(timer.elapsed())));
        QTRY_VERIFY_WITH_TIMEOUT(launcher.GetShowDownloader(), 5000);
        QPointer<QObject> view = launcher.GetShowDownloader()->GetQmlObject();
        QTRY_VERIFY_WITH_TIMEOUT(WindowOf(view) && WindowOf(view)->isVisible(), 5000);
        // Makes sure the request has reached the service, so the status below is that of a check
        // in progress.
        QTRY_VERIFY_WITH_TIMEOUT(start.Stalled()->ListingAsked(), 5000);
        QCOMPARE(view->property("downloadStatus").toString(), QString(Launcher::kCheckingStatus));
        QCOMPARE(log.shown, QStringList{kDownloading});
        QVERIFY(!launcher.GetMainController());

        start.Stalled()->ReleaseListing();
        QTRY_VERIFY_WITH_TIMEOUT(start.Stalled()->Stalled(), 10000);
        // The download has now begun, and the view is the same object as during the check: it was
        // not closed and replaced.
        QCOMPARE(launcher.GetShowDownloader()->GetQmlObject(), view.data());
        QVERIFY(!launcher.GetMainController());
        QCOMPARE(log.shown, QStringList{kDownloading});
    }

    // Cancel while the service is still being asked opens the main window
    // at once; the list that arrives later changes nothing.
    void cancel_while_checking_opens_the_main_window()
    {
        const CheckingWindowDelay delay(0);
        Start start(Service::SlowList);
        WindowLog log;
        Launcher& launcher = start.Launch();
        QTRY_VERIFY_WITH_TIMEOUT(launcher.GetShowDownloader(), 5000);
        QPointer<QObject> view = launcher.GetShowDownloader()->GetQmlObject();
        QTRY_VERIFY_WITH_TIMEOUT(start.Stalled()->ListingAsked(), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(WindowOf(view) && WindowOf(view)->isVisible(), 5000);
        QVERIFY(ClickIn(view, "cancelButton"));
        QTRY_VERIFY_WITH_TIMEOUT(launcher.GetMainController(), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(view.isNull(), 10000);
        // Released only after the download window is gone, so the answer arrives when nobody is
        // waiting for it.
        start.Stalled()->ReleaseListing();
        // That nothing happens cannot be waited for as a condition, so the late list gets 300 ms
        // to do harm. A download begun from it would show up as a stalled one.
        QTest::qWait(300);
        QVERIFY(!start.Stalled()->Stalled());
        QCOMPARE(log.shown, (QStringList{kDownloading, kMain}));
    }

    // The close prompt on the real main window.
    void close_without_edits_or_permission_data()
    {
        QTest::addColumn<bool>("edited");
        QTest::addColumn<bool>("permitted");
        QTest::newRow("no edits") << false << true;
        QTest::newRow("edits without edit permission") << true << false;
    }

    void close_without_edits_or_permission()
    {
        QFETCH(bool, edited);
        QFETCH(bool, permitted);
        Start start(Service::Down);
        start.LaunchToMain();
        QVERIFY(start.MainWindow());
        if (edited)
            start.Main()->GetEditController()->MarkChangeLogChanged();
        start.Main()->SetAdminPermission(permitted);
        // Unsaved changes depend on the edits alone. In the second row this is true although
        // editing is not permitted, and closing still must not ask.
        QCOMPARE(start.Main()->HasUnsavedChanges(), edited);

        // A prompt would keep the application running until the time limit and give -1, so 0
        // already proves that the close went through.
        QCOMPARE(RunLoop([&] { start.MainWindow()->close(); }), 0);
        QVERIFY(!start.PromptWindow());
    }

    void close_with_edits_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QStringList>("logs");
        // Saving adds a version and does not overwrite: after 1.0 comes 1.1, and the 1.0 file
        // stays.
        QTest::newRow("Save and Close") << "okButton" << QStringList{"demo-1.0.logdata", "demo-1.1.logdata"};
        QTest::newRow("Close Without Saving") << "cancelButton" << QStringList{"demo-1.0.logdata"};
    }

    void close_with_edits()
    {
        QFETCH(QString, button);
        QFETCH(QStringList, logs);
        Start start(Service::Down);
        start.LaunchToMain();
        start.Main()->GetEditController()->MarkChangeLogChanged();
        start.Main()->SetAdminPermission(true);

        // The prompt opens and the application stays.
        QCOMPARE(RunLoop([&] { start.MainWindow()->close(); },
                         [&] { return start.PromptWindow() && WindowOf(start.PromptWindow())->isVisible(); }),
                 1);
        QObject* prompt = start.PromptWindow();
        QCOMPARE(prompt->property("title").toString(), QString(kUnsaved));
        QCOMPARE(prompt->property("text").toString(),
                 QString("You have unsaved changes.  If you quit now, they will be lost forever."));
        QCOMPARE(prompt->property("acceptButtonText").toString(), QString("Save and Close"));
        QCOMPARE(prompt->property("cancelButtonText").toString(), QString("Close Without Saving"));
        QCOMPARE(prompt->property("negateButtonText").toString(), QString("Cancel"));
        // The prompt has to be the active window before the click is sent to its button.
        QVERIFY(kivo::test::ShowAndActivate(prompt));

        QCOMPARE(RunLoop([&] { QVERIFY(ClickIn(prompt, qPrintable(button))); }), 0);
        // Read after the loop has ended, so it shows what was on disk when the application quit.
        QCOMPARE(start.LocalLogs(), logs);
    }

    void cancel_then_close_again_asks_again()
    {
        Start start(Service::Down);
        start.LaunchToMain();
        start.Main()->GetEditController()->MarkChangeLogChanged();
        start.Main()->SetAdminPermission(true);
        const auto promptShown = [&] { return start.PromptWindow() && WindowOf(start.PromptWindow())->isVisible(); };

        QCOMPARE(RunLoop([&] { start.MainWindow()->close(); }, promptShown), 1);
        // A QPointer and not a plain pointer: if the first prompt is deleted, it turns null and
        // cannot equal a second prompt that happens to get the same address.
        QPointer<QObject> first = start.PromptWindow();
        QVERIFY(kivo::test::ShowAndActivate(first));
        // A result of 1 says that the prompt went away while the application kept running; if
        // cancelling also quit, the loop would end with 0.
        QCOMPARE(RunLoop([&] { QVERIFY(ClickIn(first, "negateButton")); }, [&] { return !promptShown(); }), 1);

        QCOMPARE(RunLoop([&] { start.MainWindow()->close(); }, promptShown), 1);
        QVERIFY(start.PromptWindow() != first);
        QCOMPARE(start.LocalLogs(), QStringList{"demo-1.0.logdata"});
    }

    // A refused save keeps the window open with its error, and a later save
    // that works does not close the application either. The save is refused
    // while a folder holds the name of the version it would write.
    void a_save_that_fails_stays_open()
    {
        Start start(Service::Down);
        start.LaunchToMain();
        // The show has log 1.0, so a save would write 1.1. A folder of that name makes the write
        // fail whatever the file permissions are.
        const QString blocking = QDir(start.ShowFolder()).filePath("demo-1.1.logdata");
        QVERIFY(QDir().mkdir(blocking));
        start.Main()->GetEditController()->MarkChangeLogChanged();
        start.Main()->SetAdminPermission(true);
        const auto promptShown = [&] { return start.PromptWindow() && WindowOf(start.PromptWindow())->isVisible(); };

        QCOMPARE(RunLoop([&] { start.MainWindow()->close(); }, promptShown), 1);
        QObject* prompt = start.PromptWindow();
        QVERIFY(kivo::test::ShowAndActivate(prompt));
        QCOMPARE(RunLoop([&] { QVERIFY(ClickIn(prompt, "okButton")); },
                         [&] { return start.HeldTitle() == "Save Failed"; }),
                 1);
        // The failed save must not count as done, or the next close would drop the edits without
        // asking.
        QVERIFY(start.Main()->HasUnsavedChanges());

        QVERIFY(QDir().rmdir(blocking));
        // Saves directly, not through the prompt. The wish to close from the earlier attempt must
        // be forgotten by now: the loop has to end with 1 because the file appeared, not with 0
        // because the application quit.
        QCOMPARE(RunLoop([&] { start.Main()->onSaveButton(); },
                         [&] { return start.LocalLogs().contains("demo-1.1.logdata"); }),
                 1);
    }
};

// Creates the application object that the windows, WindowLog and RunLoop need before the tests
// run.
QTEST_MAIN(TestLauncher)
#include "tst_launcher.moc"
