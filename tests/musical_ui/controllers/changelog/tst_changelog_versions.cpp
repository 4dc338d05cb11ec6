/*
 * Tests how versions are numbered, saved, shared and downloaded, at two levels. The LoneVersions
 * tests call ChangelogVersions directly and cover the numbering and the failures; the
 * SharedDemoShow tests go through the main window and check the buttons, the flags, the header and
 * the question about unsaved edits. Data rows carry functions, so a row can shape its own folders
 * before the service starts or change something after the show has opened. Outcomes are read from
 * the last message, the files on both sides and the version loaded. Timeout and base URL belong to
 * the whole process: tests restore the timeout, and each new fixture sets the base URL again.
 */
#include "failing_share_service.h"
#include "lone_changelog_versions.h"
#include "shared_demo_show.h"

#include "unsaved_edits_prompt.h"

#include <QMetaObject>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTimer>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <functional>

Q_IMPORT_QML_PLUGIN(com_velmoraworks_kivo_uiPlugin)
Q_IMPORT_QML_PLUGIN(com_velmoraworks_musical_uiPlugin)

using fixture::FailingShareService;
using fixture::LoneVersions;
using fixture::SharedDemoShow;
using kivo::qt::ChangelogVersions;
using kivo::qt::MusicalMainController;
using kivo::qt::UnsavedEditsPrompt;

namespace {

using Prepare = SharedDemoShow::Prepare;
using Step = Prepare; // a step after the show opened
using LonePrepare = LoneVersions::Prepare;
using LoneStep = LonePrepare;

// An address on 127.0.0.1 where nothing listens.
QString DeadAddress()
{
    // Port 0 lets the system choose a free port, which is released when the probe goes at the end
    // of the function. A request there is refused at once, whereas a silent service makes the
    // caller wait for the timeout.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return QString("http://127.0.0.1:%1/").arg(probe.serverPort());
}

// Root may write anywhere; without this capability it obeys the folder's
// mode like any other user.
bool SetFolderPermissionOverride(bool on)
{
    // Pid 0 means the calling thread. Version 3 of the interface splits each capability set into
    // two 32-bit words, hence the array of two.
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2]{};
    if (syscall(SYS_capget, &header, data) != 0)
        return false;
    // The capability number picks the word and the bit: CAP_DAC_OVERRIDE is 1 and CAP_FOWNER is 3,
    // so both are in word 0, with masks 2 and 8. Only the effective set changes; the permitted set
    // keeps the bits, so they can be raised again later. Raising is limited to permitted bits,
    // because the kernel refuses others.
    for (const int capability : {CAP_DAC_OVERRIDE, CAP_FOWNER}) {
        const unsigned mask = 1u << (capability % 32);
        if (on)
            data[capability / 32].effective |= mask & data[capability / 32].permitted;
        else
            data[capability / 32].effective &= ~mask;
    }
    return syscall(SYS_capset, &header, data) == 0;
}

} // namespace

// Test columns travel in a QVariant, which needs these types declared. Step and LoneStep are
// aliases of the two function types and need no line of their own.
Q_DECLARE_METATYPE(Prepare)
Q_DECLARE_METATYPE(FailingShareService::Mode)
Q_DECLARE_METATYPE(LonePrepare)

class TestChangelogVersions : public QObject
{
    Q_OBJECT

private:
    fixture::QuietPlayerFactory factory_;

    // Only warns when the service did not start and still returns the object, leaving the verdict
    // to the calling test.
    std::unique_ptr<SharedDemoShow> Open(const Prepare& prepare = {})
    {
        auto show = std::make_unique<SharedDemoShow>(&factory_, prepare);
        if (!show->StartProblem().isEmpty())
            qWarning() << show->StartProblem();
        return show;
    }

    std::unique_ptr<LoneVersions> OpenLone(const LonePrepare& prepare = {})
    {
        auto show = std::make_unique<LoneVersions>(factory_, prepare);
        if (!show->StartProblem().isEmpty())
            qWarning() << show->StartProblem();
        return show;
    }

private slots:
    // --- the versions on their own inputs

    void local_save_data()
    {
        QTest::addColumn<LonePrepare>("prepare");
        // An empty name marks a row whose save must be refused.
        QTest::addColumn<QString>("written");
        QTest::addColumn<QString>("title");
        // With no log in the folder there is no name to continue, so the file is called
        // "changelog" and the numbering starts at 0.1.
        QTest::newRow("no logs gives 0.1") << LonePrepare([](LoneVersions& s) { s.RemoveLocalLogs(); })
                                           << "changelog-0.1.logdata" << "Save Complete";
        // Minor versions compare as numbers: 10 is above 3, so 2.11 follows. Compared as text, 2.3
        // would come last and give 2.4.
        QTest::newRow("2.3 and 2.10 give 2.11") << LonePrepare([](LoneVersions& s) {
            s.RemoveLocalLogs();
            s.WriteLocalLog("demo-2.3.logdata", 2, 3);
            s.WriteLocalLog("demo-2.10.logdata", 2, 10);
        }) << "demo-2.11.logdata" << "Save Complete";
        // 300 is more than a version part can hold, and the second name carries no version at all,
        // although its content says 8.0. Both are passed over, and the installed 1.0 gives 1.1.
        QTest::newRow("a name that reads no version is skipped") << LonePrepare([](LoneVersions& s) {
            s.WriteLocalLog("demo-1.300.logdata", 1, 300);
            s.WriteLocalLog("nodash.logdata", 8, 0);
        }) << "demo-1.1.logdata" << "Save Complete";
        // 255 is the highest minor version, so nothing can follow 1.255. The save must fail rather
        // than go on to 2.0, since a new major version stands for a share.
        QTest::newRow("minor 255 is refused") << LonePrepare([](LoneVersions& s) {
            s.WriteLocalLog("demo-1.255.logdata", 1, 255);
        }) << QString() << "Save Failed";
    }

    void local_save()
    {
        QFETCH(LonePrepare, prepare);
        QFETCH(QString, written);
        QFETCH(QString, title);
        auto show = OpenLone(prepare);
        QVERIFY(show->StartProblem().isEmpty());
        const QStringList before = show->LocalLogs();
        QSignalSpy completed(show->Versions(), &ChangelogVersions::SaveCompleted);

        show->Versions()->Save();

        QCOMPARE(show->HeldTitle(), title);
        // A refused save leaves the folder as it was, sends no SaveCompleted and names the version
        // that stands in the way.
        if (written.isEmpty()) {
            QCOMPARE(show->LocalLogs(), before);
            QCOMPARE(completed.count(), 0);
            QVERIFY(show->HeldText().contains("1.255"));
            return;
        }
        // One file more than before, so the save neither replaced nor removed an older version.
        QCOMPARE(show->LocalLogs().size(), before.size() + 1);
        QVERIFY2(show->LocalLogs().contains(written), qPrintable(show->LocalLogs().join(", ")));
        QCOMPARE(completed.count(), 1);
        QCOMPARE(show->Versions()->GetLatestLocalName(), written);
        // ".logdata" has 8 characters: "demo-2.11.logdata" gives "2.11.logdata" after the last
        // dash and "2.11" once they are cut off.
        QCOMPARE(QString::fromStdString(show->LogVersion()), written.section('-', -1).chopped(8));
    }

    // The show folder's logs deleted while the show is open: Save goes on
    // from the version loaded, and once the files are back, from above both.
    void save_never_goes_below_the_loaded_version()
    {
        auto show = OpenLone([](LoneVersions& s) {
            s.RemoveLocalLogs();
            s.WriteLocalLog("demo-4.0.logdata", 4, 0);
        });
        QVERIFY(show->StartProblem().isEmpty());
        QCOMPARE(QString::fromStdString(show->LogVersion()), QStringLiteral("4.0"));
        // The folder is now as empty as in the 0.1 case above, but the player still holds 4.0, so
        // the save must give 4.1 and keep the "demo" name.
        show->RemoveLocalLogs();

        show->Versions()->Save();

        QCOMPARE(show->HeldTitle(), QStringLiteral("Save Complete"));
        QCOMPARE(show->LocalLogs(), QStringList{"demo-4.1.logdata"});
        QCOMPARE(QString::fromStdString(show->LogVersion()), QStringLiteral("4.1"));

        // The folder now holds 4.0 and 4.1 and the player has 4.1 loaded; the next save goes above
        // all of them, to 4.2.
        show->WriteLocalLog("demo-4.0.logdata", 4, 0);
        show->Versions()->Save();

        QCOMPARE(show->HeldTitle(), QStringLiteral("Save Complete"));
        QVERIFY2(show->LocalLogs().contains("demo-4.2.logdata"), qPrintable(show->LocalLogs().join(", ")));
        QCOMPARE(QString::fromStdString(show->LogVersion()), QStringLiteral("4.2"));
    }

    // The player core never replaces a version file and writes only versions
    // the file names can carry.
    void player_refuses_existing_and_out_of_range_versions_data()
    {
        QTest::addColumn<int>("major");
        QTest::addColumn<int>("minor");
        QTest::newRow("existing 1.0") << 1 << 0;
        // The numbers are the same as in the row before; the test reads the row's name to tell the
        // two apart.
        QTest::newRow("existing 1.0 under another name") << 1 << 0;
        QTest::newRow("minor 256") << 1 << 256;
        QTest::newRow("major 256") << 256 << 0;
    }

    void player_refuses_existing_and_out_of_range_versions()
    {
        QFETCH(int, major);
        QFETCH(int, minor);
        auto show = OpenLone([](LoneVersions& s) {
            // After the rename no file is called demo-1.0.logdata, so a refusal has to rest on the
            // version in the name and not on the whole name.
            if (QString(QTest::currentDataTag()).contains("another name"))
                QFile::rename(QDir(s.ShowFolder()).filePath("demo-1.0.logdata"),
                              QDir(s.ShowFolder()).filePath("Other Name-1.0.logdata"));
        });
        const QStringList before = show->LocalLogs();
        // The bytes are kept and compared after the attempt, because a list of names alone would
        // not show a file that was written over.
        QFile original(QDir(show->ShowFolder()).filePath(before.first()));
        QVERIFY(original.open(QIODevice::ReadOnly));
        const QByteArray content = original.readAll();
        original.close();
        QVERIFY_THROWS_EXCEPTION(std::exception, show->Player()->SaveChangelog(major, minor));
        QCOMPARE(show->LocalLogs(), before);
        QVERIFY(original.open(QIODevice::ReadOnly));
        QCOMPARE(original.readAll(), content);
    }

    void share_data()
    {
        QTest::addColumn<LonePrepare>("prepare");
        // `prepare` shapes the folders before the service starts, while `before` runs between the
        // show's load and the share. An empty function means there is nothing to do.
        QTest::addColumn<LoneStep>("before");
        QTest::addColumn<QString>("written");
        QTest::addColumn<QString>("title");
        // The new major version goes above the highest one served: with 1.0 and 4.0 there it is
        // 5.0, and the gap at 2 and 3 is not filled.
        QTest::newRow("majors 1 and 4 give 5.0") << LonePrepare([](LoneVersions& s) {
            s.WriteServedLog("Demo-4.0.logdata", 4, 0);
        }) << LoneStep() << "demo-5.0.logdata" << "Share Complete";
        // With both sides empty the share starts at major version 1, and the file gets the
        // fallback name "changelog".
        QTest::newRow("an empty list gives 1.0") << LonePrepare([](LoneVersions& s) {
            s.RemoveServedLogs();
            s.RemoveLocalLogs();
        }) << LoneStep() << "changelog-1.0.logdata" << "Share Complete";
        // The service takes the next major version only: a local major it
        // lacks makes the share skip ahead, which it refuses.
        QTest::newRow("an empty list beside a local 1.0: 2.0 is refused") << LonePrepare([](LoneVersions& s) {
            s.RemoveServedLogs();
        }) << LoneStep() << QString() << "Save and Share Failed";
        // The service counts from its own 1.0 and takes 2.0. With no local log to take a name
        // from, the file is again called "changelog".
        QTest::newRow("numbering started again, old local logs moved away") << LonePrepare([](LoneVersions& s) {
            s.RemoveServedLogs();
            s.WriteServedLog("Demo-1.0.logdata", 1, 0);
            s.RemoveLocalLogs();
        }) << LoneStep() << "changelog-2.0.logdata" << "Share Complete";
        // The address changes only after the show is open, because starting the service sets the
        // base URL. The title differs from the other failures, as here the list never arrived and
        // no version was chosen.
        QTest::newRow("the list fails") << LonePrepare() << LoneStep([](LoneVersions&) {
            kivo::networking::ServiceSettings::SetBaseUrl(DeadAddress().toStdString());
        }) << QString() << "Server Error on Share";
        // The next major version would be 256, beyond what a version part can hold, so neither
        // side gets a file.
        QTest::newRow("server major 255") << LonePrepare([](LoneVersions& s) {
            s.WriteServedLog("Demo-255.0.logdata", 255, 0);
        }) << LoneStep() << QString() << "Save and Share Failed";
        // Only the user's copy is overwritten; the service's folder was written before and keeps
        // its own. The title expected is that of a failed share, not of a failed list.
        QTest::newRow("a bad director token") << LonePrepare([](LoneVersions& s) {
            QFile director(QDir(s.ShowFolder()).filePath("director.data"));
            director.open(QIODevice::WriteOnly | QIODevice::Truncate);
            director.write("not the director");
        }) << LoneStep() << QString() << "Save and Share Failed";
    }

    void share()
    {
        QFETCH(LonePrepare, prepare);
        QFETCH(LoneStep, before);
        QFETCH(QString, written);
        QFETCH(QString, title);
        auto show = OpenLone(prepare);
        QVERIFY(show->StartProblem().isEmpty());
        if (before)
            before(*show);
        const QStringList localBefore = show->LocalLogs();
        const QStringList servedBefore = show->ServedLogNames();
        // One second of slack, so that a file time stored more coarsely than the clock does not
        // fall before the start.
        const QDateTime start = QDateTime::currentDateTime().addSecs(-1);

        show->Versions()->SaveAndShare();

        QCOMPARE(show->HeldTitle(), title);
        const bool shared = title == "Share Complete";
        // Covers each refused row: neither side may have gained or lost a file, the local copy
        // made for the upload included.
        if (written.isEmpty()) {
            QCOMPARE(show->LocalLogs(), localBefore);
            QCOMPARE(show->ServedLogNames(), servedBefore);
            return;
        }
        QVERIFY2(show->LocalLogs().contains(written), qPrintable(show->LocalLogs().join(", ")));
        QCOMPARE(show->ServedLogNames().contains(written), shared);
        if (shared) {
            QCOMPARE(show->ServedLogNames().size(), servedBefore.size() + 1);
            QVERIFY(QFileInfo(QDir(show->ShowFolder()).filePath(written)).lastModified() >= start);
        }
    }

    void get_latest_data()
    {
        QTest::addColumn<LonePrepare>("prepare");
        QTest::addColumn<LoneStep>("before");
        QTest::addColumn<QString>("loaded");
        QTest::addColumn<QString>("title");
        QTest::newRow("it loads") << LonePrepare([](LoneVersions& s) {
            s.WriteServedLog("Demo-3.0.logdata", 3, 0);
        }) << LoneStep() << "3.0" << "Download successful";
        // 7.0 reaches the folder only after the show has opened at 1.0. The download of 3.0
        // succeeds, but the load that follows takes the highest local version, so 7.0 is loaded
        // under a success title.
        QTest::newRow("a higher local version wins") << LonePrepare([](LoneVersions& s) {
            s.WriteServedLog("Demo-3.0.logdata", 3, 0);
        }) << LoneStep([](LoneVersions& s) { s.WriteLocalLog("demo-7.0.logdata", 7, 0); }) << "7.0"
                                                     << "Download successful";
        QTest::newRow("the service is down") << LonePrepare() << LoneStep([](LoneVersions&) {
            kivo::networking::ServiceSettings::SetBaseUrl(DeadAddress().toStdString());
        }) << "1.0" << "Download Error";
        // By its name, 9.0 is the latest version, but the content is no change log. Kept in the
        // folder, it would be the highest version at the next load.
        QTest::newRow("a served log that does not read") << LonePrepare([](LoneVersions& s) {
            QFile junk(s.ServedLogs() + "/demo-9.0.logdata");
            junk.open(QIODevice::WriteOnly);
            junk.write(ShowServiceFixture::NotAChangeLogJson());
        }) << LoneStep() << "1.0" << "Download Error";
    }

    void get_latest()
    {
        QFETCH(LonePrepare, prepare);
        QFETCH(LoneStep, before);
        QFETCH(QString, loaded);
        QFETCH(QString, title);
        auto show = OpenLone(prepare);
        QVERIFY(show->StartProblem().isEmpty());
        if (before)
            before(*show);

        show->Versions()->GetLatest();

        QCOMPARE(show->HeldTitle(), title);
        QCOMPARE(QString::fromStdString(show->LogVersion()), loaded);
        // A failed download may leave nothing behind that a later load trips over, so the show is
        // loaded a second time and must still come up with 1.0.
        if (title == "Download Error") {
            QVERIFY(show->HeldText().startsWith("Log failed to download. "));
            QVERIFY(!show->LocalLogs().contains("demo-9.0.logdata"));
            // The show still opens.
            show->Load();
            QVERIFY(show->Player());
            QCOMPARE(QString::fromStdString(show->LogVersion()), QString("1.0"));
        }
    }

    // --- through the main window: the edit bar's buttons, the edit page's
    // flags, the unsaved-edits question

    // The edit bar's save and share buttons: each saves (and shares), and the
    // edit bar and its flags follow the outcome.
    void the_edit_bar_buttons_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<Prepare>("prepare");
        QTest::addColumn<QString>("written");
        QTest::addColumn<QString>("title");
        QTest::newRow("save: 1.0 gives 1.1") << "saveButton" << Prepare() << "demo-1.1.logdata" << "Save Complete";
        QTest::newRow("save: minor 255 is refused") << "saveButton" << Prepare([](SharedDemoShow& s) {
            s.WriteLocalLog("demo-1.255.logdata", 1, 255);
        }) << QString() << "Save Failed";
        QTest::newRow("share: majors 1 and 4 give 5.0") << "shareButton" << Prepare([](SharedDemoShow& s) {
            s.WriteServedLog("Demo-4.0.logdata", 4, 0);
        }) << "demo-5.0.logdata" << "Share Complete";
        QTest::newRow("share: server major 255") << "shareButton" << Prepare([](SharedDemoShow& s) {
            s.WriteServedLog("Demo-255.0.logdata", 255, 0);
        }) << QString() << "Save and Share Failed";
    }

    void the_edit_bar_buttons()
    {
        QFETCH(QString, button);
        QFETCH(Prepare, prepare);
        QFETCH(QString, written);
        QFETCH(QString, title);
        auto show = Open(prepare);
        QVERIFY(show->StartProblem().isEmpty());
        show->MarkEdited();
        const QStringList localBefore = show->LocalLogs();
        const QStringList servedBefore = show->ServedLogNames();
        QSignalSpy completed(show->Controller(), &MusicalMainController::SaveCompleted);
        const bool share = button == QLatin1String("shareButton");

        // Sends the button's own signal instead of a mouse click. The handlers run inside this
        // call, so the save or share is over when it returns.
        QMetaObject::invokeMethod(show->EditBarButton(button.toLatin1().constData()), "clicked");

        QCOMPARE(show->HeldTitle(), title);
        const bool done = !written.isEmpty();
        // A save lowers only the save flag and a share lowers both, since the shared log is saved
        // as well. After a refusal both stay up, and the buttons follow the flags.
        QCOMPARE(show->NeedsSave(), !done);
        QCOMPARE(show->EditBarButton("saveButton")->isEnabled(), !done);
        if (share) {
            QCOMPARE(show->NeedsUpload(), !done);
            QCOMPARE(show->EditBarButton("shareButton")->isEnabled(), !done);
        } else {
            QVERIFY(show->NeedsUpload());
            QCOMPARE(completed.count(), done ? 1 : 0);
        }
        if (!done) {
            QCOMPARE(show->LocalLogs(), localBefore);
            QCOMPARE(show->ServedLogNames(), servedBefore);
            if (!share)
                QVERIFY(show->HeldText().contains("1.255"));
            return;
        }
        QVERIFY2(show->LocalLogs().contains(written), qPrintable(show->LocalLogs().join(", ")));
        // A plain save must not reach the service, so the file may be there only after a share.
        QCOMPARE(show->ServedLogNames().contains(written), share);
        QCOMPARE(show->Controller()->GetLatestLocalChangelogName(), written);
    }

    // The loaded 4.0's file left the folder: the save writes 4.1, and the
    // header names the version written.
    void the_header_shows_the_version_saved()
    {
        auto show = Open([](SharedDemoShow& s) {
            s.RemoveLocalLogs();
            s.WriteLocalLog("demo-4.0.logdata", 4, 0);
        });
        QVERIFY(show->StartProblem().isEmpty());
        // As the first song's load sets it.
        show->Controller()->GetEditController()->UpdateLogVersionText();
        QCOMPARE(show->Header(), QStringLiteral("Log v4.0"));
        show->MarkEdited();
        show->RemoveLocalLogs();

        // The folder is empty now, so 4.1 can come only from the loaded 4.0. The test does not
        // refresh the header again; the save itself has to.
        QMetaObject::invokeMethod(show->EditBarButton("saveButton"), "clicked");

        QCOMPARE(show->HeldTitle(), QStringLiteral("Save Complete"));
        QCOMPARE(show->LocalLogs(), QStringList{"demo-4.1.logdata"});
        QCOMPARE(show->Header(), QStringLiteral("Log v4.1"));
    }

    // A share whose upload does not get there leaves no major version, which
    // would look shared; the next share takes the same number.
    void a_failed_share_leaves_no_gap_data()
    {
        // In both modes the version list still arrives and the failure comes with the upload,
        // hence the title "Save and Share Failed" and not "Server Error on Share".
        QTest::addColumn<FailingShareService::Mode>("mode");
        QTest::newRow("the upload gets no answer") << FailingShareService::Mode::UploadHeld;
        QTest::newRow("the connection drops during the upload") << FailingShareService::Mode::UploadDropped;
    }

    void a_failed_share_leaves_no_gap()
    {
        QFETCH(FailingShareService::Mode, mode);
        auto show = Open([](SharedDemoShow& s) {
            s.WriteServedLog("Demo-2.0.logdata", 2, 0);
            s.WriteLocalLog("demo-2.0.logdata", 2, 0);
        });
        QVERIFY(show->StartProblem().isEmpty());
        const auto restore = qScopeGuard([] {
            kivo::networking::ServiceSettings::SetTimeoutMs(kivo::networking::ServiceSettings::kDefaultTimeoutMs);
        });
        // Keeps the wait for an upload that is never answered to half a second.
        kivo::networking::ServiceSettings::SetTimeoutMs(500);
        show->Controller()->GetEditController()->UpdateLogVersionText();
        QCOMPARE(show->Header(), QStringLiteral("Log v2.0"));
        show->MarkEdited();
        const QStringList localBefore = show->LocalLogs();
        {
            // The failing service lives for this one share only; the base URL is set back to the
            // real service before the second one.
            FailingShareService failing(mode);
            kivo::networking::ServiceSettings::SetBaseUrl(failing.BaseUrl().toStdString());
            QMetaObject::invokeMethod(show->EditBarButton("shareButton"), "clicked");
        }

        QCOMPARE(show->HeldTitle(), QStringLiteral("Save and Share Failed"));
        // Both sides held 2.0, so the share tried 3.0. Nothing of it may stay: not the file, not
        // the loaded version and not the header, while both flags still ask for a share.
        QCOMPARE(show->LocalLogs(), localBefore);
        QCOMPARE(QString::fromStdString(show->LogVersion()), QStringLiteral("2.0"));
        QCOMPARE(show->Header(), QStringLiteral("Log v2.0"));
        QVERIFY(show->NeedsSave());
        QVERIFY(show->NeedsUpload());
        QVERIFY(show->EditBarButton("shareButton")->isEnabled());

        kivo::networking::ServiceSettings::SetBaseUrl(show->Service().BaseUrl().toStdString());
        QMetaObject::invokeMethod(show->EditBarButton("shareButton"), "clicked");

        // Again 3.0. Had the first attempt left its file, this share would go for 4.0, which a
        // service that holds 2.0 refuses.
        QVERIFY2(show->LocalLogs().contains("demo-3.0.logdata"), qPrintable(show->LocalLogs().join(", ")));
        QVERIFY2(show->ServedLogNames().contains("demo-3.0.logdata"), qPrintable(show->ServedLogNames().join(", ")));
        QVERIFY(!show->LocalLogs().contains("demo-4.0.logdata"));
        QCOMPARE(show->Header(), QStringLiteral("Log v3.0"));
        QVERIFY(!show->NeedsUpload());
    }

    // A service that does not answer: while the request runs the window
    // shows it and offers no second save or share; the wait ends at the
    // bound, and the message is titled for what was asked.
    void a_request_shows_its_wait_data()
    {
        QTest::addColumn<bool>("share");
        QTest::addColumn<QString>("title");
        QTest::newRow("share") << true << "Server Error on Share";
        QTest::newRow("download latest") << false << "Download Error";
    }

    void a_request_shows_its_wait()
    {
        QFETCH(bool, share);
        QFETCH(QString, title);
        auto show = Open();
        QVERIFY(show->StartProblem().isEmpty());
        const auto restore = qScopeGuard([] {
            kivo::networking::ServiceSettings::SetTimeoutMs(kivo::networking::ServiceSettings::kDefaultTimeoutMs);
        });
        kivo::networking::ServiceSettings::SetTimeoutMs(500);
        // Share needs an edit for its button to be on. The download must have none, or the
        // question about unsaved edits would come before any request.
        if (share)
            show->MarkEdited();
        QObject* indicator = show->WaitIndicator();
        QVERIFY(indicator);
        QVERIFY(!indicator->property("visible").toBool());
        FailingShareService silent(FailingShareService::Mode::Silent);
        kivo::networking::ServiceSettings::SetBaseUrl(silent.BaseUrl().toStdString());

        // Looked at while the service holds the request.
        bool returned = false;
        bool seen = false;
        bool indicatorShown = false;
        bool saveEnabled = true;
        bool shareEnabled = true;
        // The click and the download call return only when the request has ended, so the state
        // during the wait is read from a timer that fires inside them. It records once, as soon as
        // the service holds the request, and `returned` shuts out ticks after the call.
        QTimer look;
        QObject::connect(&look, &QTimer::timeout, [&] {
            if (seen || returned || !silent.Holding())
                return;
            seen = true;
            indicatorShown = indicator->property("visible").toBool();
            saveEnabled = show->EditBarButton("saveButton")->isEnabled();
            shareEnabled = show->EditBarButton("shareButton")->isEnabled();
        });
        look.start(10);
        if (share)
            QMetaObject::invokeMethod(show->EditBarButton("shareButton"), "clicked");
        else
            show->Controller()->GetLatestLogClicked_();
        returned = true;

        // Without this check the next ones could judge the starting values instead of something
        // observed.
        QVERIFY(seen);
        QVERIFY(indicatorShown);
        QVERIFY(!saveEnabled);
        QVERIFY(!shareEnabled);
        QCOMPARE(show->HeldTitle(), title);
        QVERIFY(!indicator->property("visible").toBool());
        // The buttons go back to what the edits call for: on after the failed share, which keeps
        // its edits, and off after the download, which had none. That is why `share` is the
        // expected value.
        QCOMPARE(show->EditBarButton("shareButton")->isEnabled(), share);
        QCOMPARE(show->EditBarButton("saveButton")->isEnabled(), share);
    }

    void read_only_show_folder_keeps_the_edits()
    {
        auto show = Open();
        QVERIFY(show->StartProblem().isEmpty());
        show->MarkEdited();
        const QStringList before = show->LocalLogs();
        QFile::Permissions mode = QFile::permissions(show->ShowFolder());
        // Read and enter only: the logs can still be listed, but no new file can be created.
        QVERIFY(QFile::setPermissions(show->ShowFolder(), QFile::ReadOwner | QFile::ExeOwner));
        // Where the capability cannot be dropped, root would write despite the mode and the test
        // would prove nothing, so the mode is put back and the test is skipped.
        if (!SetFolderPermissionOverride(false)) {
            QFile::setPermissions(show->ShowFolder(), mode);
            QSKIP("cannot give up the permission override");
        }
        QMetaObject::invokeMethod(show->EditBarButton("saveButton"), "clicked");
        // Capability and mode are restored before the first check, because a failed check returns
        // at once and would leave both changed for what runs next.
        SetFolderPermissionOverride(true);
        QFile::setPermissions(show->ShowFolder(), mode);

        QCOMPARE(show->HeldTitle(), QString("Save Failed"));
        QCOMPARE(show->LocalLogs(), before);
        QVERIFY(show->NeedsSave());
        QVERIFY(show->EditBarButton("saveButton")->isEnabled());
        // Still up: a second save once the folder is writable succeeds.
        // (Its "Save Complete" waits behind the error still on screen.)
        show->Controller()->onSaveButton();
        QVERIFY(show->LocalLogs().contains("demo-1.1.logdata"));
        QVERIFY(!show->NeedsSave());
    }

    void unsaved_edits_are_asked_about_data()
    {
        QTest::addColumn<bool>("fromManager");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("loaded");
        QTest::addColumn<bool>("needsSave");
        for (const bool manager : {false, true}) {
            const char* where = manager ? "manager load, " : "get latest, ";
            // The method names do not match the answers in an obvious way: negateDialog is cancel,
            // which loads nothing and keeps the edits; cancelDialog drops the edits and loads;
            // acceptDialog saves 1.1 first and then loads 3.0.
            QTest::newRow(QByteArray(where).append("cancel").constData()) << manager << "negateDialog" << "1.0" << true;
            QTest::newRow(QByteArray(where).append("discard").constData()) << manager << "cancelDialog" << "3.0" << false;
            QTest::newRow(QByteArray(where).append("save first").constData()) << manager << "acceptDialog" << "3.0"
                                                                              << false;
        }
    }

    void unsaved_edits_are_asked_about()
    {
        QFETCH(bool, fromManager);
        QFETCH(QString, answer);
        QFETCH(QString, loaded);
        QFETCH(bool, needsSave);
        auto show = Open([](SharedDemoShow& s) { s.WriteServedLog("Demo-3.0.logdata", 3, 0); });
        QVERIFY(show->StartProblem().isEmpty());
        show->MarkEdited();
        if (fromManager) {
            show->Controller()->ShowChangelogManager_();
            QVERIFY(show->Versions()->GetManager());
            // The server list is sorted and holds 1.0 and 3.0, so row 1 is 3.0.
            show->Controller()->ChangelogServerSelected_(1);
        } else {
            show->Controller()->GetLatestLogClicked_();
        }
        // The call has returned with the question still open, so the load waits for the answer and
        // the version stays 1.0 until then.
        const UnsavedEditsPrompt* prompt = show->Versions()->GetPrompt();
        QVERIFY(prompt);
        QTRY_VERIFY_WITH_TIMEOUT(prompt->GetWindow()->property("visible").toBool(), 2000);
        QCOMPARE(QString::fromStdString(show->LogVersion()), QString("1.0"));

        QMetaObject::invokeMethod(prompt->GetWindow(), answer.toLatin1().constData());

        QCOMPARE(QString::fromStdString(show->LogVersion()), loaded);
        QCOMPARE(show->NeedsSave(), needsSave);
        // Only "save first" may write a file; 1.1 follows the installed 1.0.
        QCOMPARE(show->LocalLogs().contains("demo-1.1.logdata"), answer == "acceptDialog");
        // The manager stays open only when it was used and the answer was cancel, so that the user
        // can pick again; a load closes it.
        QCOMPARE(show->Versions()->GetManager() != nullptr, fromManager && answer == "negateDialog");
    }
};

QTEST_MAIN(TestChangelogVersions)
#include "tst_changelog_versions.moc"
